#include "app/frm_edit.hpp"

namespace ostrel {

FrmEdit::FrmEdit(EntryDialogView& view) : view_(view) { view_.Bind(this); }

FrmEdit::~FrmEdit() { view_.Bind(nullptr); }

void FrmEdit::Command1_Click() { view_.Hide(); }

void FrmEdit::Command2_Click() {
  view_.SetText(EditField::Name, u"");
  view_.Hide();
}

void FrmEdit::Form_Close() { Command2_Click(); }

}  // namespace ostrel
