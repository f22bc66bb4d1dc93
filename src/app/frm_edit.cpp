/*
 * Carries entry texts into and out of the dialog's boxes. A text too long to show stays whole in
 * kept_, and Field prefers it to the box. Closing the window acts as Cancel, which empties the
 * name.
 */
#include "app/frm_edit.hpp"

#include "app/data/shown_text.hpp"

namespace ostrel {

namespace {

std::size_t Slot(EditField field) { return static_cast<std::size_t>(field); }

}  // namespace

FrmEdit::FrmEdit(EntryDialogView& view) : view_(view) { view_.Bind(this); }

FrmEdit::~FrmEdit() { view_.Bind(nullptr); }

void FrmEdit::SetField(EditField field, std::u16string_view text) {
  std::optional<std::u16string>& kept = kept_[Slot(field)];
  if (text.size() <= kShownTextLimit) {
    // Only a kept text had locked the box.
    if (kept) view_.SetReadOnly(field, false);
    kept.reset();
    view_.SetText(field, text);
    return;
  }
  // Of 4097 code units, all are kept; the box gets 4095 and the ellipsis.
  kept.emplace(text);
  view_.SetText(field, ShownText(text));
  view_.SetReadOnly(field, true);
}

std::u16string FrmEdit::Field(EditField field) const {
  const std::optional<std::u16string>& kept = kept_[Slot(field)];
  return kept ? *kept : view_.Text(field);
}

void FrmEdit::OkButton_Click() { view_.Hide(); }

void FrmEdit::CancelButton_Click() {
  // A kept name goes too: the caller must read the empty name.
  SetField(EditField::Name, u"");
  view_.Hide();
}

void FrmEdit::Form_Close() { CancelButton_Click(); }

}  // namespace ostrel
