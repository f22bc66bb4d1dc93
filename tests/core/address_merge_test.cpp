// The three-way merge of the entries read (base), the list (ours) and the
// file now (theirs), entry by entry on their counts.
#include "core/address_merge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "support/call_log.hpp"
#include "support/list_fixtures.hpp"
#include "support/printers.hpp"

namespace ostrel {
namespace {

using testing::Entries;
using testing::Fill;

using Entries_ = std::vector<AddressEntry>;

EntryFields FieldsOf(const AddressEntry& e) { return {e.Name, e.URL, e.Category, e.Comment}; }

// Every entry of the merge's result, in its order.
Entries_ Drain(AddressMerge& merge) {
  Entries_ out;
  const auto next = merge.Result();
  AddressTexts texts;
  while (next(texts)) {
    out.push_back(AddressEntry{std::u16string(texts[0]), std::u16string(texts[1]), std::u16string(texts[2]),
                               std::u16string(texts[3])});
  }
  return out;
}

// The merge's result, in its order, for the list `ours` sorted by `key`.
Entries_ Merge(const Entries_& base_entries, const Entries_& ours_entries, const Entries_& theirs,
               std::int16_t key = 0) {
  AddressList base_list;
  Fill(base_list, base_entries);
  const MergeBase base = MergeBase::Of(base_list);
  AddressList ours;
  Fill(ours, ours_entries);
  ours.SetSortKey(key);
  AddressMerge merge(base, ours);
  for (const AddressEntry& e : theirs) merge.AddTheirs(FieldsOf(e));
  Entries_ out = Drain(merge);
  EXPECT_EQ(out.size(), merge.ResultCount());
  return out;
}

const AddressEntry A{u"a", u"http://a/", u"cat", u"one"};
const AddressEntry A1{u"a", u"http://a/", u"cat", u"edited here"};
const AddressEntry A2{u"a", u"http://a/", u"cat", u"edited there"};
const AddressEntry B{u"b", u"http://b/", u"", u""};
const AddressEntry C{u"c", u"http://c/", u"new", u""};

TEST(AddressMergeTest, EachEntryTakesTheCountOfTheSideThatChangedIt) {
  struct Case {
    const char* what;
    Entries_ base, ours, theirs, result;
  };
  // Fields that the classic line cannot carry, and kept raw bytes: equal
  // only when every code unit is, wherever the commas fall.
  const AddressEntry comma1{u"x,y", u"z", u"", u""};
  const AddressEntry comma2{u"x", u"y,z", u"", u""};
  const AddressEntry raw1{std::u16string(1, char16_t{0xDC81}) + u"r", u"\r\n", u"%", u""};
  const AddressEntry raw2{std::u16string(1, char16_t{0xDC82}) + u"r", u"\r\n", u"%", u""};
  const Case cases[] = {
      {"nothing changed", {A, B}, {A, B}, {A, B}, {A, B}},
      {"added here", {A, B}, {A, B, C}, {A, B}, {A, B, C}},
      {"added there", {A, B}, {A, B}, {A, B, C}, {A, B, C}},
      {"deleted here", {A, B}, {B}, {A, B}, {B}},
      {"deleted there", {A, B}, {A, B}, {B}, {B}},
      {"edited here", {A, B}, {A1, B}, {A, B}, {A1, B}},
      {"edited there", {A, B}, {A, B}, {A2, B}, {A2, B}},
      {"the same edit on both sides", {A, B}, {A1, B}, {A1, B}, {A1, B}},
      {"the same entry added on both sides", {A}, {A, C}, {C, A}, {A, C}},
      {"different edits keep both", {A, B}, {A1, B}, {A2, B}, {A1, A2, B}},
      {"edited here, deleted there", {A, B}, {A1, B}, {B}, {A1, B}},
      {"deleted here, edited there", {A, B}, {B}, {A2, B}, {A2, B}},
      {"deleted on both sides", {A, B}, {B}, {B}, {B}},
      {"both sides add and delete", {A, B}, {B, C}, {A1, A}, {A1, C}},
      {"a duplicate added here", {A, A}, {A, A, A}, {A, A}, {A, A, A}},
      {"a duplicate removed there", {A, A}, {A, A}, {A}, {A}},
      {"duplicates changed on both sides: the larger count", {A, A}, {A, A, A}, {A}, {A, A, A}},
      {"duplicates added on both sides", {A}, {A, A}, {A, A, A}, {A, A, A}},
      {"commas in other places are other entries", {comma1}, {comma1}, {comma2}, {comma2}},
      {"kept raw bytes are compared exactly", {raw1}, {raw1, B}, {raw2}, {B, raw2}},
      {"an empty base keeps every entry of both", {}, {A, B}, {B, C}, {A, B, C}},
      {"an empty theirs deletes what here did not change", {A, B}, {A, B, C}, {}, {C}},
      {"all empty", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Merge(c.base, c.ours, c.theirs), c.result);
  }
}

// The result is in the list's order: its sort column's, and an entry taken
// from theirs stands after the list's rows that are equal to it there, as a
// row added to the list would.
TEST(AddressMergeTest, TheResultIsInTheOrderOfTheListsSortColumn) {
  const AddressEntry m1{u"m1", u"http://same/", u"", u"mine"};
  const AddressEntry t1{u"t1", u"http://same/", u"", u"theirs"};
  const AddressEntry t0{u"t0", u"http://0/", u"", u""};
  const AddressEntry tz{u"tz", u"http://z/", u"", u""};
  EXPECT_EQ(Merge({}, {m1, B}, {tz, t1, t0}, /*URL*/ 1), (Entries_{t0, B, m1, t1, tz}));
  EXPECT_EQ(Merge({}, {m1, B}, {tz, t1, t0}, /*Name*/ 0), (Entries_{B, m1, t0, t1, tz}));
}

TEST(AddressMergeTest, TheBaseKeepsSixteenBytesAnEntry) {
  AddressList list;
  Fill(list, {A, A, B, C});
  const MergeBase base = MergeBase::Of(list);
  EXPECT_EQ(base.size(), 4u);
  EXPECT_EQ(base.MemoryBytes(), 4 * sizeof(EntryHash));
  EXPECT_EQ(sizeof(EntryHash), 16u);
}

// The hash of a line's bytes, as the reader and the merge make it, against
// the plain form of the same rounds (the last bytes copied into a block of
// zeros): every length up to a few blocks, random bytes, the bytes after
// the line never part of it.
TEST(AddressMergeTest, TheHashOfALinesBytesIsThatOfItsBlocksPaddedWithZeros) {
  struct Reference {
    std::uint64_t h1, h2;
    void Block(std::uint64_t k1, std::uint64_t k2) {
      const auto rotl = [](std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
      k1 *= 0x87C37B91114253D5ULL;
      k1 = rotl(k1, 31);
      k1 *= 0x4CF5AD432745937FULL;
      h1 ^= k1;
      h1 = rotl(h1, 27);
      h1 += h2;
      h1 = h1 * 5 + 0x52DCE729;
      k2 *= 0x4CF5AD432745937FULL;
      k2 = rotl(k2, 33);
      k2 *= 0x87C37B91114253D5ULL;
      h2 ^= k2;
      h2 = rotl(h2, 31);
      h2 += h1;
      h2 = h2 * 5 + 0x38495AB5;
    }
    EntryHash Finish() {
      const auto mix = [](std::uint64_t k) {
        k ^= k >> 33;
        k *= 0xFF51AFD7ED558CCDULL;
        k ^= k >> 33;
        k *= 0xC4CEB9FE1A85EC53ULL;
        k ^= k >> 33;
        return k;
      };
      h1 += h2;
      h2 += h1;
      h1 = mix(h1);
      h2 = mix(h2);
      h1 += h2;
      h2 += h1;
      return {h1, h2};
    }
  };
  const auto reference = [](std::string_view bytes) {
    Reference a{0x9E3779B97F4A7C15ULL, 0xD1B54A32D192ED03ULL};
    Reference b{0xBF58476D1CE4E5B9ULL, 0x94D049BB133111EBULL};
    std::string padded(bytes);
    padded.resize((bytes.size() / 32 + 1) * 32, '\0');
    const auto word = [&](std::size_t at) {
      std::uint64_t w;
      std::memcpy(&w, padded.data() + at, sizeof w);
      return w;
    };
    for (std::size_t i = 0; i < padded.size(); i += 32) {
      a.Block(word(i), word(i + 8));
      b.Block(word(i + 16), word(i + 24));
    }
    const EntryHash second = b.Finish();
    a.Block(second.low, second.high);
    a.Block(bytes.size(), 0xB7);
    return a.Finish();
  };
  std::uint64_t seed = 12345;
  const auto next_byte = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<char>(seed >> 56);
  };
  for (std::size_t size = 0; size <= 300; ++size) {
    for (int round = 0; round < 4; ++round) {
      // Bytes after the line that are not zero.
      std::string buffer(size + 40, '\xA5');
      for (std::size_t i = 0; i < size; ++i) buffer[i] = next_byte();
      const std::string_view line(buffer.data(), size);
      ASSERT_EQ(HashBytes(line), reference(line)) << size << " bytes";
    }
  }
}

// Starting theirs over (a read that failed part way and is read again)
// forgets everything of the first read.
TEST(AddressMergeTest, ClearingTheirsStartsItOver) {
  AddressList base_list;
  Fill(base_list, {A, B});
  const MergeBase base = MergeBase::Of(base_list);
  AddressList ours;
  Fill(ours, {A, B});
  AddressMerge merge(base, ours);
  merge.AddTheirs(FieldsOf(C));
  merge.AddTheirs(FieldsOf(A));
  merge.ClearTheirs();
  merge.AddTheirs(FieldsOf(B));
  merge.AddTheirs(FieldsOf(C));
  EXPECT_EQ(Drain(merge), (Entries_{B, C}));
}

// A million entries, one in a hundred changed on each side (edited, deleted
// or added), so that the table grows while theirs arrives: the result holds
// exactly the entries the changes give, in order.
TEST(AddressMergeTest, AMillionEntriesWithChangesOnBothSides) {
  constexpr int kCount = 1000000;
  const auto entry = [](int i, const char16_t* tag) {
    const std::string n = std::to_string(i);
    std::u16string name(n.begin(), n.end());
    return AddressEntry{u"n" + name, u"http://" + name + u"/", u"c" + name.substr(0, 1), tag};
  };
  Entries_ base;
  base.reserve(kCount);
  for (int i = 0; i < kCount; ++i) base.push_back(entry(i, u""));
  Entries_ ours = base;
  Entries_ theirs = base;
  Entries_ expected;
  expected.reserve(kCount + kCount / 50);
  for (int i = 0; i < kCount; ++i) {
    // Here: i % 300 == 0 edited, == 100 deleted; there: == 200 edited,
    // == 50 deleted (one in a hundred on each side, never the same entry).
    switch (i % 300) {
      case 0:
        ours[i].Comment = u"edited here";
        expected.push_back(ours[i]);
        break;
      case 100:
        ours[i].Name.clear();
        break;
      case 200:
        theirs[i].Comment = u"edited there";
        expected.push_back(theirs[i]);
        break;
      case 50:
        theirs[i].Name.clear();
        break;
      default:
        expected.push_back(base[i]);
    }
  }
  std::erase_if(ours, [](const AddressEntry& e) { return e.Name.empty(); });
  std::erase_if(theirs, [](const AddressEntry& e) { return e.Name.empty(); });
  for (int i = kCount; i < kCount + kCount / 300; ++i) {
    ours.push_back(entry(i, u"added here"));
    theirs.push_back(entry(i + kCount, u"added there"));
    expected.push_back(ours.back());
    expected.push_back(theirs.back());
  }
  std::reverse(theirs.begin(), theirs.end());  // theirs in any order

  const Entries_ result = Merge(base, ours, theirs, /*URL*/ 1);
  ASSERT_EQ(result.size(), expected.size());
  EXPECT_TRUE(std::is_sorted(result.begin(), result.end(), [](const AddressEntry& a, const AddressEntry& b) {
    return CompareTexts(a.URL, b.URL) < 0;
  }));
  const auto less = [](const AddressEntry& a, const AddressEntry& b) {
    return std::tie(a.Name, a.URL, a.Category, a.Comment) < std::tie(b.Name, b.URL, b.Category, b.Comment);
  };
  Entries_ sorted_result = result;
  std::sort(sorted_result.begin(), sorted_result.end(), less);
  std::sort(expected.begin(), expected.end(), less);
  EXPECT_TRUE(sorted_result == expected);
}

}  // namespace
}  // namespace ostrel
