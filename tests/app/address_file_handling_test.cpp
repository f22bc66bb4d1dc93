/*
 * Drives the main window from load to close against an address file in a sandbox folder and checks
 * what becomes of that file when reading or writing fails, or when its content changes in between.
 * Disk operations are made to fail by step, answers to message boxes are queued before the close
 * that asks for them, and the recorded messages are compared afterwards. The file itself is then
 * read back byte for byte, so each scenario checks both what the user was told and what was kept.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/main_window_rig.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"

namespace ostrel {
namespace {

using testing::FileOp;
using testing::KindOf;
using testing::MainWindowRig;
using testing::ReadBytes;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;

// One row of four fields ended by CRLF, in the exact form the program writes, so a rewritten but
// unchanged row still compares equal.
const std::string kOldFile = "old,http://old/,cat,kept\r\n";

class AddressFileHandlingTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return sandbox_ / "Address.adr"; }
  std::u16string FileText() const { return file().u16string(); }
  // Only the address file: no temporary file of a failed save is left.
  std::vector<std::string> Entries() const {
    // The order of directory_iterator is unspecified; the expected list holds a single name, so no
    // sorting is needed.
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(sandbox_.path())) {
      if (!testing::IsCleanBackupFolder(e)) out.push_back(e.path().filename().string());
    }
    return out;
  }

  // Lives in the base class so that it exists before the window rigs of the derived fixtures,
  // whose initialisers call file(), and is destroyed after them.
  Sandbox sandbox_;
};

// --- A file that exists but cannot be read at start ------------------------

class UnreadableFileTest : public AddressFileHandlingTest {
 protected:
  // The failure is armed before Form_Load and healed right after it, so only the read at start
  // fails and the close meets a readable file.
  void SetUp() override {
    WriteBytes(file(), kOldFile);
    app_.files.Fail(FileOp::ReadPieces, {.cause = u"Permission denied"});
    app_.form.Form_Load();
    app_.files.Heal(FileOp::ReadPieces);
  }
  MainWindowRig app_{file()};
};

TEST_F(UnreadableFileTest, IsToldWithTheFileAndTheCause) {
  EXPECT_EQ(app_.list.Count(), 0);
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text,
            u"アドレスファイルを読み込めませんでした。\r\n" + FileText() + u"\r\nPermission denied");
  EXPECT_EQ(KindOf(app_.services.messages[0]), "Info+Ok");
}

// Message 0 is the report from the load and message 1 the question at the close, hence two in all.
TEST_F(UnreadableFileTest, IsNotReplacedAtTheCloseWithoutConsent) {
  app_.AddRow(u"new");
  app_.services.message_answers.push_back(Answer::No);
  EXPECT_TRUE(app_.form.Form_Unload()) << "No leaves the file alone and closes";
  ASSERT_EQ(app_.services.messages.size(), 2u);
  EXPECT_EQ(app_.services.messages[1].text,
            u"起動時に読み込めなかったアドレスファイルを、現在のデータで上書きしますか？\r\n" + FileText());
  EXPECT_EQ(KindOf(app_.services.messages[1]), "Info+YesNo(No)");
  EXPECT_EQ(ReadBytes(file()), kOldFile);
  EXPECT_EQ(app_.log.Starting("settings.Save").size(), 5u) << "the settings are saved all the same";
}

// The old row was never loaded, and consent means replacing: the result holds "new" alone, not a
// merge with the content on disk.
TEST_F(UnreadableFileTest, IsReplacedWhenTheUserAgrees) {
  app_.AddRow(u"new");
  app_.services.message_answers.push_back(Answer::Yes);
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(ReadBytes(file()), "new,,,\r\n");
}

TEST_F(AddressFileHandlingTest, ADirectoryInThePlaceOfTheFileIsToldAndKept) {
  std::filesystem::create_directory(file());
  WriteBytes(file() / "inside", "x");
  MainWindowRig app(file());
  app.form.Form_Load();
  ASSERT_EQ(app.services.messages.size(), 1u);
  // rfind with position 0 tests for a prefix: the cause that follows comes from the real file
  // system and its wording varies.
  EXPECT_EQ(app.services.messages[0].text.rfind(
                u"アドレスファイルを読み込めませんでした。\r\n" + FileText() + u"\r\n", 0),
            0u)
      << ToUtf8(app.services.messages[0].text);
  // Yes to replacing it, and the save fails (a folder stands there): the
  // user is asked whether to close anyway.
  app.services.message_answers = {Answer::Yes, Answer::Yes};
  EXPECT_TRUE(app.form.Form_Unload());
  ASSERT_EQ(app.services.messages.size(), 3u);
  EXPECT_EQ(KindOf(app.services.messages[2]), "Info+YesNo(No)");
  EXPECT_EQ(ReadBytes(file() / "inside"), "x");
}

// --- Writing the file at close fails -------------------------------------

struct WriteFailureCase {
  // Also the suffix of the test name, so it may hold only letters, digits and underscores.
  const char* what;
  FileOp step;
  bool blames_folder;  // the temporary file could not be made in the folder
  friend void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.what; }
};

// WithParamInterface rather than TestWithParam, because the base fixture already brings in
// ::testing::Test.
class WriteFailureTest : public AddressFileHandlingTest,
                         public ::testing::WithParamInterface<WriteFailureCase> {
 protected:
  // The load must succeed first; the failure is armed afterwards and stays armed, so it strikes
  // during the save at the close.
  void SetUp() override {
    WriteBytes(file(), kOldFile);
    app_.form.Form_Load();
    app_.AddRow(u"added");
    app_.files.Fail(GetParam().step, {.cause = u"ディスクに空き領域がありません。"});
  }
  MainWindowRig app_{file()};
};

TEST_P(WriteFailureTest, NoKeepsTheWindowOpenAndTheOldFileWhole) {
  app_.services.message_answers.push_back(Answer::No);
  EXPECT_FALSE(app_.form.Form_Unload());
  ASSERT_EQ(app_.services.messages.size(), 1u);
  // The extra lines naming the folder are expected only for CreateTemp; for the other steps this
  // is empty and the cause follows the file name directly.
  const std::u16string folder =
      GetParam().blames_folder
          ? u"\r\n次のフォルダーに一時ファイルを作成できませんでした。\r\n" + sandbox_.path().u16string()
          : u"";
  EXPECT_EQ(app_.services.messages[0].text,
            u"アドレスファイルを保存できませんでした。\r\n" + FileText() + folder +
                u"\r\nディスクに空き領域がありません。\r\n保存せずに終了しますか？");
  EXPECT_EQ(KindOf(app_.services.messages[0]), "Info+YesNo(No)");
  EXPECT_EQ(ReadBytes(file()), kOldFile);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Address.adr"});

  // Once the cause is gone, the next close saves everything.
  app_.files.Heal(GetParam().step);
  // No answer is queued here: the refused close must have kept the added row in memory, and this
  // one saves it. "added" comes before "old" although it was entered later.
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(ReadBytes(file()), "added,,,\r\nold,http://old/,cat,kept\r\n");
}

TEST_P(WriteFailureTest, YesClosesAnywayAndTheOldFileStays) {
  app_.services.message_answers.push_back(Answer::Yes);
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(ReadBytes(file()), kOldFile);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Address.adr"});
}

// Five steps times two tests give ten runs, with names ending in the step, such as ".../Replace".
// Each stands for a different point at which the save can break off.
INSTANTIATE_TEST_SUITE_P(Steps, WriteFailureTest,
                         ::testing::Values(WriteFailureCase{"CreateTemp", FileOp::CreateTemp, true},
                                           WriteFailureCase{"Write", FileOp::Write, false},
                                           WriteFailureCase{"Flush", FileOp::Flush, false},
                                           WriteFailureCase{"Close", FileOp::Close, false},
                                           WriteFailureCase{"Replace", FileOp::Replace, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// --- The file changed on disk since it was read --------------------------

// Two copies on one file, closed in turn: the second merges what the first
// wrote with its own list, without a question, and closes.
TEST_F(AddressFileHandlingTest, TwoCopiesClosingInTurnMergeWithoutAQuestion) {
  // Both copies load before either one writes, so the first still holds the starting state {old}
  // when the second changes the file.
  WriteBytes(file(), kOldFile);
  MainWindowRig first(file());
  MainWindowRig second(file());
  first.form.Form_Load();
  second.form.Form_Load();

  second.AddRow(u"from second");
  EXPECT_TRUE(second.form.Form_Unload());
  EXPECT_TRUE(second.services.messages.empty()) << "the file was as the second copy read it";
  EXPECT_EQ(ReadBytes(file()), "from second,,,\r\nold,http://old/,cat,kept\r\n");

  first.AddRow(u"from first");
  // Rows are counted from 1, so Count() is the last one: with "from first" and "old" in the list,
  // it removes row 2.
  first.list.Remove(first.list.Count());  // "old", deleted here only
  EXPECT_TRUE(first.form.Form_Unload()) << "the window always closes";
  EXPECT_TRUE(first.services.messages.empty());
  // Start {old}, disk {from second, old}, own list {from first}: "old" was there at the start and
  // is gone from the list, so it is dropped; "from second" is new on disk, so it stays.
  EXPECT_EQ(ReadBytes(file()), "from first,,,\r\nfrom second,,,\r\n")
      << "both additions are kept, and the delete of the first copy is carried out";
  EXPECT_EQ(first.clock.pauses, 0);
}

TEST_F(AddressFileHandlingTest, AnUnchangedFileIsReplacedWithoutAQuestion) {
  WriteBytes(file(), kOldFile);
  MainWindowRig app(file());
  app.form.Form_Load();
  app.AddRow(u"x");
  EXPECT_TRUE(app.form.Form_Unload());
  EXPECT_TRUE(app.services.messages.empty());
  EXPECT_EQ(ReadBytes(file()), "old,http://old/,cat,kept\r\nx,,,\r\n");
}

// A missing file is no sign of a delete: the list is written, whole.
TEST_F(AddressFileHandlingTest, AFileRemovedSinceTheStartIsWrittenAnew) {
  WriteBytes(file(), kOldFile);
  MainWindowRig app(file());
  app.form.Form_Load();
  std::filesystem::remove(file());
  // Nothing was added or changed in this copy, yet the close still writes the row it holds in
  // memory.
  EXPECT_TRUE(app.form.Form_Unload());
  EXPECT_TRUE(app.services.messages.empty());
  EXPECT_EQ(ReadBytes(file()), kOldFile);
}

TEST_F(AddressFileHandlingTest, AFileCreatedAtTheFirstStartAndWrittenByAnotherCopyIsMerged) {
  MainWindowRig first(file());
  first.form.Form_Load();  // creates the empty file
  // Written after the load, in place of a second copy. The starting state is the empty file, so
  // both rows count as additions and neither as a delete.
  WriteBytes(file(), "someone else,,,\r\n");
  first.AddRow(u"mine");
  EXPECT_TRUE(first.form.Form_Unload());
  EXPECT_TRUE(first.services.messages.empty());
  EXPECT_EQ(ReadBytes(file()), "mine,,,\r\nsomeone else,,,\r\n");
}

}  // namespace
}  // namespace ostrel
