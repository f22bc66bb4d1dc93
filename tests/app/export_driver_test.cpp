/*
 * Drives whole exports through a fake save dialog and file operations that act on a real temporary
 * folder but can be told to fail. A run asks for a path, walks the list by category through a
 * format object, encodes the text, writes it to a temporary file, puts that in place of the target
 * and reports the result in a message. The tests check the bytes on disk, the order of logged
 * calls, the message told and the list's sort state, which a run on a filled list must give back.
 * Save answers are queued before a run, and the driver is kept between runs of one test because it
 * remembers the last path chosen.
 */
#include "app/export_driver.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/main_window_texts.hpp"
#include "core/address_list.hpp"
#include "export/netscape_format.hpp"
#include "export/opera_format.hpp"
#include "support/call_log.hpp"
#include "support/fake_window_services.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/list_fixtures.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::CallLog;
using testing::FakeWindowServices;
using testing::FaultyFileOps;
using testing::FileOp;
using testing::KindOf;
using testing::ReadBytes;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;

// A format whose pieces show the walk plainly: H F(cat) E(name,url) /F T.
class MarkerFormat final : public BookmarkFormat {
 public:
  // Set by a test to make the export fail inside the format, with the file operations themselves
  // left working.
  bool throw_on_encode = false;
  std::u16string_view Filter() const override { return u"Marker(*.mk)|*.mk"; }
  std::u16string_view CompletionText() const override { return u"マーカー形式へ変換終了"; }
  void AppendHeader(std::u16string& out) const override { out += u"H;"; }
  void AppendFolderStart(std::u16string_view category, std::u16string& out) const override {
    out.append(u"F(").append(category).append(u");");
  }
  void AppendEntry(std::u16string_view name, std::u16string_view url, std::u16string& out) const override {
    out.append(u"E(").append(name).append(u",").append(url).append(u");");
  }
  void AppendFolderEnd(std::u16string& out) const override { out += u"/F;"; }
  void AppendTrailer(std::u16string& out) const override { out += u"T"; }
  // Adds a line end that no other piece writes, so the file's last two bytes show that the encoded
  // form was written and not the raw text.
  std::string Encode(const std::u16string& text) const override {
    if (throw_on_encode) throw std::runtime_error("cannot encode");
    return ToUtf8(text) + "\r\n";
  }
};

class ExportDriverTest : public ::testing::Test {
 protected:
  // Rows go in with category B first, and the URLs of the two A rows run against their names. The
  // order of insertion, the order by URL and the order by category therefore all differ, and a
  // missing or unrestored sort shows up.
  void FillThree() {
    list_.Add({u"b", u"http://3/", u"B", u""});
    list_.Add({u"a1", u"http://2/", u"A", u"a comment that no format carries"});
    list_.Add({u"a2", u"http://1/", u"A", u""});
  }
  std::u16string Path(std::string_view name) const { return (sandbox_ / name).u16string(); }
  // Passes the address file's path on each run, because the driver needs it to recognise an export
  // aimed at that file.
  void Run(const BookmarkFormat& format) { driver_.Run(list_, format, services_, files_, address_file_); }
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> out;
    for (std::int32_t i = 1; i <= list_.Count(); ++i) out.emplace_back(list_.Item(i).Text());
    return out;
  }
  // Nothing but the files the test made itself.
  std::vector<std::string> FilesInSandbox() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(sandbox_.path()))
      out.push_back(e.path().filename().string());
    // A directory iterator gives no particular order, so the names are sorted to make them
    // comparable with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Has to come before address_file_, whose initializer uses it. In the same way log_ precedes the
  // two fakes that are given its address.
  Sandbox sandbox_;
  std::filesystem::path address_file_ = sandbox_ / "Address.adr";  // not made unless a test makes it
  CallLog log_;
  FakeWindowServices services_{&log_};
  // Wraps the system's own file operations, so a run that isn't told to fail really writes to the
  // sandbox and its result can be read back.
  FaultyFileOps files_{SystemFileOps(), &log_};
  AddressList list_;
  MarkerFormat format_;
  // One driver serves all runs of a test, which lets the path chosen in one run be offered in the
  // next.
  ExportDriver driver_;
};

