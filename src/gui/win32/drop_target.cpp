/*
 * Turns what a drag offers into a DropPayload and answers OLE's drag and drop calls for one
 * window. Entering reads the data and keeps the verdict in taken_, which the later moves reuse;
 * the drop reads and asks afresh before handing the payload on. OLE must already be initialised on
 * the thread, or registration fails and registered_ stays false.
 */
#include "gui/win32/drop_target.hpp"

#include <shellapi.h>

#include <string>
#include <utility>

#include "gui/win32/guard.hpp"
#include "import/link_drop.hpp"

namespace ostrel::win32 {
namespace {

// No link comes near this; a drag of a long text is not read whole.
constexpr SIZE_T kMaxFormatBytes = 1024 * 1024;

FORMATETC GlobalFormat(CLIPFORMAT format) {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// Holds one format's data and releases it at the end of the scope. got_ is kept apart from ok_
// because a medium of an unwanted kind must still be released. The handle from global() is valid
// only while this object lives.
class Medium {
 public:
  Medium(IDataObject& data, CLIPFORMAT format) {
    FORMATETC wanted = GlobalFormat(format);
    got_ = SUCCEEDED(data.GetData(&wanted, &medium_));
    ok_ = got_ && medium_.tymed == TYMED_HGLOBAL && medium_.hGlobal != nullptr;
  }
  ~Medium() {
    if (got_) ReleaseStgMedium(&medium_);
  }
  Medium(const Medium&) = delete;
  Medium& operator=(const Medium&) = delete;
  HGLOBAL global() const { return ok_ ? medium_.hGlobal : nullptr; }

 private:
  STGMEDIUM medium_{};
  bool got_ = false;
  bool ok_ = false;
};

void ReadFiles(IDataObject& data, DropPayload& drop) {
  Medium medium(data, CF_HDROP);
  auto* files = static_cast<HDROP>(medium.global());
  if (files == nullptr) return;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(files, i, nullptr, 0);
    if (length == 0) continue;
    // The reported length leaves out the terminator, but the copy writes one. A name of 8
    // characters needs 9, and the resize to the returned count cuts it back to 8.
    std::wstring name(length + 1, L'\0');
    name.resize(DragQueryFileW(files, i, name.data(), length + 1));
    drop.files.emplace_back(name);
  }
}

void ReadFormat(IDataObject& data, CLIPFORMAT format, std::string_view name, DropPayload& drop) {
  // Registered gives 0 when the format could not be registered.
  if (format == 0) return;
  Medium medium(data, format);
  HGLOBAL global = medium.global();
  if (global == nullptr) return;
  const SIZE_T size = GlobalSize(global);
  if (size == 0 || size > kMaxFormatBytes) return;
  const void* bytes = GlobalLock(global);
  if (bytes == nullptr) return;
  // Copied before the unlock, as raw bytes with any terminator. GlobalSize may exceed the size
  // first asked for, so padding can follow the text.
  drop.formats.push_back({std::string(name), std::string(static_cast<const char*>(bytes), size)});
  GlobalUnlock(global);
}

CLIPFORMAT Registered(const wchar_t* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)); }

// Copy wins when both are allowed; a source that allows only a move gets none.
DWORD EffectFor(DWORD allowed) {
  if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  if (allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
  return DROPEFFECT_NONE;
}

}  // namespace

DropPayload DropPayloadFromDataObject(IDataObject& data) {
  DropPayload drop;
  ReadFiles(data, drop);
  ReadFormat(data, Registered(L"UniformResourceLocatorW"), drop_format::kUrlW, drop);
  ReadFormat(data, Registered(L"UniformResourceLocator"), drop_format::kUrlA, drop);
  ReadFormat(data, Registered(L"FileGroupDescriptorW"), drop_format::kFileGroupDescriptorW, drop);
  ReadFormat(data, Registered(L"FileGroupDescriptor"), drop_format::kFileGroupDescriptorA, drop);
  ReadFormat(data, CF_UNICODETEXT, drop_format::kUnicodeText, drop);
  return drop;
}

DropTarget::DropTarget(HWND window, Takes takes, Dropped dropped)
    : window_(window), takes_(std::move(takes)), dropped_(std::move(dropped)) {
  registered_ = SUCCEEDED(RegisterDragDrop(window_, this));
}

DropTarget::~DropTarget() { Revoke(); }

void DropTarget::Revoke() {
  if (!registered_) return;
  // Cleared first, so that the destructor after an explicit Revoke does nothing more.
  registered_ = false;
  RevokeDragDrop(window_);
}

HRESULT DropTarget::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG DropTarget::AddRef() { return ++references_; }
// The count never falls below 1 and nothing is deleted here, since the object's lifetime is its
// owner's affair.
ULONG DropTarget::Release() { return references_ > 1 ? --references_ : references_; }

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  // Stays refused if there is no data or takes_ does not finish.
  taken_ = false;
  if (data != nullptr) Guard([&] { taken_ = takes_(DropPayloadFromDataObject(*data)); });
  *effect = taken_ ? EffectFor(*effect) : DROPEFFECT_NONE;
  return S_OK;
}

// Called over and over during a drag, so it answers from taken_ without reading the data again.
HRESULT DropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  *effect = taken_ ? EffectFor(*effect) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT DropTarget::DragLeave() {
  taken_ = false;
  return S_OK;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  // On entry the effect holds what the source allows. It is saved before being overwritten with
  // none, which is then the answer on each path that does not take the drop.
  const DWORD allowed = *effect;
  taken_ = false;
  *effect = DROPEFFECT_NONE;
  if (data == nullptr) return S_OK;
  Guard([&] {
    DropPayload drop = DropPayloadFromDataObject(*data);
    if (!takes_(drop)) return;
    *effect = EffectFor(allowed);
    dropped_(std::move(drop));
  });
  return S_OK;
}

}  // namespace ostrel::win32
