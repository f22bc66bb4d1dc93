/*
 * Drives drops on the address list from payload to outcome: a bookmark file is read, asked about
 * and added in bulk, a link or shortcut file opens the add dialog, and the rest is refused with a
 * message or ignored. Most tests share a fixture with the list, the scripted window services and a
 * file layer that can be made to fail. They queue answers or dialog scripts first, then drop, then
 * compare the recorded messages and dialogs and the list's entries. Two tests take the same path
 * through the main window's own handlers.
 */
#include "app/drop_command.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/import_command.hpp"
#include "app/path_text.hpp"
#include "core/address_list.hpp"
#include "support/fake_window_services.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/list_fixtures.hpp"
#include "support/main_window_rig.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::DialogButton;
using testing::Entries;
using testing::FakeWindowServices;
using testing::Fault;
using testing::FaultyFileOps;
using testing::FileOp;
using testing::Sandbox;
using testing::Typed;
using testing::WriteBytes;

// Counts what the list tells its view, to see a bulk fill as one reset.
class ListEvents final : public AddressListObserver {
 public:
  void RowAboutToBeInserted(std::int32_t) override {}
  void RowInserted(std::int32_t) override { ++inserted; }
  void RowAboutToBeRemoved(std::int32_t) override {}
  void RowRemoved(std::int32_t) override {}
  void RowChanged(std::int32_t) override { ++changed; }
  void RowsAboutToBeReordered() override {}
  void RowsReordered() override { ++reordered; }
  void ListAboutToBeReset() override {}
  void ListReset() override { ++resets; }
  // Removals have no counter, so these four alone would not show a lost row; the comparison of the
  // entries does that.
  int inserted = 0, changed = 0, reordered = 0, resets = 0;
};

// Three links that can be added, two of them in the folder 仕事, with a separator and a javascript:
// link that cannot. Those last two are the 2件 skipped in the questions below when the list holds
// none of the three.
const std::string kThreeLinks =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
    "charset=UTF-8\">\n"
    "<DL><p>\n"
    "    <DT><H3>仕事</H3>\n    <DL><p>\n"
    "        <DT><A HREF=\"http://a/\">a</A>\n        <DD>note\n"
    "        <DT><A HREF=\"http://b/\">b</A>\n"
    "        <HR>\n"
    "    </DL><p>\n"
    "    <DT><A HREF=\"http://c/\">c</A>\n"
    "    <DT><A HREF=\"javascript:void(0)\">script</A>\n"
    "</DL><p>\n";

// What an import makes of the three links: the name, the URL, the folder as the category and the
// DD text as the comment. A link outside a folder or without a DD gets an empty text there.
const AddressEntry kA{u"a", u"http://a/", u"仕事", u"note"};
const AddressEntry kB{u"b", u"http://b/", u"仕事", u""};
const AddressEntry kC{u"c", u"http://c/", u"", u""};

// Every test starts with an empty list and works on real files in a sandbox, read through a file
// layer whose reads can be cut into pieces or made to fail.
class DropTest : public ::testing::Test {
 protected:
  // `name` as a path, so that a name outside ASCII is the same on every system.
  std::filesystem::path File(const std::filesystem::path& name, std::string_view bytes) {
    const std::filesystem::path path = sandbox_.path() / name;
    WriteBytes(path, bytes);
    return path;
  }
  // No size limit is passed, so these drops run under the default one of DropOnList.
  void Drop(const DropPayload& drop) { DropOnList(drop, list_, services_, files_, SystemCodec()); }
  void DropFile(const std::filesystem::path& path) { Drop(DropPayload{{path}, {}}); }
  std::u16string Shown(const std::filesystem::path& path) { return PathText(path); }
  // Runs after each test. A dialog must not outlive the drop that opened it, and a queued answer
  // left over means that an expected question never came, which the list's contents alone might
  // not show.
  void TearDown() override {
    EXPECT_EQ(services_.LiveDialogs(), 0);
    EXPECT_TRUE(services_.message_answers.empty()) << "a scripted answer was not asked for";
  }

  Sandbox sandbox_;
  AddressList list_;
  FakeWindowServices services_;
  FaultyFileOps files_;
};