TEST_F(ExportDriverTest, WritesTheWalkAndReportsCompletion) {
  FillThree();
  services_.save_answers.push_back(Path("out.mk"));
  Run(format_);

  // Category A comes before B although B was added first, each category is opened and closed once,
  // and the comment of a1 appears nowhere.
  EXPECT_EQ(ReadBytes(sandbox_ / "out.mk"),
            "H;F(A);E(a1,http://2/);E(a2,http://1/);/F;F(B);E(b,http://3/);/F;T\r\n");
  ASSERT_EQ(services_.saves.size(), 1u);
  EXPECT_EQ(services_.saves[0].filter, u"Marker(*.mk)|*.mk");
  EXPECT_EQ(services_.saves[0].file_name, u"") << "the first export of a run offers no path";
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, u"マーカー形式へ変換終了");
  EXPECT_EQ(KindOf(services_.messages[0]), "Info+Ok");
  EXPECT_EQ(services_.messages[0].title, u"Ostrel");
  // Written to a temporary file beside the target, which gets the target's
  // owner and mode first, and put in its place before the message.
  const std::vector<std::string> log = log_.Starting({"files.", "services."});
  // Stops the test on a wrong count, since the lines below index all eight entries.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0], "services.ShowSave(Marker(*.mk)|*.mk,)");
  EXPECT_EQ(log[1], "files.CreateTemp(out.mk)");
  EXPECT_EQ(log[2], "files.CopyOwnership(out.mk)");
  // The temporary file's name is the target's name plus a tail the test can't foresee. rfind with
  // position 0 matches only at the start, so this is a prefix check.
  EXPECT_EQ(log[3].rfind("files.Write(out.mk.", 0), 0u) << log[3];
  EXPECT_EQ(log[4].rfind("files.Flush(out.mk.", 0), 0u) << log[4];
  EXPECT_EQ(log[5].rfind("files.Close(out.mk.", 0), 0u) << log[5];
  EXPECT_EQ(log[6], "files.Replace(out.mk)");
  EXPECT_EQ(log[7], "services.MessageBox(マーカー形式へ変換終了,Info+Ok,Ostrel)");
  EXPECT_EQ(FilesInSandbox(), std::vector<std::string>{"out.mk"});
}

class SortKeyRestoredTest : public ExportDriverTest, public ::testing::WithParamInterface<int> {};

// The walk needs the rows in category order, so the driver changes the sort key of the shared
// list. Checking the key alone wouldn't be enough: the rows must also be back in their earlier
// order.
TEST_P(SortKeyRestoredTest, TheListIsSortedAsBeforeAfterASuccessfulExport) {
  FillThree();
  list_.SetSortKey(static_cast<std::int16_t>(GetParam()));
  // Taken after the key is set, so it holds the order the user would see just before exporting.
  const std::vector<std::u16string> before = Names();
  services_.save_answers.push_back(Path("out.mk"));
  Run(format_);
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(list_.SortKey(), GetParam());
  EXPECT_EQ(Names(), before);
}

INSTANTIATE_TEST_SUITE_P(EachColumn, SortKeyRestoredTest, ::testing::Values(0, 1, 2, 3));

TEST_F(ExportDriverTest, AnExistingFileIsReplacedWhole) {
  FillThree();
  WriteBytes(sandbox_ / "out.mk", std::string(10000, 'x'));
  services_.save_answers.push_back(Path("out.mk"));
  Run(format_);
  // The new content is far shorter than the old 10000 bytes and holds no 'x', so any part of the
  // old file left behind would be found.
  EXPECT_EQ(ReadBytes(sandbox_ / "out.mk").find('x'), std::string::npos);
}

