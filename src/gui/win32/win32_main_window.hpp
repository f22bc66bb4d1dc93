#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "app/drop_command.hpp"
#include "app/ports/main_window_view.hpp"
#include "core/address_list.hpp"
#include "gui/win32/address_list_view.hpp"
#include "gui/win32/drop_target.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel {
class FrmMain;
}

namespace ostrel::win32 {

// frmMain on Win32: a popup window with a sizing border and no caption
// (WS_POPUP | WS_THICKFRAME), no taskbar button (WS_EX_TOOLWINDOW), filled
// by lsvAddress, with the hidden popup menu mnuPopup. Every event goes to
// the bound FrmMain handlers.
class Win32MainWindow final : public MainWindowView, private ListViewEvents {
 public:
  // Creates the window hidden; it is shown after Form_Load.
  Win32MainWindow(HINSTANCE instance, AddressList& list);
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  void Bind(FrmMain* handlers) { handlers_ = handlers; }
  HWND hwnd() const { return window_; }
  HWND list_hwnd() const { return list_view_ ? list_view_->hwnd() : nullptr; }
  HMENU popup_menu() const { return menu_; }
  // What OLE calls for a drag over the window (registered once the window
  // exists; null when OLE refused).
  IDropTarget* drop_target() const {
    return drop_target_ && drop_target_->registered() ? drop_target_.get() : nullptr;
  }

  float Top() const override;
  float Left() const override;
  float Width() const override;
  float Height() const override;
  void SetTop(float twips) override;
  void SetLeft(float twips) override;
  void SetWidth(float twips) override;
  void SetHeight(float twips) override;
  std::vector<ostrel::TwipsRect> ScreenWorkAreas() const override;
  float ClientWidth() const override;
  float ClientHeight() const override;
  void MoveList(float left, float top, float width, float height) override;
  bool MenuChecked(MenuItem item) const override;
  void SetMenuChecked(MenuItem item, bool checked) override;
  void SetMenuEnabled(MenuItem item, bool enabled) override;
  void ShowSelectedRow() override;
  void SetAlwaysOnTop(bool on_top) override;
  MenuItem PopupMenu() override;
  // Below the row, keeping it in sight, or at the list's top-left corner.
  MenuItem PopupMenuAt(std::int32_t row) override;
  void BeginMoveDrag() override;
  void Unload() override;

  // A later start of the program on the same file asked for this window:
  // shown, restored if minimised, brought to the foreground, with the focus
  // in the list.
  void BringToFront();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Asks the Unload handler; when it agrees, the window goes and the
  // program ends. Returns whether the window went.
  bool Close();
  void OnDpiChanged(UINT dpi, const RECT& suggested);

  void ListMouseDown(int button) override;
  void ListDblClick() override;
  void ListColumnClick(int header_index) override;
  void ListKeyDown(ListKey key) override;

  MenuItem TrackPopup(POINT at, const RECT* keep_visible);
  bool TakesDrop(const DropPayload& drop) const;
  void RunDrop();

  UINT Dpi() const;
  RECT WindowRect() const;
  void MoveTo(int x, int y);
  void ResizeTo(int width, int height);

  OleSession ole_;  // first in, last out: drag and drop needs OLE on this thread
  AddressList& list_;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  std::unique_ptr<AddressListView> list_view_;
  FrmMain* handlers_ = nullptr;
  bool shown_ = false;  // the window has been shown once
  std::unique_ptr<DropTarget> drop_target_;
  std::deque<DropPayload> drops_;  // taken, waiting for their drop to return
};

}  // namespace ostrel::win32
