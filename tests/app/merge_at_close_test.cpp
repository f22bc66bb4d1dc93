// The close when someone else wrote Address.adr since the window read it:
// another copy of the program, or a sync service that writes a file of its
// own and renames it over the old one. The window merges and closes, with
// no question; a file it cannot read whole stays, and the list goes beside
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window_texts.hpp"
#include "core/backups.hpp"
#include "core/merged_save.hpp"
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
using testing::WriteBytes;

const std::string kRead = "a,http://a/,,\r\nb,http://b/,,\r\n";
const std::string kTheirs = "a,http://a/,,edited there\r\nb,http://b/,,\r\nt,http://t/,,\r\n";
// kTheirs merged with the list: "b" deleted and "m" added here.
const std::string kMerged = "a,http://a/,,edited there\r\nm,,,\r\nt,http://t/,,\r\n";

class MergeAtCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(file(), kRead);
    app_.form.Form_Load();
    app_.list.Remove(2);  // b
    app_.AddRow(u"m");
  }
  std::filesystem::path file() const { return sandbox_ / "Address.adr"; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(sandbox_.path())) {
      // The day's backup folder belongs to every close; it counts only if it
      // holds anything but dated backups.
      if (e.path().filename() == "backups" && e.is_directory() &&
          std::all_of(std::filesystem::directory_iterator(e.path()), std::filesystem::directory_iterator(),
                      [](const auto& b) { return BackupDateOf(b.path().filename()).has_value(); })) {
        continue;
      }
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  Sandbox sandbox_;
  MainWindowRig app_{file()};
};

TEST_F(MergeAtCloseTest, AFileReplacedByRenameWhileOpenIsMerged) {
  WriteBytes(sandbox_ / ".Address.adr.sync-tmp", kTheirs);
  std::filesystem::rename(sandbox_ / ".Address.adr.sync-tmp", file());
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_TRUE(app_.services.messages.empty());
  EXPECT_EQ(ReadBytes(file()), kMerged);
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
}

TEST_F(MergeAtCloseTest, AFileThatCannotBeReadIsTriedAgainThenLeftAndTheListGoesBesideIt) {
  WriteBytes(file(), kTheirs);
  app_.files.Fail(FileOp::ReadPieces, {.cause = u"Resource temporarily unavailable"});
  EXPECT_TRUE(app_.form.Form_Unload()) << "the window closes";
  EXPECT_EQ(app_.clock.pauses, kTheirsReadTries - 1);
  EXPECT_EQ(app_.log.Starting("clock.Pause"), std::vector<std::string>(kTheirsReadTries - 1, "clock.Pause(200ms)"));
  EXPECT_EQ(ReadBytes(file()), kTheirs) << "the file stays as the other side wrote it";
  const auto copy = sandbox_ / "Address (2026-12-20 153000).adr";
  EXPECT_EQ(ReadBytes(copy), "a,http://a/,,\r\nm,,,\r\n") << "the list, whole, beside it";
  EXPECT_EQ(Names(), (std::vector<std::string>{"Address (2026-12-20 153000).adr", "Address.adr"}));
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text,
            u"アドレスファイルが他で変更されていて、読み込めなかったため、そのままにしました。\r\n" +
                file().u16string() +
                u"\r\nResource temporarily unavailable\r\n現在のデータは次のファイルに保存しました。\r\n" +
                copy.u16string());
  EXPECT_EQ(KindOf(app_.services.messages[0]), "Info+Ok");
}

TEST_F(MergeAtCloseTest, AFileReadableAtALaterTryIsMerged) {
  WriteBytes(file(), kTheirs);
  app_.files.Fail(FileOp::ReadPieces);
  app_.clock.on_pause = [&] {
    if (app_.clock.pauses == 2) app_.files.Heal();
  };
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(app_.clock.pauses, 2);
  EXPECT_TRUE(app_.services.messages.empty());
  EXPECT_EQ(ReadBytes(file()), kMerged);
}

// A read that fails after some pieces (a file cut off under the reader):
// what it handed over before is not taken for theirs.
TEST_F(MergeAtCloseTest, AReadThatFailsPartWayStartsOverAtTheNextTry) {
  WriteBytes(file(), kTheirs);
  app_.files.CutReadsInto(30);
  // The stamp read passes, the read of the entries fails after two pieces.
  app_.files.Fail(FileOp::ReadPieces, {.at_call = 2, .after_pieces = 2});
  app_.clock.on_pause = [&] { app_.files.Heal(); };
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(app_.clock.pauses, 1);
  EXPECT_EQ(ReadBytes(file()), kMerged);
}

// Still being written: the last line has no line end, or the file changes
// between two reads. It is read again; a file that is still cut short at
// the last try is taken as it is (a file without a final line end is
// valid), one that never holds still is not.
TEST_F(MergeAtCloseTest, AFileBeingWrittenIsReadAgain) {
  WriteBytes(file(), "a,http://a/,,edited there\r\nb,http:");
  int writes = 0;
  app_.clock.on_pause = [&] {
    if (++writes == 1) WriteBytes(file(), kTheirs);
  };
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(app_.clock.pauses, 1);
  EXPECT_EQ(ReadBytes(file()), kMerged);
}

