#include "app/entry_commands.hpp"

#include <memory>
#include <optional>
#include <string>

#include "app/data/shown_text.hpp"
#include "app/edit_texts.hpp"
#include "app/frm_edit.hpp"

namespace ostrel {

namespace {

constexpr EditField kFields[] = {EditField::Name, EditField::URL, EditField::Category, EditField::Comment};

std::u16string_view FieldOf(const AddressEntry& entry, EditField field) {
  switch (field) {
    case EditField::Name:
      return entry.Name;
    case EditField::URL:
      return entry.URL;
    case EditField::Category:
      return entry.Category;
    case EditField::Comment:
      return entry.Comment;
  }
  return {};
}

// Captions the dialog, binds its handlers, fills in the fields of `shown`
// (the empty ones too when `set_empty`), shows it and returns what it
// holds once it is hidden or closed. The handlers are unbound before this
// returns; the caller's unique_ptr then destroys the dialog.
AddressEntry RunDialog(EntryDialogView& view, std::u16string_view caption, const AddressEntry& shown,
                       bool set_empty) {
  view.SetCaption(caption);
  FrmEdit form(view);
  for (EditField field : kFields) {
    const std::u16string_view text = FieldOf(shown, field);
    if (set_empty || !text.empty()) form.SetField(field, text);
  }
  view.ShowModal();
  return {form.Field(EditField::Name), form.Field(EditField::URL), form.Field(EditField::Category),
          form.Field(EditField::Comment)};
}

}  // namespace

ListChange AddEntry(AddressList& list, WindowServices& services) { return AddEntry(list, services, AddressEntry{}); }

ListChange AddEntry(AddressList& list, WindowServices& services, const AddressEntry& initial) {
  const std::unique_ptr<EntryDialogView> dialog = services.CreateEntryDialog();
  if (!dialog) return {};
  // The dialog starts empty; only the fields given are filled in.
  AddressEntry typed = RunDialog(*dialog, kAddCaption, initial, /*set_empty=*/false);
  if (typed.Name.empty()) return {};
  ListChange change;
  change.added.push_back(typed);
  change.row = &list.Add(std::move(typed));
  return change;
}

ListChange EditEntry(AddressList& list, WindowServices& services) {
  AddressRow* row = list.SelectedItem();
  if (row == nullptr) return {};
  const std::unique_ptr<EntryDialogView> dialog = services.CreateEntryDialog();
  if (!dialog) return {};
  AddressEntry typed = RunDialog(*dialog, kEditCaption, row->Entry(), /*set_empty=*/true);
  if (typed.Name.empty() || TextsOf(typed) == row->Texts()) return {};
  ListChange change;
  change.removed.push_back(row->Entry());
  change.added.push_back(std::move(typed));
  change.row = row;
  // All four texts in one step: memory that runs out leaves the row as it
  // was. The row may move; the reference keeps naming it.
  row->SetTexts(change.added.front());
  return change;
}

ListChange DeleteEntry(AddressList& list, MessageBoxService& messages) {
  AddressRow* row = list.SelectedItem();
  if (row == nullptr) return {};
  // A name of megabytes is named by its start, as the list shows it: the
  // box would measure and draw all of it.
  std::u16string question;
  question.append(kDeleteQuestionHead).append(ShownText(row->Text())).append(kDeleteQuestionTail);
  if (messages.MessageBox(Question(question, Answer::Yes)) != Answer::Yes) return {};
  ListChange change;
  change.removed.push_back(row->Entry());
  list.Remove(row->Index());
  return change;
}

}  // namespace ostrel
