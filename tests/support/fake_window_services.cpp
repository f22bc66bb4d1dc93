/*
 * Plays the user's side of message boxes, prompts, file dialogs, entry dialogs and process
 * launches from queues that a test fills beforehand. Each service call is logged and its arguments
 * are stored before an answer is looked up, so an unscripted call still leaves its trace. An entry
 * dialog shares its DialogRecord with the services object, and ShowModal plays the whole visit,
 * handler included, before it returns. The queues therefore have to be filled before the code
 * under test asks.
 */
#include "support/fake_window_services.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace ostrel::testing {

namespace {

const char* FieldName(EditField field) {
  switch (field) {
    case EditField::Name:
      return "txtName";
    case EditField::URL:
      return "txtURL";
    case EditField::Category:
      return "txtCategory";
    case EditField::Comment:
      // Leaves the switch for the return below, which also serves a value outside the enumerators,
      // so every path yields a name.
      break;
  }
  return "txtComment";
}

}  // namespace

std::string KindOf(const MessageRequest& request) {
  const auto answer_name = [](Answer answer) -> std::string {
    switch (answer) {
      case Answer::Ok:
        return "Ok";
      case Answer::Yes:
        return "Yes";
      case Answer::No:
        break;
    }
    return "No";
  };
  // An icon other than Information shows as "?", so a check against an expected "Info..." text
  // fails on it.
  const std::string icon = request.icon == MessageIcon::Information ? "Info" : "?";
  // An Information box with default Ok gives "Info+Ok"; with default Yes it gives "Info+Ok(Yes)".
  if (request.buttons == MessageButtons::Ok) {
    // An OK box whose default is anything but OK is a defect to show.
    return icon + "+Ok" +
           (request.default_answer == Answer::Ok ? "" : "(" + answer_name(request.default_answer) + ")");
  }
  return icon + "+YesNo(" + answer_name(request.default_answer) + ")";
}

FakeEntryDialogView::FakeEntryDialogView(std::shared_ptr<DialogRecord> record,
                                         std::optional<DialogScript> script, CallLog* log)
    : record_(std::move(record)), script_(std::move(script)), log_(log) {
  // All four fields must exist from the start, because Text reads them with at(), which throws on
  // an absent key. They are written directly, not through SetText, so that set_by_caller and the
  // log show the caller's texts alone.
  for (EditField f : {EditField::Name, EditField::URL, EditField::Category, EditField::Comment}) {
    record_->fields[f] = u"";
  }
}

FakeEntryDialogView::~FakeEntryDialogView() {
  Record(log_, "dialog.Destroy");
  // LiveDialogs counts by this flag; the record outlives the view through the share the services
  // hold.
  record_->destroyed = true;
}

void FakeEntryDialogView::Bind(EntryDialogEvents* events) {
  Record(log_, events ? "dialog.Bind" : "dialog.Unbind");
  // The pointer is borrowed: the handlers must stay alive until they are unbound or the dialog is
  // shown no more.
  events_ = events;
}

void FakeEntryDialogView::SetCaption(std::u16string_view caption) {
  Record(log_, "dialog.SetCaption(" + ToUtf8(caption) + ")");
  // Reaches the record only in ShowModal, so a caption set after the showing does not change what
  // the record says was shown.
  caption_ = caption;
}

std::u16string FakeEntryDialogView::Text(EditField field) const {
  Record(log_, std::string("dialog.Text(") + FieldName(field) + ")");
  return record_->fields.at(field);
}

void FakeEntryDialogView::SetText(EditField field, std::u16string_view text) {
  Record(log_, std::string("dialog.SetText(") + FieldName(field) + "," + ToUtf8(text) + ")");
  record_->fields[field] = text;
  // shown_ is never reset, so texts set during or after the first showing, by a handler for
  // instance, change the fields but not this map.
  if (!shown_) record_->set_by_caller[field] = text;
}

void FakeEntryDialogView::ShowModal() {
  Record(log_, "dialog.ShowModal");
  shown_ = true;
  ++record_->shows;
  record_->caption = caption_;
  record_->bound_at_show = events_ != nullptr;
  // Cleared for each showing, so a second one must be hidden by its own handler and cannot pass on
  // the first one's Hide.
  record_->hidden = false;
  if (!script_) {
    ADD_FAILURE() << "an entry dialog was shown without a script";
    script_ = DialogScript{{}, DialogButton::CloseBox};
  }
  // Fields the script does not name keep the caller's text. The typing bypasses SetText and so is
  // not logged.
  for (const auto& [field, text] : script_->typed) record_->fields[field] = text;
  if (events_ == nullptr) {
    ADD_FAILURE() << "the entry dialog was shown with no handlers bound";
    return;
  }
  switch (script_->button) {
    case DialogButton::Ok:
      Record(log_, "dialog.Press(OK)");
      events_->OkButton_Click();
      break;
    case DialogButton::Cancel:
      Record(log_, "dialog.Press(Cancel)");
      events_->CancelButton_Click();
      break;
    case DialogButton::CloseBox:
      Record(log_, "dialog.Press(CloseBox)");
      events_->Form_Close();
      break;
  }
  // Checked once the handler has returned, since Hide only sets the flag and does not itself end
  // ShowModal.
  if (!record_->hidden) ADD_FAILURE() << "the handler did not hide the dialog: ShowModal would never return";
}

