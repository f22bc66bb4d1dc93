#include "gui/win32/win32_main_window.hpp"

#include <commctrl.h>

#include "app/frm_main.hpp"
#include "gui/win32/dpi.hpp"
#include "gui/win32/guard.hpp"
#include "system/win32/wide.hpp"

namespace ostrel::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"OstrelMainWindow";
constexpr int kListControlId = 1;
constexpr int kIconResource = 1;
// Posted by a drop: the drop runs once OLE's Drop has returned to its source.
constexpr UINT kRunDropMessage = WM_APP + 1;

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  window_class.hIcon =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  window_class.hIconSm =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  RegisterClassExW(&window_class);  // fails harmlessly when already registered
}

HMENU BuildPopupMenu() {
  HMENU menu = CreatePopupMenu();
  for (const MenuEntry& entry : kPopupMenu) {
    if (entry.IsSeparator()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (entry.greyed_at_start ? MF_GRAYED : 0), static_cast<UINT_PTR>(entry.id),
                  Wide(entry.caption).c_str());
    }
  }
  return menu;
}

}  // namespace

Win32MainWindow::Win32MainWindow(HINSTANCE instance, AddressList& list) : list_(list) {
  RegisterWindowClass(instance, &Procedure);
  menu_ = BuildPopupMenu();
  // No caption text and no control box: no title bar at all. The sizing
  // border stays. The window appears when Form_Load has placed it.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP | WS_THICKFRAME | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, 200, 267, nullptr, nullptr, instance, this);
  if (window_ != nullptr) {
    list_view_ = std::make_unique<AddressListView>(window_, kListControlId, list_,
                                                   static_cast<ListViewEvents&>(*this));
    drop_target_ = std::make_unique<DropTarget>(
        window_, [this](const DropPayload& drop) { return TakesDrop(drop); },
        [this](DropPayload drop) {
          drops_.push_back(std::move(drop));
          PostMessageW(window_, kRunDropMessage, 0, 0);
        });
  }
}

