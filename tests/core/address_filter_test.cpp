// The shown rows against the plainest correct version: every row of the
// list, in its order, that EntryMatches the query. Random lists and typing
// (words growing, shrinking and replaced), with column clicks, adds, edits
// and removals between, so that neither the index nor the narrowed search
// can show a different set; and what an observer is told adds up to the
// rows shown.

#include "core/address_filter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/text_fold.hpp"
#include "support/list_fixtures.hpp"
#include "support/random.hpp"

namespace ostrel {
namespace {

using testing::Random;

// Texts from pieces that fold onto each other in every way the find knows.
std::u16string RandomText(Random& r) {
  static constexpr std::array<std::u16string_view, 14> kPieces = {
      u"ab", u"AB", u"ａｂ", u"カ", u"か", u"ｶ", u"ｶﾞ", u"ガ", u"ー", u"-", u"x", u"日本", u"〜", u"\u3099"};
  std::u16string s;
  const int n = r.Below(5);
  for (int i = 0; i < n; ++i) s += r.Pick(kPieces);
  return s;
}

AddressEntry Entry(std::u16string name, std::u16string url = u"") {
  return {std::move(name), std::move(url), u"", u""};
}

AddressEntry RandomEntry(Random& r) { return {RandomText(r), RandomText(r), RandomText(r), RandomText(r)}; }

std::vector<const AddressRow*> Shown(const AddressFilter& f) {
  std::vector<const AddressRow*> out;
  for (std::int32_t p = 1; p <= f.Count(); ++p) out.push_back(&f.Item(p));
  return out;
}

std::vector<const AddressRow*> Expected(const AddressList& list, std::u16string_view query) {
  std::vector<const AddressRow*> out;
  const auto words = FindWords(query);
  for (std::int32_t p = 1; p <= list.Count(); ++p) {
    if (EntryMatches(list.Item(p).Texts(), words)) out.push_back(&list.Item(p));
  }
  return out;
}

// Keeps a count of rows from what it is told, as a view does.
class CountingObserver final : public AddressListObserver {
 public:
  explicit CountingObserver(const AddressFilter& f) : filter_(f), count_(f.Count()) {}
  void RowAboutToBeInserted(std::int32_t p) override { EXPECT_TRUE(p >= 1 && p <= count_ + 1); }
  void RowInserted(std::int32_t) override { ++count_; }
  void RowAboutToBeRemoved(std::int32_t p) override { EXPECT_TRUE(p >= 1 && p <= count_); }
  void RowRemoved(std::int32_t) override { --count_; }
  void RowChanged(std::int32_t p) override { EXPECT_TRUE(p >= 1 && p <= count_); }
  void RowsAboutToBeReordered() override {}
  void RowsReordered() override {}
  void ListAboutToBeReset() override {}
  void ListReset() override { count_ = filter_.Count(); }
  std::int32_t count() const { return count_; }

