// The merge at close on random edits of both sides, against a plain
// reference: the counts of each entry in maps of its four texts, and the
// rules of the earlier merge that hashed every entry's texts (MergedCount
// per entry, the first rows of an entry in the list's order left out, the
// entries taken from theirs placed after the list's equal rows). Both files
// hold lines in every form a reader takes: the line the program writes,
// the escaped form of an entry that needs none, a character in its other
// code, a line without its empty last fields, in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/address_file.hpp"
#include "core/address_merge.hpp"
#include "core/merged_save.hpp"
#include "support/fake_clock.hpp"
#include "support/list_fixtures.hpp"
#include "support/printers.hpp"
#include "support/random.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::Random;
using Entries_ = std::vector<AddressEntry>;
using Key = std::tuple<std::u16string, std::u16string, std::u16string, std::u16string>;

Key KeyOf(const AddressEntry& e) { return {e.Name, e.URL, e.Category, e.Comment}; }

const TextCodec& Codec() { return SystemCodec(); }

// A character with two codes in the code page, and the code Encode does not
// write: "\x87\x90" (the NEC row of code page 932) reads as U+2252, which
// is written "\x81\xE0".
struct TwoCodes {
  char16_t unit = 0;
  std::string other;
};
TwoCodes FindTwoCodes() {
  TwoCodes t;
  t.other = "\x87\x90";
  const std::u16string u = Codec().Decode(t.other);
  std::string back;
  if (u.size() == 1 && Codec().Encode(u, back) == 1 && back != t.other) t.unit = u[0];
  return t;
}

std::u16string RandomText(Random& rng, char16_t two_codes) {
  static const std::u16string pieces[] = {u"a",   u"A", u"b",    u"日本",    u"ﾆｭｰｽ", u",", u"%",
                                          u"%2C", u"x", u"\r\n", u"http://", u" ",    u"€", u"\U0001F600"};
  std::u16string s;
  const int n = rng.Below(4);
  for (int i = 0; i < n; ++i) {
    const int k = rng.Below(18);
    if (k < 14) {
      s += pieces[k];
    } else if (k == 14 && two_codes != 0) {
      s += two_codes;
    } else if (k == 15) {
      s += KeptRawUnit(static_cast<unsigned char>(0x81 + rng.Below(2)));
      s += u'r';
    } else {
      s += static_cast<char16_t>(u'c' + rng.Below(3));
    }
  }
  return s;
}

AddressEntry RandomEntry(Random& rng, char16_t two_codes) {
  return {RandomText(rng, two_codes), RandomText(rng, two_codes), RandomText(rng, two_codes),
          RandomText(rng, two_codes)};
}

// The entry's line in one of the forms a reader takes (without a line end).
std::string LineIn(Random& rng, const AddressEntry& e, const TwoCodes& two) {
  std::string canonical;
  AppendAddressLine(TextsOf(e), Codec(), canonical);
  const bool classic = canonical.rfind("\x81%", 0) != 0;
  switch (rng.Below(5)) {
    case 0: {
      // Escaped although it may need no escape; %u in either case.
      std::u16string text;
      for (int f = 0; f < 4; ++f) {
        if (f > 0) text += u',';
        for (const char16_t c : e.Field(static_cast<Column>(f))) {
          std::string probe;
          if (c == u'%') {
            text += u"%25";
          } else if (c == u',') {
            text += u"%2C";
          } else if (c == u'\r') {
            text += u"%0D";
          } else if (c == u'\n') {
            text += u"%0A";
          } else if (IsSurrogate(c) || Codec().Encode(std::u16string_view(&c, 1), probe) != 1) {
            static constexpr char16_t kUpper[] = u"0123456789ABCDEF";
            static constexpr char16_t kLower[] = u"0123456789abcdef";
            const char16_t* hex = rng.Percent(50) ? kUpper : kLower;
            text += u"%u";
            for (int shift = 12; shift >= 0; shift -= 4) text += hex[(c >> shift) & 0xF];
          } else {
            text += c;
          }
        }
      }
      std::string line = "\x81%";
      EXPECT_EQ(Codec().Encode(text, line), text.size());
      return line;
    }
    case 1: {
      // The character with two codes in the code the writer does not use.
      const AddressTexts texts = TextsOf(e);
      const bool raw = std::any_of(texts.begin(), texts.end(), [](std::u16string_view s) {
        return std::any_of(s.begin(), s.end(), IsKeptRawByte);
      });
      if (!classic || raw || two.unit == 0) return canonical;
      std::string line;
      for (int f = 0; f < 4; ++f) {
        if (f > 0) line += ',';
        for (const char16_t c : e.Field(static_cast<Column>(f))) {
          if (c == two.unit) {
            line += two.other;
          } else {
            (void)Codec().Encode(std::u16string_view(&c, 1), line);
          }
        }
      }
      return line;
    }
    case 2: {
      // Without the commas of empty last fields.
      if (!classic) return canonical;
      std::string line = canonical;
      // (An entry of four empty texts keeps a comma: an empty line is no entry.)
      for (int f = 3; f > 0 && e.Field(static_cast<Column>(f)).empty() && line.size() > 1 && rng.Percent(70);
           --f) {
        line.pop_back();
      }
      return line;
    }
    default:
      return canonical;
  }
}

