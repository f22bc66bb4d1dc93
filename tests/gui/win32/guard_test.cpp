// The window procedures' edge: what a handler lets through is told in a
// Japanese message box, and the program goes on.
#include "gui/win32/guard.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "app/main_window_texts.hpp"
#include "system/win32/wide.hpp"
#include "system/win32/windows_api.hpp"
#include "ui_script.hpp"

namespace ostrel {
namespace {

using testing::FindThreadWindow;
using testing::MessageBoxText;
using testing::UiScript;

// Running out of memory has a text of its own, while the other failures share one. The thrown int
// shows that Guard also stops what does not derive from std::exception.
TEST(GuardTest, AFailureThatAHandlerLetsThroughIsToldInJapaneseAndTheProgramGoesOn) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::u16string_view told;
  };
  const Case cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, kOutOfMemoryInHandler},
      {"runtime_error", [] { throw std::runtime_error("a handler failed"); }, kFailedInHandler},
      {"not a std::exception", [] { throw 17; }, kFailedInHandler},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring shown;
    UiScript script;
    script.Then(
        "the box", [] { return FindThreadWindow(L"#32770", L"Tamsarin") != nullptr; },
        [&] {
          HWND box = FindThreadWindow(L"#32770", L"Tamsarin");
          // Copied while the box is open, since its window is gone by the time the text is
          // compared.
          shown = MessageBoxText(box);
          PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
    bool went_on = false;
    script.Run([&] {
      // Guard returns only after the box is answered. An exception that got past it would skip the
      // next line, so went_on shows that control came back normally.
      win32::Guard(c.fail);
      went_on = true;
    });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(shown, win32::Wide(c.told));
    EXPECT_TRUE(went_on);
  }
}

}  // namespace
}  // namespace ostrel
