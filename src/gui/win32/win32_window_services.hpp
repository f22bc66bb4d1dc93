#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ports/window_services.hpp"
#include "gui/win32/common/win32_message_box.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// The dialogs and the process launch of the main program, on the Win32
// API. The owner (the main window, once it exists) owns every dialog and
// box, so that they stay above it and keep it disabled while they run.
class Win32WindowServices final : public WindowServices {
 public:
  explicit Win32WindowServices(std::u16string application_title) : messages_(std::move(application_title)) {}

  void SetOwner(HWND owner) {
    owner_ = owner;
    messages_.SetOwner(owner);
  }

  Answer MessageBox(const MessageRequest& request) override;
  std::optional<std::u16string> InputBox(std::u16string_view prompt, std::u16string_view initial) override;
  std::optional<std::u16string> ShowSave(std::u16string_view filter, std::u16string_view file_name) override;
  std::optional<std::u16string> ShowOpen(std::u16string_view filter, std::u16string_view folder) override;
  std::unique_ptr<EntryDialogView> CreateEntryDialog() override;
  bool StartProcess(const LaunchCommand& command, std::u16string& error) override;

 private:
  Win32MessageBox messages_;
  HWND owner_ = nullptr;
};

}  // namespace ostrel::win32
