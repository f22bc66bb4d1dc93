#pragma once

#include <optional>

#include "app/list_keys.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// The list key that a key message is, or nothing for every other key:
// WM_KEYDOWN of the Menu key (VK_APPS), Enter, Delete, Insert and F2 with
// no modifier held, and Shift+F10 (WM_SYSKEYDOWN, as F10 always comes, or
// WM_KEYDOWN) with Shift alone; Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z (without
// Alt, which with Ctrl is AltGr on many keyboards).
std::optional<ListKey> ListKeyFromWin32(UINT message, WPARAM virtual_key, bool shift, bool control, bool alt);

}  // namespace ostrel::win32