// --- Importing a bookmark file ----------------------------------------------

struct ImportCase {
  const char* what;
  std::vector<AddressEntry> held;  // the list before the drop
  Answer answer;                   // to the question, when one is asked
  std::u16string question;         // "" when no question is asked
  // Expected on top of `held`. When this is empty, the list must not send its observer a single
  // notice either.
  std::vector<AddressEntry> added;
  // GoogleTest finds this overload through the type of its argument and prints the case's name
  // instead of the bytes of the struct.
  friend void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.what; }
};

class ImportTest : public DropTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportTest, AsksOnceAndAddsOnlyWhatTheListDoesNotHold) {
  const ImportCase& c = GetParam();
  // Filled before the observer is attached, so that the events counted are those of the drop
  // alone.
  testing::Fill(list_, c.held);
  ListEvents events;
  list_.AddObserver(&events);
  // An answer is queued only where a question is expected, since TearDown fails on one that was
  // not used.
  if (!c.question.empty()) services_.message_answers.push_back(c.answer);
  const auto path = File("bookmarks.html", kThreeLinks);

  DropFile(path);

  ASSERT_EQ(services_.messages.size(), 1u);
  const auto& box = services_.messages[0];
  EXPECT_FALSE(box.title.has_value());
  if (c.question.empty()) {
    // The 5 skipped are the three links the list already holds, the separator and the javascript:
    // link.
    EXPECT_EQ(box.text,
              u"追加できるブックマークがありません。\r\n" + Shown(path) + u"\r\n(5件はスキップしました)");
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
  } else {
    EXPECT_EQ(box.text, c.question);
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    EXPECT_EQ(box.default_answer, Answer::Yes);
  }
  // The observer is a local of this test while the list belongs to the fixture, so it is detached
  // before the body ends.
  list_.RemoveObserver(&events);

  std::vector<AddressEntry> want = c.held;
  want.insert(want.end(), c.added.begin(), c.added.end());
  // The expected entries pass through a list of their own, so that both sides are in the order an
  // AddressList gives its rows and the test need not know that order.
  AddressList expected;
  testing::Fill(expected, want);
  EXPECT_EQ(Entries(list_), Entries(expected));
  // Adding the links one by one would give the same entries but show up as inserted rows. With
  // nothing to add, or after a No, even a reset would be wrong, as the view would be refilled for
  // nothing.
  if (!c.added.empty()) {
    EXPECT_EQ(events.resets, 1) << "one bulk fill, one re-sort";
    EXPECT_EQ(events.inserted + events.changed + events.reordered, 0);
  } else {
    EXPECT_EQ(events.resets + events.inserted + events.changed + events.reordered, 0);
  }
}

// With kB held, two links are new and the skipped grow from 2 to 3. An entry that shares name, URL
// and category with kA but has another comment does not count as held, so all three links are
// still offered. When all three are held, the message with the OK button replaces the question.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportTest,
    ::testing::Values(ImportCase{"YesAddsEveryLink",
                                 {},
                                 Answer::Yes,
                                 u"3件のブックマークを追加しますか？\r\n(2件はスキップします)",
                                 {kA, kB, kC}},
                      ImportCase{"NoAddsNothing",
                                 {},
                                 Answer::No,
                                 u"3件のブックマークを追加しますか？\r\n(2件はスキップします)",
                                 {}},
                      ImportCase{"EntriesAlreadyHeldAreSkipped",
                                 {kB, {u"zz", u"http://z/", u"", u""}},
                                 Answer::Yes,
                                 u"2件のブックマークを追加しますか？\r\n(3件はスキップします)",
                                 {kA, kC}},
                      ImportCase{"AnEntryDifferingInOneTextIsNotHeld",
                                 {{u"a", u"http://a/", u"仕事", u"another note"}},
                                 Answer::Yes,
                                 u"3件のブックマークを追加しますか？\r\n(2件はスキップします)",
                                 {kA, kB, kC}},
                      ImportCase{"NothingNewGetsAMessageInstead", {kA, kB, kC}, Answer::Ok, u"", {}}),
    [](const auto& info) { return std::string(info.param.what); });

