#include "gui/win32/win32_entry_dialog.hpp"

#include <commctrl.h>

#include "gui/win32/dialog_template.hpp"
#include "gui/win32/dpi.hpp"
#include "gui/win32/guard.hpp"
#include "system/win32/wide.hpp"

namespace ostrel::win32 {
namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD ex_style;
};

ControlClass ClassOf(const EditControlSpec& layout_entry) {
  switch (layout_entry.kind) {
    case ControlKind::Label:
      // A single-line sunken border; the text vertically centred. The
      // "&" marks the access key that moves the focus to the next box.
      return {L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_SUNKEN | SS_CENTERIMAGE, 0};
    case ControlKind::TextBox:
      return {L"EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::Button:
      return {L"BUTTON",
              WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                  static_cast<DWORD>(layout_entry.role == ButtonRole::Ok ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
              0};
  }
  return {L"STATIC", WS_CHILD, 0};
}

}  // namespace

int Win32EntryDialog::ControlId(std::size_t index) {
  return kEditControls[index].role == ButtonRole::Ok ? IDOK : 1000 + static_cast<int>(index);
}

Win32EntryDialog::Win32EntryDialog(HWND owner) : owner_(owner) {
  dialog_ =
      CreateEmptyDialog(owner, kDialogStyle, kDialogExStyle, L"", &Procedure, reinterpret_cast<LPARAM>(this));
  if (dialog_ == nullptr) return;
  // Created in the table's order, which is the tab order: the dialog
  // manager walks the creation order for Tab and for access keys.
  for (std::size_t i = 0; i < kEditControls.size(); ++i) {
    const EditControlSpec& layout_entry = kEditControls[i];
    const ControlClass control = ClassOf(layout_entry);
    DWORD style = control.style;
    if (i == 0) style |= WS_GROUP;
    controls_[i] = CreateWindowExW(
        control.ex_style, control.name, Wide(layout_entry.caption).c_str(), style, 0, 0, 0, 0, dialog_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(i))), GetModuleHandleW(nullptr), nullptr);
    if (layout_entry.kind == ControlKind::TextBox)
      SendMessageW(controls_[i], EM_SETLIMITTEXT, 0, 0);  // no limit of its own
  }
  Layout(WindowDpi(dialog_));
  SizeClientArea(dialog_, PixelsFromTwips(kEditClientWidth, WindowDpi(dialog_)),
                 PixelsFromTwips(kEditClientHeight, WindowDpi(dialog_)), /*move_to_default=*/true);
}

Win32EntryDialog::~Win32EntryDialog() {
  if (dialog_ != nullptr) {
    if (disabled_owner_) EnableWindow(owner_, TRUE);
    DestroyWindow(dialog_);
  }
  if (font_ != nullptr) DeleteObject(font_);
}

void Win32EntryDialog::Layout(UINT dpi) {
  HFONT font = CreateUiFont(dpi);
  for (std::size_t i = 0; i < kEditControls.size(); ++i) {
    const EditControlSpec& layout_entry = kEditControls[i];
    const RECT r =
        ToPixels({layout_entry.left, layout_entry.top, layout_entry.width, layout_entry.height}, dpi);
    SetWindowPos(controls_[i], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;
}

HWND Win32EntryDialog::Control(std::string_view name) const {
  for (std::size_t i = 0; i < kEditControls.size(); ++i) {
    if (kEditControls[i].name == name) return controls_[i];
  }
  return nullptr;
}

HWND Win32EntryDialog::TextBox(EditField field) const {
  for (std::size_t i = 0; i < kEditControls.size(); ++i) {
    if (kEditControls[i].kind == ControlKind::TextBox && kEditControls[i].field == field) return controls_[i];
  }
  return nullptr;
}

void Win32EntryDialog::SetCaption(std::u16string_view caption) {
  SetWindowTextW(dialog_, Wide(caption).c_str());
}

std::u16string Win32EntryDialog::Text(EditField field) const {
  HWND box = TextBox(field);
  const int length = GetWindowTextLengthW(box);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(box, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return FromWide(text);
}

void Win32EntryDialog::SetText(EditField field, std::u16string_view text) {
  SetWindowTextW(TextBox(field), Wide(text).c_str());
}

bool Win32EntryDialog::IsEscape(const MSG& message) const {
  const bool escape =
      ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && message.wParam == VK_ESCAPE) ||
      (message.message == WM_CHAR && message.wParam == 0x1B);
  return escape && (message.hwnd == dialog_ || IsChild(dialog_, message.hwnd));
}

void Win32EntryDialog::ShowModal() {
  if (dialog_ == nullptr) return;
  // Modal to its owner: the main window takes no input meanwhile.
  disabled_owner_ = owner_ != nullptr && IsWindowEnabled(owner_);
  if (disabled_owner_) EnableWindow(owner_, FALSE);
  modal_ = true;
  ShowWindow(dialog_, SW_SHOW);
  SetForegroundWindow(dialog_);
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(TextBox(EditField::Name)), TRUE);
  ShowFocus();

  MSG message;
  while (modal_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));  // leave the quit to the outer loop
      break;
    }
    // Escape must not reach the dialog manager, which would make it IDCANCEL.
    if (IsEscape(message)) continue;
    if (!IsDialogMessageW(dialog_, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (modal_) Hide();
}

void Win32EntryDialog::ShowFocus() {
  // The system hides focus rectangles until a key is pressed when the
  // dialog was opened with the mouse; the focus is to be seen at once, on
  // every box and button, OK included. Sent to the dialog, the change
  // reaches each control.
  SendMessageW(dialog_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void Win32EntryDialog::Hide() {
  // The owner comes back first, so that the activation returns to it.
  if (disabled_owner_) EnableWindow(owner_, TRUE);
  disabled_owner_ = false;
  modal_ = false;
  ShowWindow(dialog_, SW_HIDE);
}

void Win32EntryDialog::OnCommand(int id, int code) {
  if (code != BN_CLICKED || events_ == nullptr) return;
  for (std::size_t i = 0; i < kEditControls.size(); ++i) {
    if (ControlId(i) != id) continue;
    if (kEditControls[i].role == ButtonRole::Ok) Guard([&] { events_->OkButton_Click(); });
    if (kEditControls[i].role == ButtonRole::Cancel) Guard([&] { events_->CancelButton_Click(); });
  }
}

INT_PTR Win32EntryDialog::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // IDCANCEL (Escape, should one get through) is swallowed here.
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_CLOSE:
      if (events_ != nullptr) Guard([&] { events_->Form_Close(); });
      return TRUE;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(dialog_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      Layout(HIWORD(wparam));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK Win32EntryDialog::Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    return FALSE;  // the focus is set when the dialog is shown
  }
  auto* self = reinterpret_cast<Win32EntryDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (self == nullptr) return FALSE;
  return self->OnMessage(message, wparam, lparam);
}

}  // namespace ostrel::win32
