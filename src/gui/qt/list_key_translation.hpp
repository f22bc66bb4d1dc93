#pragma once

#include <Qt>
#include <optional>

#include "app/list_keys.hpp"

namespace ostrel {

// The list key that a Qt key press is, or nothing for every other key:
// Menu, Shift+F10, Enter (either Return key), Delete, Insert and F2, each
// with no other modifier (the keypad's flag does not count); Ctrl+Z, Ctrl+Y
// and Ctrl+Shift+Z.
std::optional<ListKey> ListKeyFromQt(int key, Qt::KeyboardModifiers modifiers);

}  // namespace ostrel