// A file that holds a bookmark more than once (as real exports do) adds it
// once: entries are told apart by their four texts after the import, and
// each one left out counts with the skipped.
TEST_F(DropTest, AnEntryTheFileHoldsTwiceIsAddedOnce) {
  // The third copy of c is written with the character reference &#99;, so it only matches the
  // others if the texts are compared after decoding.
  const std::string file =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
      "charset=UTF-8\">\n<DL><p>\n"
      "    <DT><H3>仕事</H3>\n    <DL><p>\n"
      "        <DT><A HREF=\"http://a/\">a</A>\n        <DD>note\n"
      "        <DT><A HREF=\"http://a/\" ADD_DATE=\"2\">a</A>\n        <DD>note\n"  // the same four texts
      "        <DT><A HREF=\"http://a/\">a</A>\n"  // no comment: another entry
      "        <DT><A HREF=\"http://b/\">b</A>\n"
      "    </DL><p>\n"
      "    <DT><H3>趣味</H3>\n    <DL><p>\n"
      "        <DT><A HREF=\"http://a/\">a</A>\n        <DD>note\n"  // another folder: another entry
      "        <DT><A HREF=\"http://b/\">b</A>\n"
      "    </DL><p>\n"
      "    <DT><A HREF=\"http://c/\">c</A>\n"
      "    <DT><A HREF=\"http://c/\">c</A>\n"  // twice more at the top
      "    <DT><A HREF=\"http://c/\">&#99;</A>\n"
      "    <DT><A HREF=\"http://held/\">held</A>\n"
      "    <DT><A HREF=\"http://held/\">held</A>\n"  // in the list, and twice in the file
      "    <HR>\n"
      "</DL><p>\n";
  const AddressEntry held{u"held", u"http://held/", u"", u""};
  testing::Fill(list_, {held});
  services_.message_answers.push_back(Answer::Yes);

  DropFile(File("twice.html", file));

  // 11 links and a separator: 6 distinct new entries; 1 (a), 2 (c) and 2
  // (held) left out, and the separator skipped.
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, u"6件のブックマークを追加しますか？\r\n(6件はスキップします)");
  // The new entries count as distinct because each differs from the others in at least one text:
  // the second a lacks the comment, and the a and b of 趣味 differ from those of 仕事 in the category.
  AddressList expected;
  testing::Fill(expected, {held,
                           {u"a", u"http://a/", u"仕事", u"note"},
                           {u"a", u"http://a/", u"仕事", u""},
                           {u"b", u"http://b/", u"仕事", u""},
                           {u"a", u"http://a/", u"趣味", u"note"},
                           {u"b", u"http://b/", u"趣味", u""},
                           {u"c", u"http://c/", u"", u""}});
  EXPECT_EQ(Entries(list_), Entries(expected));
}

// The browser's export that this program is checked against (5 links, all
// different, and a separator), then a file that holds all of it twice, as
// an export of a toolbar copied into another does.
TEST_F(DropTest, TheBrowsersExportTwiceInOneFileAddsEachLinkOnce) {
  const std::string once =
      testing::ReadBytes(std::filesystem::path(OSTREL_TEST_DATA_DIR) / "bookmarks-browser-export.html");
  // Taken in this order: the No leaves the list empty, so the links of the second file are still
  // all new when it is dropped.
  services_.message_answers = {Answer::No, Answer::Yes};
  DropFile(File("once.html", once));
  DropFile(File("twice.html", once + once));
  ASSERT_EQ(services_.messages.size(), 2u);
  EXPECT_EQ(services_.messages[0].text, u"5件のブックマークを追加しますか？\r\n(1件はスキップします)");
  // The doubled file has 10 links and 2 separators; 5 links are added, and the 5 repeats and 2
  // separators make 7.
  EXPECT_EQ(services_.messages[1].text, u"5件のブックマークを追加しますか？\r\n(7件はスキップします)");
  EXPECT_EQ(list_.Count(), 5);

  // Dropped again, nothing of it is new.
  DropFile(File("again.html", once + once));
  ASSERT_EQ(services_.messages.size(), 3u);
  // Now all 10 links are held, and with the 2 separators that makes 12 skipped. No answer is
  // queued, because nothing is asked.
  EXPECT_EQ(services_.messages[2].text, u"追加できるブックマークがありません。\r\n" +
                                            Shown(sandbox_ / "again.html") + u"\r\n(12件はスキップしました)");
  EXPECT_EQ(list_.Count(), 5);
}

