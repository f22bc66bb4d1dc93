#pragma once

#include <memory>

#include "app/ports/main_window_view.hpp"
#include "core/address_list.hpp"
#include "gui/win32/address_list_view_win.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel {
class FrmMain;
}

namespace ostrel::win32 {

// frmMain on Win32: a popup window with a sizing border and no caption
// (WS_POPUP | WS_THICKFRAME), no taskbar button (WS_EX_TOOLWINDOW), filled
// by lsvAddress, with the hidden popup menu mnuPopup. Every event goes to
// the bound FrmMain handlers.
class MainWindowWin final : public MainWindowView, private ListViewEvents {
 public:
  // Creates the window hidden; it is shown after Form_Load.
  MainWindowWin(HINSTANCE instance, AddressList& list);
  ~MainWindowWin() override;
  MainWindowWin(const MainWindowWin&) = delete;
  MainWindowWin& operator=(const MainWindowWin&) = delete;

  void Bind(FrmMain* handlers) { handlers_ = handlers; }
  HWND hwnd() const { return window_; }
  HWND list_hwnd() const { return list_view_ ? list_view_->hwnd() : nullptr; }
  HMENU popup_menu() const { return menu_; }

  float Top() const override;
  float Left() const override;
  float Width() const override;
  float Height() const override;
  void SetTop(float twips) override;
  void SetLeft(float twips) override;
  void SetWidth(float twips) override;
  void SetHeight(float twips) override;
  float ClientWidth() const override;
  float ClientHeight() const override;
  void MoveList(float left, float top, float width, float height) override;
  bool MenuChecked(MenuItem item) const override;
  void SetMenuChecked(MenuItem item, bool checked) override;
  void SetAlwaysOnTop(bool on_top) override;
  MenuItem PopupMenu() override;
  void BeginMoveDrag() override;
  void Unload() override;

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

  UINT Dpi() const;
  RECT WindowRect() const;
  void MoveTo(int x, int y);
  void ResizeTo(int width, int height);

  AddressList& list_;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  std::unique_ptr<AddressListView> list_view_;
  FrmMain* handlers_ = nullptr;
  bool shown_ = false;  // the window has been shown once
};

}  // namespace ostrel::win32
