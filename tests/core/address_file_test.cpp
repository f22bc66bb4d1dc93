#include "core/address_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/call_log.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/list_fixtures.hpp"
#include "support/printers.hpp"
#include "support/random.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::Entries;
using testing::Fault;
using testing::FaultyFileOps;
using testing::FileOp;
using testing::Fill;
using testing::ReadBytes;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;

const TextCodec& Codec() { return SystemCodec(); }

std::vector<AddressEntry> Decode(std::string_view bytes) {
  AddressList list;
  DecodeAddressFile(bytes, list, Codec());
  return Entries(list);
}

std::u16string U(const char16_t* s) { return s; }
std::u16string Units(std::initializer_list<char16_t> units) { return std::u16string(units); }

TEST(AddressFileTest, WritesClassicLinesByteForByte) {
  struct Case {
    AddressEntry entry;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{u"a", u"b", u"", u"d"}, "a,b,,d\r\n"},
      {{u"name", u"", u"", u""}, "name,,,\r\n"},
      {{u"テスト", u"http://例.jp/", u"カテ", u"メモ"},
       "\x83\x65\x83\x58\x83\x67,http://\x97\xE1.jp/,\x83\x4A\x83\x65,\x83\x81\x83\x82\r\n"},
      {{u" \"q\" ", u"%41", u"\\", u"&amp;"}, " \"q\" ,%41,\\,&amp;\r\n"},
  };
  for (const auto& c : cases) {
    AddressList list;
    Fill(list, {c.entry});
    EXPECT_EQ(EncodeAddressFile(list, Codec()), c.line);
  }
}

TEST(AddressFileTest, EmptyListGivesAnEmptyFile) {
  AddressList list;
  EXPECT_EQ(EncodeAddressFile(list, Codec()), "");
}

