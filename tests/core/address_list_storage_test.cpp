// Where the list keeps its rows: many adds, edits, removals, bulk fills,
// AddAll and Clear in random order against a plain model of the entries,
// and the memory the list holds over a long session.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_list.hpp"
#include "support/fake_large_pages.hpp"
#include "support/list_fixtures.hpp"
#include "support/printers.hpp"
#include "support/random.hpp"

namespace ostrel {
namespace {

using testing::Random;

// A text of a few units, now and then none or one longer than a row keeps
// beside its head (so that every way of keeping texts is met).
std::u16string RandomText(Random& random) {
  const int shape = random.Below(100);
  int length = random.Between(0, 12);
  if (shape < 3) length = 0;
  if (shape >= 97) length = random.Between(2040, 3000);
  std::u16string text;
  for (int i = 0; i < length; ++i) {
    // Letters of both cases and a few others, so that texts often compare
    // equal but for case, and often share a beginning.
    static constexpr std::u16string_view kUnits = u"aAbBcC,% \u3042\uFF21\u00E9";
    text += kUnits[static_cast<std::size_t>(random.Below(static_cast<int>(kUnits.size())))];
  }
  return text;
}

AddressEntry RandomEntry(Random& random) {
  return {RandomText(random), RandomText(random), RandomText(random), RandomText(random)};
}

// The rows the list should hold: each row that a reference names, with the
// four texts it should have.
class Model {
 public:
  void Added(const AddressRow& row, const AddressEntry& entry) { rows_[&row] = entry; }
  void Changed(const AddressRow& row, Column column, std::u16string_view text) {
    rows_.at(&row).Field(column) = std::u16string(text);
  }
  void Removed(const AddressRow& row) { rows_.erase(&row); }
  void Clear() { rows_.clear(); }
  std::size_t Count() const { return rows_.size(); }

  // The list holds exactly the model's rows, each reference still naming its
  // row with its texts, at a position that leads back to it, in order of the
  // sort column.
  void Check(const AddressList& list) const {
    ASSERT_EQ(static_cast<std::size_t>(list.Count()), rows_.size());
    for (const auto& [row, entry] : rows_) {
      ASSERT_EQ(row->Entry(), entry);
      ASSERT_EQ(&list.Item(row->Index()), row);
    }
    const Column key = static_cast<Column>(list.SortKey());
    for (std::int32_t i = 2; i <= list.Count(); ++i) {
      ASSERT_LE(CompareTexts(list.Item(i - 1).Field(key), list.Item(i).Field(key)), 0) << "at " << i;
    }
    const AddressList::Storage storage = list.StorageUse();
    ASSERT_LE(storage.live, storage.held);
  }