void FakeEntryDialogView::Hide() {
  Record(log_, "dialog.Hide");
  record_->hidden = true;
}

Answer FakeWindowServices::MessageBox(const MessageRequest& request) {
  Record(log_, "services.MessageBox(" + ToUtf8(request.text) + "," + KindOf(request) + "," +
                   (request.title ? ToUtf8(*request.title) : std::string("-")) + ")");
  messages.push_back(request);
  // Runs before the outer answer is taken, so a question asked from inside uses the script first:
  // with answers Yes, No the inner question gets Yes and the outer one No.
  if (while_message_open) {
    // Taken out first: a box opened from inside it must not run it again.
    const std::function<void()> meanwhile = std::exchange(while_message_open, nullptr);
    meanwhile();
  }
  // An OK box takes no answer from the script: the script holds the
  // answers to the questions alone, in order.
  if (request.buttons == MessageButtons::Ok) return Answer::Ok;
  if (message_answers.empty()) {
    ADD_FAILURE() << "unscripted question: " << ToUtf8(request.text);
    return Answer::No;
  }
  const Answer answer = message_answers.front();
  message_answers.pop_front();
  return answer;
}

std::optional<std::u16string> FakeWindowServices::InputBox(std::u16string_view prompt,
                                                           std::u16string_view initial) {
  Record(log_, "services.InputBox(" + ToUtf8(prompt) + "," + ToUtf8(initial) + ")");
  inputs.push_back({std::u16string(prompt), std::u16string(initial)});
  // An empty queue fails the test, while a queued nullopt is a scripted answer and passes quietly,
  // though the caller receives nullopt in both cases.
  if (input_answers.empty()) {
    ADD_FAILURE() << "unscripted input prompt: " << ToUtf8(prompt);
    return std::nullopt;
  }
  // Moved out before pop_front, which destroys the element.
  std::optional<std::u16string> answer = std::move(input_answers.front());
  input_answers.pop_front();
  return answer;
}

std::optional<std::u16string> FakeWindowServices::ShowSave(std::u16string_view filter,
                                                           std::u16string_view file_name) {
  Record(log_, "services.ShowSave(" + ToUtf8(filter) + "," + ToUtf8(file_name) + ")");
  saves.push_back({std::u16string(filter), std::u16string(file_name)});
  if (save_answers.empty()) {
    ADD_FAILURE() << "unscripted save dialog";
    return std::nullopt;
  }
  std::optional<std::u16string> answer = std::move(save_answers.front());
  save_answers.pop_front();
  return answer;
}

std::optional<std::u16string> FakeWindowServices::ShowOpen(std::u16string_view filter,
                                                           std::u16string_view folder) {
  Record(log_, "services.ShowOpen(" + ToUtf8(filter) + "," + ToUtf8(folder) + ")");
  // SaveCall is reused here, so the folder is found in its file_name member.
  opens.push_back({std::u16string(filter), std::u16string(folder)});
  if (open_answers.empty()) {
    ADD_FAILURE() << "unscripted open dialog";
    return std::nullopt;
  }
  std::optional<std::u16string> answer = std::move(open_answers.front());
  open_answers.pop_front();
  return answer;
}

std::unique_ptr<EntryDialogView> FakeWindowServices::CreateEntryDialog() {
  Record(log_, "services.CreateEntryDialog");
  auto record = std::make_shared<DialogRecord>();
  dialogs.push_back(record);
  // The script is taken at creation, so dialogs get scripts in the order they are created, not
  // shown. A missing one is reported only by ShowModal: a dialog that is never shown needs none.
  std::optional<DialogScript> script;
  if (!dialog_scripts.empty()) {
    script = std::move(dialog_scripts.front());
    dialog_scripts.pop_front();
  }
  return std::make_unique<FakeEntryDialogView>(record, std::move(script), log_);
}

bool FakeWindowServices::StartProcess(const LaunchCommand& command, std::u16string& error) {
  std::string args;
  // The brackets keep argument boundaries visible: "a b" and "c" log as [a b][c], and an empty
  // argument as [].
  for (const std::u16string& arg : command.argv) args += "[" + ToUtf8(arg) + "]";
  Record(log_, "services.StartProcess(" + args + ")");
  launches.push_back(command);
  if (launch_answers.empty()) return true;
  const LaunchAnswer answer = launch_answers.front();
  launch_answers.pop_front();
  // On success the caller's error string is left as it was.
  if (!answer.started) error = answer.error;
  return answer.started;
}

int FakeWindowServices::LiveDialogs() const {
  int live = 0;
  for (const auto& d : dialogs) live += d->destroyed ? 0 : 1;
  return live;
}

// All four fields are scripted, so an empty argument clears a text the caller had filled in. To
// leave a field alone, build a DialogScript without it.
DialogScript Typed(std::u16string name, std::u16string url, std::u16string category, std::u16string comment,
                   DialogButton button) {
  return DialogScript{{{EditField::Name, std::move(name)},
                       {EditField::URL, std::move(url)},
                       {EditField::Category, std::move(category)},
                       {EditField::Comment, std::move(comment)}},
                      button};
}

}  // namespace ostrel::testing