TEST(AddressFileTest, ReadsClassicFilesExactly) {
  struct Case {
    std::string bytes;
    std::vector<AddressEntry> entries;  // in name order
  };
  const std::vector<Case> cases = {
      {"a,b,,d\r\n", {{u"a", u"b", u"", u"d"}}},
      {"a,b,c,d", {{u"a", u"b", u"c", u"d"}}},  // no line end at the end
      {"b,1,,\ra,2,,\nc,3,,\r\n", {{u"a", u"2", u"", u""}, {u"b", u"1", u"", u""}, {u"c", u"3", u"", u""}}},
      {"a,b,c,d,e,f\r\n", {{u"a", u"b", u"c", u"d,e,f"}}},  // the comment keeps its commas
      {"a,b,c,,\r\n", {{u"a", u"b", u"c", u","}}},
      {"a\r\nb,u\r\n", {{u"a", u"", u"", u""}, {u"b", u"u", u"", u""}}},  // missing fields are empty
      {"\r\n\r\n\n\r,,,\r\n", {{u"", u"", u"", u""}}},                    // empty lines skipped
      {" \"a\" , %2C ,\\n,&lt;%u0041\r\n", {{u" \"a\" ", u" %2C ", u"\\n", u"&lt;%u0041"}}},
      {"%,%25,%0D,%0A\r\n", {{u"%", u"%25", u"%0D", u"%0A"}}},  // nothing in a classic line is unescaped
      {"\x83\x65\x83\x58\x83\x67,\x82\xA0,,\r\n", {{u"テスト", u"あ", u"", u""}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.entries) << c.bytes;
  }
}

TEST(AddressFileTest, AwkwardEntriesReadBackAsTheSameFourTexts) {
  const std::vector<AddressEntry> awkward = {
      {u"a,b", u"http://x/?a=1,2", u",", u",,,"},
      {u"line\r\nbreak", u"\r", u"\n", u"\n\r"},
      {u"emoji \U0001F600", u"ä", u"\u301C", U(u"%u0041 %25 %")},
      {Units({0xD800, u'x'}), Units({0xDC41}), Units({0xDFFF, 0xD800}), u""},
      {Units({0xDC81, u'A'}), Units({0xDC85, u'@'}), Units({0xDC80}), Units({0xDCFF, 0xDCFF})},
      {U(u"\x81%"), u"x", u"y", u"z"},
      {Units({0xDC81, u'%', u'x'}), u"", u"", u""},  // would look like the escape marker
      {std::u16string(1, u'\0') + u"nul", u"", u"", u""},
      {u"", u"", u"", u""},
      {u"テスト,カンマ", u"http://例.jp/", u"カテ\r\nゴリ", u"～①"},
  };
  for (const auto& entry : awkward) {
    AddressList list;
    Fill(list, {entry});
    const std::string bytes = EncodeAddressFile(list, Codec());
    ASSERT_EQ(Decode(bytes), std::vector<AddressEntry>{entry});
    // Saving what was read gives the same bytes again.
    AddressList again;
    DecodeAddressFile(bytes, again, Codec());
    EXPECT_EQ(EncodeAddressFile(again, Codec()), bytes);
  }
}

// Lines of every length from none to a few dozen units, with commas
// anywhere (none, next to each other, at either end, more than three): the
// fields read are those of a split at each next comma in turn, the last
// field keeping the rest, the missing ones empty.
TEST(AddressFileTest, LinesAreSplitAtTheirFirstThreeCommasWhereverTheyAre) {
  testing::Random random(5);
  std::string bytes;
  std::vector<AddressEntry> expected;
  for (int n = 0; n < 3000; ++n) {
    const int length = n < 60 ? n : random.Between(1, 60);
    std::u16string line;
    for (int i = 0; i < length; ++i)
      line += random.Percent(20) ? u',' : static_cast<char16_t>(u'a' + random.Below(26));
    if (line.empty()) continue;  // an empty line adds no row
    bytes.append(line.begin(), line.end());
    bytes += "\r\n";
    AddressEntry e;
    std::size_t begin = 0;
    for (int f = 0; f < 4; ++f) {
      if (begin > line.size()) break;
      std::size_t end = f == 3 ? std::u16string::npos : line.find(u',', begin);
      if (end == std::u16string::npos) end = line.size();
      e.Field(static_cast<Column>(f)) = line.substr(begin, end - begin);
      begin = end + 1;
    }
    expected.push_back(e);
  }
  AddressList list;
  list.BeginBulk();  // in the order of the lines, not sorted
  DecodeAddressFile(bytes, list, Codec());
  EXPECT_EQ(Entries(list), expected);
  list.EndBulk();
}

TEST(AddressFileTest, OnlyEntriesThatNeedItUseTheEscapedForm) {
  AddressList list;
  Fill(list, {{u"a", u"plain", u"", u""},
              {u"b", u"with,comma", u"", u""},
              {u"c", u"%2C", u"", u""},
              {u"d", u"", u"", u"comment, with commas,"},
              {u"e", u"", u"cat,egory", u"x,y"},
              {u"f", u"", u"", u"comment,\r\nbreak"}});
  EXPECT_EQ(EncodeAddressFile(list, Codec()),
            "a,plain,,\r\n\x81%b,with%2Ccomma,,\r\nc,%2C,,\r\nd,,,comment, with commas,\r\n"
            "\x81%e,,cat%2Cegory,x%2Cy\r\n\x81%f,,,comment%2C%0D%0Abreak\r\n");
}

// Files of earlier versions hold lines with more than four fields wherever
// a comment had a comma: read and saved again, every line keeps its bytes.
TEST(AddressFileTest, LinesWithMoreThanFourFieldsKeepTheirBytes) {
  const std::string file =
      "a,http://a/?q=1,2,,,,\r\n"
      "b,u,c,d,e\r\n"
      "c,,,,\r\n"
      "d,u,c,plain\r\n"
      "\x96\xBC\x91\x4F,http://x/,cat,\x83\x52\x83\x81\x83\x93\x83\x67, "
      "\x82\xBB\x82\xCC,\x82\xB3\x82\xE7\r\n";
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, file);
  AddressList list;
  ASSERT_TRUE(ReadAddressFile(path, list, Codec(), SystemFileOps()).ok());
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Item(1).Entry().Comment, u",,,");
  EXPECT_EQ(list.Item(5).Entry().Comment, u"コメント, その,さら");
  ASSERT_TRUE(WriteAddressFile(path, list, Codec(), SystemFileOps()).ok());
  EXPECT_EQ(ReadBytes(path), file);
}

// A single-byte code page in which 0x81 is a character of its own (U+0403,
// as in code page 1251): ASCII as itself, 0x81 for U+0403, every other high
// byte kept raw.
class SingleByteCodec final : public TextCodec {
 public:
  void Decode(std::string_view bytes, std::u16string& out) const override {
    for (const char b : bytes) {
      const auto byte = static_cast<unsigned char>(b);
      out += byte < 0x80 ? char16_t(byte) : byte == 0x81 ? u'\u0403' : KeptRawUnit(byte);
    }
  }
  std::size_t Encode(std::u16string_view text, std::string& out) const override {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c < 0x80)
        out += static_cast<char>(c);
      else if (c == u'\u0403')
        out += '\x81';
      else if (IsKeptRawByte(c) && c != KeptRawUnit(0x81))
        out += RawByteOf(c);
      else
        return i;
    }
    return text.size();
  }
  std::string_view CharsetName() const override { return "test-1251"; }
};