// A cancelled dialog gives no value and an empty path gives an empty one. Both must end the run
// silently, with no message and the sort order untouched.
TEST_F(ExportDriverTest, CancelOrAnEmptyPathEndsBeforeAnyFileIsTouched) {
  for (const std::optional<std::u16string>& answer :
       {std::optional<std::u16string>{}, std::optional<std::u16string>{u""}}) {
    SCOPED_TRACE(answer ? "empty path" : "cancel");
    FillThree();
    list_.SetSortKey(1);
    const std::vector<std::u16string> before = Names();
    // Drops the calls of the previous pass, so each answer is judged on its own log.
    log_.Clear();
    services_.save_answers.push_back(answer);
    Run(format_);
    EXPECT_TRUE(log_.Starting("files.").empty());
    EXPECT_TRUE(services_.messages.empty());
    EXPECT_EQ(list_.SortKey(), 1);
    EXPECT_EQ(Names(), before);
    EXPECT_TRUE(FilesInSandbox().empty());
    list_.Clear();
  }
}

// An empty list is exported as the format's empty file (the header and
// the trailer), told as any export is, and left sorted by category.
TEST_F(ExportDriverTest, AnEmptyListWritesTheEmptyFileAndReportsCompletion) {
  WriteBytes(sandbox_ / "out.mk", "old content");
  list_.SetSortKey(3);
  services_.save_answers.push_back(Path("out.mk"));
  Run(format_);

  // With no rows there is no category to open, so only the header, the trailer and the encoder's
  // line end remain.
  EXPECT_EQ(ReadBytes(sandbox_ / "out.mk"), "H;T\r\n");
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, u"マーカー形式へ変換終了");
  EXPECT_EQ(KindOf(services_.messages[0]), "Info+Ok");
  EXPECT_EQ(services_.messages[0].title, u"Ostrel");
  EXPECT_EQ(list_.SortKey(), 2);
  EXPECT_EQ(FilesInSandbox(), std::vector<std::string>{"out.mk"});
}

// Every way an export can fail: the old file keeps its bytes, no stray
// file is left, the sort column is as before, and the user is told which
// file could not be written and why.
struct FailureCase {
  const char* what;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }
  std::string path;  // under the sandbox
  // Without a value the file operations work normally, and the failure has to come from the format
  // or from the path itself.
  std::optional<FileOp> failing;
  bool format_throws;
  std::u16string cause;  // the cause told; empty: the injected fault's own; "system": the system's own text
  // True in the two cases where no temporary file can be made beside the target: the folder is
  // missing, or its creation fails. The message then names the folder too.
  bool blames_folder;
};

class ExportFailureTest : public ExportDriverTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExportFailureTest, LeavesTheOldFileAndTheSortColumnAndTellsWhy) {
  const FailureCase& c = GetParam();
  // The folder and the old file are made for each case, even where the case uses neither, so the
  // same directory check fits them all.
  std::filesystem::create_directory(sandbox_ / "folder");
  WriteBytes(sandbox_ / "kept.mk", "old content");
  FillThree();
  list_.SetSortKey(3);
  const std::vector<std::u16string> before = Names();
  format_.throw_on_encode = c.format_throws;
  // The same cause is expected again below by the cases whose own cause is empty.
  if (c.failing) files_.Fail(*c.failing, {.cause = u"ディスクの空き領域が足りません。"});
  services_.save_answers.push_back(Path(c.path));
  Run(format_);