 private:
  std::map<const AddressRow*, AddressEntry> rows_;
};

// A view of one row's texts, taken while other rows come and go: it stays
// valid, with the same texts, until that row's texts change or it goes.
struct HeldView {
  const AddressRow* row = nullptr;
  AddressTexts texts{};
  AddressEntry copy;
};

TEST(AddressListStorageTest, RandomChangesKeepEveryRowItsTextsAndItsReferences) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    AddressList list;
    Model model;
    HeldView view;
    const auto row_at_random = [&]() -> AddressRow& { return list.Item(random.Between(1, list.Count())); };
    for (int step = 0; step < 1500; ++step) {
      const int op = random.Below(100);
      if (op < 20) {
        const AddressEntry entry = RandomEntry(random);
        model.Added(list.Add(entry), entry);
      } else if (op < 30) {
        // A fill, now and then with the rows already in order, with an edit
        // and a removal inside it.
        const int count = random.Between(0, 300);
        std::vector<AddressEntry> entries;
        for (int i = 0; i < count; ++i) entries.push_back(RandomEntry(random));
        if (random.Percent(50)) {
          const Column key = static_cast<Column>(list.SortKey());
          std::stable_sort(entries.begin(), entries.end(),
                           [key](const AddressEntry& a, const AddressEntry& b) {
                             return CompareTexts(a.Field(key), b.Field(key)) < 0;
                           });
        }
        list.BeginBulk();
        for (const AddressEntry& entry : entries) model.Added(list.AddTexts(TextsOf(entry)), entry);
        if (list.Count() > 0 && random.Percent(30)) {
          AddressRow& row = row_at_random();
          const std::u16string text = RandomText(random);
          if (view.row == &row) view.row = nullptr;
          row.SetSubItems(2, text);
          model.Changed(row, Column::Category, text);
        }
        if (list.Count() > 0 && random.Percent(30)) {
          const std::int32_t position = random.Between(1, list.Count());
          if (view.row == &list.Item(position)) view.row = nullptr;
          model.Removed(list.Item(position));
          list.Remove(position);
        }
        list.EndBulk();
      } else if (op < 38) {
        std::vector<AddressEntry> entries;
        const int count = random.Between(1, 200);
        for (int i = 0; i < count; ++i) entries.push_back(RandomEntry(random));
        const std::uint32_t first = list.NextSerial();
        list.AddAll(entries);
        // The new rows, found by their serials, hold the entries in the
        // order given.
        std::vector<const AddressRow*> added;
        for (std::int32_t i = 1; i <= list.Count(); ++i) {
          if (list.Item(i).Serial() >= first) added.push_back(&list.Item(i));
        }
        std::sort(added.begin(), added.end(),
                  [](const AddressRow* a, const AddressRow* b) { return a->Serial() < b->Serial(); });
        ASSERT_EQ(added.size(), entries.size());
        for (std::size_t i = 0; i < added.size(); ++i) model.Added(*added[i], entries[i]);
      } else if (op < 65 && list.Count() > 0) {
        AddressRow& row = row_at_random();
        const auto column = static_cast<Column>(random.Below(kColumnCount));
        std::u16string text;
        if (random.Percent(25)) {
          // The new text is a view of the row's own texts.
          const std::u16string_view own = row.Field(static_cast<Column>(random.Below(kColumnCount)));
          text = std::u16string(own);
          if (view.row == &row) view.row = nullptr;
          if (column == Column::Name) {
            row.SetText(own);
          } else {
            row.SetSubItems(static_cast<int>(column), own);
          }
        } else {
          text = RandomText(random);
          if (view.row == &row) view.row = nullptr;
          if (column == Column::Name) {
            row.SetText(text);
          } else {
            row.SetSubItems(static_cast<int>(column), text);
          }
        }
        model.Changed(row, column, text);
      } else if (op < 85 && list.Count() > 0) {
        const std::int32_t position = random.Between(1, list.Count());
        if (view.row == &list.Item(position)) view.row = nullptr;
        model.Removed(list.Item(position));
        list.Remove(position);
      } else if (op < 90 && list.Count() > 0) {
        const std::uint32_t parity = static_cast<std::uint32_t>(random.Below(2));
        const std::uint32_t modulus = static_cast<std::uint32_t>(random.Between(2, 5));
        list.RemoveIf([&](const AddressRow& row) {
          if (row.Serial() % modulus != parity) return false;
          if (view.row == &row) view.row = nullptr;
          model.Removed(row);
          return true;
        });
      } else if (op < 95) {
        list.SetSortKey(static_cast<std::int16_t>(random.Below(kColumnCount)));
      } else if (op < 97) {
        list.Clear();
        model.Clear();
        view.row = nullptr;
        EXPECT_EQ(list.StorageUse().held, 0u);
      } else if (list.Count() > 0) {
        const AddressRow& row = row_at_random();
        view = {&row, row.Texts(), row.Entry()};
      }
      if (view.row != nullptr) {
        for (std::size_t k = 0; k < kColumnCount; ++k) {
          ASSERT_EQ(view.texts[k], view.copy.Field(static_cast<Column>(k))) << "a view moved, step " << step;
        }
      }
      model.Check(list);
      if (::testing::Test::HasFatalFailure()) return;
    }
    // Every row removed, one by one: nothing is held any more.
    while (list.Count() > 0) {
      const std::int32_t position = random.Between(1, list.Count());
      model.Removed(list.Item(position));
      list.Remove(position);
    }
    model.Check(list);
    EXPECT_EQ(list.StorageUse().held, 0u);
    EXPECT_EQ(list.StorageUse().live, 0u);
  }
}

