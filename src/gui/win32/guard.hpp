#pragma once

#include <string_view>
#include <utility>

#include "app/edge_guard.hpp"

namespace ostrel::win32 {

// Tells a failure that reached a window procedure: a message box over the
// thread's active window, titled with the program's title. One failure is
// told at a time; another one while its box is open is only noted for a
// debugger.
void TellFailureAtEdge(std::u16string_view text) noexcept;

// Runs a handler from a window procedure (or a COM callback of the window).
// No exception may unwind through the system's frames that called the
// procedure, so one that a handler let through ends here: the user is told
// in Japanese and the program goes on with every entry it holds.
template <typename Handler>
void Guard(Handler&& handler) noexcept {
  RunAtEdge(std::forward<Handler>(handler), TellFailureAtEdge);
}

}  // namespace ostrel::win32