  EXPECT_EQ(list_.SortKey(), 3);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(ReadBytes(sandbox_ / "kept.mk"), "old content");
  // Also shows that a missing target folder isn't created by the attempt.
  EXPECT_EQ(FilesInSandbox(), (std::vector<std::string>{"folder", "kept.mk"}));
  // The listing above covers only the top level, so a temporary file left inside the folder needs
  // its own check.
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_ / "folder"));
  EXPECT_EQ(files_.Calls(FileOp::OpenTruncate), 0) << "the target itself is never opened";
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(KindOf(services_.messages[0]), "Info+Ok");
  const std::u16string folder = c.blames_folder ? (sandbox_ / c.path).parent_path().u16string() : u"";
  const std::u16string& told = services_.messages[0].text;
  // The system's wording varies with platform and language. The test compares only the part before
  // it, built with an empty cause plus a line break, and then requires that something follows.
  if (c.cause == u"system") {
    // The file, the folder to blame and then a cause in the system's words.
    const std::u16string head = ExportFailedText(Path(c.path), u"", folder) + u"\r\n";
    EXPECT_EQ(told.rfind(head, 0), 0u) << ToUtf8(told);
    EXPECT_GT(told.size(), head.size()) << "a cause is given";
  } else {
    const std::u16string cause = c.cause.empty() ? u"ディスクの空き領域が足りません。" : c.cause;
    EXPECT_EQ(told, ExportFailedText(Path(c.path), cause, folder)) << ToUtf8(told);
  }
}

// When the format throws, the user is told a fixed sentence about an unexpected error and not the
// exception's "cannot encode". The folder case names an existing directory as the target, which a
// file can't replace.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFailureTest,
    ::testing::Values(FailureCase{"FormatThrows", "kept.mk", std::nullopt, true,
                                  u"予期しないエラーが起きました。", false},
                      FailureCase{"AFolder", "folder", std::nullopt, false, u"system", false},
                      FailureCase{"AMissingFolder", "missing/out.mk", std::nullopt, false, u"system",
                                  true},
                      FailureCase{"CreateTempFails", "kept.mk", FileOp::CreateTemp, false, u"", true},
                      FailureCase{"WriteFails", "kept.mk", FileOp::Write, false, u"", false},
                      FailureCase{"FlushFails", "kept.mk", FileOp::Flush, false, u"", false},
                      FailureCase{"CloseFails", "kept.mk", FileOp::Close, false, u"", false},
                      FailureCase{"ReplaceFails", "kept.mk", FileOp::Replace, false, u"", false}),
    [](const auto& info) { return std::string(info.param.what); });

// The address file itself is never an export's target, whatever path
// leads to it: its entries would be replaced on disk at once.
TEST_F(ExportDriverTest, TheAddressFileIsRefusedByAnyPath) {
  const std::string kEntries = "kept,http://kept/,,\r\n";
  WriteBytes(address_file_, kEntries);
  std::filesystem::create_directory(sandbox_ / "sub");
  // These strings differ but lead to one file, so comparing path texts wouldn't be enough to
  // recognise it. The "sub" folder exists so that "sub/.." can be resolved.
  std::vector<std::u16string> spellings{Path("Address.adr"), Path("sub/../Address.adr"),
                                        Path("./Address.adr")};
  // Where the system can make them (Wine cannot make symbolic links).
  std::error_code no_link, no_hard_link;
  // The overload with an error code doesn't throw where links can't be made; that spelling is then
  // left out and the others are still tested.
  std::filesystem::create_symlink(address_file_, sandbox_ / "link.adr", no_link);
  if (!no_link) spellings.push_back(Path("link.adr"));
  std::filesystem::create_hard_link(address_file_, sandbox_ / "hard.adr", no_hard_link);
  if (!no_hard_link) spellings.push_back(Path("hard.adr"));
  FillThree();
  list_.SetSortKey(1);
  for (const std::u16string& spelling : spellings) {
    SCOPED_TRACE(ToUtf8(spelling));
    // The fakes keep their records between passes, so both are cleared to count just this run's
    // message and calls.
    services_.messages.clear();
    log_.Clear();
    services_.save_answers.push_back(spelling);
    Run(format_);
    ASSERT_EQ(services_.messages.size(), 1u);
    // The message repeats the path as the user chose it, not a resolved form of it.
    EXPECT_EQ(services_.messages[0].text, ExportOntoAddressFileText(spelling));
    EXPECT_EQ(KindOf(services_.messages[0]), "Info+Ok");
    EXPECT_TRUE(log_.Starting({"files.CreateTemp", "files.OpenTruncate", "files.Write"}).empty());
    EXPECT_EQ(ReadBytes(address_file_), kEntries);
    EXPECT_EQ(list_.SortKey(), 1);
  }
  if (!no_link) {
    // Putting a new file in place under the link's name would have turned the link into an
    // ordinary file, even with the address file's bytes intact.
    EXPECT_TRUE(std::filesystem::is_symlink(sandbox_ / "link.adr"));
  }

  // Another file in the same folder is written as usual.
  services_.save_answers.push_back(Path("Address2.adr"));
  // The name differs from the address file's by one character, so the refusal must not catch names
  // that are merely similar.
  Run(format_);
  EXPECT_EQ(services_.messages.back().text, u"マーカー形式へ変換終了");
  EXPECT_EQ(ReadBytes(address_file_), kEntries);
}

