#include "app/export_driver.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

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
  std::string Encode(const std::u16string& text) const override {
    if (throw_on_encode) throw std::runtime_error("cannot encode");
    return ToUtf8(text) + "\r\n";
  }
};

class ExportDriverTest : public ::testing::Test {
 protected:
  void FillThree() {
    list_.Add({u"b", u"http://3/", u"B", u""});
    list_.Add({u"a1", u"http://2/", u"A", u"a comment that no format carries"});
    list_.Add({u"a2", u"http://1/", u"A", u""});
  }
  std::u16string Path(std::string_view name) const { return (sandbox_ / name).u16string(); }
  void Run(const BookmarkFormat& format) { driver_.Run(list_, format, services_, files_); }
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> out;
    for (std::int32_t i = 1; i <= list_.Count(); ++i) out.push_back(list_.Item(i).Text());
    return out;
  }
  // Nothing but the files the test made itself.
  std::vector<std::string> FilesInSandbox() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(sandbox_.path()))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  Sandbox sandbox_;
  CallLog log_;
  FakeWindowServices services_{&log_};
  FaultyFileOps files_{SystemFileOps(), &log_};
  AddressList list_;
  MarkerFormat format_;
  ExportDriver driver_;
};

TEST_F(ExportDriverTest, WritesTheWalkAndReportsCompletion) {
  FillThree();
  services_.save_answers.push_back(Path("out.mk"));
  Run(format_);

  EXPECT_EQ(ReadBytes(sandbox_ / "out.mk"),
            "H;F(A);E(a1,http://2/);E(a2,http://1/);/F;F(B);E(b,http://3/);/F;T\r\n");
  ASSERT_EQ(services_.saves.size(), 1u);
  EXPECT_EQ(services_.saves[0].filter, u"Marker(*.mk)|*.mk");
  EXPECT_EQ(services_.saves[0].file_name, u"") << "the first export of a run offers no path";
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, u"マーカー形式へ変換終了");
  EXPECT_EQ(KindOf(services_.messages[0]), "Info+Ok");
  EXPECT_EQ(services_.messages[0].title, u"Ostrel");
  // Opened, written and closed before the message.
  EXPECT_EQ(log_.Starting({"files.", "services."}),
            (std::vector<std::string>{"services.ShowSave(Marker(*.mk)|*.mk,)", "files.OpenTruncate(out.mk)",
                                      "files.Write(out.mk)", "files.Close(out.mk)",
                                      "services.MessageBox(マーカー形式へ変換終了,Info+Ok,Ostrel)"}));
}

class SortKeyRestoredTest : public ExportDriverTest, public ::testing::WithParamInterface<int> {};

TEST_P(SortKeyRestoredTest, TheListIsSortedAsBeforeAfterASuccessfulExport) {
  FillThree();
  list_.SetSortKey(static_cast<std::int16_t>(GetParam()));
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
  EXPECT_EQ(ReadBytes(sandbox_ / "out.mk").find('x'), std::string::npos);
}

TEST_F(ExportDriverTest, CancelOrAnEmptyPathEndsBeforeAnyFileIsTouched) {
  for (const std::optional<std::u16string>& answer :
       {std::optional<std::u16string>{}, std::optional<std::u16string>{u""}}) {
    SCOPED_TRACE(answer ? "empty path" : "cancel");
    FillThree();
    list_.SetSortKey(1);
    const std::vector<std::u16string> before = Names();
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

struct UnopenableCase {
  const char* what;
  friend void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.what; }
  std::string path;  // under the sandbox
  bool inject;       // make OpenTruncate fail instead of the system
};

class UnopenablePathTest : public ExportDriverTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenablePathTest, LeavesEveryFileAndTheSortColumnAlone) {
  const UnopenableCase& c = GetParam();
  std::filesystem::create_directory(sandbox_ / "folder");
  WriteBytes(sandbox_ / "kept.mk", "old content");
  if (c.inject) files_.Fail(FileOp::OpenTruncate, {.cause = u"Permission denied"});
  FillThree();
  list_.SetSortKey(3);
  services_.save_answers.push_back(Path(c.path));
  Run(format_);
  EXPECT_TRUE(services_.messages.empty());
  EXPECT_EQ(list_.SortKey(), 3);
  EXPECT_EQ(ReadBytes(sandbox_ / "kept.mk"), "old content");
  EXPECT_EQ(FilesInSandbox(), (std::vector<std::string>{"folder", "kept.mk"}));
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_ / "folder"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnopenablePathTest,
                         ::testing::Values(UnopenableCase{"AFolder", "folder", false},
                                           UnopenableCase{"AMissingFolder", "missing/out.mk", false},
                                           UnopenableCase{"ARefusedFile", "kept.mk", true}),
                         [](const auto& info) { return std::string(info.param.what); });

struct LateFailureCase {
  const char* what;
  friend void PrintTo(const LateFailureCase& c, std::ostream* os) { *os << c.what; }
  FileOp failing;  // or Write when the format throws
  bool format_throws;
  bool empty_list;
};

class LateFailureTest : public ExportDriverTest, public ::testing::WithParamInterface<LateFailureCase> {};

// After the file was opened, a failure closes it and ends silently with the
// list still sorted by category.
TEST_P(LateFailureTest, EndsSilentlyWithTheFileClosedAndTheListByCategory) {
  const LateFailureCase& c = GetParam();
  if (!c.empty_list) FillThree();
  format_.throw_on_encode = c.format_throws;
  if (!c.format_throws && !c.empty_list) files_.Fail(c.failing);
  list_.SetSortKey(0);
  services_.save_answers.push_back(Path("out.mk"));
  Run(format_);

  EXPECT_TRUE(services_.messages.empty());
  EXPECT_EQ(list_.SortKey(), 2);
  EXPECT_EQ(files_.Calls(FileOp::OpenTruncate), 1);
  EXPECT_EQ(files_.Calls(FileOp::Close), 1) << "the file is closed exactly once";
  EXPECT_TRUE(std::filesystem::exists(sandbox_ / "out.mk"));
  if (c.format_throws || c.empty_list) {
    EXPECT_EQ(ReadBytes(sandbox_ / "out.mk"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LateFailureTest,
                         ::testing::Values(LateFailureCase{"EmptyList", FileOp::Write, false, true},
                                           LateFailureCase{"FormatThrows", FileOp::Write, true, false},
                                           LateFailureCase{"WriteFails", FileOp::Write, false, false},
                                           LateFailureCase{"CloseFails", FileOp::Close, false, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ExportDriverTest, TheDialogOffersThePathChosenLastWhicheverFormat) {
  FillThree();
  const NetscapeFormat netscape(SystemCodec());
  const OperaFormat opera;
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
  list_.Add({u"日本語の名前", u"http://例え.jp/?a=1&b=2", u"カテゴリ", u""});
  const NetscapeFormat netscape(SystemCodec());
  const OperaFormat opera;
  for (const BookmarkFormat* format :
       {static_cast<const BookmarkFormat*>(&netscape), static_cast<const BookmarkFormat*>(&opera)}) {
    SCOPED_TRACE(ToUtf8(format->Filter()));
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
