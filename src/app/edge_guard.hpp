#pragma once

#include <exception>
#include <new>
#include <string_view>
#include <utility>

#include "app/main_window_texts.hpp"

namespace ostrel {

// The one edge of every event: FrmMain's handlers and both frontends' event
// loops run what an event does through RunAtEdge. An exception that
// reaches it ends that event's work there; `tell` shows the user why, in
// Japanese, and the program goes on with what it holds (the list, the file
// as read), so no unsaved entry is lost to a failure in one command.
//
// An allocation that failed is told as such; any other failure by one
// general text. Whatever `tell` itself throws (it may run out of memory
// too) is dropped. Returns true when the handler ran to its end.
template <class Handler, class Tell>
bool RunAtEdge(Handler&& handler, Tell&& tell) noexcept {
  std::u16string_view text;
  try {
    std::forward<Handler>(handler)();
    return true;
  } catch (const std::bad_alloc&) {
    text = kOutOfMemoryInHandler;
  } catch (...) {
    text = kFailedInHandler;
  }
  try {
    std::forward<Tell>(tell)(text);
  } catch (...) {
    // Not even the message could be shown.
  }
  return false;
}

}  // namespace ostrel
