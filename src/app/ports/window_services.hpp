#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ports/message_box.hpp"

namespace ostrel {

// The text boxes of the entry dialog frmEdit.
enum class EditField { Name, URL, Category, Comment };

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
  // A box the user can read and select in but not change.
  virtual void SetReadOnly(EditField field, bool read_only) = 0;
  // Shows the dialog modally; returns once it is hidden or closed.
  virtual void ShowModal() = 0;
  // Hides the dialog, which ends ShowModal. Fields stay readable.
  virtual void Hide() = 0;
};

// How to start the browser: the same launch in the two forms the platforms
// take. Windows gets one command line; POSIX gets the argument vector.
struct LaunchCommand {
  std::u16string command_line;       // Windows: CreateProcess's command line
  std::vector<std::u16string> argv;  // POSIX: program and arguments
};

// Dialogs, process launch and other services of the window system.
class WindowServices : public MessageBoxService {
 public:
  // The input prompt. Returns the text after OK, nullopt after Cancel.
  virtual std::optional<std::u16string> InputBox(std::u16string_view prompt, std::u16string_view initial) = 0;
  // The save-file dialog cmdConv, shown with `filter` ("description|pattern")
  // and opening on `file_name` (the last chosen path, or empty). Returns the
  // chosen path, nullopt after Cancel. Never asks before replacing a file.
  virtual std::optional<std::u16string> ShowSave(std::u16string_view filter,
                                                 std::u16string_view file_name) = 0;
  // A new entry dialog, hidden, with empty fields.
  virtual std::unique_ptr<EntryDialogView> CreateEntryDialog() = 0;
  // Starts a process in a normal window with the focus (window style 1) and
  // returns at once. On failure returns false and sets `error`.
  virtual bool StartProcess(const LaunchCommand& command, std::u16string& error) = 0;
};

}  // namespace ostrel
