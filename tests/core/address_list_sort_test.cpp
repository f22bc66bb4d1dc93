// The list's re-sort against a plain std::stable_sort of the same rows with
// the same comparison, over long random runs of adds, edits, removals, bulk
// fills and clicks, so that whatever the list remembers between two sorts
// can never make one of them differ from sorting afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/address_list.hpp"
#include "support/printers.hpp"
#include "support/random.hpp"

namespace ostrel {
namespace {

using testing::Random;

// Texts from units that fold onto each other (a A, ａ Ａ, é É), U+0000
// and units above the folded ranges, so that equal texts, texts equal but
// for case, prefixes of each other and texts alike in their first four units
// are all common.
std::u16string RandomText(Random& r) {
  static constexpr std::array<char16_t, 9> kUnits = {u'a', u'A', u'b', 0xFF41, 0xFF21, 0xE9, 0xC9, 0, 0x3042};
  // Long shared beginnings, as URLs have, alike but for case now and then.
  static constexpr std::array<std::u16string_view, 4> kPrefixes = {u"", u"https://www.", u"HTTPS://www.",
                                                                   u"https://www.aa/"};
  const int length = r.Below(7);
  std::u16string s(kPrefixes[static_cast<std::size_t>(r.Below(static_cast<int>(kPrefixes.size())))]);
  for (int i = 0; i < length; ++i)
    s += kUnits[static_cast<std::size_t>(r.Below(static_cast<int>(kUnits.size())))];
  return s;
}

std::vector<const AddressRow*> Order(const AddressList& list) {
  std::vector<const AddressRow*> out;
  for (std::int32_t i = 1; i <= list.Count(); ++i) out.push_back(&list.Item(i));
  return out;
}

// Clicks column k and checks the result against a stable sort of the order
// the list had just before.
void ClickAndCompare(AddressList& list, std::int16_t k, int step) {
  std::vector<const AddressRow*> expected = Order(list);
  const auto column = static_cast<Column>(k);
  std::stable_sort(expected.begin(), expected.end(), [column](const AddressRow* a, const AddressRow* b) {
    return CompareTexts(a->Field(column), b->Field(column)) < 0;
  });
  list.SetSortKey(k);
  ASSERT_EQ(Order(list), expected) << "click on column " << k << " at step " << step;
  for (std::int32_t i = 1; i <= list.Count(); ++i) ASSERT_EQ(list.Item(i).Index(), i);
}

void AddRandomRow(AddressList& list, Random& r) {
  AddressRow& row = list.Add(RandomText(r));
  for (int k = 1; k <= 3; ++k) row.SetSubItems(k, RandomText(r));
}

// One text of a row picked at random set anew (the list must not be empty).
void EditRandomRow(AddressList& list, Random& r) {
  AddressRow& row = list.Item(1 + r.Below(list.Count()));
  const int k = r.Below(4);
  if (k == 0)
    row.SetText(RandomText(r));
  else
    row.SetSubItems(k, RandomText(r));
}

TEST(AddressListSortTest, EveryClickEqualsAStableSortOfTheOrderBefore) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Random r(seed);
    AddressList list;
    for (int step = 0; step < 400; ++step) {
      const int what = r.Below(10);
      if (what < 3) {
        ClickAndCompare(list, static_cast<std::int16_t>(r.Below(4)), step);
      } else if (what < 5) {
        AddRandomRow(list, r);
      } else if (what < 7 && list.Count() > 0) {
        EditRandomRow(list, r);
      } else if (what < 8 && list.Count() > 0) {
        list.Remove(1 + r.Below(list.Count()));
      } else if (what < 9) {
        // A bulk fill, with an edit of an existing row in the middle of it.
        list.BeginBulk();
        const int n = r.Below(30);
        for (int i = 0; i < n; ++i) AddRandomRow(list, r);
        if (list.Count() > 0) list.Item(1 + r.Below(list.Count())).SetSubItems(1 + r.Below(3), RandomText(r));
        list.EndBulk();
        std::vector<const AddressRow*> order = Order(list);
        const auto column = static_cast<Column>(list.SortKey());
        ASSERT_TRUE(std::is_sorted(order.begin(), order.end(),
                                   [column](const AddressRow* a, const AddressRow* b) {
                                     return CompareTexts(a->Field(column), b->Field(column)) < 0;
                                   }))
            << "bulk fill at step " << step;
      } else if (list.Count() > 0 && r.Below(20) == 0) {
        list.Clear();
      }
    }
  }
}

