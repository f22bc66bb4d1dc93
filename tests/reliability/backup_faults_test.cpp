// A dated backup that cannot be made never stops, fails or changes the
// save of the data file, and leaves no half file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/main_window_texts.hpp"
#include "core/address_file.hpp"
#include "core/backups.hpp"
#include "reliability_support.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/list_fixtures.hpp"
#include "support/main_window_rig.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::FaultyFileOps;
using testing::MainWindowRig;
using testing::ReadBytes;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;

const std::string kOld = "a,http://a/,,\r\n";
const std::string kSaved = "a,http://a/,,\r\nnew,http://n/,,\r\n";

// Start, add an entry, close: what the close said and whether it closed.
// A question of the close is answered No (the window stays open).
std::string StartAddClose(const std::filesystem::path& file, FileOps& files) {
  MainWindowRig app(file, files);
  app.services.message_answers.push_back(Answer::No);
  app.form.Form_Load();
  app.list.Add(AddressEntry{u"new", u"http://n/", u"", u""});
  const bool closed = app.form.Form_Unload();
  std::string out = closed ? "closed" : "kept open";
  for (const auto& m : app.services.messages) out += "\n" + ToUtf8(m.text);
  return out;
}

// A disk that is full for the backups folder alone: every write of a file
// there fails, as the save's would on a full disk.
class FullBackupFolder final : public FaultyFileOps {
 public:
  explicit FullBackupFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp, Handle& h) override {
    IoStatus made = FaultyFileOps::CreateTemp(target, temp, h);
    if (made.ok() && target.parent_path() == folder_) backup_ = h;
    return made;
  }
  IoStatus Write(Handle h, std::string_view data) override {
    if (h == backup_) {
      ++refused;
      return IoError{IoError::Kind::Other, folder_, CauseOf(ENOSPC)};
    }
    return FaultyFileOps::Write(h, data);
  }
  IoStatus Close(Handle h) override {
    if (h == backup_) backup_ = -1;  // the save's own file may get the number next
    return FaultyFileOps::Close(h);
  }
  int refused = 0;

 private:
  std::filesystem::path folder_;
  Handle backup_ = -1;
};

TEST(BackupFaultTest, AFileNamedBackupsLeavesTheSaveWholeAndTheFileAlone) {
  Sandbox dir;
  WriteBytes(dir / "Address.adr", kOld);
  WriteBytes(dir / "backups", "the user's own file");
  EXPECT_EQ(StartAddClose(dir / "Address.adr", SystemFileOps()), "closed") << "nothing is told";
  EXPECT_EQ(ReadBytes(dir / "Address.adr"), kSaved);
  EXPECT_EQ(ReadBytes(dir / "backups"), "the user's own file");
  EXPECT_EQ(testing::DirectoryNames(dir.path()), (std::vector<std::string>{"Address.adr", "backups"}));
}

TEST(BackupFaultTest, AFullDiskForTheBackupLeavesTheSaveWholeAndNoHalfBackup) {
  Sandbox dir;
  WriteBytes(dir / "Address.adr", kOld);
  FullBackupFolder files(dir / "backups");
  EXPECT_EQ(StartAddClose(dir / "Address.adr", files), "closed");
  EXPECT_EQ(files.refused, 1) << "the backup was tried";
  EXPECT_EQ(ReadBytes(dir / "Address.adr"), kSaved);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "backups")) << "its temporary file is gone";

  // The next day's close, with room again, keeps the file of that day.
  MainWindowRig app(dir / "Address.adr");
  app.clock.day = {2026, 12, 21};
  app.form.Form_Load();
  ASSERT_TRUE(app.form.Form_Unload());
  EXPECT_EQ(ReadBytes(dir / "backups" / "Address-2026-12-21.adr"), kSaved);
}

TEST(BackupFaultTest, AReadFailingHalfWayThroughTheCopyLeavesNoHalfBackup) {
  Sandbox dir;
  WriteBytes(dir / "Address.adr", kOld);
  FaultyFileOps files;
  files.CutReadsInto(4);
  // Reads: the start, the backup's stamp, then its copy, which fails after
  // one piece; then the save's check for other writers, which reads again.
  files.Fail(testing::FileOp::ReadPieces, {.error = EIO, .at_call = 3, .failing_calls = 1, .after_pieces = 1});
  EXPECT_EQ(StartAddClose(dir / "Address.adr", files), "closed");
  EXPECT_EQ(files.Calls(testing::FileOp::ReadPieces), 4);
  EXPECT_EQ(ReadBytes(dir / "Address.adr"), kSaved);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "backups")) << "nothing of the copy is left";
}

TEST(BackupFaultTest, AFailedSaveSaysNothingOfTheBackupThatFailedWithIt) {
  Sandbox dir;
  WriteBytes(dir / "Address.adr", kOld);
  FaultyFileOps files;
  files.Fail(testing::FileOp::CreateTemp, {ENOSPC});  // the backup's and the save's
  const std::string said = StartAddClose(dir / "Address.adr", files);
  EXPECT_EQ(said, "kept open\n" + ToUtf8(AddressWriteFailedText((dir / "Address.adr").u16string(),
                                                                 FaultyFileOps::CauseOf(ENOSPC),
                                                                 dir.path().u16string())));
  EXPECT_EQ(ReadBytes(dir / "Address.adr"), kOld);
  EXPECT_EQ(files.Calls(testing::FileOp::CreateTemp), 2) << "the backup was tried before the save";
}

std::string InReadOnlyBackupFolder(const std::filesystem::path& file) {
  return StartAddClose(file, SystemFileOps());
}

// Permissions do not stop root: a test run as root drops to the user
// nobody in a child process, owning the data folder and its file.
TEST(BackupFaultTest, AReadOnlyBackupFolderLeavesTheSaveWhole) {
  Sandbox dir;
  const auto file = dir / "Address.adr";
  WriteBytes(file, kOld);
  std::filesystem::create_directory(dir / "backups");
  if (testing::RunningAsRoot()) {
    for (const auto& p : {dir.path(), file, dir / "backups"}) ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  }
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir / "backups").c_str(), 0555);
  const std::string said = testing::RunInChild([&] { return InReadOnlyBackupFolder(file); }, true);
  ::chmod((dir / "backups").c_str(), 0755);
  if (said == "child: cannot drop root") GTEST_SKIP() << "running as root without the right to become nobody";
  EXPECT_EQ(said, "closed");
  EXPECT_EQ(ReadBytes(file), kSaved);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "backups"));
}

}  // namespace
}  // namespace ostrel