TEST_F(MergeAtCloseTest, ALastLineWithoutItsLineEndIsTakenAtTheLastTry) {
  WriteBytes(file(), "a,http://a/,,\r\nb,http://b/,,\r\nt,,,");
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(app_.clock.pauses, kTheirsReadTries - 1);
  EXPECT_TRUE(app_.services.messages.empty());
  EXPECT_EQ(ReadBytes(file()), "a,http://a/,,\r\nm,,,\r\nt,,,\r\n");
}

// A layer that appends a line to the file after every read of it, as a
// writer that never stops would.
class ChangingFileOps : public testing::FaultyFileOps {
 public:
  using FaultyFileOps::FaultyFileOps;
  IoStatus ReadPieces(const std::filesystem::path& path,
                      const std::function<void(std::string_view)>& piece) override {
    IoStatus s = FaultyFileOps::ReadPieces(path, piece);
    if (changing) WriteBytes(path, ReadBytes(path) + "w" + std::to_string(++writes) + ",,,\r\n");
    return s;
  }
  bool changing = false;
  int writes = 0;
};

TEST(MergeAtCloseChangingTest, AFileThatNeverHoldsStillIsLeftAndTheListGoesBesideIt) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, kRead);
  ChangingFileOps files;
  MainWindowRig app(path, files);
  app.form.Form_Load();
  app.AddRow(u"m");
  WriteBytes(path, kTheirs);
  files.changing = true;
  EXPECT_TRUE(app.form.Form_Unload());
  files.changing = false;
  EXPECT_EQ(app.clock.pauses, kTheirsReadTries - 1);
  EXPECT_EQ(ReadBytes(dir / "Address (2026-12-20 153000).adr"), "a,http://a/,,\r\nb,http://b/,,\r\nm,,,\r\n");
  EXPECT_EQ(ReadBytes(path).substr(0, kTheirs.size()), kTheirs) << "the file is the other writer's";
  ASSERT_EQ(app.services.messages.size(), 1u);
  EXPECT_NE(app.services.messages[0].text.find(kAddressChangingWhileRead), std::u16string::npos);
}

// A sync service may hold an empty file where one it still fetches will
// be: an emptied file is no delete of every entry.
TEST_F(MergeAtCloseTest, AnEmptiedFileIsLeftAndTheListGoesBesideIt) {
  WriteBytes(file(), "");
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(ReadBytes(file()), "");
  EXPECT_EQ(ReadBytes(sandbox_ / "Address (2026-12-20 153000).adr"), "a,http://a/,,\r\nm,,,\r\n");
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text,
            AddressNotMergedText(file().u16string(), kAddressEmptiedElsewhere,
                                 (sandbox_ / "Address (2026-12-20 153000).adr").u16string()));
}

TEST_F(MergeAtCloseTest, ACopyOfTheSameSecondIsNotReplaced) {
  WriteBytes(sandbox_ / "Address (2026-12-20 153000).adr", "earlier,,,\r\n");
  WriteBytes(file(), kTheirs);
  app_.files.Fail(FileOp::ReadPieces);
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(ReadBytes(sandbox_ / "Address (2026-12-20 153000).adr"), "earlier,,,\r\n");
  EXPECT_EQ(ReadBytes(sandbox_ / "Address (2026-12-20 153000-2).adr"), "a,http://a/,,\r\nm,,,\r\n");
}

// The copy cannot be written either: the close asks, as for any failed
// save, and No keeps the window with every entry.
TEST_F(MergeAtCloseTest, ACopyThatCannotBeWrittenKeepsTheWindowOnNo) {
  WriteBytes(file(), kTheirs);
  app_.files.Fail(FileOp::ReadPieces).Fail(FileOp::CreateTemp);
  app_.services.message_answers.push_back(Answer::No);
  EXPECT_FALSE(app_.form.Form_Unload());
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(KindOf(app_.services.messages[0]), "Info+YesNo(No)");
  EXPECT_EQ(ReadBytes(file()), kTheirs);
  EXPECT_EQ(app_.list.Count(), 2);
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
}

TEST(ConflictCopyPathTest, NamesTheCopyByTheMomentWithoutColons) {
  const std::filesystem::path file = std::filesystem::path("dir") / "Address.adr";
  EXPECT_EQ(ConflictCopyPath(file, {2026, 12, 20, 15, 30, 0}),
            std::filesystem::path("dir") / "Address (2026-12-20 153000).adr");
  EXPECT_EQ(ConflictCopyPath(file, {2027, 1, 2, 3, 4, 5}, 3),
            std::filesystem::path("dir") / "Address (2027-01-02 030405-3).adr");
}

}  // namespace
}  // namespace ostrel
