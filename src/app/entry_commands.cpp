#include "app/entry_commands.hpp"

#include <memory>
#include <optional>
#include <string>

#include "app/data/shown_text.hpp"
#include "app/edit_texts.hpp"
#include "app/frm_edit.hpp"

namespace ostrel {

namespace {

// Shows the dialog with its handlers bound and returns what it holds once it
// is hidden or closed. The handlers are unbound before this returns; the
// caller's unique_ptr then destroys the dialog.
AddressEntry RunDialog(EntryDialogView& view) {
  FrmEdit form(view);
  view.ShowModal();
  return {view.Text(EditField::Name), view.Text(EditField::URL), view.Text(EditField::Category),
          view.Text(EditField::Comment)};
}

}  // namespace

ListChange AddEntry(AddressList& list, WindowServices& services) { return AddEntry(list, services, AddressEntry{}); }

ListChange AddEntry(AddressList& list, WindowServices& services, const AddressEntry& initial) {
  const std::unique_ptr<EntryDialogView> dialog = services.CreateEntryDialog();
  if (!dialog) return {};
  dialog->SetCaption(kAddCaption);
  // The dialog starts empty; only the fields given are filled in.
  if (!initial.Name.empty()) dialog->SetText(EditField::Name, initial.Name);
  if (!initial.URL.empty()) dialog->SetText(EditField::URL, initial.URL);
  if (!initial.Category.empty()) dialog->SetText(EditField::Category, initial.Category);
  if (!initial.Comment.empty()) dialog->SetText(EditField::Comment, initial.Comment);
  AddressEntry typed = RunDialog(*dialog);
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
  dialog->SetCaption(kEditCaption);
  dialog->SetText(EditField::Name, row->Text());
  dialog->SetText(EditField::URL, row->SubItems(1));
  dialog->SetText(EditField::Category, row->SubItems(2));
  dialog->SetText(EditField::Comment, row->SubItems(3));
  AddressEntry typed = RunDialog(*dialog);
  if (typed.Name.empty() || typed == row->Entry()) return {};
  ListChange change;
  change.removed.push_back(row->Entry());
  change.added.push_back(typed);
  change.row = row;
  // The row may move as its texts change; the reference keeps naming it.
  row->SetText(std::move(typed.Name));
  row->SetSubItems(1, std::move(typed.URL));
  row->SetSubItems(2, std::move(typed.Category));
  row->SetSubItems(3, std::move(typed.Comment));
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