std::string FileOf(Random& rng, const Entries_& entries, const TwoCodes& two) {
  std::string bytes;
  for (const AddressEntry& e : entries) {
    if (rng.Percent(5)) bytes += "\r\n";  // an empty line, which is no entry
    bytes += LineIn(rng, e, two);
    bytes += rng.Percent(80) ? "\r\n" : "\n";
  }
  return bytes;
}

// The result by the rules of the earlier merge, from the entries themselves.
Entries_ ReferenceMerge(const Entries_& base, const Entries_& ours, const Entries_& theirs, Column key) {
  struct Counts {
    std::uint32_t base = 0, ours = 0, theirs = 0;
  };
  std::map<Key, Counts> counts;
  for (const AddressEntry& e : base) ++counts[KeyOf(e)].base;
  for (const AddressEntry& e : ours) ++counts[KeyOf(e)].ours;
  // Entries taken from theirs, in the order of the occurrence in theirs that
  // first outnumbers ours.
  std::map<Key, std::uint32_t> seen;
  std::vector<AddressEntry> taken;
  for (const AddressEntry& e : theirs) ++counts[KeyOf(e)].theirs;
  for (const AddressEntry& e : theirs) {
    const Counts& c = counts[KeyOf(e)];
    const std::uint32_t result = MergedCount(c.base, c.ours, c.theirs);
    if (++seen[KeyOf(e)] == c.ours + 1) {
      for (std::uint32_t k = c.ours; k < result; ++k) taken.push_back(e);
    }
  }
  std::stable_sort(taken.begin(), taken.end(), [key](const AddressEntry& a, const AddressEntry& b) {
    return CompareTexts(a.Field(key), b.Field(key)) < 0;
  });
  // The first rows of an entry in the list's order are left out.
  std::map<Key, std::uint32_t> to_drop;
  for (const auto& [k, c] : counts) {
    const std::uint32_t result = MergedCount(c.base, c.ours, c.theirs);
    if (c.ours > result) to_drop[k] = c.ours - result;
  }
  Entries_ kept;
  for (const AddressEntry& e : ours) {
    auto it = to_drop.find(KeyOf(e));
    if (it != to_drop.end() && it->second > 0) {
      --it->second;
      continue;
    }
    kept.push_back(e);
  }
  Entries_ out;
  std::size_t t = 0;
  for (const AddressEntry& mine : kept) {
    while (t < taken.size() && CompareTexts(taken[t].Field(key), mine.Field(key)) < 0)
      out.push_back(taken[t++]);
    out.push_back(mine);
  }
  while (t < taken.size()) out.push_back(taken[t++]);
  return out;
}

// Where two lists of entries part, for a short message.
std::string FirstDifference(const Entries_& got, const Entries_& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "";
  return "they part at entry " + std::to_string(i) + " of " + std::to_string(got.size()) + " / " +
         std::to_string(want.size());
}

Entries_ Drain(AddressMerge& merge) {
  Entries_ out;
  const auto next = merge.Result();
  AddressTexts texts;
  while (next(texts)) {
    out.push_back(AddressEntry{std::u16string(texts[0]), std::u16string(texts[1]), std::u16string(texts[2]),
                               std::u16string(texts[3])});
  }
  EXPECT_EQ(out.size(), merge.ResultCount());
  return out;
}

