#pragma once

#include <functional>

#include "app/drop_command.hpp"
#include "system/win32/windows_api.hpp"
// After windows.h, which they need.
#include <ole2.h>

namespace ostrel::win32 {

// What a drop onto the window carries, as DropOnList reads it: the files of
// CF_HDROP, and the formats that may hold a link (UniformResourceLocatorW/A,
// FileGroupDescriptorW/A for its title, CF_UNICODETEXT) with their bytes.
// Formats offered other than in global memory, or larger than any link,
// are left out.
DropPayload DropPayloadFromDataObject(IDataObject& data);

// OLE on this thread for as long as it lives: drag and drop needs it.
class OleSession {
 public:
  OleSession() : ok_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleSession() {
    if (ok_) OleUninitialize();
  }
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;

 private:
  bool ok_;
};

// The window's drop target: asks `takes` whether a drag would be taken
// (on entering, and again at the drop), and hands a taken drop to
// `dropped`, which must not open anything before Drop has returned to the
// source. The effect is a copy when the source allows one (it keeps what
// it gave), else a link.
class DropTarget final : public IDropTarget {
 public:
  using Takes = std::function<bool(const DropPayload&)>;
  using Dropped = std::function<void(DropPayload)>;

  // Registers itself for `window`; Revoke (or the destructor) undoes that.
  DropTarget(HWND window, Takes takes, Dropped dropped);
  ~DropTarget();
  DropTarget(const DropTarget&) = delete;
  DropTarget& operator=(const DropTarget&) = delete;

  bool registered() const { return registered_; }
  void Revoke();

  // IUnknown: the window owns this object; OLE's references only keep it
  // while registered.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDropTarget
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

 private:
  HWND window_;
  Takes takes_;
  Dropped dropped_;
  bool registered_ = false;
  bool taken_ = false;  // the drag in progress would be taken
  ULONG references_ = 1;
};

}  // namespace ostrel::win32
