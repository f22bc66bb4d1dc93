/*
 * Starts a program from one command line and reports a failure as text, without waiting for the
 * program to finish.
 */
#include "gui/win32/process_launch.hpp"

#include <vector>

#include "system/win32/error_text.hpp"
#include "system/win32/wide.hpp"

namespace ostrel::win32 {

bool StartCommandLine(std::u16string_view command_line, std::u16string& error) {
  // CreateProcessW may write into the command line, so it gets a copy.
  std::vector<wchar_t> buffer(command_line.begin(), command_line.end());
  // The view carries no terminator of its own, and CreateProcessW reads up to a NUL.
  buffer.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    // Fetched at once, before another system call can replace the code.
    error = SystemErrorText(GetLastError());
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace ostrel::win32
