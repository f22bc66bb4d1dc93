/*
 * Checks the keyboard side of the address list in two stages: first the table that maps a key to
 * its command, then the key handler of a whole main window on fakes. The window cases share one
 * body, which adds three rows, selects the middle one if asked, runs the case's script, presses
 * the key and hands the rig to the case's check. Scripts run before the key because the command
 * takes its answers while the handler is still running.
 */
#include "app/list_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/main_window_rig.hpp"
#include "support/sandbox.hpp"

namespace ostrel {
namespace {

using testing::DialogButton;
using testing::DialogScript;
using testing::MainWindowRig;
using testing::Sandbox;

// Which command each key runs, written out here: the menu key and Shift+F10
// open the popup, Enter opens the row, Delete deletes, Insert adds, F2
// edits, Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo. Each key has exactly
// one binding.
TEST(ListKeyBindingsTest, EachKeyRunsItsCommand) {
  struct Case {
    const char* what;
    ListKey key;
    ListKeyCommand command;
  };
  const Case cases[] = {
      {"MenuKey", ListKey::MenuKey, ListKeyCommand::PopupMenu},
      {"ShiftF10", ListKey::ShiftF10, ListKeyCommand::PopupMenu},
      {"Enter", ListKey::Enter, ListKeyCommand::Open},
      {"Delete", ListKey::Delete, ListKeyCommand::Delete},
      {"Insert", ListKey::Insert, ListKeyCommand::Add},
      {"F2", ListKey::F2, ListKeyCommand::Edit},
      {"CtrlZ", ListKey::CtrlZ, ListKeyCommand::Undo},
      {"CtrlY", ListKey::CtrlY, ListKeyCommand::Redo},
      {"CtrlShiftZ", ListKey::CtrlShiftZ, ListKeyCommand::Redo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CommandForKey(c.key), c.command);
    // A lookup returns a single command and would hide a second binding of the same key, so the
    // table itself is counted. Two keys may still share one command, as CtrlY and CtrlShiftZ do.
    EXPECT_EQ(std::count_if(std::begin(kListKeyBindings), std::end(kListKeyBindings),
                            [&c](const ListKeyBinding& b) { return b.key == c.key; }),
              1);
  }
}

// What the user does and sees after one key: the popup's answer and the
// scripts of the dialogs and boxes the key's command opens.
struct KeyCase {
  const char* what;
  ListKey key;
  bool selected;  // the row "second" is selected
  // May be null when the key's command needs no answers or settings.
  std::function<void(MainWindowRig&)> script;
  // Must be set in each case, as the test calls it unchecked.
  std::function<void(MainWindowRig&)> check;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }
};

class ListKeyTest : public ::testing::TestWithParam<KeyCase> {
 protected:
  Sandbox sandbox_;
  MainWindowRig app_{sandbox_ / "Address.adr"};
};

TEST_P(ListKeyTest, RunsTheSameCommandAsThePointerAndTheMenu) {
  const KeyCase& c = GetParam();
  app_.AddRow(u"first", u"http://1/");
  // The middle row, so that its number 2 and its URL differ from those of the first and the last.
  AddressRow& second = app_.AddRow(u"second", u"http://2/", u"c", u"m");
  app_.AddRow(u"third", u"http://3/");
  if (c.selected) app_.list.Select(&second);
  if (c.script) c.script(app_);
  // Queued for every key, not just the two popup keys: a key that wrongly opened a popup would
  // bring up the version box and upset the case's message count.
  app_.view.popup_answers.push_back(MenuItem::mnuVersion);
  app_.form.lsvAddress_KeyDown(c.key);
  c.check(app_);
  const bool opens_popup = c.key == ListKey::MenuKey || c.key == ListKey::ShiftF10;
  // The popup is told the row to open at, counted from 1, with 0 for no selection. MenuKey expects
  // {2}, ShiftF10 expects {0}, and the other keys expect an empty list.
  EXPECT_EQ(app_.view.keyboard_popup_rows,
            opens_popup ? std::vector<std::int32_t>{c.selected ? 2 : 0} : std::vector<std::int32_t>{});
  EXPECT_EQ(app_.view.popups_shown, 0) << "the pointer's popup is not the keyboard's";
  // Insert and F2 create an entry dialog, which must be gone once the handler returns.
  EXPECT_EQ(app_.services.LiveDialogs(), 0);
}

void ExpectOneMessage(MainWindowRig& app, std::u16string_view text) {
  // A failed ASSERT leaves only this helper, so checks that follow the call still run.
  ASSERT_EQ(app.services.messages.size(), 1u);
  EXPECT_EQ(app.services.messages[0].text, text);
}

void ExpectNothingShown(MainWindowRig& app) {
  EXPECT_TRUE(app.services.messages.empty());
  EXPECT_TRUE(app.services.dialogs.empty());
  EXPECT_TRUE(app.services.launches.empty());
  // The three rows the test body added.
  EXPECT_EQ(app.list.Count(), 3);
}

// Used for Enter without a selection too, so that the silence there comes from the missing row and
// not from a missing browser. The cast drops the status that Save returns.
void SetBrowser(MainWindowRig& app) {
  static_cast<void>(app.store->Save(u"Tamsarin", u"Browse", u"Path", u"/usr/bin/browser"));
}

const auto kVersionBox = [](MainWindowRig& app) {
  ASSERT_EQ(app.services.messages.size(), 1u);
  // Only the start of the text is compared, so a new version number does not break the key tests.
  EXPECT_TRUE(app.services.messages[0].text.starts_with(u"Ostrel Ver."));
};

INSTANTIATE_TEST_SUITE_P(
    Keys, ListKeyTest,
    ::testing::Values(
        KeyCase{"MenuKeyAtTheSelectedRow", ListKey::MenuKey, true, nullptr, kVersionBox},
        KeyCase{"ShiftF10AtTheTopLeftWithoutASelection", ListKey::ShiftF10, false, nullptr, kVersionBox},
        KeyCase{"EnterOpensTheSelectedRow", ListKey::Enter, true, SetBrowser,
                [](MainWindowRig& app) {
                  ASSERT_EQ(app.services.launches.size(), 1u);
                  // The URL is the last argument on every platform.
                  const LaunchCommand& launch = app.services.launches[0];
                  // back() needs a non-empty vector, hence the check before it.
                  EXPECT_TRUE(!launch.argv.empty() && launch.argv.back() == u"http://2/");
                }},
        KeyCase{"EnterWithoutABrowserSaysSo", ListKey::Enter, true, nullptr,
                [](MainWindowRig& app) { ExpectOneMessage(app, u"ブラウザが指定されていません。"); }},
        KeyCase{"EnterWithoutASelectionDoesNothing", ListKey::Enter, false, SetBrowser, ExpectNothingShown},
        KeyCase{"DeleteAsksFirst", ListKey::Delete, true,
                [](MainWindowRig& app) { app.services.message_answers.push_back(Answer::Yes); },
                [](MainWindowRig& app) {
                  ExpectOneMessage(app, u"データ：second　を削除してよろしいですか？");
                  // One of the three rows is gone after the Yes.
                  EXPECT_EQ(app.list.Count(), 2);
                }},
        KeyCase{"DeleteWithoutASelectionDoesNothing", ListKey::Delete, false, nullptr, ExpectNothingShown},
        KeyCase{"InsertAdds", ListKey::Insert, false,
                [](MainWindowRig& app) {
                  // Category and comment stay empty, and the entry is still added.
                  app.services.dialog_scripts.push_back(testing::Typed(u"new", u"http://n/", u"", u""));
                },
                [](MainWindowRig& app) {
                  ASSERT_EQ(app.services.dialogs.size(), 1u);
                  EXPECT_EQ(app.services.dialogs[0]->caption, u"アドレス追加");
                  EXPECT_EQ(app.list.Count(), 4);
                }},
        KeyCase{"F2EditsTheSelectedRow", ListKey::F2, true,
                [](MainWindowRig& app) {
                  app.services.dialog_scripts.push_back(DialogScript{{}, DialogButton::Cancel});
                },
                [](MainWindowRig& app) {
                  ASSERT_EQ(app.services.dialogs.size(), 1u);
                  EXPECT_EQ(app.services.dialogs[0]->caption, u"アドレス編集");
                  // at() throws if the caller never filled in the name, which fails the test. The
                  // dialog is cancelled, so this looks only at what it was opened with.
                  EXPECT_EQ(app.services.dialogs[0]->set_by_caller.at(EditField::Name), u"second");
                }},
        KeyCase{"F2WithoutASelectionDoesNothing", ListKey::F2, false, nullptr, ExpectNothingShown}),
    [](const auto& info) { return std::string(info.param.what); });

// Stands apart from ListKeyTest because that body always queues a popup answer, and here there
// must be none. The 0 in the log is the row for no selection.
TEST(ListKeyPopupTest, AMenuClosedWithoutAChoiceDoesNothing) {
  Sandbox sandbox;
  MainWindowRig app(sandbox / "Address.adr");
  app.form.lsvAddress_KeyDown(ListKey::MenuKey);
  EXPECT_EQ(app.log.entries(), std::vector<std::string>{"view.PopupMenuAt(0)"});
}

}  // namespace
}  // namespace ostrel
