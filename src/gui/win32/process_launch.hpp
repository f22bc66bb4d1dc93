#pragma once

#include <string>
#include <string_view>

namespace ostrel::win32 {

// CreateProcessW on one command line, which the system splits into the
// program and its arguments; a normal window with the focus
// (STARTF_USESHOWWINDOW, SW_SHOWNORMAL). Returns at once: the process and
// thread handles are closed straight away. On failure returns false with
// the system's description of the cause in `error`.
bool StartCommandLine(std::u16string_view command_line, std::u16string& error);

}  // namespace ostrel::win32
