/*
 * Checks how the address file is backed up by day: how a backup's name maps to its date, when a
 * close adds one, how many stay and which other files are left alone. The tests either call the
 * backup functions directly or run the main window over a sandbox file, one load and unload per
 * run, then compare the backups folder and the file byte for byte. File and folder outlive a run,
 * so each run starts from what the one before it saved, and the order of runs matters.
 */
#include "core/backups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/main_window_rig.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::MainWindowRig;
using testing::ReadBytes;
using testing::Sandbox;
using testing::WriteBytes;

// Sorted because a directory iterator gives no fixed order; a missing folder gives an empty list
// instead of an exception.
std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(dir)) return names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BackupNameTest, ADayGivesItsNameAndOnlyThatFormReadsAsADay) {
  EXPECT_EQ(BackupFileName({2026, 1, 5}), std::filesystem::path("Address-2026-01-05.adr"));
  EXPECT_EQ(BackupDateOf("Address-2026-12-31.adr"), (CalendarDate{2026, 12, 31}));
  for (const char* name : {"Address-2026-1-05.adr", "Address-2026-13-01.adr", "Address-2026-00-10.adr",
                           "Address-2026-01-32.adr", "address-2026-01-05.adr", "Address-2026-01-05.ADR",
                           "Address-2026-01-0x.adr", "Address-2026-01-05.adr.0123456789abcdef.tmp",
                           "Address-2026_01_05.adr", "Address.adr", ""}) {
    EXPECT_FALSE(BackupDateOf(name)) << name;
  }
}

// The program over a data file, started and closed on given days.
class BackupTest : public ::testing::Test {
 protected:
  // One run: start on `day`, add an entry named `added` (none when empty),
  // close. Returns whether the close let the window go.
  bool RunOn(CalendarDate day, std::u16string added = u"") {
    MainWindowRig app(file_);
    // Set before Form_Load, so that start and close both see this day.
    app.clock.day = day;
    app.form.Form_Load();
    if (!added.empty()) app.list.Add(AddressEntry{added, u"http://x/", u"", u""});
    const bool closed = app.form.Form_Unload();
    // Added up after the unload, so that messages raised by the close count too; each run has its
    // own rig, whose messages end with it.
    messages_ += app.services.messages.size();
    return closed;
  }
  std::string Backup(CalendarDate day) const { return ReadBytes(backups_ / BackupFileName(day)); }

  Sandbox dir_;
  std::filesystem::path file_ = dir_ / "Address.adr";
  std::filesystem::path backups_ = dir_ / "backups";
  std::size_t messages_ = 0;
};

TEST_F(BackupTest, TheFirstCloseOfADayKeepsTheFileItReplacesAndLaterClosesThatDayAddNothing) {
  WriteBytes(file_, "a,http://a/,,\r\n");
  ASSERT_TRUE(RunOn({2026, 12, 1}, u"b"));
  EXPECT_EQ(Names(backups_), std::vector<std::string>{"Address-2026-12-01.adr"});
  EXPECT_EQ(Backup({2026, 12, 1}), "a,http://a/,,\r\n") << "the file as it was before the close";
  EXPECT_EQ(ReadBytes(file_), "a,http://a/,,\r\nb,http://x/,,\r\n");

  // The file now holds a and b, so a second backup that day would differ from the first and show
  // here.
  ASSERT_TRUE(RunOn({2026, 12, 1}, u"c"));
  EXPECT_EQ(Names(backups_), std::vector<std::string>{"Address-2026-12-01.adr"});
  EXPECT_EQ(Backup({2026, 12, 1}), "a,http://a/,,\r\n") << "the day's first file stays";

  ASSERT_TRUE(RunOn({2026, 12, 3}, u"d"));
  EXPECT_EQ(Names(backups_), (std::vector<std::string>{"Address-2026-12-01.adr", "Address-2026-12-03.adr"}));
  // d is absent because the backup holds the file as it was before this close saved it.
  EXPECT_EQ(Backup({2026, 12, 3}), "a,http://a/,,\r\nb,http://x/,,\r\nc,http://x/,,\r\n");
  EXPECT_EQ(messages_, 0u) << "a backup is never told";
}

