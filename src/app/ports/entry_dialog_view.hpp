#pragma once

#include <string>
#include <string_view>

#include "app/data/edit_form_data.hpp"

namespace ostrel {

// What the dialog's own handlers react to (the portable FrmEdit).
class EntryDialogEvents {
 public:
  virtual ~EntryDialogEvents() = default;
  virtual void OkButton_Click() = 0;      // "&OK"
  virtual void CancelButton_Click() = 0;  // "キャンセル"
  virtual void Form_Close() = 0;          // the close box or the system's close command
};

// The toolkit's side of frmEdit: a modal dialog built from the shared
// layout data. It owns no logic: its buttons and close box call the bound
// events, which decide what happens.
class EntryDialogView {
 public:
  virtual ~EntryDialogView() = default;
  virtual void Bind(EntryDialogEvents* events) = 0;
  virtual void SetCaption(std::u16string_view caption) = 0;
  virtual std::u16string Text(EditField field) const = 0;
  virtual void SetText(EditField field, std::u16string_view text) = 0;
  // Shows the dialog modally; returns once it is hidden or closed.
  virtual void ShowModal() = 0;
  // Hides the dialog, which ends ShowModal. Fields stay readable.
  virtual void Hide() = 0;
};

}  // namespace ostrel
