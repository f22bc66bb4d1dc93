/*
 * Checks the search for the next row whose name begins with the typed text, over a sorted list and
 * over a filtered one. The shared cases give the names, the typed text, a start row and the row
 * expected; two more tests change the sort column or hide rows. Rows count from 1, the start row
 * is itself a candidate, and 0 means that nothing was found.
 */
#include "app/type_ahead.hpp"

#include <gtest/gtest.h>

#include "support/list_fixtures.hpp"
#include "support/type_ahead_cases.hpp"

namespace ostrel {
namespace {

using testing::TypeAheadCase;

class TypeAheadTest : public ::testing::TestWithParam<TypeAheadCase> {};

TEST_P(TypeAheadTest, FindsTheNextRowWhoseNameStartsWithWhatWasTyped) {
  const TypeAheadCase& c = GetParam();
  AddressList list;
  std::vector<AddressEntry> entries;
  for (const auto& name : c.names) entries.push_back({name, u"http://x/", u"", u""});
  testing::Fill(list, entries);
  // The start and found rows of a case are positions in its names, so they hold only if the list's
  // own sorting keeps that order.
  for (std::int32_t i = 1; i <= list.Count(); ++i) {
    ASSERT_EQ(list.Item(i).Text(), c.names[static_cast<std::size_t>(i - 1)])
        << "the table's names are in list order";
  }
  EXPECT_EQ(FindRowByName(list, c.typed, c.start), c.found);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeAheadTest, ::testing::ValuesIn(testing::TypeAheadCases()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(TypeAheadOrderTest, FollowsTheOrderShownWhateverTheSortColumn) {
  AddressList list;
  testing::Fill(list, {{u"abc", u"3", u"", u""}, {u"abd", u"1", u"", u""}, {u"b", u"2", u"", u""}});
  list.SetSortKey(static_cast<std::int16_t>(Column::URL));  // abd, b, abc
  EXPECT_EQ(FindRowByName(list, u"ab", 1), 1);
  // Row 2 is b, so the search passes it and reaches abc at row 3.
  EXPECT_EQ(FindRowByName(list, u"ab", 2), 3);
  EXPECT_EQ(FindRowByName(list, u"abc", 1), 3);
}

TEST(TypeAheadTest, WhileFilteredFindsAmongTheShownRowsInTheirPositions) {
  AddressList list;
  testing::Fill(list, {{u"apple", u"http://fruit/", u"", u""},
                       {u"avocado", u"http://other/", u"", u""},
                       {u"banana", u"http://fruit/", u"", u""},
                       {u"apricot", u"http://fruit/", u"", u""}});
  AddressFilter shown(list);
  shown.SetQuery(u"fruit");  // apple, apricot, banana: 1, 2, 3 among the shown
  EXPECT_EQ(FindRowByName(shown, u"b", 1), 3);
  EXPECT_EQ(FindRowByName(shown, u"a", 2), 2);   // apricot, not the hidden avocado
  EXPECT_EQ(FindRowByName(shown, u"av", 1), 0);  // hidden: not found
}

}  // namespace
}  // namespace ostrel
