/*
 * Serves the program's requests for boxes, file dialogs, the entry dialog and process starts by
 * passing each on to a Win32 helper. No call keeps a result here; what the calls share is the
 * owner window and, through messages_, the application title. SetOwner sets the owner for both.
 */
#include "gui/win32/win32_window_services.hpp"

#include "app/browser_launch.hpp"
#include "gui/win32/input_prompt.hpp"
#include "gui/win32/process_launch.hpp"
#include "gui/win32/save_dialog.hpp"
#include "gui/win32/win32_entry_dialog.hpp"

namespace ostrel::win32 {

Answer Win32WindowServices::MessageBox(const MessageRequest& request) {
  return messages_.MessageBox(request);
}

std::optional<std::u16string> Win32WindowServices::InputBox(std::u16string_view prompt,
                                                            std::u16string_view initial) {
  // The title comes from messages_, so there is one copy of it for message boxes and prompts.
  return RunInputPrompt(owner_, messages_.application_title(), prompt, initial);
}

std::optional<std::u16string> Win32WindowServices::ShowSave(std::u16string_view filter,
                                                            std::u16string_view file_name) {
  return RunSaveDialog(owner_, filter, file_name);
}

std::optional<std::u16string> Win32WindowServices::ShowOpen(std::u16string_view filter,
                                                            std::u16string_view folder) {
  return RunOpenDialog(owner_, filter, folder);
}

std::unique_ptr<EntryDialogView> Win32WindowServices::CreateEntryDialog() {
  // The owner is read at this moment, so a dialog made before SetOwner keeps the owner it was
  // created with.
  return std::make_unique<Win32EntryDialog>(owner_);
}

bool Win32WindowServices::StartProcess(const LaunchCommand& command, std::u16string& error) {
  // The structured command is turned into one Windows command line first, because StartCommandLine
  // takes the finished line.
  return StartCommandLine(WindowsCommandLine(command), error);
}

}  // namespace ostrel::win32
