// The Qt list's type-ahead against the table of cases that the portable
// find and the Win32 list answer too.
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "core/address_list.hpp"
#include "gui/qt/address_list_view.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "support/list_fixtures.hpp"
#include "support/type_ahead_cases.hpp"

namespace ostrel::testing {
namespace {

class QtTypeAheadTest : public ::testing::TestWithParam<TypeAheadCase> {};

// The view looks from the row after its current one, as a list view does
// for a new search: the row before `start` is made current, and without
// one (start 1, or none in the list) it looks from the top.
TEST_P(QtTypeAheadTest, TheViewFindsTheRowThePortableFindGives) {
  const TypeAheadCase& c = GetParam();
  AddressList list;
  std::vector<AddressEntry> entries;
  for (const auto& name : c.names) entries.push_back({name, u"http://x/", u"", u""});
  Fill(list, entries);
  AddressFilter shown(list);
  AddressListView view(shown);
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  AddressRow* before = nullptr;
  if (c.start >= 2 && c.start <= list.Count()) before = &list.Item(c.start - 1);
  list.Select(before);
  view.ShowListSelection();

  view.keyboardSearch(ToQString(c.typed));

  if (c.found == 0) {
    EXPECT_EQ(list.SelectedItem(), before) << "no match leaves the selection";
  } else {
    ASSERT_NE(list.SelectedItem(), nullptr);
    EXPECT_EQ(list.SelectedItem()->Index(), c.found);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, QtTypeAheadTest, ::testing::ValuesIn(TypeAheadCases()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(QtTypeAheadColumnTest, LooksAtTheNamesWhicheverColumnWasClicked) {
  AddressList list;
  Fill(list, {{u"alpha", u"http://1/", u"zeta", u""}, {u"zed", u"http://2/", u"alpha", u""}});
  AddressFilter shown(list);
  AddressListView view(shown);
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // The current cell is alpha's category, as a click there makes it.
  view.setCurrentIndex(view.address_model().index(0, 2));
  view.keyboardSearch(QStringLiteral("z"));
  ASSERT_NE(list.SelectedItem(), nullptr);
  EXPECT_EQ(list.SelectedItem()->Text(), u"zed") << "a name, not the category zeta";
  EXPECT_EQ(view.currentIndex().column(), 2) << "the current column stays";
}

}  // namespace
}  // namespace ostrel::testing