TEST(AddressFileTest, AClassicLineThatWouldStartWithTheMarkerIsEscapedInAnyCodePage) {
  struct Case {
    AddressEntry entry;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{u"\u0403%41", u"x", u"", u""}, "\x81%\x81%2541,x,,\r\n"},   // would begin 0x81 '%'
      {{u"\u0403%", u"", u"", u""}, "\x81%\x81%25,,,\r\n"},         // the marker alone
      {{Units({0xDC82, u'%'}), u"", u"", u""}, "\x82%,,,\r\n"},     // another byte: classic
      {{u"a\u0403%", u"\u0403%", u"", u""}, "a\x81%,\x81%,,\r\n"},  // not at the start: classic
      {{u"\u0403", u"%", u"", u""}, "\x81,%,,\r\n"},                // a comma between: classic
  };
  const SingleByteCodec codec;
  for (const auto& c : cases) {
    AddressList list;
    Fill(list, {c.entry});
    const std::string bytes = EncodeAddressFile(list, codec);
    EXPECT_EQ(bytes, c.line) << ToUtf8(c.entry.Name);
    AddressList back;
    DecodeAddressFile(bytes, back, codec);
    EXPECT_EQ(Entries(back), std::vector<AddressEntry>{c.entry}) << ToUtf8(c.entry.Name);
  }
}

TEST(AddressFileTest, InvalidBytesSurviveAReadAndASave) {
  const std::string bytes =
      "\x80"
      "abc,\xFD\xFE,\x81,x\r\nz\x81\r\n\xA0,,,\r\n";
  AddressList list;
  DecodeAddressFile(bytes, list, Codec());
  EXPECT_EQ(list.Count(), 3);
  list.SetSortKey(3);  // any order: every line is kept as it was
  list.SetSortKey(0);
  const std::string saved = EncodeAddressFile(list, Codec());
  AddressList sorted_original;
  DecodeAddressFile(saved, sorted_original, Codec());
  EXPECT_EQ(Entries(sorted_original), Entries(list));
  // Each original line comes back unchanged.
  for (const std::string line : {"\x80"
                                 "abc,\xFD\xFE,\x81,x\r\n",
                                 "z\x81,,,\r\n", "\xA0,,,\r\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  }
}

TEST(AddressFileTest, LinesFollowTheListOrderAtTheClose) {
  AddressList list;
  Fill(list, {{u"a", u"3", u"", u""}, {u"b", u"1", u"", u""}, {u"c", u"2", u"", u""}});
  list.SetSortKey(1);
  EXPECT_EQ(EncodeAddressFile(list, Codec()), "b,1,,\r\nc,2,,\r\na,3,,\r\n");
}

TEST(AddressFileTest, FirstReadCreatesAnEmptyFile) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  AddressList list;
  FileStamp stamp{1, 1};
  ASSERT_TRUE(ReadAddressFile(path, list, Codec(), SystemFileOps(), &stamp).ok());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(stamp, StampOf(""));
}

TEST(AddressFileTest, ReadAndWriteThroughTheFile) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, "b,u,c,d\r\na,x,y,z");
  AddressList list;
  FileStamp stamp;
  ASSERT_TRUE(ReadAddressFile(path, list, Codec(), SystemFileOps(), &stamp).ok());
  EXPECT_EQ(stamp, StampOf("b,u,c,d\r\na,x,y,z"));
  ASSERT_EQ(list.Count(), 2);
  ASSERT_TRUE(WriteAddressFile(path, list, Codec(), SystemFileOps()).ok());
  EXPECT_EQ(ReadBytes(path), "a,x,y,z\r\nb,u,c,d\r\n");
}

TEST(AddressFileTest, AFileThatCannotBeReadIsReportedAndTheListStaysEmpty) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  std::filesystem::create_directory(path);  // a directory in the file's place
  AddressList list;
  const IoStatus s = ReadAddressFile(path, list, Codec(), SystemFileOps());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().path, path);
  EXPECT_FALSE(s.error().cause.empty());
  EXPECT_EQ(list.Count(), 0);
}