// A long list: a column of mostly distinct texts (the names) beside a
// column of few (the categories), with rows that stand in order for a
// while and then not.
TEST(AddressListSortTest, LongListsEqualAStableSortInEveryColumn) {
  Random r(7);
  AddressList list;
  list.BeginBulk();
  for (int i = 0; i < 70'000; ++i) {
    // Names in order for the first thousand rows, then anywhere, a few of
    // them twice; fifty categories alike but for case now and then.
    const int name = i < 1000 ? i : r.Below(1'000'000);
    list.AddTexts({u"n" + std::u16string(static_cast<std::size_t>(name % 3), u'a') + RandomText(r) +
                       std::u16string(1, static_cast<char16_t>(0x4E00 + name % 20000)),
                   RandomText(r),
                   (r.Below(2) == 0 ? u"C" : u"c") + std::u16string(1, char16_t(u'a' + r.Below(25))),
                   {}});
  }
  list.EndBulk();
  for (const std::int16_t k : {2, 0, 1, 2, 0}) ClickAndCompare(list, k, k);
}

// Counts the resets a list tells, and any other change.
class Resets final : public AddressListObserver {
 public:
  void RowAboutToBeInserted(std::int32_t) override { ++others; }
  void RowInserted(std::int32_t) override { ++others; }
  void RowAboutToBeRemoved(std::int32_t) override { ++others; }
  void RowRemoved(std::int32_t) override { ++others; }
  void RowChanged(std::int32_t) override { ++others; }
  void RowsAboutToBeReordered() override { ++others; }
  void RowsReordered() override { ++others; }
  void ListAboutToBeReset() override { ++about; }
  void ListReset() override { ++resets; }
  int about = 0, resets = 0, others = 0;
};

std::vector<AddressEntry> EntriesOf(const AddressList& list) {
  std::vector<AddressEntry> out;
  for (std::int32_t i = 1; i <= list.Count(); ++i) out.push_back(list.Item(i).Entry());
  return out;
}

// AddAll against the bulk fill it stands for: the same entries added to the
// same list, by every sort key, give the same order; the rows held before
// stay the same rows (the selection too), and the view sees one reset.
TEST(AddressListSortTest, AddAllEqualsABulkFillOfTheSameEntries) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    Random r(seed);
    const auto key = static_cast<std::int16_t>(r.Below(kColumnCount));
    AddressList list, bulk;
    list.SetSortKey(key);
    bulk.SetSortKey(key);
    const int held = r.Below(30);
    for (int i = 0; i < held; ++i) {
      const AddressEntry e{RandomText(r), RandomText(r), RandomText(r), RandomText(r)};
      list.Add(e);
      bulk.Add(e);
    }
    const std::vector<const AddressRow*> before = Order(list);
    AddressRow* selected = held > 0 ? &list.Item(1 + r.Below(held)) : nullptr;
    list.Select(selected);
    std::vector<AddressEntry> adding(static_cast<std::size_t>(1 + r.Below(40)));
    for (AddressEntry& e : adding) e = {RandomText(r), RandomText(r), RandomText(r), RandomText(r)};

    Resets told;
    list.AddObserver(&told);
    list.AddAll(adding);
    list.RemoveObserver(&told);
    bulk.BeginBulk();
    for (const AddressEntry& e : adding) bulk.Add(e);
    bulk.EndBulk();

    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(EntriesOf(list), EntriesOf(bulk));
    for (std::int32_t i = 1; i <= list.Count(); ++i) ASSERT_EQ(list.Item(i).Index(), i);
    const std::vector<const AddressRow*> after = Order(list);
    for (const AddressRow* row : before) EXPECT_NE(std::find(after.begin(), after.end(), row), after.end());
    EXPECT_EQ(list.SelectedItem(), selected);
    EXPECT_EQ(told.about, 1);
    EXPECT_EQ(told.resets, 1);
    EXPECT_EQ(told.others, 0);
    // Sorting again by another column still equals a stable sort.
    ClickAndCompare(list, static_cast<std::int16_t>((key + 1) % kColumnCount), 0);
  }
}

