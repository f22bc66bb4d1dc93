// The settings remover on the registry, with its message box on the screen.
#include <gtest/gtest.h>

#include "app/unreg/unreg_main.hpp"
#include "gui/win32/common/registry_settings_store.hpp"
#include "gui/win32/common/win32_message_box.hpp"
#include "ui_script.hpp"
#include "win32_test_support.hpp"

namespace ostrel::testing {
namespace {

TEST(UnRegWin32Test, DeletesBothSectionsOfTamsarinOnlyAndSaysSoUnderItsOwnTitle) {
  ScratchRegistryRoot root(L"UnReg");
  win32::RegistrySettingsStore store(root.root());
  // Two entries that must go and two that must stay: a third section of the same program, and a
  // section of the same name under another program, so that a deletion too wide in either way
  // shows.
  ASSERT_TRUE(store.Save(u"Tamsarin", u"Window", u"Top", u"105").ok());
  ASSERT_TRUE(store.Save(u"Tamsarin", u"Browse", u"Path", u"b.exe").ok());
  ASSERT_TRUE(store.Save(u"Tamsarin", u"Other", u"Key", u"kept").ok());
  ASSERT_TRUE(store.Save(u"SomeoneElse", u"Window", u"Top", u"kept").ok());
  win32::Win32MessageBox messages(u"OstrelUnReg");

  for (int run = 1; run <= 2; ++run) {  // the second run finds nothing and says the same
    SCOPED_TRACE(run);
    UiScript script;
    // The message box blocks UnRegMain, so the check and the answer run from the timer inside the
    // box's own loop. Class and caption must both match: a box under another title leaves the step
    // waiting until the script gives up.
    script.Then(
        "the completion box", [] { return FindThreadWindow(L"#32770", L"OstrelUnReg") != nullptr; },
        [&] {
          HWND box = FindThreadWindow(L"#32770", L"OstrelUnReg");
          EXPECT_EQ(MessageBoxText(box), L"レジストリの削除が完了しました。");
          // Posted, so the action returns before the box takes its OK and closes.
          PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
    script.Run([&] { static_cast<void>(UnRegMain(store, messages)); });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(RegistryString(root.path() + L"\\Tamsarin\\Window", L"Top"), L"<missing>");
    EXPECT_EQ(RegistryString(root.path() + L"\\Tamsarin\\Browse", L"Path"), L"<missing>");
    EXPECT_EQ(RegistryString(root.path() + L"\\Tamsarin\\Other", L"Key"), L"kept");
    EXPECT_EQ(RegistryString(root.path() + L"\\SomeoneElse\\Window", L"Top"), L"kept");
  }
}

}  // namespace
}  // namespace ostrel::testing