 private:
  const AddressFilter& filter_;
  std::int32_t count_;
};

TEST(AddressFilter, TypingShowsWhatAPlainScanFinds) {
  Random r(19);
  for (int round = 0; round < 40; ++round) {
    AddressList list;
    std::vector<AddressEntry> entries;
    for (int i = r.Below(60); i > 0; --i) entries.push_back(RandomEntry(r));
    testing::Fill(list, entries);
    AddressFilter filter(list);
    CountingObserver seen(filter);
    filter.AddObserver(&seen);
    std::u16string query;
    for (int step = 0; step < 40; ++step) {
      const int action = r.Below(10);
      if (action < 5) {
        query += r.Percent(20) ? std::u16string(r.Percent(50) ? u" " : u"　") : RandomText(r);
      } else if (action < 7 && !query.empty()) {
        query.pop_back();
      } else if (action == 7) {
        query = RandomText(r);
      } else if (action == 8) {
        list.SetSortKey(static_cast<std::int16_t>(r.Below(kColumnCount)));
        ASSERT_EQ(Shown(filter).size(), static_cast<std::size_t>(filter.Count()));
        // Still in the list's order after the click.
        for (std::int32_t p = 2; p <= filter.Count(); ++p)
          ASSERT_LT(filter.Item(p - 1).Index(), filter.Item(p).Index());
        continue;
      } else if (list.Count() > 0) {
        // An edit of a shown row keeps it shown: checked elsewhere; here the
        // query changes right after, which decides afresh.
        list.Item(r.Between(1, list.Count())).SetSubItems(3, RandomText(r));
        query += u"a";
      }
      filter.SetQuery(query);
      ASSERT_EQ(Shown(filter), Expected(list, query)) << "round " << round << " step " << step;
      ASSERT_EQ(seen.count(), filter.Count());
      for (std::int32_t p = 1; p <= filter.Count(); ++p) ASSERT_EQ(filter.PositionOf(filter.Item(p)), p);
    }
    filter.RemoveObserver(&seen);
  }
}

TEST(AddressFilter, WithoutWordsEveryRowInTheListsOrder) {
  AddressList list;
  testing::Fill(list, {Entry(u"b"), Entry(u"a"), Entry(u"c")});
  AddressFilter filter(list);
  filter.SetQuery(u"　 ");
  EXPECT_FALSE(filter.Filtering());
  ASSERT_EQ(filter.Count(), 3);
  EXPECT_EQ(&filter.Item(1), &list.Item(1));
  EXPECT_EQ(filter.PositionOf(list.Item(3)), 3);
}

TEST(AddressFilter, AnAddedRowIsShownUntilTheQueryChanges) {
  AddressList list;
  testing::Fill(list,
                {Entry(u"ニュース", u"https://news.example/"), Entry(u"天気", u"https://tenki.example/")});
  AddressFilter filter(list);
  CountingObserver seen(filter);
  filter.AddObserver(&seen);
  filter.SetQuery(u"にゅーす");
  ASSERT_EQ(filter.Count(), 1);
  AddressRow& added = list.Add(Entry(u"地図", u"https://map.example/"));
  EXPECT_EQ(filter.Count(), 2);
  EXPECT_EQ(seen.count(), 2);
  EXPECT_NE(filter.PositionOf(added), 0);
  // An edit that makes a shown row stop matching keeps it in sight too.
  list.Item(list.Count() > 0 ? filter.Item(1).Index() : 1).SetSubItems(2, u"他");
  EXPECT_EQ(filter.Count(), 2);
  filter.SetQuery(u"にゅーす ");  // the same words: nothing changes
  EXPECT_EQ(filter.Count(), 2);
  filter.SetQuery(u"にゅー");
  EXPECT_EQ(Shown(filter), Expected(list, u"にゅー"));
  EXPECT_EQ(filter.PositionOf(added), 0);
  filter.RemoveObserver(&seen);
}

TEST(AddressFilter, AnImportWhileFilteredShowsTheImportedRows) {
  AddressList list;
  testing::Fill(list, {Entry(u"a1"), Entry(u"b1")});
  AddressFilter filter(list);
  filter.SetQuery(u"a");
  ASSERT_EQ(filter.Count(), 1);
  list.BeginBulk();
  list.Add(Entry(u"c1"));
  list.Add(Entry(u"a2"));
  list.EndBulk();
  ASSERT_EQ(filter.Count(), 3);
  EXPECT_EQ(filter.Item(1).Text(), u"a1");
  EXPECT_EQ(filter.Item(2).Text(), u"a2");
  EXPECT_EQ(filter.Item(3).Text(), u"c1");
}

// The import adds its entries in one step (AddAll): they are shown as
// added rows, matching or not.
TEST(AddressFilter, AnImportInOneStepShowsTheImportedRows) {
  AddressList list;
  testing::Fill(list, {Entry(u"a1"), Entry(u"b1")});
  AddressFilter filter(list);
  filter.SetQuery(u"a");
  ASSERT_EQ(filter.Count(), 1);
  list.AddAll({Entry(u"c1"), Entry(u"a2")});
  ASSERT_EQ(filter.Count(), 3);
  EXPECT_EQ(filter.Item(1).Text(), u"a1");
  EXPECT_EQ(filter.Item(2).Text(), u"a2");
  EXPECT_EQ(filter.Item(3).Text(), u"c1");
}

TEST(AddressFilter, RemovingRowsShownAndHidden) {
  AddressList list;
  testing::Fill(list, {Entry(u"a1"), Entry(u"b1"), Entry(u"a2"), Entry(u"a3")});
  AddressFilter filter(list);
  CountingObserver seen(filter);
  filter.AddObserver(&seen);
  filter.SetQuery(u"a");
  list.Remove(list.Item(2).Index());  // a2, the second shown
  ASSERT_EQ(filter.Count(), 2);
  EXPECT_EQ(seen.count(), 2);
  EXPECT_EQ(filter.Item(2).Text(), u"a3");
  list.Remove(3);  // b1, hidden: nothing shown changes
  EXPECT_EQ(filter.Count(), 2);
  filter.SetQuery(u"a3");  // narrowed, through the index with the removed rows forgotten
  ASSERT_EQ(filter.Count(), 1);
  EXPECT_EQ(filter.Item(1).Text(), u"a3");
  filter.RemoveObserver(&seen);
}

TEST(AddressFilter, AHiddenRowThatComesToMatchIsShown) {
  AddressList list;
  testing::Fill(list, {Entry(u"a", u"x"), Entry(u"b", u"y")});
  AddressFilter filter(list);
  filter.SetQuery(u"x");
  ASSERT_EQ(filter.Count(), 1);
  list.Item(2).SetSubItems(1, u"xx");  // not the sort column: it keeps its place
  EXPECT_EQ(filter.Count(), 2);
}

TEST(AddressFilter, TheIndexIsSmallerThanTheTexts) {
  AddressList list;
  std::vector<AddressEntry> entries;
  std::size_t units = 0;
  for (int i = 0; i < 1000; ++i) {
    entries.push_back({u"ニュース" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)),
                       u"https://www.example.co.jp/news/daily/" + std::u16string(20, u'a'), u"news", u""});
    for (int k = 0; k < kColumnCount; ++k) units += entries.back().Field(static_cast<Column>(k)).size();
  }
  testing::Fill(list, entries);
  AddressFilter filter(list);
  EXPECT_EQ(filter.IndexBytes(), 0u);
  filter.SetQuery(u"news");
  EXPECT_GT(filter.IndexBytes(), 0u);
  EXPECT_LT(filter.IndexBytes(), units * sizeof(char16_t));
  filter.DropIndex();
  EXPECT_EQ(filter.IndexBytes(), 0u);
}

}  // namespace
}  // namespace ostrel
