// The reader's way of taking a line (its end and its first three commas
// found as bytes in one pass, each field decoded on its own straight into
// the list's block) against the plainest way of reading the same file: the
// file cut at every CR and LF, each line decoded whole and split at its
// first three decoded commas (AddressLineDecoder), the rows added through
// AddTexts. Random files of every line form, cut into pieces anywhere,
// must give the same rows in the same order, the same keys, the same
// stamp and the same use of the list's memory.
//
// The same for the save: its way of making a line (put straight into its
// buffer by the code page's table of unit codes, what the line cannot carry
// looked for on the way) against AppendAddressLine, the plainest way.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/address_file.hpp"
#include "support/fake_large_pages.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/list_fixtures.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::Entries;
using testing::FaultyFileOps;
using testing::ReadBytes;
using testing::Sandbox;
using testing::WriteBytes;

struct Expected {
  std::vector<AddressEntry> entries;
  std::vector<EntryHash> keys;
  AddressList::Storage storage;
};

// What the file holds, read the plain way.
Expected ReadPlainly(std::string_view file, const TextCodec& codec) {
  AddressList list;
  std::vector<EntryHash> keys;
  AddressLineDecoder decoder(codec);
  std::string ends;
  const bool ends_are_bytes = codec.Encode(u"\r\n", ends) == 2 && ends == "\r\n";
  list.BeginBulk();
  std::size_t begin = 0;
  while (begin <= file.size()) {
    std::size_t end = file.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = file.size();
    const std::string_view line = file.substr(begin, end - begin);
    begin = end + 1;
    if (line.empty()) continue;
    const AddressTexts texts = decoder.Decode(line);
    list.AddTexts(texts);
    // The key: the line's own bytes when the writer writes exactly them.
    std::u16string text;
    const bool exact = codec.DecodeExact(line, text);
    std::size_t commas = 0;
    for (const char16_t c : text) commas += c == u',' ? 1 : 0;
    const bool classic = line.substr(0, 2) != "\x81%";
    keys.push_back(classic && exact && commas >= 3 && ends_are_bytes ? HashBytes(line)
                                                                     : AddressLineKey(texts, codec));
  }
  list.EndBulk();
  return {Entries(list), keys, list.StorageUse()};
}

// A field of any kind: ASCII, two-byte characters, a character in the code
// the writer does not write, lone and invalid bytes (a lead byte before a
// comma or at a field's end), '%' escapes, and now and then a huge one.
std::string RandomField(std::mt19937& random) {
  static const std::vector<std::string> kParts = {
      "a",        "Zq",       "https://example.com/", "\x83\x65", "\x93\xFA\x96\x7B", "\x87\x90", "\x81\xE0",
      "\x81",     "\x82",     "\x80",                 "\xA0",     "\xFD",             "\xFF",     "%2C",
      "%u3042",   "%",        "\xB1\xB2",             " ",        "0123456789abcdef", "\x81%",    "\x88\x9F"};
  std::string field;
  const unsigned kind = random() % 40;
  const std::size_t parts = kind == 0 ? 1500 + random() % 1500 : random() % 12;
  for (std::size_t i = 0; i < parts; ++i) field += kParts[random() % kParts.size()];
  return field;
}

std::string RandomFile(std::mt19937& random, std::size_t lines) {
  static const std::vector<std::string> kEnds = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\n\r\n", "\n\n"};
  std::string file;
  for (std::size_t i = 0; i < lines; ++i) {
    if (random() % 25 == 0) file += "\x81%";  // an escaped line
    const std::size_t fields = random() % 12 == 0 ? random() % 7 : 4;  // missing or further commas
    for (std::size_t f = 0; f < fields; ++f) {
      if (f > 0) file += ',';
      file += RandomField(random);
    }
    if (fields == 0) file += RandomField(random);
    file += kEnds[random() % kEnds.size()];
  }
  if (random() % 2 == 0) file += "last," + RandomField(random);  // no line end
  return file;
}

