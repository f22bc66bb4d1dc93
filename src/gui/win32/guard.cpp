#include "gui/win32/guard.hpp"

#include "app/ports/message_box.hpp"
#include "app/data/program_titles.hpp"
#include "gui/win32/common/win32_message_box.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

void TellFailureAtEdge(std::u16string_view text) noexcept {
  // The box runs a message loop of its own, in which another handler may
  // fail.
  static bool telling = false;
  if (telling) {
    OutputDebugStringA("Ostrel: a handler failed while another failure was being told\n");
    return;
  }
  telling = true;
  try {
    Win32MessageBox box{std::u16string(kOstrelTitle)};
    box.SetOwner(GetActiveWindow());
    box.MessageBox(Notice(text));
  } catch (...) {
    OutputDebugStringA("Ostrel: a failure could not be told\n");
  }
  telling = false;
}

}  // namespace ostrel::win32