// The new rows merged into a long list in order: a few or many, into a
// list of hundreds alike but for case and with long shared beginnings,
// from entries or from texts in one buffer, give the order of a bulk fill
// of the same entries, rows equal to held ones after them.
TEST(AddressListSortTest, AddAllIntoALongListEqualsABulkFill) {
  struct Sizes {
    int held;
    int adding;
  };
  for (const Sizes sizes : {Sizes{500, 1}, Sizes{500, 3}, Sizes{300, 40}, Sizes{200, 600}, Sizes{1, 300}}) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      Random r(seed * 1000 + static_cast<std::uint64_t>(sizes.held + sizes.adding));
      const auto key = static_cast<std::int16_t>(r.Below(kColumnCount));
      AddressList from_entries, from_texts, bulk;
      for (AddressList* l : {&from_entries, &from_texts, &bulk}) l->SetSortKey(key);
      for (int i = 0; i < sizes.held; ++i) {
        const AddressEntry e{RandomText(r), RandomText(r), RandomText(r), RandomText(r)};
        for (AddressList* l : {&from_entries, &from_texts, &bulk}) l->Add(e);
      }
      std::vector<AddressEntry> adding(static_cast<std::size_t>(sizes.adding));
      EntryTexts texts;
      for (AddressEntry& e : adding) {
        e = {RandomText(r), RandomText(r), RandomText(r), RandomText(r)};
        texts.push_back(e);
      }
      from_entries.AddAll(adding);
      from_texts.AddAll(texts);
      bulk.BeginBulk();
      for (const AddressEntry& e : adding) bulk.Add(e);
      bulk.EndBulk();

      SCOPED_TRACE("held " + std::to_string(sizes.held) + ", adding " + std::to_string(sizes.adding) +
                   ", seed " + std::to_string(seed));
      ASSERT_EQ(EntriesOf(from_entries), EntriesOf(bulk));
      ASSERT_EQ(EntriesOf(from_texts), EntriesOf(bulk));
      // The held rows keep their Serials; the new ones are numbered after
      // them, in the order given.
      for (AddressList* l : {&from_entries, &from_texts}) {
        std::vector<std::uint32_t> serials;
        for (std::int32_t i = 1; i <= l->Count(); ++i) serials.push_back(l->Item(i).Serial());
        std::sort(serials.begin(), serials.end());
        EXPECT_EQ(std::adjacent_find(serials.begin(), serials.end()), serials.end());
      }
    }
  }
}

// Inside a bulk fill AddAll only appends: the fill's end sorts once.
TEST(AddressListSortTest, AddAllInsideABulkFillSortsAtItsEnd) {
  AddressList list;
  list.BeginBulk();
  list.Add(u"c");
  list.AddAll({{u"b", u"", u"", u""}, {u"a", u"", u"", u""}});
  EXPECT_EQ(list.Item(3).Text(), u"a");
  list.EndBulk();
  EXPECT_EQ(EntriesOf(list),
            (std::vector<AddressEntry>{{u"a", u"", u"", u""}, {u"b", u"", u"", u""}, {u"c", u"", u"", u""}}));
  list.AddAll({});
  EXPECT_EQ(list.Count(), 3);
}