TEST(AddressFileLinesTest, RandomFilesReadAsThePlainWayReadsThem) {
  const TextCodec& codec = SystemCodec();
  std::mt19937 random(20261220);
  Sandbox dir;
  const auto path = dir / "Address.adr";
  for (int round = 0; round < 40; ++round) {
    // Some files of a few lines, some of thousands (many blocks, so that
    // rows meet the end of a block).
    const std::string file = RandomFile(random, round % 4 == 0 ? 4000 : 1 + random() % 60);
    const Expected expected = ReadPlainly(file, codec);
    WriteBytes(path, file);
    for (const std::size_t piece : {std::size_t{1} + random() % 7, std::size_t{17} + random() % 300,
                                    std::size_t{256 * 1024}}) {
      FaultyFileOps files;
      files.CutReadsInto(piece);
      AddressList list;
      FileStamp stamp;
      std::vector<EntryHash> keys;
      ASSERT_TRUE(ReadAddressFile(path, list, codec, files, &stamp, kAddressFileMaxBytes, &keys).ok());
      ASSERT_EQ(Entries(list), expected.entries) << "round " << round << ", pieces of " << piece;
      ASSERT_EQ(keys, expected.keys) << "round " << round << ", pieces of " << piece;
      EXPECT_EQ(stamp, StampOf(file));
      EXPECT_EQ(list.StorageUse().held, expected.storage.held) << "round " << round;
      EXPECT_EQ(list.StorageUse().live, expected.storage.live) << "round " << round;
    }
    AddressList whole;
    DecodeAddressFile(file, whole, codec);
    ASSERT_EQ(Entries(whole), expected.entries) << "round " << round;
  }
}

// The reader makes room for the whole file from the rows of its first
// piece (the system's layer reads pieces of 256 KB and knows the file's
// size). An estimate that is right, too small (long lines first, short ones
// after) or far too large (short lines first, then one huge line, then
// nothing) gives the rows of the plain way, in the same memory; and a file
// whose rows fill regions of large pages takes its blocks from them from
// the first, none from ordinary memory.
TEST(AddressFileLinesTest, TheRoomMadeFromTheFirstPieceHoldsWhateverFollows) {
  const TextCodec& codec = SystemCodec();
  const auto lines = [](std::size_t count, std::size_t field, char c) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      text += std::string(field, c) + std::to_string(i) + ",https://example.com/\x83\x65," + std::string(field / 2, c) +
              ",\x93\xFA\r\n";
    }
    return text;
  };
  struct Case {
    const char* name;
    std::string file;
    bool all_in_regions;
  };
  const std::vector<Case> cases = {
      {"even", lines(20000, 20, 'a'), true},
      {"too small", lines(150, 1200, 'b') + lines(20000, 10, 'c'), true},
      {"too large", lines(6000, 10, 'd') + std::string(3 * 1024 * 1024, 'e') + ",huge\r\n", false},
      {"too large, one short line after", lines(6000, 10, 'f') + std::string(700 * 1024, 'g') + "\r\nlast", false},
  };
  Sandbox dir;
  const auto path = dir / "Address.adr";
  for (const Case& c : cases) {
    ASSERT_GT(c.file.size(), std::size_t{256 * 1024}) << c.name;
    const Expected expected = ReadPlainly(c.file, codec);
    WriteBytes(path, c.file);
    {
      AddressList list;
      FileStamp stamp;
      std::vector<EntryHash> keys;
      ASSERT_TRUE(ReadAddressFile(path, list, codec, SystemFileOps(), &stamp, kAddressFileMaxBytes, &keys).ok());
      ASSERT_EQ(Entries(list), expected.entries) << c.name;
      EXPECT_EQ(keys, expected.keys) << c.name;
      EXPECT_EQ(stamp, StampOf(c.file)) << c.name;
      EXPECT_EQ(list.StorageUse().held, expected.storage.held) << c.name;
      EXPECT_EQ(list.StorageUse().live, expected.storage.live) << c.name;
    }
    testing::FakeLargePages pages(4 * 64 * 1024);
    AddressList list(&pages);
    ASSERT_TRUE(ReadAddressFile(path, list, codec, SystemFileOps()).ok());
    ASSERT_EQ(Entries(list), expected.entries) << c.name;
    EXPECT_EQ(list.StorageUse().live, expected.storage.live) << c.name;
    // No row's texts go apart in the first two: all they hold is regions.
    if (c.all_in_regions) {
      EXPECT_EQ(list.StorageUse().held, list.StorageUse().in_regions) << c.name;
    }
  }
}