// A long session: the file's rows, then imports undone and redone (the
// import's rows removed together, as the undo does, and added again),
// edits, rows typed and deleted. What the list holds stays within a few
// blocks of what it held after the first round.
TEST(AddressListStorageTest, MemoryStaysBoundedOverALongSession) {
  Random random(7);
  AddressList list;
  std::vector<AddressEntry> file;
  for (int i = 0; i < 3000; ++i) file.push_back(RandomEntry(random));
  testing::Fill(list, file);
  std::vector<AddressEntry> import;
  for (int i = 0; i < 800; ++i) import.push_back(RandomEntry(random));

  // What the list holds beyond what its living rows use.
  std::size_t unused_after_first_round = 0;
  std::size_t most_unused = 0;
  for (int round = 0; round < 300; ++round) {
    const std::uint32_t first = list.NextSerial();
    list.AddAll(import);  // the import
    if (round % 2 == 0) {
      list.RemoveIf([first](const AddressRow& row) { return row.Serial() >= first; });  // undone
    } else {
      list.RemoveIf([first](const AddressRow& row) { return row.Serial() >= first; });  // undone,
      const std::uint32_t again = list.NextSerial();
      list.AddAll(import);                                                              // redone
      list.RemoveIf([again](const AddressRow& row) { return row.Serial() >= again; });  // and undone again
    }
    for (int e = 0; e < 20; ++e) {
      AddressRow& row = list.Item(random.Between(1, list.Count()));
      row.SetSubItems(3, RandomText(random));
    }
    std::vector<AddressRow*> typed;
    for (int t = 0; t < 10; ++t) typed.push_back(&list.Add(RandomEntry(random)));
    for (AddressRow* row : typed) list.Remove(row->Index());
    ASSERT_EQ(list.Count(), 3000);
    const AddressList::Storage storage = list.StorageUse();
    if (round == 0) unused_after_first_round = storage.held - storage.live;
    most_unused = std::max(most_unused, storage.held - storage.live);
  }
  constexpr std::size_t kBlock = 64 * 1024;
  EXPECT_LE(most_unused, unused_after_first_round + 2 * kBlock);
  // At most the unused ends of the block the file's fill ended in (where
  // the imports began) and of the blocks of slots, and the room of the
  // file's rows whose texts went apart.
  const AddressList::Storage storage = list.StorageUse();
  EXPECT_LE(storage.held, storage.live + 3 * kBlock);
  list.Clear();
  EXPECT_EQ(list.StorageUse().held, 0u);
}

// Rows typed and deleted one at a time, as many as the list holds many
// times over: their slots are used again.
TEST(AddressListStorageTest, RowsAddedAndRemovedOneAtATimeUseTheirSlotsAgain) {
  Random random(11);
  AddressList list;
  for (int i = 0; i < 1000; ++i) list.Add(RandomEntry(random));
  const std::size_t held = list.StorageUse().held;
  for (int i = 0; i < 20000; ++i) {
    list.Remove(random.Between(1, list.Count()));
    list.Add(RandomEntry(random));
  }
  // The slots of a block are all taken again; the texts apart vary with
  // the lengths drawn.
  const AddressList::Storage storage = list.StorageUse();
  EXPECT_LE(storage.held - storage.live, 64 * 1024u);
  EXPECT_LE(storage.held, held + held / 2);
}