// Removing many rows in one pass (an undone import) keeps the order of the
// rest, and every later click is a stable sort of it: the ranks the list
// kept for its columns still fit.
TEST(AddressListSortTest, RowsRemovedInOnePassLeaveTheRestInOrderForEveryLaterClick) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Random r(seed);
    AddressList list;
    for (int i = 0; i < 200; ++i) AddRandomRow(list, r);
    for (std::int16_t k : {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}, std::int16_t{0}})
      ClickAndCompare(list, k, -1);
    for (int round = 0; round < 5; ++round) {
      AddressRow* kept_selected = &list.Item(1 + r.Below(list.Count()));
      list.Select(kept_selected);
      std::vector<const AddressRow*> expected;
      std::vector<bool> remove;
      for (std::int32_t i = 1; i <= list.Count(); ++i) {
        remove.push_back(&list.Item(i) != kept_selected && r.Below(3) == 0);
        if (!remove.back()) expected.push_back(&list.Item(i));
      }
      std::size_t at = 0;
      const std::size_t gone = list.RemoveIf([&](const AddressRow&) { return remove[at++]; });
      ASSERT_EQ(gone, remove.size() - expected.size());
      ASSERT_EQ(Order(list), expected) << "the rows left keep their order";
      EXPECT_EQ(list.SelectedItem(), kept_selected);
      for (int click = 0; click < 4; ++click) ClickAndCompare(list, static_cast<std::int16_t>(r.Below(4)), round);
      for (int i = 0; i < 10; ++i) AddRandomRow(list, r);
    }
    // A removed selected row leaves no selection.
    list.Select(&list.Item(1));
    list.RemoveIf([&](const AddressRow& row) { return &row == &list.Item(1); });
    EXPECT_EQ(list.SelectedItem(), nullptr);
  }
}