// Every byte after a lead byte and before a comma, and every byte alone in
// a field: a comma byte always ends a field, whatever stands before it.
TEST(AddressFileLinesTest, EveryByteBesideACommaReadsAsThePlainWay) {
  const TextCodec& codec = SystemCodec();
  std::string file;
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    const char c = static_cast<char>(b);
    file += std::string(1, c) + ",x" + c + "," + c + c + ",\x83" + c + "\r\n";
    file += std::string("\x83") + ",\x81" + c + ",\x87\x90" + c + "," + c + "\r\n";
  }
  const Expected expected = ReadPlainly(file, codec);
  AddressList list;
  DecodeAddressFile(file, list, codec);
  EXPECT_EQ(Entries(list), expected.entries);
  Sandbox dir;
  WriteBytes(dir / "Address.adr", file);
  AddressList read;
  std::vector<EntryHash> keys;
  FaultyFileOps files;
  ASSERT_TRUE(ReadAddressFile(dir / "Address.adr", read, codec, files, nullptr, kAddressFileMaxBytes, &keys).ok());
  EXPECT_EQ(Entries(read), expected.entries);
  EXPECT_EQ(keys, expected.keys);
}

// The writer looks for what a classic line cannot carry (a comma, a CR, an
// LF, a kept raw byte) several units at a time: at every place of fields
// of every short length, each is found, and the line reads back.
TEST(AddressFileLinesTest, WhatAClassicLineCannotCarryIsFoundAnywhereInAShortField) {
  const TextCodec& codec = SystemCodec();
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char16_t c : {u',', u'\r', u'\n', KeptRawUnit(0x81)}) {
        for (const Column column : {Column::Name, Column::URL, Column::Category, Column::Comment}) {
          std::u16string field(length, u'\u3042');
          field[at] = c;
          AddressTexts texts = {u"n", u"u", u"c", u"m"};
          texts[static_cast<std::size_t>(column)] = field;
          std::string line;
          AppendAddressLine(texts, codec, line);
          const bool comma_in_comment = c == u',' && column == Column::Comment;
          if (c != KeptRawUnit(0x81)) {
            EXPECT_EQ(line.substr(0, 2) == "\x81%", !comma_in_comment)
                << "length " << length << ", at " << at << ", column " << static_cast<int>(column);
          }
          AddressLineDecoder decoder(codec);
          const AddressTexts back = decoder.Decode(line);
          EXPECT_EQ(back[static_cast<std::size_t>(column)], field)
              << "length " << length << ", at " << at << ", column " << static_cast<int>(column);
        }
      }
    }
  }
}


// What the save of `entries` must write: AppendAddressLine's line and CR LF
// for each.
std::string LinesOf(const std::vector<AddressEntry>& entries, const TextCodec& codec) {
  std::string file;
  for (const AddressEntry& e : entries) {
    AppendAddressLine(TextsOf(e), codec, file);
    file += "\r\n";
  }
  return file;
}

// Saves the entries one by one (WriteAddressEntries, as the merge does) and
// as a list (WriteAddressFile), and checks the bytes and stamps of both
// against the plain lines.
void ExpectSavedAsLines(const std::vector<AddressEntry>& entries, const std::string& what) {
  const TextCodec& codec = SystemCodec();
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const std::string expected = LinesOf(entries, codec);
  const auto first_difference = [&](const std::string& got) {
    const auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    return what + ": sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at byte " + std::to_string(at.first - got.begin());
  };
  std::size_t i = 0;
  FileStamp stamp;
  FaultyFileOps files;
  ASSERT_TRUE(WriteAddressEntries(
                  path,
                  [&](AddressTexts& texts) {
                    if (i == entries.size()) return false;
                    texts = TextsOf(entries[i++]);
                    return true;
                  },
                  codec, files, &stamp)
                  .ok());
  const std::string one_by_one = ReadBytes(path);
  ASSERT_TRUE(one_by_one == expected) << first_difference(one_by_one);
  EXPECT_EQ(stamp, StampOf(expected)) << what;

  AddressList list;
  list.BeginBulk();  // in the order given: a bulk fill sorts them at its end
  for (const AddressEntry& e : entries) list.Add(e);
  list.EndBulk();
  const std::vector<AddressEntry> sorted = Entries(list);
  ASSERT_TRUE(WriteAddressFile(path, list, codec, files, &stamp).ok());
  const std::string of_list = ReadBytes(path);
  ASSERT_TRUE(of_list == LinesOf(sorted, codec)) << what << ": the list's save";
  EXPECT_EQ(stamp, StampOf(of_list)) << what;
}