TEST_F(DropTest, TheQuestionHasNoSecondLineWhenNothingIsSkipped) {
  services_.message_answers.push_back(Answer::No);
  // There is no list markup and no charset here: the DOCTYPE line and one link are enough for an
  // import.
  DropFile(File("one.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><A HREF=\"http://x/\">x</A>\n"));
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, u"1件のブックマークを追加しますか？");
}

TEST_F(DropTest, AnOperaHotlistImportsToo) {
  services_.message_answers.push_back(Answer::Yes);
  // The line holding only "-" closes the folder. As in a Netscape file, the folder's name becomes
  // the category.
  DropFile(File("opera6.adr",
                "Opera Hotlist version 2.0\r\nOptions:encoding=utf8,version=3\r\n\r\n"
                "#FOLDER\r\n\tNAME=趣味\r\n\r\n#URL\r\n\tNAME=o\r\n\tURL=http://o/\r\n\r\n-\r\n"));
  EXPECT_EQ(Entries(list_), (std::vector<AddressEntry>{{u"o", u"http://o/", u"趣味", u""}}));
}

// --- Files that are not imported ---------------------------------------------

struct RefusedFileCase {
  const char* what;
  std::u16string name;
  std::string bytes;
  // The message has three lines: this one, the path of the file and the cause.
  std::u16string first_line;
  std::u16string cause;
  friend void PrintTo(const RefusedFileCase& c, std::ostream* os) { *os << c.what; }
};

class RefusedDropTest : public DropTest, public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(RefusedDropTest, GetsAMessageNamingItAndAddsNothing) {
  const RefusedFileCase& c = GetParam();
  // One entry is put in beforehand, to show that a refused file leaves the list as it was and not
  // merely empty.
  testing::Fill(list_, {kA});
  const auto path = File(c.name, c.bytes);
  DropFile(path);
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, c.first_line + u"\r\n" + Shown(path) + u"\r\n" + c.cause);
  EXPECT_EQ(services_.messages[0].buttons, MessageButtons::Ok);
  EXPECT_TRUE(services_.dialogs.empty());
  EXPECT_EQ(Entries(list_), std::vector<AddressEntry>{kA});
}

