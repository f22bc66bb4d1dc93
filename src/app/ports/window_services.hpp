#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ports/entry_dialog_view.hpp"
#include "app/ports/message_box.hpp"

namespace ostrel {

// How to start the browser: the program, then its arguments, on every
// platform. On Windows the program is the head of the command line as the
// user gave it, which Windows splits itself (WindowsCommandLine of
// app/browser_launch.hpp joins the whole line).
struct LaunchCommand {
  std::vector<std::u16string> argv;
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
  // The open-file dialog, shown with `filter` (as ShowSave's) and opening
  // in the folder `folder`. Returns the chosen file, which exists, or
  // nullopt after Cancel.
  virtual std::optional<std::u16string> ShowOpen(std::u16string_view filter, std::u16string_view folder) = 0;
  // A new entry dialog, hidden, with empty fields.
  virtual std::unique_ptr<EntryDialogView> CreateEntryDialog() = 0;
  // Starts a process in a normal window with the focus (window style 1) and
  // returns at once. On failure returns false and sets `error`.
  virtual bool StartProcess(const LaunchCommand& command, std::u16string& error) = 0;
};

}  // namespace ostrel
