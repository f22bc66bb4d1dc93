#pragma once

#include <exception>
#include <utility>

#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// Runs a handler from a window procedure. No exception may unwind through
// the system's frames that called the procedure, so one that a handler let
// through ends here, noted for a debugger, and the program goes on.
template <typename Handler>
void Guard(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    OutputDebugStringA(error.what());
  } catch (...) {
    OutputDebugStringA("unknown exception in a window handler");
  }
}

}  // namespace ostrel::win32
