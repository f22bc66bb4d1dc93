#include "app/data/main_window_data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
namespace {

// The popup menu's items and the list's columns as the program must show
// them, written out here rather than taken from the program's tables, which
// both frontends' tests compare their widgets with: a slip in a Japanese
// text there would pass every other test.
struct MenuText {
  std::string_view name;
  std::u16string_view caption;
};
constexpr MenuText kExpectedMenu[] = {
    {"mnuAdd", u"追加(&A)"},
    {"mnuEdit", u"変更(&E)"},
    {"mnuDelete", u"削除(&D)"},
    {"mnuLines1", u"-"},
    {"mnuOption", u"オプション(&O)"},
    {"mnuAlwaysTopWindow", u"常時最前面表示(&T)"},
    {"mnuLines2", u"-"},
    {"mnuOperaConv", u"Opera Address Bookに変換(&P)"},
    {"mnuNetscapeConv", u"Netscape Bookmarkに変換(&N)"},
    {"mnuLines3", u"-"},
    {"mnuVersion", u"バージョン情報(&V)"},
    {"mnuExit", u"終了(&X)"},
};

struct ColumnText {
  std::u16string_view caption;
  int width_twips;
};
constexpr ColumnText kExpectedColumns[] = {
    {u"登録名", 990},
    {u"URL", 1700},
    {u"カテゴリ", 1000},
    {u"コメント", 1600},
};

bool IsExpectedItem(std::string_view name) {
  for (const MenuText& item : kExpectedMenu) {
    if (item.name == name) return true;
  }
  return false;
}

// Every item above is in the menu, with exactly this caption and in this
// order; items that later commands add between them are left to their own
// tests.
TEST(MainWindowDataTest, TheMenuHoldsTheseItemsWithTheseCaptionsInThisOrder) {
  std::vector<std::string> shown;
  for (const MenuEntry& entry : kPopupMenu) {
    if (IsExpectedItem(entry.name)) shown.push_back(std::string(entry.name));
  }
  std::vector<std::string> expected;
  for (const MenuText& item : kExpectedMenu) expected.push_back(std::string(item.name));
  EXPECT_EQ(shown, expected);

  for (const MenuText& item : kExpectedMenu) {
    SCOPED_TRACE(std::string(item.name));
    int found = 0;
    for (const MenuEntry& entry : kPopupMenu) {
      if (entry.name != item.name) continue;
      ++found;
      EXPECT_EQ(entry.caption, item.caption);
      EXPECT_EQ(entry.IsSeparator(), item.caption == u"-");
    }
    EXPECT_EQ(found, 1);
  }
}

// The two items of undo and backups: each right after the item it follows,
// with its own access key; only the undo item starts greyed.
TEST(MainWindowDataTest, TheUndoAndBackupItemsStandAfterTheirNeighbours) {
  struct Placed {
    std::string_view after, name;
    std::u16string_view caption;
  };
  constexpr Placed kPlaced[] = {
      {"mnuDelete", "mnuUndo", u"元に戻す(&U)"},
      {"mnuNetscapeConv", "mnuBackupImport", u"バックアップから読み込む(&B)\u2026"},
  };
  for (const Placed& p : kPlaced) {
    SCOPED_TRACE(std::string(p.name));
    std::size_t at = kPopupMenu.size();
    for (std::size_t i = 0; i < kPopupMenu.size(); ++i) {
      if (kPopupMenu[i].name == p.name) at = i;
    }
    ASSERT_LT(at, kPopupMenu.size());
    ASSERT_GT(at, 0u);
    EXPECT_EQ(kPopupMenu[at - 1].name, p.after);
    EXPECT_EQ(kPopupMenu[at].caption, p.caption);
  }
  for (const MenuEntry& entry : kPopupMenu) {
    EXPECT_EQ(entry.greyed_at_start, entry.name == "mnuUndo") << entry.name;
  }
}

TEST(MainWindowDataTest, TheListHasTheseFourColumnsInThisOrder) {
  ASSERT_EQ(kListColumns.size(), std::size(kExpectedColumns));
  for (std::size_t i = 0; i < kListColumns.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kListColumns[i].caption, kExpectedColumns[i].caption);
    EXPECT_EQ(kListColumns[i].width_twips, kExpectedColumns[i].width_twips);
  }
}

}  // namespace
}  // namespace ostrel