// The first three files are not recognised as bookmarks at all and share one cause. The last is
// recognised by its DOCTYPE and fails only on its charset, which the message gives in lower case
// although the file has EUC-JP.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDropTest,
    ::testing::Values(
        RefusedFileCase{"APicture", u"写真.png", "\x89PNG\r\n\x1A\n",
                        u"ブックマークファイルとして読み込めませんでした。",
                        u"Netscape形式のブックマークファイルでも、Operaのホットリストでもありません。"},
        RefusedFileCase{"AnHtmlPage", u"page.html", "<!DOCTYPE html><a href=\"http://x/\">x</a>",
                        u"ブックマークファイルとして読み込めませんでした。",
                        u"Netscape形式のブックマークファイルでも、Operaのホットリストでもありません。"},
        RefusedFileCase{"AnEmptyFile", u"empty.htm", "", u"ブックマークファイルとして読み込めませんでした。",
                        u"Netscape形式のブックマークファイルでも、Operaのホットリストでもありません。"},
        RefusedFileCase{"AnUnknownCharset", u"euc.html",
                        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META CONTENT=\"text/html; charset=EUC-JP\">\n",
                        u"ブックマークファイルとして読み込めませんでした。",
                        u"文字コード「euc-jp」には対応していません。"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DropTest, AFileThatCannotBeReadGetsTheSystemsCause) {
  const auto path = File("locked.html", kThreeLinks);
  // Also when the read fails half way, after some of the file arrived.
  files_.CutReadsInto(64);
  // With 0 the read fails before anything arrives, with 2 after two pieces of 64 bytes. Both must
  // give the same message, and the part already read must not be imported.
  for (const int after_pieces : {0, 2}) {
    services_.messages.clear();
    files_.Fail(FileOp::ReadPieces,
                Fault{.cause = u"アクセスが拒否されました。", .after_pieces = after_pieces});
    DropFile(path);
    ASSERT_EQ(services_.messages.size(), 1u);
    EXPECT_EQ(services_.messages[0].text, u"ブックマークファイルとして読み込めませんでした。\r\n" +
                                              Shown(path) + u"\r\nアクセスが拒否されました。");
    EXPECT_EQ(list_.Count(), 0);
  }
}

TEST_F(DropTest, AMissingFileGetsAMessage) {
  DropFile(sandbox_ / "gone.html");
  ASSERT_EQ(services_.messages.size(), 1u);
  // Only the start is compared, because the cause after the path is the system's own text and
  // differs from one system to another.
  EXPECT_TRUE(services_.messages[0].text.starts_with(u"ブックマークファイルとして読み込めませんでした。\r\n" +
                                                     Shown(sandbox_ / "gone.html")));
  EXPECT_EQ(list_.Count(), 0);
}

TEST_F(DropTest, AFileLongerThanTheLimitIsNotRead) {
  const auto path = File("big.html", std::string(1000, 'x'));
  files_.CutReadsInto(300);  // the limit is passed inside the last piece
  std::string bytes;
  std::u16string cause;
  // Pieces of 300 bring the total to 900 after the third, still within 999, and to 1000 with the
  // fourth. What was gathered by then must not be handed out, hence the check that `bytes` is
  // empty.
  EXPECT_FALSE(ReadDroppedFile(path, 999, files_, bytes, cause));
  EXPECT_EQ(cause, u"ファイルが大きすぎます。");
  EXPECT_TRUE(bytes.empty());
  // The limit itself is allowed: 1000 bytes pass under a limit of 1000.
  EXPECT_TRUE(ReadDroppedFile(path, 1000, files_, bytes, cause));
  EXPECT_EQ(bytes.size(), 1000u);
}

// The file layer of the system, its sizes told, its reads counted.
class SizedFileOps final : public FaultyFileOps {
 public:
  std::optional<std::uint64_t> FileSize(const std::filesystem::path& path) override {
    return SystemFileOps().FileSize(path);
  }
};

// The limit of a drop is the one the window passes (its data file's): a
// file past the old fixed 64 MiB imports under it, and a file one byte past
// the limit is refused by its size, without a byte of it read.
TEST_F(DropTest, TheImportsLimitIsTheOnePassedAndAFilePastItIsNotRead) {
  // The DD is left open, so the comment of the one link runs to the end of the file and its length
  // tells whether every byte was imported.
  const std::string head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><A HREF=\"http://big/\">big</A>\n<DD>";
  std::string bytes = head;
  // Pads the file to 65 * 1,048,576 = 68,157,440 bytes in all, the head included.
  bytes.append((std::size_t{65} << 20) - head.size(), 'x');
  const auto path = File("big.html", bytes);
  bytes = std::string();
  SizedFileOps sized;
  const std::uint64_t size = std::filesystem::file_size(path);

  DropOnList(DropPayload{{path}, {}}, list_, services_, sized, SystemCodec(), size - 1);
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, u"ブックマークファイルとして読み込めませんでした。\r\n" + Shown(path) +
                                            u"\r\nファイルが大きすぎます。");
  EXPECT_EQ(sized.Calls(FileOp::ReadPieces), 0);
  EXPECT_EQ(list_.Count(), 0);

  services_.messages.clear();
  services_.message_answers.push_back(Answer::Yes);
  DropOnList(DropPayload{{path}, {}}, list_, services_, sized, SystemCodec(), size);
  ASSERT_EQ(list_.Count(), 1);
  // Rows count from 1. SubItems(1) is the URL and SubItems(3) the comment, which must be as long
  // as the padding.
  EXPECT_EQ(list_.Item(1).SubItems(1), u"http://big/");
  EXPECT_EQ(list_.Item(1).SubItems(3).size(), size - head.size());

  // The window's own limit takes it too: the default is the data file's.
  list_.Clear();
  services_.message_answers.push_back(Answer::Yes);
  DropFile(path);
  EXPECT_EQ(list_.Count(), 1);
}

