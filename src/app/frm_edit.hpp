#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/ports/window_services.hpp"

namespace ostrel {

// The handlers of the entry dialog frmEdit. The dialog tells its caller
// "nothing is to change" in one way only: an empty txtName once it is hidden.
// Binds itself to the view for its lifetime.
//
// A field too long to edit (more code units than the list shows,
// kShownTextLimit) is kept here whole: its box shows the start, as the
// list does, read-only, because a toolkit shapes and measures a line box's
// whole text to draw it and would freeze on megabytes. OK hands the field
// back whole and unchanged.
class FrmEdit final : public EntryDialogEvents {
 public:
  explicit FrmEdit(EntryDialogView& view);
  ~FrmEdit() override;
  FrmEdit(const FrmEdit&) = delete;
  FrmEdit& operator=(const FrmEdit&) = delete;

  // Puts the caller's text into a field before the dialog is shown.
  void SetField(EditField field, std::u16string_view text);
  // A field once the dialog is hidden: a kept one whole, any other as typed.
  std::u16string Field(EditField field) const;

  // OK: hides the dialog and leaves every field as typed.
  void OkButton_Click() override;
  // Cancel: empties txtName, then hides the dialog.
  void CancelButton_Click() override;
  // The close box discards what was typed, exactly as Cancel does.
  void Form_Close() override;

 private:
  EntryDialogView& view_;
  std::array<std::optional<std::u16string>, 4> kept_;  // by EditField
};

}  // namespace ostrel