// Random edits of the list as the commands make them: edits (some back to
// the text read), deletes, adds (some of entries it has), an import.
void EditOurs(Random& rng, AddressList& list, const TwoCodes& two) {
  const int edits = rng.Below(8);
  for (int k = 0; k < edits && list.Count() > 0; ++k) {
    AddressRow& row = list.Item(rng.Between(1, list.Count()));
    switch (rng.Below(6)) {
      case 0: {
        const int f = rng.Below(4);
        const std::u16string old(row.Field(static_cast<Column>(f)));
        const std::u16string other = old + u"!";
        f == 0 ? row.SetText(other) : row.SetSubItems(f, other);
        if (rng.Percent(50)) f == 0 ? row.SetText(old) : row.SetSubItems(f, old);  // and back
        break;
      }
      case 1:
        if (rng.Percent(50)) {
          row.SetSubItems(3, RandomText(rng, two.unit));
        } else {
          // The four texts in one step, as the edit command sets them.
          const AddressEntry e = rng.Percent(30) ? row.Entry() : RandomEntry(rng, two.unit);
          row.SetTexts(TextsOf(e));
        }
        break;
      case 2:
        list.Remove(row.Index());
        break;
      case 3: {
        // Deleted and added again (an undo of the delete).
        const AddressEntry e = row.Entry();
        list.Remove(row.Index());
        list.Add(e);
        break;
      }
      case 4:
        list.Add(rng.Percent(50) ? row.Entry() : RandomEntry(rng, two.unit));
        break;
      default: {
        Entries_ imported;
        for (int i = rng.Below(3); i >= 0; --i) imported.push_back(RandomEntry(rng, two.unit));
        if (rng.Percent(50)) imported.push_back(row.Entry());
        list.AddAll(imported);
      }
    }
  }
  list.SetSortKey(static_cast<std::int16_t>(rng.Below(4)));
}

Entries_ EditTheirs(Random& rng, Entries_ theirs, const TwoCodes& two) {
  const int edits = rng.Below(8);
  for (int k = 0; k < edits; ++k) {
    const int at = theirs.empty() ? 0 : rng.Below(static_cast<int>(theirs.size()));
    switch (rng.Below(4)) {
      case 0:
        if (!theirs.empty()) theirs[static_cast<std::size_t>(at)].Comment += u"?";
        break;
      case 1:
        if (!theirs.empty()) theirs.erase(theirs.begin() + at);
        break;
      case 2:
        if (!theirs.empty()) theirs.push_back(theirs[static_cast<std::size_t>(at)]);
        break;
      default:
        theirs.push_back(RandomEntry(rng, two.unit));
    }
  }
  if (rng.Percent(30)) std::reverse(theirs.begin(), theirs.end());
  if (rng.Percent(30) && theirs.size() > 1) {
    for (std::size_t i = theirs.size() - 1; i > 0; --i) {
      std::swap(theirs[i], theirs[static_cast<std::size_t>(rng.Below(static_cast<int>(i + 1)))]);
    }
  }
  return theirs;
}