// The file layer of the system, telling each file's size off by `off`
// bytes, as a file that grew or shrank between its size and its read does.
class MisSizedFileOps final : public FaultyFileOps {
 public:
  explicit MisSizedFileOps(std::int64_t off) : off_(off) {}
  std::optional<std::uint64_t> FileSize(const std::filesystem::path& path) override {
    const std::optional<std::uint64_t> size = SystemFileOps().FileSize(path);
    // A file whose size cannot be told stays without one, instead of getting a size made up from
    // the offset alone.
    if (!size) return size;
    // Added as signed numbers, since the offset may be negative. It must not be below minus the
    // file's size, or the cast back would give a huge size; the test's lowest offset gives exactly
    // 0.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(*size) + off_);
  }

 private:
  std::int64_t off_;
};

// A file read straight into a buffer of the size it was said to have: one
// longer than that (it grew since) is read again as a whole, and one
// shorter gives what it holds; both give every link, and a limit between
// the size told and the file's refuses the file that grew past it.
TEST_F(DropTest, AFileThatGrewOrShrankSinceItsSizeIsReadWhole) {
  const auto path = File("links.html", kThreeLinks);
  const auto size = static_cast<std::int64_t>(kThreeLinks.size());
  // The offsets run from a told size of 0, through one byte too few and the right size, to one far
  // past the end. Pieces of 16 bytes spread each read over many steps, so a file longer than told
  // is found out on the way.
  for (const std::int64_t off : std::initializer_list<std::int64_t>{-size, -100, -1, 0, 1, 4096}) {
    SCOPED_TRACE(off);
    MisSizedFileOps files(off);
    files.CutReadsInto(16);
    // A new list for each offset, because links held from the round before would be skipped and
    // nothing would be asked.
    AddressList list;
    services_.messages.clear();
    services_.message_answers = {Answer::Yes};
    DropOnList(DropPayload{{path}, {}}, list, services_, files, SystemCodec());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(1).SubItems(1), u"http://a/");
  }
  // The size told equals the limit, so the file passes the check of its size. Only the bytes that
  // really arrive show that it is one too long.
  MisSizedFileOps files(-1);
  AddressList list;
  services_.messages.clear();
  DropOnList(DropPayload{{path}, {}}, list, services_, files, SystemCodec(), kThreeLinks.size() - 1);
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, u"ブックマークファイルとして読み込めませんでした。\r\n" + Shown(path) +
                                            u"\r\nファイルが大きすぎます。");
  EXPECT_EQ(list.Count(), 0);
}

// The window bounds both ways in (a drop, and the menu's backup import)
// by the limit of its data file, which its main takes from the memory.
TEST(ImportLimitTest, TheWindowBoundsADropAndTheMenusImportByItsDataFilesLimit) {
  Sandbox dir;
  const auto address_file = dir / "Address.adr";
  const auto dropped = dir / "bookmarks.html";
  WriteBytes(dropped, kThreeLinks);
  const std::uint64_t size = kThreeLinks.size();
  const std::u16string too_large = u"ブックマークファイルとして読み込めませんでした。\r\n" + PathText(dropped) +
                                   u"\r\nファイルが大きすぎます。";
  {
    // The rig's second argument is the limit of the window's data file. At one byte less than the
    // bookmark file's size, both ways in must refuse with the same message.
    testing::MainWindowRig app(address_file, size - 1);
    app.form.Form_Load();
    app.form.lsvAddress_OLEDragDrop(DropPayload{{dropped}, {}});
    // The menu's import asks for its file through an open dialog; this queues the path it will
    // answer with.
    app.services.open_answers.push_back(PathText(dropped));
    app.form.mnuBackupImport_Click();
    ASSERT_EQ(app.services.messages.size(), 2u);
    EXPECT_EQ(app.services.messages[0].text, too_large);
    EXPECT_EQ(app.services.messages[1].text, too_large);
    EXPECT_EQ(app.list.Count(), 0);
  }
  // With a limit equal to the file's size the drop goes through. The first window ended with its
  // block, so the two never use the same address file at once.
  testing::MainWindowRig app(address_file, size);
  app.form.Form_Load();
  app.services.message_answers.push_back(Answer::Yes);
  app.form.lsvAddress_OLEDragDrop(DropPayload{{dropped}, {}});
  EXPECT_EQ(app.list.Count(), 3);
}