// A field of any kind as units: ASCII, two-byte and one-byte characters
// (half-width katakana, 0x81 leads), a character of two codes, units the
// code page cannot hold (a pair, a lone surrogate, a Latin letter), kept
// bytes (one that reads as the marker before '%'), commas, CR, LF, '%',
// and now and then a field longer than the save's buffer takes at once.
std::u16string RandomUnits(std::mt19937& random) {
  static const std::vector<std::u16string> kParts = {
      u"a",       u"Zq",     u"https://example.com/", u"\u65E5\u672C", u"\uFF71", u"\u3000",  u",",
      u"\r",      u"\n",     u"%",                    u"%2C",           u"\xDC81", u"\xDCFF", u"\xD800",
      u"\xD83D\xDE00",       u"\u00E9",               u"\u2252",        u"\u2460", u"0123456789abcdef",
      u" ",       u"\xDC81%", u"\u3042\u3044\u3046",  u"Www.",          u"\x7F",   u"\x01"};
  std::u16string field;
  const unsigned kind = random() % 60;
  const std::size_t parts = kind == 0 ? 2000 + random() % 5000 : random() % 12;
  for (std::size_t i = 0; i < parts; ++i) field += kParts[random() % kParts.size()];
  return field;
}

TEST(AddressFileLinesTest, RandomListsSaveAsTheLineByLineWayWritesThem) {
  std::mt19937 random(20261221);
  for (int round = 0; round < 30; ++round) {
    // Some lists of a few rows, some of thousands (many pieces of the
    // save's buffer, lines across their edges).
    const std::size_t rows = round % 5 == 0 ? 6000 : 1 + random() % 60;
    std::vector<AddressEntry> entries(rows);
    for (AddressEntry& e : entries) {
      // Mostly plain fields, as real lists have them.
      const bool plain = random() % 3 != 0;
      for (std::u16string* field : {&e.Name, &e.URL, &e.Category, &e.Comment}) {
        if (plain) {
          std::u16string text = RandomUnits(random);
          std::erase_if(text, [](char16_t c) { return c == u',' || c == u'\r' || c == u'\n'; });
          *field = std::move(text);
        } else {
          *field = RandomUnits(random);
        }
      }
    }
    ExpectSavedAsLines(entries, "round " + std::to_string(round));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The save looks at a field eight units at a time, or as its first four
// and last four: what a line cannot carry at every place of fields of
// every short length, of ASCII, of two-byte characters and of both, in
// every column, is found as AppendAddressLine finds it.
TEST(AddressFileLinesTest, WhatAClassicLineCannotCarryIsFoundAnywhereAsTheSaveMakesLines) {
  std::vector<AddressEntry> entries;
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char16_t c : {u',', u'\r', u'\n', KeptRawUnit(0x81), u'\xD800', u'\u00E9', u'a'}) {
        for (const char16_t filler : {u'a', u'\u3042', u'\uFF71'}) {
          for (const Column column : {Column::Name, Column::URL, Column::Category, Column::Comment}) {
            std::u16string field(length, filler);
            if (filler != u'a') {
              for (std::size_t k = 0; k < length; k += 3) field[k] = u'b';  // runs of both
            }
            field[at] = c;
            AddressEntry e{u"n", u"u", u"c", u"m"};
            e.Field(column) = field;
            entries.push_back(e);
          }
        }
      }
    }
  }
  ExpectSavedAsLines(entries, "short fields");
}

}  // namespace
}  // namespace ostrel
