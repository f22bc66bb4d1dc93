/*
 * Maps a Qt key and its modifiers to a ListKey by exact modifier match, one combination at a time.
 */
#include "gui/qt/list_key_translation.hpp"

namespace ostrel {

std::optional<ListKey> ListKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
  // Keypad Enter carries this flag; left in, it would fail the NoModifier test below.
  modifiers &= ~Qt::KeypadModifier;
  if (key == Qt::Key_F10) {
    if (modifiers == Qt::ShiftModifier) return ListKey::ShiftF10;
    return std::nullopt;
  }
  // Equality, not a bit test: Ctrl+Alt+Z matches neither Ctrl branch and ends as nullopt.
  if (modifiers == Qt::ControlModifier) {
    if (key == Qt::Key_Z) return ListKey::CtrlZ;
    if (key == Qt::Key_Y) return ListKey::CtrlY;
    return std::nullopt;
  }
  if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
    if (key == Qt::Key_Z) return ListKey::CtrlShiftZ;
    return std::nullopt;
  }
  if (modifiers != Qt::NoModifier) return std::nullopt;
  switch (key) {
    case Qt::Key_Menu:
      return ListKey::MenuKey;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return ListKey::Enter;
    case Qt::Key_Delete:
      return ListKey::Delete;
    case Qt::Key_Insert:
      return ListKey::Insert;
    case Qt::Key_F2:
      return ListKey::F2;
    default:
      return std::nullopt;
  }
}

}  // namespace ostrel