TEST_F(DropTest, OnlyTheFirstOfSeveralFilesCounts) {
  services_.message_answers.push_back(Answer::Yes);
  // One message is expected in all: a second question, or a refusal of the .png, would raise the
  // count.
  Drop(DropPayload{{File("first.html", kThreeLinks), File("second.png", "x")}, {}});
  EXPECT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(list_.Count(), 3);
}

// --- Links ---------------------------------------------------------------------

struct LinkDropCase {
  const char* what;
  DropPayload drop;  // file names relative to the sandbox are written first
  // Kept as names and bytes because the cases are built before any test has a sandbox; the test
  // writes the files and adds their paths to the payload.
  std::vector<std::pair<std::u16string, std::string>> files;
  std::u16string name, url;  // what the dialog starts with
  friend void PrintTo(const LinkDropCase& c, std::ostream* os) { *os << c.what; }
};

class LinkDropTest : public DropTest, public ::testing::WithParamInterface<LinkDropCase> {};

TEST_P(LinkDropTest, OpensTheAddDialogWithTheNameAndUrl) {
  const LinkDropCase& c = GetParam();
  // The parameter is const, so the paths go into a copy.
  DropPayload drop = c.drop;
  for (const auto& [name, bytes] : c.files) drop.files.push_back(File(name, bytes));
  services_.dialog_scripts.push_back(Typed(c.name, c.url, u"趣味", u""));

  Drop(drop);

  ASSERT_EQ(services_.dialogs.size(), 1u);
  const auto& dialog = *services_.dialogs[0];
  EXPECT_EQ(dialog.caption, u"アドレス追加");
  // The drop may fill in the name and the URL and nothing else. This has to be checked here, since
  // the script types the same two texts and the entry added would look right even if the dialog
  // had opened empty.
  EXPECT_EQ(dialog.set_by_caller,
            (std::map<EditField, std::u16string>{{EditField::Name, c.name}, {EditField::URL, c.url}}));
  EXPECT_TRUE(services_.messages.empty());
  EXPECT_EQ(Entries(list_), (std::vector<AddressEntry>{{c.name, c.url, u"趣味", u""}}));
}

// Writes each UTF-16 unit with its low byte first, the form in which the text/x-moz-url payload is
// given here: 例, which is U+4F8B, becomes 8B 4F.
std::string Utf16Le(std::u16string_view text) {
  std::string out;
  for (const char16_t ch : text) {
    out += static_cast<char>(ch & 0xFF);
    out += static_cast<char>(ch >> 8);
  }
  return out;
}

// The name comes from the best source each drop has: the second line of text/x-moz-url, the Name
// of a .desktop file, the file name without its extension for a .url file, and the host when a
// bare URL is all there is. In the last case the payload has both a file and a link, and the link
// must be left unused.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkDropTest,
    ::testing::Values(LinkDropCase{"ABrowsersLinkWithItsTitle",
                                   {{}, {{"text/x-moz-url", Utf16Le(u"https://ex.example/a\n例のページ")}}},
                                   {},
                                   u"例のページ",
                                   u"https://ex.example/a"},
                      LinkDropCase{"ALinkWithoutATitleIsNamedByItsHost",
                                   {{}, {{"text/uri-list", "https://www.example.jp/path?q\r\n"}}},
                                   {},
                                   u"www.example.jp",
                                   u"https://www.example.jp/path?q"},
                      LinkDropCase{"AWindowsShortcutFile",
                                   {},
                                   {{u"ニュース.url", "[InternetShortcut]\r\nURL=https://news.example/\r\n"}},
                                   u"ニュース",
                                   u"https://news.example/"},
                      LinkDropCase{"ADesktopLinkFile",
                                   {},
                                   {{u"link.desktop",
                                     "[Desktop Entry]\nType=Link\nName=リンク\nURL=http://d.example/\n"}},
                                   u"リンク",
                                   u"http://d.example/"},
                      LinkDropCase{"AFileWinsOverTheFormats",
                                   {{}, {{"text/uri-list", "http://not-this/\r\n"}}},
                                   {{u"this.url", "[InternetShortcut]\r\nURL=http://this/\r\n"}},
                                   u"this",
                                   u"http://this/"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DropTest, TheAddDialogStillRefusesAnEmptyNameAndCancelAddsNothing) {
  const DropPayload drop{{}, {{"text/plain", "http://x.example/"}}};
  // One script for each of the three drops. The first is refused for its empty name; the other two
  // hold a valid entry, so only the way the dialog is left keeps it out of the list.
  services_.dialog_scripts.push_back(Typed(u"", u"http://x.example/", u"", u""));
  services_.dialog_scripts.push_back(Typed(u"x", u"http://x.example/", u"", u"", DialogButton::Cancel));
  services_.dialog_scripts.push_back(Typed(u"x", u"http://x.example/", u"", u"", DialogButton::CloseBox));
  Drop(drop);
  Drop(drop);
  Drop(drop);
  EXPECT_EQ(services_.dialogs.size(), 3u);
  EXPECT_EQ(list_.Count(), 0);
}

TEST_F(DropTest, AShortcutWithoutAUrlGetsAMessageNamingIt) {
  // The section is there but has no URL line. Unlike a refused bookmark file, a shortcut gets no
  // line with a cause: the message ends with the path.
  const auto path = File("broken.url", "[InternetShortcut]\r\nIconIndex=0\r\n");
  DropFile(path);
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text,
            u"インターネットショートカットとして読み込めませんでした。\r\n" + Shown(path));
  EXPECT_TRUE(services_.dialogs.empty());
}

