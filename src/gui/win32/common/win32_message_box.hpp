#pragma once

#include <string>
#include <string_view>

#include "app/ports/message_box.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// The MessageBoxW style of a request: icon, buttons and default button.
UINT MessageBoxStyle(const MessageRequest& request);
// The answer for the button MessageBoxW returns.
Answer AnswerOf(const MessageRequest& request, int pressed);

// MessageBoxW for a request. A box without a title of its own shows the
// program's application title.
class Win32MessageBox final : public MessageBoxService {
 public:
  explicit Win32MessageBox(std::u16string application_title)
      : application_title_(std::move(application_title)) {}

  // The window the boxes belong to (and disable while they are open), or none.
  void SetOwner(HWND owner) { owner_ = owner; }
  HWND owner() const { return owner_; }
  const std::u16string& application_title() const { return application_title_; }

  Answer MessageBox(const MessageRequest& request) override;

 private:
  std::u16string application_title_;
  HWND owner_ = nullptr;
};

}  // namespace ostrel::win32