// A session of fills, imports, rows typed and removed, edits, removals of
// many rows and sorts, made twice from the same seed: on a list of ordinary
// blocks and on one whose blocks come from regions of large pages (small
// ones here, so that most blocks lie in regions). Both hold the same entries
// in the same order with the same serials after every step; the list of
// regions holds at most the unused part of one region more, and gives back
// every region once its rows are gone.
TEST(AddressListStorageTest, RowsInRegionsOfLargePagesBehaveAsInOrdinaryBlocks) {
  constexpr std::size_t kRegion = 4 * 64 * 1024;
  testing::FakeLargePages pages(kRegion);
  using Snapshot = std::vector<std::pair<AddressEntry, std::uint32_t>>;
  const auto session = [](AddressList& list, const std::function<void(const Snapshot&)>& step) {
    Random random(5);
    const auto longer_text = [&random] {
      std::u16string text = RandomText(random);
      text.append(static_cast<std::size_t>(random.Between(0, 400)), u'x');
      return text;
    };
    const auto entry = [&] { return AddressEntry{longer_text(), longer_text(), RandomText(random), longer_text()}; };
    for (int i = 0; i < 400; ++i) {
      const int op = random.Below(100);
      if (op < 15) {
        std::vector<AddressEntry> entries;
        for (int k = random.Between(0, 600); k > 0; --k) entries.push_back(entry());
        testing::Fill(list, entries);
      } else if (op < 25) {
        std::vector<AddressEntry> entries;
        for (int k = random.Between(1, 300); k > 0; --k) entries.push_back(entry());
        list.AddAll(entries);
      } else if (op < 45) {
        list.Add(entry());
      } else if (op < 60 && list.Count() > 0) {
        list.Item(random.Between(1, list.Count())).SetSubItems(random.Between(1, 3), longer_text());
      } else if (op < 80 && list.Count() > 0) {
        list.Remove(random.Between(1, list.Count()));
      } else if (op < 90) {
        const std::uint32_t modulus = static_cast<std::uint32_t>(random.Between(1, 4));
        list.RemoveIf([modulus](const AddressRow& row) { return row.Serial() % modulus == 0; });
      } else if (op < 97) {
        list.SetSortKey(static_cast<std::int16_t>(random.Below(kColumnCount)));
      } else {
        list.Clear();
      }
      Snapshot rows;
      for (std::int32_t p = 1; p <= list.Count(); ++p) rows.emplace_back(list.Item(p).Entry(), list.Item(p).Serial());
      step(rows);
    }
    while (list.Count() > 0) list.Remove(random.Between(1, list.Count()));
  };

  std::vector<Snapshot> ordinary_steps;
  std::vector<std::size_t> ordinary_held;
  {
    AddressList ordinary;
    session(ordinary, [&](const Snapshot& rows) {
      ordinary_steps.push_back(rows);
      ordinary_held.push_back(ordinary.StorageUse().held);
    });
    EXPECT_EQ(ordinary.StorageUse().held, 0u);
  }
  std::size_t step = 0;
  std::size_t most_in_regions = 0;
  {
    AddressList in_regions(&pages);
    session(in_regions, [&](const Snapshot& rows) {
      ASSERT_LT(step, ordinary_steps.size());
      ASSERT_EQ(rows, ordinary_steps[step]) << "step " << step;
      const AddressList::Storage storage = in_regions.StorageUse();
      EXPECT_LE(storage.in_regions, pages.Held() * kRegion);
      EXPECT_LE(storage.live, storage.held);
      EXPECT_LE(storage.held, ordinary_held[step] + kRegion) << "step " << step;
      ++step;
      most_in_regions = std::max(most_in_regions, storage.in_regions);
    });
    EXPECT_EQ(step, ordinary_steps.size());
    // Every row removed one by one: every region went back.
    EXPECT_EQ(in_regions.StorageUse().held, 0u);
    EXPECT_EQ(pages.Held(), 0u);
  }
  EXPECT_GT(most_in_regions, 8 * kRegion);  // the rows did lie in regions
  EXPECT_FALSE(pages.ForeignFrees());
}

}  // namespace
}  // namespace ostrel