TEST(AddressMergeRandomTest, TheMergeOfLineKeysGivesTheEntriesOfThePlainMerge) {
  const TwoCodes two = FindTwoCodes();
  ASSERT_NE(two.unit, 0) << "no character with two codes in the code page";
  testing::Sandbox box;
  Random rng(2112);
  int merged_with_drops = 0;
  int merged_with_taken = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Entries_ start;
    for (int i = rng.Below(30); i > 0; --i) {
      start.push_back(rng.Percent(15) && !start.empty()
                          ? start[static_cast<std::size_t>(rng.Below(static_cast<int>(start.size())))]
                          : RandomEntry(rng, two.unit));
    }
    const std::filesystem::path base_file = box / ("base" + std::to_string(round) + ".adr");
    testing::WriteBytes(base_file, FileOf(rng, start, two));

    AddressList ours;
    std::vector<EntryHash> keys;
    WhatWasRead read;
    const std::uint32_t first = ours.NextSerial();
    ASSERT_TRUE(
        ReadAddressFile(base_file, ours, Codec(), SystemFileOps(), &read.stamp, kAddressFileMaxBytes, &keys));
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(ours.Count()));
    const Entries_ base = testing::Entries(ours);
    read.base = MergeBase::OfRead(ours, first, keys, Codec());
    const MergeBase of_texts = MergeBase::Of(ours);

    EditOurs(rng, ours, two);
    const Entries_ theirs = EditTheirs(rng, base, two);
    const std::filesystem::path theirs_file = box / ("theirs" + std::to_string(round) + ".adr");
    testing::WriteBytes(theirs_file, FileOf(rng, theirs, two));
    // Theirs as a reader takes it in.
    AddressList theirs_read;
    ASSERT_TRUE(ReadAddressFile(theirs_file, theirs_read, Codec(), SystemFileOps()));
    Entries_ theirs_entries;
    ASSERT_TRUE(ReadAddressEntries(theirs_file, Codec(), SystemFileOps(), [&](const EntryFields& f) {
      theirs_entries.push_back(AddressEntry{std::u16string(f[0]), std::u16string(f[1]), std::u16string(f[2]),
                                            std::u16string(f[3])});
    }));
    ASSERT_EQ(FirstDifference(theirs_entries, theirs), "") << "theirs' lines do not read as meant";

    const Column key = static_cast<Column>(ours.SortKey());
    const Entries_ expected = ReferenceMerge(base, testing::Entries(ours), theirs, key);

    {
      AddressMerge merge(read.base, ours);
      ASSERT_TRUE(ReadAddressLines(theirs_file, Codec(), SystemFileOps(),
                                   [&](std::string_view line) { merge.AddTheirsLine(line); }));
      EXPECT_EQ(FirstDifference(Drain(merge), expected), "") << "lines";
      if (merge.DroppedFromOurs() > 0) ++merged_with_drops;
      if (merge.TakenFromTheirs() > 0) ++merged_with_taken;
    }
    {
      AddressMerge merge(read.base, ours);
      for (const AddressEntry& e : theirs) merge.AddTheirs(TextsOf(e));
      EXPECT_EQ(FirstDifference(Drain(merge), expected), "") << "entries";
    }
    {
      AddressMerge merge(of_texts, ours);
      for (const AddressEntry& e : theirs) merge.AddTheirs(TextsOf(e));
      EXPECT_EQ(FirstDifference(Drain(merge), expected), "") << "keys of texts";
    }
    // The close writes the same bytes as the plain merge's entries would.
    if (testing::ReadBytes(theirs_file) != testing::ReadBytes(base_file)) {
      testing::FakeClock clock;
      const SaveAtCloseResult saved =
          SaveAddressFileAtClose(theirs_file, ours, read, Codec(), SystemFileOps(), clock);
      ASSERT_TRUE(saved.written.ok());
      if (saved.outcome == SaveAtCloseResult::Outcome::Merged) {
        std::string bytes;
        for (const AddressEntry& e : expected) {
          AppendAddressLine(TextsOf(e), Codec(), bytes);
          bytes += "\r\n";
        }
        EXPECT_EQ(testing::ReadBytes(theirs_file), bytes);
      }
    }
  }
  // The rounds reached both ways a merge changes the list.
  EXPECT_GT(merged_with_drops, 50);
  EXPECT_GT(merged_with_taken, 50);
}