// Lists of the shapes a sort meets, small and past the count of distinct
// texts where the sort counts them in a buffer of its own instead of the
// cache, and past the rows where it ranks every row's text by one sort
// instead of a table of the distinct ones: every click, and every click
// after rows were edited, removed and added, equals a stable sort of the
// order before.
TEST(AddressListSortTest, ListsOfEveryShapeEqualAStableSortBeforeAndAfterEdits) {
  using Shape = std::u16string (*)(int i, int n, Random& r);
  const std::vector<std::pair<const char*, Shape>> shapes = {
      {"ties", [](int, int, Random& r) { return std::u16string(1, static_cast<char16_t>(u'a' + r.Below(3))); }},
      {"empty texts",
       [](int i, int, Random& r) { return i % 3 == 0 ? std::u16string() : RandomText(r); }},
      {"Japanese",
       [](int, int, Random& r) {
         std::u16string s;
         for (int k = r.Below(6); k >= 0; --k) s += static_cast<char16_t>(0x3041 + r.Below(90));
         if (r.Below(2) == 0) s += static_cast<char16_t>(0x4E00 + r.Below(20000));
         return s;
       }},
      {"equal in their first units",
       [](int i, int, Random& r) {
         std::u16string s = u"https://www.example.co.jp/";
         s += i % 5 == 0 ? u'A' : u'a';
         for (int k = 0; k < 3; ++k) s += static_cast<char16_t>(u'0' + r.Below(10));
         return s;
       }},
      {"all equal", [](int, int, Random&) { return std::u16string(u"same"); }},
      // Rows whose first texts out of order look all distinct and the rest
      // repeat a few, and the other way round; long texts many times over.
      {"distinct, then repeats",
       [](int i, int n, Random& r) {
         return i < n / 2 ? RandomText(r) + static_cast<char16_t>(0x4E00 + i)
                          : std::u16string(1, static_cast<char16_t>(u'a' + r.Below(4)));
       }},
      {"repeats, then distinct",
       [](int i, int n, Random& r) {
         return i < n / 2 ? std::u16string(1, static_cast<char16_t>(u'a' + r.Below(4)))
                          : RandomText(r) + static_cast<char16_t>(0x4E00 + i);
       }},
      {"long texts many times",
       [](int, int, Random& r) {
         std::u16string s = u"https://www.example.co.jp/a/long/path/";
         s += static_cast<char16_t>(r.Below(2) == 0 ? u'x' : u'X');
         s += std::u16string(static_cast<std::size_t>(r.Below(3)), u'/');
         return s;
       }},
      {"already sorted",
       [](int i, int, Random&) {
         return std::u16string(1, static_cast<char16_t>(0x4E00 + i / 64)) +
                std::u16string(1, static_cast<char16_t>(u'a' + i % 64));
       }},
      {"reversed",
       [](int i, int n, Random&) {
         const int j = n - i;
         return std::u16string(1, static_cast<char16_t>(0x4E00 + j / 64)) +
                std::u16string(1, static_cast<char16_t>(u'a' + j % 64));
       }},
  };
  for (const auto& [name, shape] : shapes) {
    for (const int n : {1, 2, 50, 6000}) {
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(n) + " rows");
      Random r(static_cast<std::uint64_t>(n) * 31 + std::string(name).size());
      AddressList list;
      list.BeginBulk();
      // The shape in the name and the comment; the URL and the category of
      // many distinct texts and of few.
      for (int i = 0; i < n; ++i) {
        list.AddTexts({shape(i, n, r), RandomText(r) + std::u16string(1, static_cast<char16_t>(0x3042 + i % 4000)),
                       std::u16string(1, static_cast<char16_t>(u'a' + r.Below(5))), shape(n - 1 - i, n, r)});
      }
      list.EndBulk();
      for (int round = 0; round < 3; ++round) {
        // Each column twice: the second time by the ranks the list kept.
        for (const std::int16_t k : {3, 1, 2, 0, 3, 1, 2, 0}) ClickAndCompare(list, k, round);
        // A few edits and a removal between the sorts (each keeps the ranks
        // of the columns it does not change), then an add (which keeps none).
        for (int e = 0; e < 5 && list.Count() > 0; ++e) {
          AddressRow& row = list.Item(1 + r.Below(list.Count()));
          const int k = r.Below(4);
          if (k == 0)
            row.SetText(shape(r.Below(n), n, r));
          else
            row.SetSubItems(k, shape(r.Below(n), n, r));
        }
        if (list.Count() > 1) list.Remove(1 + r.Below(list.Count()));
        for (const std::int16_t k : {2, 0, 1, 3}) ClickAndCompare(list, k, round);
        AddRandomRow(list, r);
      }
    }
  }
}

// Columns of as many distinct texts as the sort counts in the cache, and
// one more, where it turns to a buffer of its own for the counters; in
// lists of every length modulo four (the ranks are counted four at a time). Then most rows go in one pass, so the ranks the
// list kept reach past the rows left, and every click again, and every
// click after rows were added, still equals a stable sort.
TEST(AddressListSortTest, ColumnsAtTheCountOfRunsWrittenAtOnceEqualAStableSort) {
  for (const int distinct : {2047, 2048, 2049, 5000}) {
    for (const int extra : {0, 1, 2, 3}) {
      const int n = 2 * distinct + extra;
      SCOPED_TRACE(std::to_string(distinct) + " distinct texts, " + std::to_string(n) + " rows");
      Random r(static_cast<std::uint64_t>(n));
      AddressList list;
      list.BeginBulk();
      for (int i = 0; i < n; ++i) {
        // Every one of the distinct texts at least once, each twice or more
        // in no order; the other columns of many texts and of few.
        const int t = i < distinct ? i : r.Below(distinct);
        // Pairs of texts equal but for case, so that neighbours in the
        // order differ only in their tie-break.
        const std::u16string text =
            std::u16string(t % 2 == 0 ? u"t" : u"T") + static_cast<char16_t>(0x3000 + t / 2);
        list.AddTexts({RandomText(r), text, std::u16string(1, static_cast<char16_t>(u'a' + r.Below(7))),
                       RandomText(r) + static_cast<char16_t>(0x4E00 + i)});
      }
      list.EndBulk();
      for (const std::int16_t k : {1, 2, 3, 0, 1, 2, 3, 0}) ClickAndCompare(list, k, -1);
      std::size_t at = 0;
      list.RemoveIf([&](const AddressRow&) { return at++ % 10 != 0; });
      for (const std::int16_t k : {1, 3, 2, 0, 1}) ClickAndCompare(list, k, -2);
      for (int i = 0; i < 5; ++i) AddRandomRow(list, r);
      for (const std::int16_t k : {3, 1, 2, 0}) ClickAndCompare(list, k, -3);
    }
  }
}