TEST_F(DropTest, AnythingElseIsIgnoredWithoutAMessage) {
  // None of these payloads has a file, so a message would have nothing to name. The last one is a
  // well-formed URI list, but a javascript: address does not count as a link.
  for (const DropPayload& drop : {DropPayload{}, DropPayload{{}, {{"text/plain", "just some words"}}},
                                  DropPayload{{}, {{"image/png", "\x89PNG"}}},
                                  DropPayload{{}, {{"text/uri-list", "javascript:alert(1)\r\n"}}}}) {
    Drop(drop);
  }
  EXPECT_TRUE(services_.messages.empty());
  EXPECT_TRUE(services_.dialogs.empty());
  EXPECT_EQ(list_.Count(), 0);
}

TEST(MayAcceptDropTest, AFileOrALink) {
  // A file is accepted merely for being there: "any.file" is a bare name that the test never
  // creates, so neither its contents nor its extension can have been looked at. Without a file, a
  // format must hold a usable link.
  const std::pair<DropPayload, bool> cases[] = {
      {DropPayload{}, false},
      {DropPayload{{"any.file"}, {}}, true},
      {DropPayload{{}, {{"text/uri-list", "http://x/\r\n"}}}, true},
      {DropPayload{{}, {{"text/plain", "not a link"}}}, false},
      {DropPayload{{}, {{"image/png", "\x89PNG"}}}, false},
  };
  for (const auto& [drop, accepted] : cases) EXPECT_EQ(MayAcceptDrop(drop, SystemCodec()), accepted);
}

TEST(FrmMainDropTest, TheMainWindowsDropRunsTheDropCommand) {
  Sandbox sandbox;
  testing::MainWindowRig app(sandbox / "Address.adr");
  // Queued before the drags, which must leave it unused for the drop itself.
  app.services.dialog_scripts.push_back(Typed(u"x", u"http://x.example/", u"", u""));
  EXPECT_FALSE(app.form.lsvAddress_OLEDragOver(DropPayload{{}, {{"text/plain", "two words"}}}));
  EXPECT_TRUE(app.form.lsvAddress_OLEDragOver(DropPayload{{}, {{"text/plain", "http://x.example/"}}}));
  EXPECT_TRUE(app.services.dialogs.empty()) << "a drag over opens nothing";
  // Only now does the dialog open, and the entry it gives ends up in the window's own list.
  app.form.lsvAddress_OLEDragDrop(DropPayload{{}, {{"text/plain", "http://x.example/"}}});
  EXPECT_EQ(Entries(app.list), (std::vector<AddressEntry>{{u"x", u"http://x.example/", u"", u""}}));
}

}  // namespace
}  // namespace ostrel
