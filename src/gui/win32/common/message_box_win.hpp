#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/ports/message_box.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// MessageBoxW with the flags exactly as the caller gives them. A box without
// a title of its own shows the program's application title.
class MessageBoxWin final : public MessageBoxService {
 public:
  explicit MessageBoxWin(std::u16string application_title)
      : application_title_(std::move(application_title)) {}

  // The window the boxes belong to (and disable while they are open), or none.
  void SetOwner(HWND owner) { owner_ = owner; }
  HWND owner() const { return owner_; }
  const std::u16string& application_title() const { return application_title_; }

  int MessageBox(std::u16string_view text, int flags, std::optional<std::u16string_view> title) override;

 private:
  std::u16string application_title_;
  HWND owner_ = nullptr;
};

}  // namespace ostrel::win32