Win32MainWindow::~Win32MainWindow() {
  list_view_.reset();
  if (drop_target_) drop_target_->Revoke();  // while the window still exists
  if (window_ != nullptr) {
    // Detached first: a window destroyed here (it never ran its message
    // loop to the end) ends no program.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (menu_ != nullptr) DestroyMenu(menu_);
}

UINT Win32MainWindow::Dpi() const { return WindowDpi(window_); }

RECT Win32MainWindow::WindowRect() const {
  RECT rect{};
  GetWindowRect(window_, &rect);
  return rect;
}

std::vector<ostrel::TwipsRect> Win32MainWindow::ScreenWorkAreas() const {
  struct Collect {
    std::vector<RECT> work;
    static BOOL CALLBACK Add(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      if (GetMonitorInfoW(monitor, &info)) reinterpret_cast<Collect*>(data)->work.push_back(info.rcWork);
      return TRUE;
    }
  } collect;
  EnumDisplayMonitors(nullptr, nullptr, &Collect::Add, reinterpret_cast<LPARAM>(&collect));
  const UINT dpi = Dpi();
  std::vector<ostrel::TwipsRect> areas;
  for (const RECT& r : collect.work) {
    areas.push_back({TwipsFromPixels(r.left, dpi), TwipsFromPixels(r.top, dpi),
                     TwipsFromPixels(r.right - r.left, dpi), TwipsFromPixels(r.bottom - r.top, dpi)});
  }
  return areas;
}

float Win32MainWindow::Top() const { return TwipsFromPixels(WindowRect().top, Dpi()); }
float Win32MainWindow::Left() const { return TwipsFromPixels(WindowRect().left, Dpi()); }
float Win32MainWindow::Width() const {
  const RECT r = WindowRect();
  return TwipsFromPixels(r.right - r.left, Dpi());
}
float Win32MainWindow::Height() const {
  const RECT r = WindowRect();
  return TwipsFromPixels(r.bottom - r.top, Dpi());
}

void Win32MainWindow::MoveTo(int x, int y) {
  ::SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void Win32MainWindow::ResizeTo(int width, int height) {
  ::SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32MainWindow::SetTop(float twips) { MoveTo(WindowRect().left, PixelsFromTwips(twips, Dpi())); }
void Win32MainWindow::SetLeft(float twips) { MoveTo(PixelsFromTwips(twips, Dpi()), WindowRect().top); }
void Win32MainWindow::SetWidth(float twips) {
  const RECT r = WindowRect();
  ResizeTo(PixelsFromTwips(twips, Dpi()), r.bottom - r.top);
}
void Win32MainWindow::SetHeight(float twips) {
  const RECT r = WindowRect();
  ResizeTo(r.right - r.left, PixelsFromTwips(twips, Dpi()));
}

float Win32MainWindow::ClientWidth() const {
  RECT client{};
  GetClientRect(window_, &client);
  return TwipsFromPixels(client.right, Dpi());
}
float Win32MainWindow::ClientHeight() const {
  RECT client{};
  GetClientRect(window_, &client);
  return TwipsFromPixels(client.bottom, Dpi());
}

void Win32MainWindow::MoveList(float left, float top, float width, float height) {
  if (!list_view_) return;
  const UINT dpi = Dpi();
  MoveWindow(list_view_->hwnd(), PixelsFromTwips(left, dpi), PixelsFromTwips(top, dpi),
             PixelsFromTwips(width, dpi), PixelsFromTwips(height, dpi), TRUE);
}

bool Win32MainWindow::MenuChecked(MenuItem item) const {
  return (GetMenuState(menu_, static_cast<UINT>(item), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Win32MainWindow::SetMenuChecked(MenuItem item, bool checked) {
  CheckMenuItem(menu_, static_cast<UINT>(item), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void Win32MainWindow::SetMenuEnabled(MenuItem item, bool enabled) {
  EnableMenuItem(menu_, static_cast<UINT>(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void Win32MainWindow::ShowSelectedRow() {
  if (list_view_) list_view_->ShowSelectedRow();
}

void Win32MainWindow::SetAlwaysOnTop(bool on_top) {
  ::SetWindowPos(window_, on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Win32MainWindow::BringToFront() {
  // Not shown yet (the start still reads the file): it is shown in front
  // once the start is done.
  if (window_ == nullptr || !IsWindowVisible(window_)) return;
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
  BringWindowToTop(window_);
  if (HWND list = list_hwnd()) SetFocus(list);
}

MenuItem Win32MainWindow::PopupMenu() {
  POINT pointer{};
  GetCursorPos(&pointer);
  return TrackPopup(pointer, nullptr);
}

MenuItem Win32MainWindow::PopupMenuAt(std::int32_t row) {
  RECT row_rect{};
  if (list_view_ && list_view_->RowOnScreen(row, row_rect))
    return TrackPopup(POINT{row_rect.left, row_rect.bottom}, &row_rect);
  RECT list_rect{};
  if (list_view_) GetWindowRect(list_view_->hwnd(), &list_rect);
  return TrackPopup(POINT{list_rect.left, list_rect.top}, nullptr);
}

MenuItem Win32MainWindow::TrackPopup(POINT at, const RECT* keep_visible) {
  // Without the foreground the menu would not close when the user clicks
  // elsewhere; WM_NULL afterwards lets the menu loop see its end.
  SetForegroundWindow(window_);
  TPMPARAMS params{};
  params.cbSize = sizeof params;
  if (keep_visible != nullptr) params.rcExclude = *keep_visible;
  const BOOL chosen = TrackPopupMenuEx(menu_, TPM_RETURNCMD | (keep_visible != nullptr ? TPM_VERTICAL : 0),
                                       at.x, at.y, window_, keep_visible != nullptr ? &params : nullptr);
  PostMessageW(window_, WM_NULL, 0, 0);
  return chosen > 0 ? static_cast<MenuItem>(chosen) : MenuItem::None;
}

void Win32MainWindow::BeginMoveDrag() {
  // A press on the caption, as the system sees it, starts its move loop,
  // which runs until the button is released.
  ::ReleaseCapture();
  ::SendMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void Win32MainWindow::Unload() {
  // Posted, so that the handler that asked (a menu item inside the list's
  // mouse handling) returns before the window goes.
  PostMessageW(window_, WM_CLOSE, 0, 0);
}

void Win32MainWindow::ListMouseDown(int button) {
  if (handlers_ != nullptr) handlers_->lsvAddress_MouseDown(button);
}
void Win32MainWindow::ListDblClick() {
  if (handlers_ != nullptr) handlers_->lsvAddress_DblClick();
}
void Win32MainWindow::ListColumnClick(int header_index) {
  if (handlers_ != nullptr) handlers_->lsvAddress_ColumnClick(header_index);
}
void Win32MainWindow::ListKeyDown(ListKey key) {
  if (handlers_ != nullptr) handlers_->lsvAddress_KeyDown(key);
}

bool Win32MainWindow::TakesDrop(const DropPayload& drop) const {
  // Not while a dialog of the window is open: it takes no input then.
  return handlers_ != nullptr && window_ != nullptr && IsWindowEnabled(window_) &&
         handlers_->lsvAddress_OLEDragOver(drop);
}

void Win32MainWindow::RunDrop() {
  if (drops_.empty()) return;
  const DropPayload drop = std::move(drops_.front());
  drops_.pop_front();
  if (handlers_ != nullptr) Guard([&] { handlers_->lsvAddress_OLEDragDrop(drop); });
}

bool Win32MainWindow::Close() {
  if (window_ == nullptr) return true;
  bool may_close = true;
  if (handlers_ != nullptr) Guard([&] { may_close = handlers_->Form_Unload(); });
  if (!may_close) return false;  // the handler keeps the window open
  DestroyWindow(window_);
  // The program ends when its main window is gone; the quit message also
  // ends any modal loop that might still be running.
  PostQuitMessage(0);
  return true;
}

void Win32MainWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (list_view_) list_view_->OnDpiChanged(dpi);
}

LRESULT Win32MainWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (handlers_ != nullptr) Guard([&] { handlers_->Form_Resize(); });
      return 0;
    case WM_SHOWWINDOW:
      // Resize runs when the window is first shown, also when Form_Load
      // left its size as it was.
      if (wparam != 0 && !shown_ && handlers_ != nullptr) {
        shown_ = true;
        Guard([&] { handlers_->Form_Resize(); });
      }
      break;
    case WM_SETFOCUS:
      if (list_view_) SetFocus(list_view_->hwnd());
      return 0;
    case WM_NOTIFYFORMAT:
      return NFR_UNICODE;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (list_view_ && list_view_->OnNotify(*reinterpret_cast<const NMHDR*>(lparam), result)) return result;
      break;
    }
    case WM_CLOSE:
      static_cast<void>(Close());
      return 0;
    case WM_QUERYENDSESSION:
      // The session is to end (log-off, shut-down): the window closes as
      // any close does, and the session may end only when it went.
      return Close() ? TRUE : FALSE;
    case WM_ENDSESSION:
      // A session that ends without asking first still closes the window
      // the orderly way.
      if (wparam != 0) static_cast<void>(Close());
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case kRunDropMessage:
      RunDrop();
      return 0;
    case WM_DESTROY:
      if (drop_target_) drop_target_->Revoke();
      list_view_.reset();
      return 0;
    case WM_NCDESTROY: {
      const LRESULT result = DefWindowProcW(window_, message, wparam, lparam);
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      return result;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK Win32MainWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->OnMessage(message, wparam, lparam);
}

}  // namespace ostrel::win32
