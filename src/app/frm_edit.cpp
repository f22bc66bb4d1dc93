#include "app/frm_edit.hpp"

namespace ostrel {

FrmEdit::FrmEdit(EntryDialogView& view) : view_(view) { view_.Bind(this); }

FrmEdit::~FrmEdit() { view_.Bind(nullptr); }

void FrmEdit::OkButton_Click() { view_.Hide(); }

void FrmEdit::CancelButton_Click() {
  view_.SetText(EditField::Name, u"");
  view_.Hide();
}

void FrmEdit::Form_Close() { CancelButton_Click(); }

}  // namespace ostrel
