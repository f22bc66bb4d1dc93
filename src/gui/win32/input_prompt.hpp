#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// The input prompt: a small modal dialog with the prompt, a text box that
// starts with `initial`, OK and Cancel. Returns the text after OK; nullopt
// after Cancel, Escape or the close box.
std::optional<std::u16string> RunInputPrompt(HWND owner, std::u16string_view title,
                                             std::u16string_view prompt, std::u16string_view initial);

// Control ids, for tests that drive the prompt.
inline constexpr int kPromptTextId = 1101;
inline constexpr int kPromptEditId = 1102;

}  // namespace ostrel::win32
