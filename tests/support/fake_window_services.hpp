#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ports/window_services.hpp"
#include "support/call_log.hpp"

namespace ostrel::testing {

// How the user leaves a scripted entry dialog.
enum class DialogButton { Ok, Cancel, CloseBox };

// What the user does in one entry dialog: types these texts over whatever
// the fields hold, then presses the button.
struct DialogScript {
  std::map<EditField, std::u16string> typed;
  DialogButton button = DialogButton::Ok;
};

// Everything that happened to one entry dialog, kept after it is destroyed.
struct DialogRecord {
  std::u16string caption;                             // the caption when it was shown
  std::map<EditField, std::u16string> set_by_caller;  // SetText before the showing
  std::map<EditField, std::u16string> fields;         // the fields now (or when destroyed)
  int shows = 0;
  bool hidden = false;
  bool bound_at_show = false;
  bool destroyed = false;
};

// The entry dialog without a screen. ShowModal plays the script: the typed
// texts go into the fields, then the button calls the bound handler. A
// showing whose handler does not hide the dialog could never return, which
// the fake reports as a test failure.
class FakeEntryDialogView final : public EntryDialogView {
 public:
  FakeEntryDialogView(std::shared_ptr<DialogRecord> record, std::optional<DialogScript> script, CallLog* log);
  ~FakeEntryDialogView() override;

  void Bind(EntryDialogEvents* events) override;
  void SetCaption(std::u16string_view caption) override;
  std::u16string Text(EditField field) const override;
  void SetText(EditField field, std::u16string_view text) override;
  void ShowModal() override;
  void Hide() override;

 private:
  std::shared_ptr<DialogRecord> record_;
  std::optional<DialogScript> script_;
  CallLog* log_;
  EntryDialogEvents* events_ = nullptr;
  std::u16string caption_;
  bool shown_ = false;
};

// What kind of box a request asks for, for logs and checks: "Info+Ok",
// or "Info+YesNo(Yes)" / "Info+YesNo(No)" with the default button.
std::string KindOf(const MessageRequest& request);
struct InputCall {
  std::u16string prompt, initial;
};
struct SaveCall {
  std::u16string filter, file_name;
};
struct LaunchAnswer {
  bool started = true;
  std::u16string error;
};

// Dialogs and process launch answered from scripts, each call recorded in
// order. An unscripted question (a Yes/No box, a prompt, a save dialog, an
// entry dialog) fails the test: the test must say what the user answers.
// An OK-only box needs no script, takes none and answers OK; the script of
// message answers holds the answers to the questions alone.
class FakeWindowServices final : public WindowServices {
 public:
  explicit FakeWindowServices(CallLog* log = nullptr) : log_(log) {}

  Answer MessageBox(const MessageRequest& request) override;
  std::optional<std::u16string> InputBox(std::u16string_view prompt, std::u16string_view initial) override;
  std::optional<std::u16string> ShowSave(std::u16string_view filter, std::u16string_view file_name) override;
  std::optional<std::u16string> ShowOpen(std::u16string_view filter, std::u16string_view folder) override;
  std::unique_ptr<EntryDialogView> CreateEntryDialog() override;
  bool StartProcess(const LaunchCommand& command, std::u16string& error) override;

  // Scripts, consumed front first.
  std::deque<Answer> message_answers;
  std::deque<std::optional<std::u16string>> input_answers;
  std::deque<std::optional<std::u16string>> save_answers;
  std::deque<std::optional<std::u16string>> open_answers;
  std::deque<DialogScript> dialog_scripts;
  std::deque<LaunchAnswer> launch_answers;  // none left: the launch succeeds
  // Runs while a message box is open, before it is answered: what the
  // window system may deliver meanwhile (another close, a session end).
  std::function<void()> while_message_open;

  // What was asked, in order.
  std::vector<MessageRequest> messages;
  std::vector<InputCall> inputs;
  std::vector<SaveCall> saves;
  std::vector<SaveCall> opens;  // filter and folder
  std::vector<LaunchCommand> launches;
  std::vector<std::shared_ptr<DialogRecord>> dialogs;

  // Entry dialogs created and not yet destroyed.
  int LiveDialogs() const;

 private:
  CallLog* log_;
};

// Convenience for scripts: the user types these four fields and presses the button.
DialogScript Typed(std::u16string name, std::u16string url, std::u16string category, std::u16string comment,
                   DialogButton button = DialogButton::Ok);

}  // namespace ostrel::testing
