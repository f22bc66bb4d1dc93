#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "system/win32/windows_api.hpp"

namespace ostrel::testing {

// Drives a real window from inside its own thread. Modal loops (menus,
// dialogs, message boxes) keep dispatching thread timers, so a timer steps
// through the script wherever the program is: each step waits until its
// condition holds, then acts, mostly by posting input messages. A step that
// never becomes ready fails the test and ends every modal loop with WM_QUIT.
class UiScript {
 public:
  UiScript& Then(std::string name, std::function<bool()> ready, std::function<void()> act);
  UiScript& Do(std::string name, std::function<void()> act);

  // Runs `body` (which shows the window, a dialog or a message loop) with
  // the script ticking; returns when `body` returns.
  void Run(const std::function<void()>& body);
  bool done() const { return steps_.empty(); }

 private:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void OnTick();

  std::deque<Step> steps_;
  int waited_ticks_ = 0;
  bool busy_ = false;
  bool gave_up_ = false;
};

// Visible top-level windows of this thread with this class ("#32770" for
// dialogs and message boxes, "#32768" for menus) and, if given, caption.
HWND FindThreadWindow(std::wstring_view window_class, std::wstring_view caption = {});
std::wstring WindowText(HWND window);
// The texts of a message box: its caption and the static text it shows.
std::wstring MessageBoxText(HWND box);

// A button press at a client point, posted; with its release except for
// the right button.
void PostPress(HWND window, UINT down_message, POINT client_point);
void PostChar(HWND window, wchar_t c);
void PostKey(HWND window, UINT virtual_key);

// The whole screen as a 24-bit BMP file.
bool SaveScreenBmp(const std::filesystem::path& path);

}  // namespace ostrel::testing
