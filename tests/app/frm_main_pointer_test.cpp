/*
 * Drives the main window's mouse, menu and column header handlers against a rig of fakes, and
 * judges them mostly by the calls they leave in its log. Where a menu, box or dialog needs an
 * answer, the test queues it first, because the handler asks for it before it returns. The test
 * then calls the handler and reads the log, the recorded messages or the list. Mouse buttons and
 * menu items run as parameterised suites, while the sort tests share three rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/main_window_rig.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"

namespace ostrel {
namespace {

using testing::DialogButton;
using testing::DialogScript;
using testing::KindOf;
using testing::MainWindowRig;
using testing::Sandbox;
using testing::ToUtf8;
using Strings = std::vector<std::string>;

class PointerTest : public ::testing::Test {
 protected:
  // Declared before the rig because members are built in this order and the rig's initialiser uses
  // the sandbox path. Destruction runs backwards, so the sandbox outlives the rig.
  Sandbox sandbox_;
  MainWindowRig app_{sandbox_ / "Address.adr"};
};

struct ButtonCase {
  const char* what;
  int button;
  // The whole log, so a case also fails on an extra call.
  Strings expected;
  friend void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.what; }
};

class MouseDownTest : public PointerTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MouseDownTest, RightOpensTheMenuAnyOtherButtonMovesTheWindow) {
  app_.form.lsvAddress_MouseDown(GetParam().button);
  EXPECT_EQ(app_.log.entries(), GetParam().expected);
}

// The buttons are bit values, which is why the middle one is 4 and not 3.
INSTANTIATE_TEST_SUITE_P(Buttons, MouseDownTest,
                         ::testing::Values(ButtonCase{"Right", 2, {"view.PopupMenu"}},
                                           ButtonCase{"Left", 1, {"view.BeginMoveDrag"}},
                                           ButtonCase{"Middle", 4, {"view.BeginMoveDrag"}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PointerTest, TheChosenItemRunsBeforeMouseDownReturns) {
  app_.view.popup_answers.push_back(MenuItem::mnuVersion);
  app_.form.lsvAddress_MouseDown(kRightButton);
  // The box is already recorded here, so the chosen command ran inside the call and was not put
  // off until later.
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.log.entries().front(), "view.PopupMenu");
}

TEST_F(PointerTest, AMenuClosedWithoutAChoiceDoesNothing) {
  // No popup answer is queued, which stands for closing the menu.
  app_.form.lsvAddress_MouseDown(kRightButton);
  EXPECT_EQ(app_.log.entries(), Strings{"view.PopupMenu"});
}

// Each menu item reaches its own command: the first thing that command asks
// of the ports tells which one ran.
struct MenuCase {
  MenuItem item;
  std::function<void(MainWindowRig&)> script;
  std::string first_call;
  std::string later_call = {};  // tells apart commands that start alike
  friend void PrintTo(const MenuCase& c, std::ostream* os) { *os << testing::MenuItemName(c.item); }
};

class MenuClickTest : public PointerTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuClickTest, RunsTheItemsCommand) {
  // Edit and Delete act on the selected row, and its name turns up in the text Delete asks with.
  AddressRow& row = app_.AddRow(u"row", u"http://r/", u"c");
  app_.list.Select(&row);
  GetParam().script(app_);
  app_.form.MenuClick(GetParam().item);
  // Stops here on an empty log, since front() needs at least one entry.
  ASSERT_FALSE(app_.log.entries().empty());
  EXPECT_EQ(app_.log.entries().front(), GetParam().first_call);
  // Add and Edit both start with services.CreateEntryDialog, so only the caption set later shows
  // which of them ran.
  if (!GetParam().later_call.empty()) {
    EXPECT_NE(std::find(app_.log.entries().begin(), app_.log.entries().end(), GetParam().later_call),
              app_.log.entries().end())
        << GetParam().later_call;
  }
}

// An empty lambda and not a null function: the test calls the script unchecked, and calling an
// empty std::function throws.
const auto kNoScript = [](MainWindowRig&) {};

INSTANTIATE_TEST_SUITE_P(
    Items, MenuClickTest,
    ::testing::Values(
        MenuCase{MenuItem::mnuAdd,
                 [](MainWindowRig& a) {
                   a.services.dialog_scripts.push_back({{}, DialogButton::Cancel});
                 },
                 "services.CreateEntryDialog", "dialog.SetCaption(アドレス追加)"},
        MenuCase{MenuItem::mnuEdit,
                 [](MainWindowRig& a) {
                   a.services.dialog_scripts.push_back({{}, DialogButton::Cancel});
                 },
                 "services.CreateEntryDialog", "dialog.SetCaption(アドレス編集)"},
        MenuCase{MenuItem::mnuDelete,
                 [](MainWindowRig& a) { a.services.message_answers.push_back(Answer::No); },
                 "services.MessageBox(データ：row　を削除してよろしいですか？,Info+YesNo(Yes),-)"},
        MenuCase{
            MenuItem::mnuOption, [](MainWindowRig& a) { a.services.input_answers.push_back(std::nullopt); },
            "settings.Get(Tamsarin,Browse,Path,)", "services.InputBox(ブラウザのパスを入力してください。,)"},
        MenuCase{MenuItem::mnuAlwaysTopWindow, kNoScript, "view.MenuChecked(mnuAlwaysTopWindow)"},
        MenuCase{MenuItem::mnuOperaConv,
                 [](MainWindowRig& a) { a.services.save_answers.push_back(std::nullopt); },
                 "services.ShowSave(Opera Address(*.adr)|*.adr,)"},
        MenuCase{MenuItem::mnuNetscapeConv,
                 [](MainWindowRig& a) { a.services.save_answers.push_back(std::nullopt); },
                 "services.ShowSave(Netscape Bookmark(*.htm)|*.htm,)"},
        MenuCase{MenuItem::mnuVersion, kNoScript,
                 "services.MessageBox(Ostrel Ver.1.1.0\r\nCopyright (C) 2003 Ostrel 作者,Info+Ok,-)"},
        MenuCase{MenuItem::mnuExit, kNoScript, "view.Unload"},
        MenuCase{MenuItem::mnuFind, kNoScript, "view.ClientWidth", "view.ShowFindField(1)"}),
    [](const auto& info) { return testing::MenuItemName(info.param.item); });

TEST_F(PointerTest, VersionBoxShowsTheBuildsVersionAndTheCredit) {
  app_.form.mnuVersion_Click();
  ASSERT_EQ(app_.services.messages.size(), 1u);
  const auto& box = app_.services.messages[0];
  const std::size_t line_end = box.text.find(u"\r\n");
  // Must stop the test when there is no line end: npos + 2 wraps round to 1, and the credit would
  // be cut from the wrong place. Here the first line has 16 characters, so the credit starts at
  // 18.
  ASSERT_NE(line_end, std::u16string::npos);
  EXPECT_EQ(box.text.substr(0, line_end), u"Ostrel Ver.1.1.0");
  const std::u16string credit = box.text.substr(line_end + 2);
  EXPECT_NE(credit.find(u"2003"), std::u16string::npos);
  EXPECT_EQ(credit.find(u"\r\n"), std::u16string::npos) << "two lines only";
  EXPECT_EQ(KindOf(box), "Info+Ok");
  EXPECT_EQ(box.title, std::nullopt) << "the application title shows";
}

class ColumnClickTest : public PointerTest {
 protected:
  void SetUp() override {
    // The columns are filled so that sorting by name gives abc and by URL bac. Category and
    // comment both give cab, so only the sort key tells those two apart.
    app_.AddRow(u"b", u"http://1/", u"z", u"m");
    app_.AddRow(u"c", u"http://3/", u"x", u"k");
    app_.AddRow(u"a", u"http://2/", u"y", u"l");
  }
  std::u16string Order() const {
    std::u16string names;
    // Item counts from 1, so the loop includes Count().
    for (std::int32_t i = 1; i <= app_.list.Count(); ++i) names += app_.list.Item(i).Text();
    return names;
  }
};

TEST_F(ColumnClickTest, EachHeaderSortsByItsColumn) {
  // Headers count from 1 and sort keys from 0, so header 4 gives key 3. The two cab cases stand
  // first and last: side by side, the second would find its order already in place.
  const struct {
    int header;
    std::int16_t key;
    std::u16string_view order;
  } cases[] = {{4, 3, u"cab"}, {1, 0, u"abc"}, {2, 1, u"bac"}, {3, 2, u"cab"}};
  for (const auto& c : cases) {
    app_.form.lsvAddress_ColumnClick(c.header);
    EXPECT_EQ(app_.list.SortKey(), c.key) << c.header;
    EXPECT_EQ(Order(), c.order) << c.header;
    // A second click must not turn the order round to descending.
    app_.form.lsvAddress_ColumnClick(c.header);
    EXPECT_EQ(Order(), c.order) << "the same header again keeps the order";
  }
  EXPECT_TRUE(app_.log.Starting("settings.").empty()) << "the sort column is saved nowhere";
}

TEST_F(ColumnClickTest, AHeaderTheListDoesNotHaveChangesNothing) {
  // Key 2 is set first so that a fall back to column 0 would show. Headers 0, 5 and -1 would give
  // keys -1, 4 and -2, all outside 0 to 3.
  app_.form.lsvAddress_ColumnClick(3);
  for (int header : {0, 5, -1}) {
    app_.form.lsvAddress_ColumnClick(header);
    EXPECT_EQ(app_.list.SortKey(), 2);
  }
}

}  // namespace
}  // namespace ostrel
