/*
 * Drives an AddressList through its public calls on lists small enough to order by hand, then on
 * one of 20000 rows. A typical test adds rows, changes one thing, and compares a column read from
 * top to bottom with the order expected. Positions count from 1, and references returned by Add
 * are kept across later changes to check that a row's identity and its Index stay right as rows
 * move. Two tests attach an observer that logs the list's notifications, so the order of calls is
 * checked as well as the final state.
 */
#include "core/address_list.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/list_fixtures.hpp"

namespace ostrel {
namespace {

using ::testing::ElementsAre;

// Copies each field into a string of its own, so the result stays valid however the list changes
// afterwards.
std::vector<std::u16string> Column_(const AddressList& list, Column column) {
  std::vector<std::u16string> out;
  for (std::int32_t i = 1; i <= list.Count(); ++i) out.emplace_back(list.Item(i).Field(column));
  return out;
}
std::vector<std::u16string> Names(const AddressList& list) { return Column_(list, Column::Name); }

TEST(AddressListTest, EmptyListHasNoRowsAndNoSelection) {
  AddressList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SelectedItem(), nullptr);
  EXPECT_EQ(list.SortKey(), 0);
  // Valid positions run from 1 to Count, so an empty list has none and even 1 is out of range.
  EXPECT_THROW(list.Item(1), std::out_of_range);
  EXPECT_THROW(list.Remove(1), std::out_of_range);
}

TEST(AddressListTest, RowsStandInOrderOfTheSortColumn) {
  AddressList list;
  list.Add(u"b");
  list.Add(u"a");
  list.Add(u"c");
  EXPECT_THAT(Names(list), ElementsAre(u"a", u"b", u"c"));
  // Key 0 is already in force here; setting it again must leave the order alone.
  list.SetSortKey(0);
  EXPECT_THAT(Names(list), ElementsAre(u"a", u"b", u"c"));
}

TEST(AddressListTest, NewRowHasEmptySubItems) {
  AddressList list;
  const AddressRow& row = list.Add(u"x");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(row.SubItems(k), u"");
  // Sub-items are numbered 1 to 3. Zero is refused rather than giving the name, which is read
  // through Text.
  EXPECT_THROW((void)row.SubItems(0), std::out_of_range);
  EXPECT_THROW((void)row.SubItems(4), std::out_of_range);
}

TEST(AddressListTest, SortingByCategoryAndBackRestoresNameOrder) {
  AddressList list;
  list.Add({u"d", u"u1", u"B", u""});
  list.Add({u"a", u"u2", u"A", u""});
  list.Add({u"c", u"u3", u"B", u""});
  list.Add({u"b", u"u4", u"A", u""});
  // In name order a, b, c, d the categories already read A, A, B, B, so nothing should move.
  // Sorting from the order of adding (d, a, c, b) would give a, b, d, c instead, which the check
  // on names would catch.
  list.SetSortKey(2);
  EXPECT_THAT(Column_(list, Column::Category), ElementsAre(u"A", u"A", u"B", u"B"));
  // Stable: within a category the previous (name) order is kept.
  EXPECT_THAT(Names(list), ElementsAre(u"a", u"b", u"c", u"d"));
  list.SetSortKey(0);
  EXPECT_THAT(Names(list), ElementsAre(u"a", u"b", u"c", u"d"));
}

TEST(AddressListTest, RowsAddedOrChangedUnderCategoryKeyJoinTheirCategory) {
  AddressList list;
  list.SetSortKey(2);
  list.Add({u"n1", u"", u"X", u""});
  list.Add({u"n2", u"", u"Y", u""});
  AddressRow& moved = list.Add({u"n3", u"", u"Y", u""});
  list.Add({u"n4", u"", u"X", u""});
  // The categories stand as X, X, Y, Y before this edit; changing the sort column has to carry the
  // row into the X group.
  moved.SetSubItems(2, u"X");
  list.SetSortKey(2);
  EXPECT_THAT(Column_(list, Column::Category), ElementsAre(u"X", u"X", u"X", u"Y"));
}

TEST(AddressListTest, ComparisonIgnoresCaseFirstButOnlyIdenticalTextsAreEqual) {
  struct Case {
    std::u16string a, b;
    int expected;
  };
  // Case is ignored over the whole text first: abc comes before ABD because c is less than d,
  // although a has a higher code than A. Only when that ties do the exact units decide, at the
  // first difference: Ab comes before aB because A is less than a.
  const std::vector<Case> cases = {
      {u"abc", u"ABD", -1}, {u"ABD", u"abc", 1}, {u"a", u"A", 1},  {u"A", u"a", -1},   {u"Ab", u"aB", -1},
      {u"abc", u"abc", 0},  {u"ab", u"abc", -1}, {u"", u"a", -1},  {u"Ａ", u"ａ", -1}, {u"ａb", u"Ａa", 1},
      {u"x ", u"x", 1},     {u"あ", u"い", -1},  {u"É", u"é", -1}, {u"é", u"f", 1},
  };
  for (const auto& c : cases) {
    const int got = CompareTexts(c.a, c.b);
    // Only the sign of the result matters, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << std::string(c.a.begin(), c.a.end());
  }
}

TEST(AddressListTest, CategoriesDifferingInCaseAreNeverInterleaved) {
  AddressList list;
  list.SetSortKey(2);
  // If a and A counted as equal, they would stay in the order added: a, A, a, A. The tie-break on
  // exact units is what keeps each spelling together.
  for (const char16_t* cat : {u"a", u"A", u"a", u"B", u"A", u"b"}) list.Add({u"n", u"", cat, u""});
  EXPECT_THAT(Column_(list, Column::Category), ElementsAre(u"A", u"A", u"a", u"a", u"B", u"b"));
}

TEST(AddressListTest, RowReferenceFollowsItsRowAndIndexTracksIt) {
  AddressList list;
  AddressRow& b = list.Add({u"b", u"3", u"", u""});
  AddressRow& a = list.Add({u"a", u"2", u"", u""});
  AddressRow& c = list.Add({u"c", u"1", u"", u""});
  EXPECT_EQ(a.Index(), 1);
  EXPECT_EQ(b.Index(), 2);
  EXPECT_EQ(c.Index(), 3);
  list.SetSortKey(1);
  EXPECT_EQ(c.Index(), 1);
  EXPECT_EQ(a.Index(), 2);
  EXPECT_EQ(b.Index(), 3);
  EXPECT_EQ(&list.Item(1), &c);
  // The text 0 sorts before 1, so b goes from position 3 to 1 and c is pushed to 2.
  b.SetSubItems(1, u"0");  // moves to the front
  EXPECT_EQ(b.Index(), 1);
  EXPECT_EQ(c.Index(), 2);
  EXPECT_EQ(b.Text(), u"b");
}

TEST(AddressListTest, RemoveKeepsTheOrderOfTheRest) {
  AddressList list;
  list.Add(u"a");
  list.Add(u"b");
  AddressRow& c = list.Add(u"c");
  list.Remove(2);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(c.Index(), 2);
  EXPECT_THAT(Names(list), ElementsAre(u"a", u"c"));
  // Two rows are left, so 3 is just past the end; a refused removal must not alter the count.
  EXPECT_THROW(list.Remove(0), std::out_of_range);
  EXPECT_THROW(list.Remove(3), std::out_of_range);
  EXPECT_EQ(list.Count(), 2);
}

TEST(AddressListTest, IdenticalRowsAreTwoRows) {
  AddressList list;
  AddressRow& first = list.Add({u"same", u"u", u"c", u"m"});
  AddressRow& second = list.Add({u"same", u"u", u"c", u"m"});
  EXPECT_NE(&first, &second);
  EXPECT_EQ(first.Index(), 1);  // the later one stands after the earlier
  EXPECT_EQ(second.Index(), 2);
  list.Select(&second);
  list.Remove(second.Index());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(&list.Item(1), &first);
  EXPECT_EQ(list.SelectedItem(), nullptr);  // the selected row was removed
}

TEST(AddressListTest, ChangedRowMovesOnlyWhenOutOfOrder) {
  AddressList list;
  AddressRow& r1 = list.Add(u"x");
  AddressRow& r2 = list.Add(u"x");
  AddressRow& r3 = list.Add(u"x");
  r1.SetText(u"x");  // the same text: stays first among its equals
  EXPECT_EQ(r1.Index(), 1);
  // X and x tie when case is ignored, and the exact units then put X first.
  r2.SetText(u"X");  // now sorts before the others
  EXPECT_EQ(r2.Index(), 1);
  r2.SetText(u"x");  // still in order where it stands
  EXPECT_EQ(r2.Index(), 1);
  // This time the next row holds x, which is less than y, so staying put would break the order.
  r2.SetText(u"y");  // moves behind its former equals
  EXPECT_EQ(r1.Index(), 1);
  EXPECT_EQ(r3.Index(), 2);
  EXPECT_EQ(r2.Index(), 3);
}

TEST(AddressListTest, InvalidSortKeyChangesNothing) {
  AddressList list;
  // 3 is the highest valid key and differs from the initial 0, so the last check shows that the
  // refused calls kept it rather than resetting it.
  list.SetSortKey(3);
  EXPECT_THROW(list.SetSortKey(4), std::out_of_range);
  EXPECT_THROW(list.SetSortKey(-1), std::out_of_range);
  EXPECT_EQ(list.SortKey(), 3);
}

TEST(AddressListTest, BulkFillSortsOnceAtTheEnd) {
  AddressList list;
  list.BeginBulk();
  for (const char16_t* n : {u"c", u"a", u"b", u"a"}) list.Add(n);
  list.EndBulk();
  EXPECT_THAT(Names(list), ElementsAre(u"a", u"a", u"b", u"c"));
  // Each row's own Index must agree with its position once the bulk fill has ended.
  for (std::int32_t i = 1; i <= list.Count(); ++i) EXPECT_EQ(list.Item(i).Index(), i);
}

// Records the observer calls, and checks at each "done" call that the list
// already is in the state the call announces.
struct RecordingObserver : AddressListObserver {
  // Registers itself for its whole lifetime. The list must outlive it, so declare the observer
  // after the list: locals are destroyed in reverse order.
  explicit RecordingObserver(AddressList& l) : list(l) { list.AddObserver(this); }
  ~RecordingObserver() override { list.RemoveObserver(this); }
  // A question mark in the log marks the call made before a change; the same entry without it
  // marks the call made after.
  void RowAboutToBeInserted(std::int32_t p) override {
    log.push_back("+?" + std::to_string(p));
    // Kept for RowInserted, which expects exactly one row more.
    count_before = list.Count();
  }
  void RowInserted(std::int32_t p) override {
    log.push_back("+" + std::to_string(p));
    EXPECT_EQ(list.Count(), count_before + 1);
  }
  void RowAboutToBeRemoved(std::int32_t p) override { log.push_back("-?" + std::to_string(p)); }
  void RowRemoved(std::int32_t p) override { log.push_back("-" + std::to_string(p)); }
  void RowChanged(std::int32_t p) override { log.push_back("~" + std::to_string(p)); }
  void RowsAboutToBeReordered() override { log.push_back("order?"); }
  void RowsReordered() override { log.push_back("order"); }
  void ListAboutToBeReset() override { log.push_back("reset?"); }
  void ListReset() override { log.push_back("reset"); }
  AddressList& list;
  std::vector<std::string> log;
  std::int32_t count_before = 0;
};

TEST(AddressListTest, ObserversSeeEveryChange) {
  AddressList list;
  RecordingObserver obs(list);
  list.Add(u"b");                  // +1
  AddressRow& a = list.Add(u"a");  // inserted before b: +1
  a.SetSubItems(3, u"note");       // not the sort column: changed in place
  a.SetText(u"c");                 // moves behind b
  // Both rows have an empty text in column 1, so their order cannot change, yet the reorder pair
  // is still reported.
  list.SetSortKey(1);
  list.Remove(2);
  // The row added inside the bulk fill gives no insertion calls; one reset pair stands for the
  // whole fill.
  list.BeginBulk();
  list.Add(u"z");
  list.EndBulk();
  EXPECT_THAT(obs.log, ElementsAre("+?1", "+1", "+?1", "+1", "~1", "order?", "order", "order?", "order",
                                   "-?2", "-2", "reset?", "reset"));
}

// A whole entry goes in at once: one insertion, at its place under
// whichever column sorts the list, with all four texts.
TEST(AddressListTest, AnAddedEntryStandsInItsSortedPlaceWithAllItsTexts) {
  // Expected places: m follows a, b and c, giving 4; its second text falls between those of b and
  // a, giving 2; B falls between A and C, giving 2; note precedes x, y and z, giving 1.
  const AddressEntry added{u"m", u"http://2/", u"B", u"note"};
  struct Case {
    std::int16_t sort_key;
    std::int32_t position;
  };
  // The rows before: a http://3/ C z, b http://1/ A y, c http://4/ D x.
  for (const Case& c : {Case{0, 4}, Case{1, 2}, Case{2, 2}, Case{3, 1}}) {
    SCOPED_TRACE(c.sort_key);
    AddressList list;
    list.Add({u"a", u"http://3/", u"C", u"z"});
    list.Add({u"b", u"http://1/", u"A", u"y"});
    list.Add({u"c", u"http://4/", u"D", u"x"});
    list.SetSortKey(c.sort_key);
    // Attached after the setup, so the log holds only the insertion under test.
    RecordingObserver obs(list);
    AddressRow& row = list.Add(added);
    EXPECT_EQ(row.Entry(), added);
    EXPECT_EQ(row.Index(), c.position);
    EXPECT_EQ(&list.Item(c.position), &row);
    const std::string at = std::to_string(c.position);
    EXPECT_THAT(obs.log, ElementsAre("+?" + at, "+" + at));
  }
}

TEST(AddressListTest, FillingManyRowsStaysCorrect) {
  AddressList list;
  constexpr int kRows = 20000;
  list.BeginBulk();
  for (int i = 0; i < kRows; ++i) {
    // 7919 leaves 15 when divided by 26, so the letters run a, p, e and so on, reaching all 26 out
    // of order with about 769 rows to each name.
    AddressRow& row = list.Add(u"n" + std::u16string(1, static_cast<char16_t>(u'a' + (i * 7919) % 26)));
    // Edits a row through its reference while the bulk fill is still open.
    row.SetSubItems(2, std::u16string(1, static_cast<char16_t>(u'A' + i % 50)));
  }
  list.EndBulk();
  ASSERT_EQ(list.Count(), kRows);
  for (std::int32_t i = 2; i <= list.Count(); ++i) {
    ASSERT_LE(CompareTexts(list.Item(i - 1).Text(), list.Item(i).Text()), 0);
  }
  // Removing the first row must shift the index of the very last one, from 20000 to 19999.
  AddressRow& last = list.Item(kRows);
  list.Remove(1);
  EXPECT_EQ(last.Index(), kRows - 1);
}

}  // namespace
}  // namespace ostrel