TEST_F(BackupTest, TheLastFifteenDaysThatHadAFileAreKeptAndNothingElseIsTouched) {
  std::filesystem::create_directory(backups_);
  WriteBytes(backups_ / "notes.txt", "mine");
  WriteBytes(backups_ / "Address-2026-1-1.adr", "mine too");
  WriteBytes(file_, "first,,,\r\n");
  // Twenty days with a change each, a gap of days without a start among them.
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    // i = 0 to 9 gives 1 to 10 November, i = 10 to 19 gives 16 to 25.
    const CalendarDate day{2026, 11, 1 + i + (i >= 10 ? 5 : 0)};
    const std::string before = ReadBytes(file_);
    // A new name each day (na, nb and so on) keeps the file different from the newest backup,
    // which would otherwise add nothing.
    ASSERT_TRUE(RunOn(day, u"n" + std::u16string(1, static_cast<char16_t>(u'a' + i))));
    EXPECT_EQ(Backup(day), before);
    expected.push_back(BackupFileName(day).string());
  }
  // Drops 1 to 5 November. What stays is 6 to 10 and 16 to 25: fifteen files, counted by file and
  // not by age in days.
  expected.erase(expected.begin(), expected.end() - 15);
  expected.push_back("Address-2026-1-1.adr");
  expected.push_back("notes.txt");
  // Needed again, since "Address-2026-1-1.adr" sorts before the November names: '-' comes before
  // '1'.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(backups_), expected);
  EXPECT_EQ(ReadBytes(backups_ / "notes.txt"), "mine");
}

TEST_F(BackupTest, ADayWhoseFileEqualsTheNewestBackupAddsNothing) {
  WriteBytes(file_, "a,http://a/,,\r\n");
  ASSERT_TRUE(RunOn({2026, 12, 1}));  // no change: the file stays these bytes
  ASSERT_TRUE(RunOn({2026, 12, 2}));
  // b is saved only after the comparison, so the file still equals the backup of the 1st; the
  // change shows up at the close on the 6th.
  ASSERT_TRUE(RunOn({2026, 12, 5}, u"b"));
  EXPECT_EQ(Names(backups_), std::vector<std::string>{"Address-2026-12-01.adr"});
  ASSERT_TRUE(RunOn({2026, 12, 6}));
  EXPECT_EQ(Names(backups_), (std::vector<std::string>{"Address-2026-12-01.adr", "Address-2026-12-06.adr"}));
}

TEST_F(BackupTest, AFirstStartOrAnEmptyFileHasNothingToKeep) {
  ASSERT_TRUE(RunOn({2026, 12, 1}, u"a"));  // the start creates the file empty
  EXPECT_FALSE(std::filesystem::exists(backups_));
  // A missing file counts as success, and not even the folder is made.
  EXPECT_EQ(KeepDailyBackup(dir_ / "missing.adr", {2026, 12, 2}, SystemFileOps()).ok(), true);
  EXPECT_FALSE(std::filesystem::exists(backups_));
}

TEST_F(BackupTest, TemporaryFilesOfAnInterruptedBackupAreRemovedAndOnlyThose) {
  std::filesystem::create_directory(backups_);
  WriteBytes(backups_ / "Address-2026-11-30.adr.0123456789abcdef.tmp", "half");
  // Differs from the name above only in the part before ".tmp", which is not sixteen hex digits,
  // so it must survive.
  WriteBytes(backups_ / "Address-2026-11-30.adr.my-copy.tmp", "mine");
  WriteBytes(file_, "a,,,\r\n");
  ASSERT_TRUE(KeepDailyBackup(file_, {2026, 12, 1}, SystemFileOps()).ok());
  EXPECT_EQ(Names(backups_),
            (std::vector<std::string>{"Address-2026-11-30.adr.my-copy.tmp", "Address-2026-12-01.adr"}));
}

}  // namespace
}  // namespace ostrel
