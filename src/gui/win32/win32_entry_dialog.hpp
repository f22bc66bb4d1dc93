#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/data/edit_form_data.hpp"
#include "app/ports/window_services.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// frmEdit: a dialog built from kEditControls, positions in twips converted
// at the dialog's DPI. Its buttons and its close box call the bound events
// and decide nothing themselves; Escape does nothing.
class Win32EntryDialog final : public EntryDialogView {
 public:
  // Creates the dialog hidden, owned by `owner` (may be null).
  explicit Win32EntryDialog(HWND owner);
  ~Win32EntryDialog() override;
  Win32EntryDialog(const Win32EntryDialog&) = delete;
  Win32EntryDialog& operator=(const Win32EntryDialog&) = delete;

  void Bind(EntryDialogEvents* events) override { events_ = events; }
  void SetCaption(std::u16string_view caption) override;
  std::u16string Text(EditField field) const override;
  void SetText(EditField field, std::u16string_view text) override;
  void ShowModal() override;
  void Hide() override;

  HWND hwnd() const { return dialog_; }
  // The control of kEditControls with this name, e.g. "txtName".
  HWND Control(std::string_view name) const;

  // Control ids: the OK button is IDOK, so that Enter presses it; nothing has
  // IDCANCEL, which is what Escape and the close box would send.
  static int ControlId(std::size_t index);

 private:
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(int id, int code);
  void Layout(UINT dpi);
  void ShowFocus();
  HWND TextBox(EditField field) const;
  // True for an Escape key message meant for this dialog.
  bool IsEscape(const MSG& message) const;

  HWND owner_;
  HWND dialog_ = nullptr;
  HFONT font_ = nullptr;
  std::array<HWND, kEditControls.size()> controls_{};
  EntryDialogEvents* events_ = nullptr;
  bool modal_ = false;           // ShowModal's loop runs
  bool disabled_owner_ = false;  // ShowModal disabled the owner and gives it back
};

}  // namespace ostrel::win32
