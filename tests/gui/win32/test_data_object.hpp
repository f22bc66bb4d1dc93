/*
 * Plays the source side of an OLE transfer from memory. The setters file raw bytes under a
 * clipboard format; QueryGetData and GetData answer from that same map, so a format must be set
 * before the consumer asks for it. Changing the data, listing the formats and change notifications
 * are refused. The reference counts are fixed, so whoever creates the object must keep it alive
 * until the last pointer to it is dropped.
 */
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "system/win32/windows_api.hpp"
// After windows.h, which they need.
#include <ole2.h>
#include <shlobj.h>

namespace ostrel::testing {

// A data object as a drag source offers it: each format's bytes in global
// memory, handed out as a fresh copy on every GetData, as OLE's own do.
class TestDataObject final : public IDataObject {
 public:
  void Set(CLIPFORMAT format, std::string bytes) { formats_[format] = std::move(bytes); }
  // Registering the same name again yields the same format id, so a consumer that registers this
  // name finds these bytes.
  void Set(const wchar_t* registered_name, std::string bytes) {
    Set(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(registered_name)), std::move(bytes));
  }
  // The terminating NUL is part of the bytes: "ab" becomes three UTF-16 units, or 6 bytes.
  static std::string Utf16z(std::wstring_view text) {
    std::wstring with_nul(text);
    with_nul.push_back(L'\0');
    return std::string(reinterpret_cast<const char*>(with_nul.data()), with_nul.size() * sizeof(wchar_t));
  }
  // CF_HDROP of these files.
  void SetFiles(std::wstring_view path) {
    DROPFILES head{};
    // The file list starts right behind the header, and pFiles is its offset from the start of the
    // block.
    head.pFiles = sizeof head;
    head.fWide = TRUE;
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    // Utf16z ends the path; the two extra zero bytes are one more UTF-16 NUL, which ends the list.
    // A path of 4 characters takes 20 + 10 + 2 = 32 bytes.
    bytes += Utf16z(path) + std::string(2, '\0');
    Set(CF_HDROP, bytes);
  }
  // FileGroupDescriptorW naming one file, as a browser titles a link.
  void SetFileGroupW(std::wstring_view file_name) {
    FILEGROUPDESCRIPTORW group{};
    group.cItems = 1;
    // At most 259 characters are copied, so the zeroed array always keeps a terminating NUL.
    file_name.copy(group.fgd[0].cFileName, MAX_PATH - 1);
    Set(L"FileGroupDescriptorW", std::string(reinterpret_cast<const char*>(&group), sizeof group));
  }
  // Counts the GetData calls that got past the format and medium checks; refused calls and
  // QueryGetData leave it alone.
  int gets = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    const auto found = formats_.find(format->cfFormat);
    if (found == formats_.end()) return DV_E_FORMATETC;
    // tymed is a bit mask of the media the caller accepts, so global memory only has to be among
    // them.
    if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
    ++gets;
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, found->second.size());
    if (global == nullptr) return E_OUTOFMEMORY;
    found->second.copy(static_cast<char*>(GlobalLock(global)), found->second.size());
    GlobalUnlock(global);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = global;
    // With no release object set, the global memory belongs to the caller, who frees it with
    // ReleaseStgMedium.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return formats_.contains(format->cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    // COM expects ptd to be null even when the call fails.
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::map<CLIPFORMAT, std::string> formats_;
};

}  // namespace ostrel::testing