// A row's position asked for after every change, a few rows at a time as a
// view asks for its current and selected rows (found without numbering
// every row), now and then every row (which numbers them all), in any
// order: always the place the row holds in the list.
TEST(AddressListSortTest, PositionsAskedAFewAtATimeFollowEveryChange) {
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    Random r(seed);
    AddressList list;
    for (int i = 0; i < 60; ++i) AddRandomRow(list, r);
    const AddressRow* followed = &list.Item(1 + r.Below(list.Count()));
    for (int step = 0; step < 300; ++step) {
      const int what = r.Below(9);
      if (what < 3) {
        list.SetSortKey(static_cast<std::int16_t>(r.Below(4)));
      } else if (what < 4) {
        AddRandomRow(list, r);
      } else if (what < 6) {
        // An edit of the sort column moves the row; of another one, not.
        EditRandomRow(list, r);
      } else if (what < 7 && list.Count() > 2) {
        const std::int32_t position = 1 + r.Below(list.Count());
        if (&list.Item(position) != followed) list.Remove(position);
      } else if (what < 8) {
        list.AddAll({{RandomText(r), RandomText(r), RandomText(r), RandomText(r)},
                     {RandomText(r), RandomText(r), RandomText(r), RandomText(r)}});
      } else {
        const AddressRow* gone = &list.Item(1 + r.Below(list.Count()));
        if (gone != followed) list.RemoveIf([gone](const AddressRow& row) { return &row == gone; });
      }
      const std::vector<const AddressRow*> order = Order(list);
      const auto true_position = [&order](const AddressRow* row) {
        return static_cast<std::int32_t>(std::find(order.begin(), order.end(), row) - order.begin()) + 1;
      };
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      ASSERT_EQ(followed->Index(), true_position(followed));
      const int asked = r.Below(20) == 0 ? list.Count() : 1 + r.Below(3);
      for (int i = 0; i < asked; ++i) {
        const AddressRow* row = order[static_cast<std::size_t>(r.Below(list.Count()))];
        ASSERT_EQ(row->Index(), true_position(row));
      }
      ASSERT_EQ(followed->Index(), true_position(followed));
    }
  }
}

// Rows in order already (a file read back in the order it was saved in),
// and a click on the column the list is sorted by, keep their order exactly.
TEST(AddressListSortTest, RowsAlreadyInOrderDoNotMove) {
  AddressList list;
  list.BeginBulk();
  for (const char16_t* n : {u"a", u"A", u"a", u"b", u"b", u"B"}) list.Add(n);
  list.EndBulk();
  const std::vector<const AddressRow*> before = Order(list);
  list.SetSortKey(0);
  EXPECT_EQ(Order(list), before);
  list.SetSortKey(2);  // all categories empty: nothing moves
  EXPECT_EQ(Order(list), before);
}

}  // namespace
}  // namespace ostrel