// A file larger than the read's limit is refused and the list keeps what it
// held: by its size before the read when the layer tells it, else as soon
// as the pieces pass the limit (a file that grew, or a layer that cannot
// tell). A file of exactly the limit is read.
TEST(AddressFileTest, AFileLargerThanTheLimitIsNotRead) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const std::string bytes = "a,http://a/,c,d\r\nb,http://b/,c,d\r\n";  // 34 bytes
  WriteBytes(path, bytes);
  FaultyFileOps size_unknown;  // tells no size: the pieces are counted
  size_unknown.CutReadsInto(8);
  const struct {
    const char* what;
    FileOps& files;
    std::uint64_t limit;
    bool read;
    std::uint64_t size;  // the size the refusal names
  } cases[] = {
      {"size known, over", SystemFileOps(), 33, false, 34},
      {"size known, exactly the limit", SystemFileOps(), 34, true, 0},
      {"size unknown, over", size_unknown, 20, false, 24},
      {"size unknown, exactly the limit", size_unknown, 34, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddressList list;
    list.Add(u"there before");
    const IoStatus s = ReadAddressFile(path, list, Codec(), c.files, nullptr, c.limit);
    if (c.read) {
      EXPECT_TRUE(s.ok());
      EXPECT_EQ(list.Count(), 3);
      continue;
    }
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().kind, IoError::Kind::TooLarge);
    EXPECT_EQ(s.error().path, path);
    EXPECT_EQ(s.error().size, c.size);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(1).Text(), u"there before");
    EXPECT_EQ(ReadBytes(path), bytes);
  }
}

// The limit a program sets from its memory: what the memory holds at the
// cost per byte, never above the fixed limit.
TEST(AddressFileTest, TheLimitFollowsTheMemoryUpToTheFixedOne) {
  EXPECT_EQ(AddressFileLimit(0), 0u);
  EXPECT_EQ(AddressFileLimit(kMemoryPerAddressFileByte * 1000), 1000u);
  EXPECT_EQ(AddressFileLimit(kMemoryPerAddressFileByte * kAddressFileMaxBytes), kAddressFileMaxBytes);
  EXPECT_EQ(AddressFileLimit(UINT64_MAX), kAddressFileMaxBytes);
}

// Only the names a save gives its temporary files are swept at the start;
// any other file in the folder is the user's, however it is named.
TEST(AddressFileTest, StaleTemporariesAreRemovedAtReadingAndNothingElse) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, "a,,,\r\n");
  std::filesystem::path made;
  FileOps::Handle handle{};
  ASSERT_TRUE(SystemFileOps().CreateTemp(path, made, handle).ok());
  ASSERT_TRUE(SystemFileOps().Close(handle).ok());
  const std::vector<std::string> ours = {made.filename().string(), "Address.adr.0123456789abcdef.tmp",
                                         "Address.adr.ffffffffffffffff.tmp"};
  const std::vector<std::string> theirs = {"Address.adr.my-backup.tmp",
                                           "Address.adr.123.tmp",
                                           "Address.adr.ABCDEF0123456789.tmp",
                                           "Address.adr.0123456789abcde.tmp",
                                           "Address.adr.0123456789abcdef0.tmp",
                                           "Address.adr.0123456789abcdeg.tmp",
                                           "Address.adr..tmp",
                                           "Address.adr.tmp",
                                           "Address.adr.0123456789abcdef.tmp.bak",
                                           "Address.adrx0123456789abcdef.tmp",
                                           "Other.adr.0123456789abcdef.tmp",
                                           "other.tmp"};
  for (const auto& name : ours) WriteBytes(dir / name, "half a sa");
  for (const auto& name : theirs) WriteBytes(dir / name, "the user's");
  AddressList list;
  ASSERT_TRUE(ReadAddressFile(path, list, Codec(), SystemFileOps()).ok());
  EXPECT_EQ(list.Count(), 1);
  for (const auto& name : ours) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  for (const auto& name : theirs) EXPECT_EQ(ReadBytes(dir / name), "the user's") << name;
}

