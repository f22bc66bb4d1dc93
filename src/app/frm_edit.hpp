#pragma once

#include "app/ports/window_services.hpp"

namespace ostrel {

// The handlers of the entry dialog frmEdit. The dialog tells its caller
// "nothing is to change" in one way only: an empty txtName once it is hidden.
// Binds itself to the view for its lifetime.
class FrmEdit final : public EntryDialogEvents {
 public:
  explicit FrmEdit(EntryDialogView& view);
  ~FrmEdit() override;
  FrmEdit(const FrmEdit&) = delete;
  FrmEdit& operator=(const FrmEdit&) = delete;

  // OK: hides the dialog and leaves every field as typed.
  void OkButton_Click() override;
  // Cancel: empties txtName, then hides the dialog.
  void CancelButton_Click() override;
  // The close box discards what was typed, exactly as Cancel does.
  void Form_Close() override;

 private:
  EntryDialogView& view_;
};

}  // namespace ostrel