// Theirs' lines counted as they arrive, before the merge's table is made,
// and after it: however the table's making and the lines meet (the table
// first, every line before it, a bound reached part way, a thread of its
// own), the merge gives what the merge with its table made first gives,
// entry for entry, and both what the plain merge gives. Theirs mostly in
// the base's order (as a file saved again is), with lines edited, removed,
// added and repeated next to themselves, lines in other forms, empty lines,
// a last line without its line end.
TEST(AddressMergeRandomTest, LinesCountedBeforeTheTableIsMadeGiveTheSameMerge) {
  const TwoCodes two = FindTwoCodes();
  testing::Sandbox box;
  Random rng(4242);
  int with_wanted = 0;
  int with_taken = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Entries_ start;
    for (int i = rng.Below(120); i > 0; --i) {
      start.push_back(rng.Percent(10) && !start.empty()
                          ? start[static_cast<std::size_t>(rng.Below(static_cast<int>(start.size())))]
                          : RandomEntry(rng, two.unit));
    }
    const std::filesystem::path base_file = box / ("early-base" + std::to_string(round) + ".adr");
    testing::WriteBytes(base_file, FileOf(rng, start, two));
    AddressList ours;
    std::vector<EntryHash> keys;
    WhatWasRead read;
    const std::uint32_t first = ours.NextSerial();
    ASSERT_TRUE(
        ReadAddressFile(base_file, ours, Codec(), SystemFileOps(), &read.stamp, kAddressFileMaxBytes, &keys));
    const Entries_ base = testing::Entries(ours);
    read.base = MergeBase::OfRead(ours, first, keys, Codec());
    EditOurs(rng, ours, two);

    // Theirs in the base's order, edited here and there.
    Entries_ theirs;
    for (const AddressEntry& e : base) {
      const int what = rng.Below(100);
      if (what < 6) continue;  // removed there
      AddressEntry mine = e;
      if (what < 12) mine.Comment += u"~";  // edited there
      theirs.push_back(mine);
      if (what >= 94) theirs.push_back(mine);  // repeated next to itself
      if (what == 93) theirs.push_back(RandomEntry(rng, two.unit));  // added between
    }
    std::string bytes = FileOf(rng, theirs, two);
    if (!bytes.empty() && rng.Percent(20)) {
      // A last line without its line end.
      while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    }
    const std::filesystem::path theirs_file = box / ("early-theirs" + std::to_string(round) + ".adr");
    testing::WriteBytes(theirs_file, bytes);
    Entries_ theirs_entries;
    ASSERT_TRUE(ReadAddressEntries(theirs_file, Codec(), SystemFileOps(), [&](const EntryFields& f) {
      theirs_entries.push_back(AddressEntry{std::u16string(f[0]), std::u16string(f[1]), std::u16string(f[2]),
                                            std::u16string(f[3])});
    }));
    const Entries_ expected =
        ReferenceMerge(base, testing::Entries(ours), theirs_entries, static_cast<Column>(ours.SortKey()));

    // The table made first: the way the lines were always counted.
    AddressMerge at_once(read.base, ours);
    ASSERT_TRUE(ReadAddressLines(theirs_file, Codec(), SystemFileOps(),
                                 [&](std::string_view line) { at_once.AddTheirsLine(line); }));
    const Entries_ old_way = Drain(at_once);
    EXPECT_EQ(FirstDifference(old_way, expected), "") << "the table made first";
    if (at_once.TakenFromTheirs() > 0) ++with_taken;

    struct Way {
      const char* what;
      AddressMerge::Making making;
      std::size_t early_bytes;
    };
    for (const Way& way : {Way{"every line before the table", AddressMerge::Making::AfterTheLines,
                               AddressMerge::kEarlyBytes},
                           Way{"the bound reached part way", AddressMerge::Making::AfterTheLines,
                               static_cast<std::size_t>(rng.Between(1, 2000))},
                           Way{"no line kept", AddressMerge::Making::AfterTheLines, 0},
                           Way{"a thread of its own", AddressMerge::Making::Alongside, AddressMerge::kEarlyBytes}}) {
      SCOPED_TRACE(way.what);
      AddressMerge merge(read.base, ours, way.making, way.early_bytes);
      ASSERT_TRUE(ReadAddressLines(theirs_file, Codec(), SystemFileOps(),
                                   [&](std::string_view line) { merge.AddTheirsLine(line); }));
      merge.TheirsDone();
      const std::vector<std::size_t> wanted = merge.LinesWanted();
      if (!wanted.empty()) {
        if (way.making == AddressMerge::Making::AfterTheLines && way.early_bytes == AddressMerge::kEarlyBytes) {
          ++with_wanted;
        }
        // Without them the merge refuses to give a result (a merge on a
        // thread of its own may meet the lines otherwise this time).
        {
          AddressMerge lacking(read.base, ours, way.making, way.early_bytes);
          ASSERT_TRUE(ReadAddressLines(theirs_file, Codec(), SystemFileOps(),
                                       [&](std::string_view line) { lacking.AddTheirsLine(line); }));
          if (!lacking.LinesWanted().empty()) {
            EXPECT_THROW(lacking.ResultCount(), std::logic_error);
          }
          if (way.making == AddressMerge::Making::AfterTheLines) {
            EXPECT_EQ(lacking.LinesWanted(), wanted);
          }
        }
        std::size_t number = 0;
        ASSERT_TRUE(ReadAddressLines(theirs_file, Codec(), SystemFileOps(), [&](std::string_view line) {
          if (std::binary_search(wanted.begin(), wanted.end(), number)) {
            EXPECT_TRUE(merge.TheirsLineAgain(number, line));
          }
          ++number;
        }));
      }
      EXPECT_EQ(FirstDifference(Drain(merge), old_way), "");
      EXPECT_EQ(merge.TakenFromTheirs(), at_once.TakenFromTheirs());
      EXPECT_EQ(merge.DroppedFromOurs(), at_once.DroppedFromOurs());
    }
  }
  // The rounds reached the lines whose texts are read again, and entries
  // taken from theirs.
  EXPECT_GT(with_wanted, 10);
  EXPECT_GT(with_taken, 100);
}