TEST(AddressFileTest, AFailedSaveLeavesTheOldFileIntact) {
  struct Case {
    FileOp step;
    std::size_t write_limit;
  };
  const std::vector<Case> cases = {
      {FileOp::CreateTemp, 0}, {FileOp::Write, 0}, {FileOp::Write, 5},   {FileOp::Write, 200},
      {FileOp::Flush, 0},      {FileOp::Close, 0}, {FileOp::Replace, 0},
  };
  for (const auto& c : cases) {
    Sandbox dir;
    const auto path = dir / "Address.adr";
    const std::string old_bytes = "old,entry,,\r\nkept,too,,\r\n";
    WriteBytes(path, old_bytes);
    AddressList list;
    for (int i = 0; i < 50; ++i)
      list.Add(u"new entry " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    FaultyFileOps files;
    files.Fail(c.step, {.write_limit = c.write_limit});
    const IoStatus s = WriteAddressFile(path, list, Codec(), files);
    EXPECT_FALSE(s.ok()) << NameOf(c.step) << "/" << c.write_limit;
    EXPECT_FALSE(s.error().cause.empty());
    EXPECT_EQ(ReadBytes(path), old_bytes);
    // No temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    EXPECT_THAT(names, ::testing::ElementsAre("Address.adr"));
  }
}

std::vector<std::string> NamesIn(const Sandbox& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  return names;
}

// A list whose file takes several of the pieces a save writes.
void FillLarge(AddressList& list) {
  std::vector<AddressEntry> entries;
  for (int i = 0; i < 30'000; ++i) {
    const std::u16string n(1, static_cast<char16_t>(u'\u3042' + i % 80));
    entries.push_back(
        {n + u"名前" + n, u"http://example.com/" + n, u"カテゴリ", i % 7 == 0 ? u"a, b" : u"c"});
  }
  Fill(list, entries);
}

TEST(AddressFileTest, ALargeSaveIsWrittenInPiecesWithTheStampOfWhatItWrote) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  AddressList list;
  FillLarge(list);
  FaultyFileOps files;
  FileStamp stamp;
  ASSERT_TRUE(WriteAddressFile(path, list, Codec(), files, &stamp).ok());
  const std::string bytes = ReadBytes(path);
  EXPECT_TRUE(bytes == EncodeAddressFile(list, Codec()));
  EXPECT_EQ(stamp, StampOf(bytes));
  EXPECT_GT(files.Calls(FileOp::Write), 2);
  EXPECT_THAT(NamesIn(dir), ::testing::ElementsAre("Address.adr"));

  // A write failing after the first pieces leaves the old file.
  const std::string old_bytes = "old,entry,,\r\n";
  WriteBytes(path, old_bytes);
  FaultyFileOps full_disk;
  full_disk.Fail(FileOp::Write, Fault{.write_limit = bytes.size() / 2});
  FileStamp untouched{7, 7};
  EXPECT_FALSE(WriteAddressFile(path, list, Codec(), full_disk, &untouched).ok());
  EXPECT_GT(full_disk.Calls(FileOp::Write), 2);
  EXPECT_EQ(ReadBytes(path), old_bytes);
  EXPECT_EQ(untouched, (FileStamp{7, 7}));
  EXPECT_THAT(NamesIn(dir), ::testing::ElementsAre("Address.adr"));
}

// The system's codec, running out of memory after a number of conversions.
class ExhaustedCodec final : public TextCodec {
 public:
  explicit ExhaustedCodec(int encodes_left) : left_(encodes_left) {}
  void Decode(std::string_view bytes, std::u16string& out) const override { Codec().Decode(bytes, out); }
  std::size_t Encode(std::u16string_view text, std::string& out) const override {
    if (left_-- == 0) throw std::bad_alloc();
    return Codec().Encode(text, out);
  }
  std::string_view CharsetName() const override { return Codec().CharsetName(); }

 private:
  mutable int left_;
};

TEST(AddressFileTest, RunningOutOfMemoryWhileEncodingNeverWritesAPartialList) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const std::string old_bytes = "old,entry,,\r\n";
  WriteBytes(path, old_bytes);
  AddressList list;
  FillLarge(list);
  for (const int left : {0, 1, 4 * 20'000}) {  // the first field, the second, after pieces were written
    FaultyFileOps files;
    EXPECT_THROW((void)WriteAddressFile(path, list, ExhaustedCodec(left), files), std::bad_alloc);
    EXPECT_EQ(ReadBytes(path), old_bytes) << left;
    EXPECT_THAT(NamesIn(dir), ::testing::ElementsAre("Address.adr")) << left;
    if (left > 1) {
      EXPECT_GT(files.Calls(FileOp::Write), 0) << "a piece was written before";
    }
  }
}

}  // namespace
}  // namespace ostrel
