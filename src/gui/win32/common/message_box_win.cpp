/*
 * Shows a modal system box and returns MessageBoxW's result unchanged, 0 on failure; an empty
 * title still replaces the application title.
 */
#include "gui/win32/common/message_box_win.hpp"

#include "system/win32/wide.hpp"

namespace ostrel::win32 {

int MessageBoxWin::MessageBox(std::u16string_view text, int flags, std::optional<std::u16string_view> title) {
  const std::wstring caption = Wide(title ? *title : std::u16string_view(application_title_));
  return MessageBoxW(owner_, Wide(text).c_str(), caption.c_str(), static_cast<UINT>(flags));
}

}  // namespace ostrel::win32
