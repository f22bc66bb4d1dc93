#pragma once

#include <cstdint>

#include "app/data/main_window_data.hpp"

namespace ostrel {

// The keys the list answers, as the frontends translate them.
enum class ListKey { MenuKey, ShiftF10, Enter, Delete, Insert, F2, CtrlZ, CtrlY, CtrlShiftZ };

// What a key runs: the same handlers as the pointer and the popup menu.
enum class ListKeyCommand {
  PopupMenu,  // the popup menu, at the selected row (at the list's top-left without one)
  Open,       // what a double click does
  Delete,     // mnuDelete, with its question
  Add,        // mnuAdd
  Edit,       // mnuEdit
  Undo,       // mnuUndo: the last change undone
  Redo,       // the last undone change made again
};

struct ListKeyBinding {
  ListKey key;
  ListKeyCommand command;
};

inline constexpr ListKeyBinding kListKeyBindings[] = {
    {ListKey::MenuKey, ListKeyCommand::PopupMenu}, {ListKey::ShiftF10, ListKeyCommand::PopupMenu},
    {ListKey::Enter, ListKeyCommand::Open},        {ListKey::Delete, ListKeyCommand::Delete},
    {ListKey::Insert, ListKeyCommand::Add},        {ListKey::F2, ListKeyCommand::Edit},
    {ListKey::CtrlZ, ListKeyCommand::Undo},        {ListKey::CtrlY, ListKeyCommand::Redo},
    {ListKey::CtrlShiftZ, ListKeyCommand::Redo},
};

constexpr ListKeyCommand CommandForKey(ListKey key) {
  for (const ListKeyBinding& b : kListKeyBindings) {
    if (b.key == key) return b.command;
  }
  return ListKeyCommand::Open;  // not reached: every key is bound
}

}  // namespace ostrel