// A line counted by its place alone, before the table was made, whose
// texts the result takes: the merge asks for it again and gives no result
// without it, and takes it only with the bytes that were counted.
TEST(AddressMergeRandomTest, ALineCountedByItsPlaceIsReadAgainWhereTheResultTakesIt) {
  testing::Sandbox box;
  testing::WriteBytes(box / "base.adr", "a,http://a/,,\r\nb,http://b/,,\r\nc,http://c/,,\r\nd,http://d/,,\r\n");
  AddressList ours;
  std::vector<EntryHash> keys;
  WhatWasRead read;
  const std::uint32_t first = ours.NextSerial();
  ASSERT_TRUE(ReadAddressFile(box / "base.adr", ours, Codec(), SystemFileOps(), &read.stamp, kAddressFileMaxBytes,
                              &keys));
  read.base = MergeBase::OfRead(ours, first, keys, Codec());
  ours.Remove(2);  // b deleted here; there it was added once more
  const std::vector<std::string> theirs = {"a,http://a/,,", "b,http://b/,,", "b,http://b/,,", "c,http://c/,,",
                                           "d,http://d/,,"};
  const auto count = [&](AddressMerge& merge) {
    for (const std::string& line : theirs) merge.AddTheirsLine(line);
    merge.TheirsDone();
  };
  AddressMerge at_once(read.base, ours);
  count(at_once);
  EXPECT_TRUE(at_once.LinesWanted().empty());
  const Entries_ want = {{u"a", u"http://a/", u"", u""},
                         {u"b", u"http://b/", u"", u""},
                         {u"b", u"http://b/", u"", u""},
                         {u"c", u"http://c/", u"", u""},
                         {u"d", u"http://d/", u"", u""}};
  EXPECT_EQ(Drain(at_once), want);

  AddressMerge early(read.base, ours, AddressMerge::Making::AfterTheLines);
  count(early);
  ASSERT_EQ(early.LinesWanted(), std::vector<std::size_t>{1});
  EXPECT_THROW(early.ResultCount(), std::logic_error) << "a result without b's texts";
  EXPECT_FALSE(early.TheirsLineAgain(1, theirs[3])) << "other bytes than the line counted";
  EXPECT_THROW(early.ResultCount(), std::logic_error);
  EXPECT_TRUE(early.TheirsLineAgain(1, theirs[1]));
  EXPECT_EQ(Drain(early), want);
  EXPECT_EQ(early.TakenFromTheirs(), 2u);
}

// A row keeps its Serial exactly as long as its texts: what lets the merge
// know the rows read without looking at their texts.
TEST(AddressMergeRandomTest, ARowWithOtherTextsGetsANewSerial) {
  AddressList list;
  testing::Fill(list, {{u"a", u"u", u"", u""}, {u"b", u"v", u"", u""}});
  AddressRow& row = list.Item(1);
  const std::uint32_t read = row.Serial();
  row.SetSubItems(3, u"");  // the same text: no change
  EXPECT_EQ(row.Serial(), read);
  row.SetSubItems(3, u"new");
  EXPECT_GE(row.Serial(), 2u);
  const std::uint32_t edited = row.Serial();
  row.SetSubItems(3, u"");  // back to the text read: still another row than the one read
  EXPECT_GT(row.Serial(), edited);
  EXPECT_EQ(list.NextSerial(), row.Serial() + 1);
  EXPECT_EQ(list.Item(2).Serial(), 1u);
  // Also the four texts set in one step.
  const std::uint32_t before = row.Serial();
  row.SetTexts({u"a", u"u", u"", u"other"});
  EXPECT_GT(row.Serial(), before);
  // Rows of an import in one step are numbered as added rows are.
  const std::uint32_t next = list.NextSerial();
  list.AddAll({{u"c", u"", u"", u""}, {u"d", u"", u"", u""}});
  EXPECT_EQ(list.Item(3).Serial(), next);
  EXPECT_EQ(list.Item(4).Serial(), next + 1);
}

}  // namespace
}  // namespace ostrel