TEST_F(ExportDriverTest, TheDialogOffersThePathChosenLastWhicheverFormat) {
  FillThree();
  const NetscapeFormat netscape(SystemCodec());
  const OperaFormat opera;
  // One answer is used per run, in this order. The second is a cancel, so the third run still
  // offers bookmarks.htm, and the fourth offers hotlist.adr although its format is the other one.
  services_.save_answers = {Path("bookmarks.htm"), std::nullopt, Path("hotlist.adr"), Path("again.htm")};
  Run(netscape);
  Run(opera);  // cancelled: the path stays
  Run(opera);
  Run(netscape);
  ASSERT_EQ(services_.saves.size(), 4u);
  EXPECT_EQ(services_.saves[0].file_name, u"");
  EXPECT_EQ(services_.saves[1].file_name, Path("bookmarks.htm"));
  EXPECT_EQ(services_.saves[2].file_name, Path("bookmarks.htm"));
  EXPECT_EQ(services_.saves[3].file_name, Path("hotlist.adr"));
  EXPECT_EQ(driver_.FileName(), Path("again.htm"));
  EXPECT_EQ(services_.saves[0].filter, u"Netscape Bookmark(*.htm)|*.htm");
  EXPECT_EQ(services_.saves[1].filter, u"Opera Address(*.adr)|*.adr");
}

// Both real formats end to end: the file holds exactly the bytes of the
// in-memory export, and the completion text is the format's.
TEST_F(ExportDriverTest, BothFormatsWriteTheirBytes) {
  FillThree();
  // Adds Japanese text and an ampersand, so the bytes compared aren't plain ASCII only.
  list_.Add({u"日本語の名前", u"http://例え.jp/?a=1&b=2", u"カテゴリ", u""});
  const NetscapeFormat netscape(SystemCodec());
  const OperaFormat opera;
  for (const BookmarkFormat* format :
       {static_cast<const BookmarkFormat*>(&netscape), static_cast<const BookmarkFormat*>(&opera)}) {
    SCOPED_TRACE(ToUtf8(format->Filter()));
    // Computed before the run from the same list. The test shows that the file matches the
    // in-memory export, not that the format itself is right.
    const std::string expected = ExportBytes(list_, *format);
    services_.save_answers.push_back(Path("export.out"));
    Run(*format);
    EXPECT_EQ(ReadBytes(sandbox_ / "export.out"), expected);
    ASSERT_FALSE(services_.messages.empty());
    EXPECT_EQ(services_.messages.back().text, format->CompletionText());
  }
  EXPECT_EQ(services_.messages[0].text, u"Netscape形式へ変換終了");
  EXPECT_EQ(services_.messages[1].text, u"Opera形式へ変換終了");
}

}  // namespace
}  // namespace ostrel
