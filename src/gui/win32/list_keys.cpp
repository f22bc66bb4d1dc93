/*
 * Maps one key message and its modifier state to a ListKey, testing F10 first, then the Ctrl
 * shortcuts, then the plain keys; a key that one group claims never reaches the next.
 */
#include "gui/win32/list_keys.hpp"

namespace ostrel::win32 {

std::optional<ListKey> ListKeyFromWin32(UINT message, WPARAM virtual_key, bool shift, bool control,
                                        bool alt) {
  if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return std::nullopt;
  // Tested ahead of the plain keys because their check turns away both WM_SYSKEYDOWN and Shift.
  if (virtual_key == VK_F10) {
    if (shift && !control && !alt) return ListKey::ShiftF10;
    return std::nullopt;
  }
  if (message == WM_KEYDOWN && control && !alt) {
    if (virtual_key == 'Z') return shift ? ListKey::CtrlShiftZ : ListKey::CtrlZ;
    if (virtual_key == 'Y' && !shift) return ListKey::CtrlY;
    return std::nullopt;
  }
  if (message != WM_KEYDOWN || shift || control || alt) return std::nullopt;
  switch (virtual_key) {
    case VK_APPS:
      return ListKey::MenuKey;
    case VK_RETURN:
      return ListKey::Enter;
    case VK_DELETE:
      return ListKey::Delete;
    case VK_INSERT:
      return ListKey::Insert;
    case VK_F2:
      return ListKey::F2;
    default:
      return std::nullopt;
  }
}

}  // namespace ostrel::win32
