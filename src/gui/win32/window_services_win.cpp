/*
 * Answers the program's requests for message boxes, prompts, file dialogs, the entry dialog and
 * process starts by forwarding each to a helper. The calls share owner_ and messages_, and a
 * helper's result goes back to the caller unchanged.
 */
#include "gui/win32/window_services_win.hpp"

#include "gui/win32/entry_dialog_win.hpp"
#include "gui/win32/input_prompt_win.hpp"
#include "gui/win32/process_launch_win.hpp"
#include "gui/win32/save_dialog_win.hpp"

namespace ostrel::win32 {

Answer WindowServicesWin::MessageBox(const MessageRequest& request) { return messages_.MessageBox(request); }

std::optional<std::u16string> WindowServicesWin::InputBox(std::u16string_view prompt,
                                                          std::u16string_view initial) {
  // The prompt borrows the title held by messages_, so both kinds of box are given the same one.
  return RunInputPrompt(owner_, messages_.application_title(), prompt, initial);
}

std::optional<std::u16string> WindowServicesWin::ShowSave(std::u16string_view filter,
                                                          std::u16string_view file_name) {
  return RunSaveDialog(owner_, filter, file_name);
}

std::optional<std::u16string> WindowServicesWin::ShowOpen(std::u16string_view filter,
                                                          std::u16string_view folder) {
  return RunOpenDialog(owner_, filter, folder);
}

std::unique_ptr<EntryDialogView> WindowServicesWin::CreateEntryDialog() {
  // The dialog is handed owner_ as it stands now; the caller receives sole ownership of the new
  // object.
  return std::make_unique<EntryDialogWin>(owner_);
}

bool WindowServicesWin::StartProcess(const LaunchCommand& command, std::u16string& error) {
  // command_line is passed on exactly as the command carries it; no quoting or joining happens at
  // this point.
  return StartCommandLine(command.command_line, error);
}

}  // namespace ostrel::win32
