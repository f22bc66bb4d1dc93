// A save killed at any moment: a child process saves a large list over and
// over, two contents in turn, and is killed with SIGKILL at random moments.
// After every kill Address.adr holds one of the two contents byte for byte,
// never a mix and never nothing, and the next read ignores and removes any
// temporary file the kill left behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "core/address_file.hpp"
#include "core/merged_save.hpp"
#include "core/safe_file.hpp"
#include "reliability_support.hpp"
#include "support/fake_clock.hpp"
#include "support/list_fixtures.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::AwkwardEntries;
using testing::DirectoryNames;
using testing::Entries;
using testing::InNameOrder;
using testing::Sandbox;
using testing::WriteBytes;

constexpr int kKills = 300;

// Saves the two contents in turn, `first` first, until killed, as the close
// of the main window does (the list's bytes, then the safe save); one byte
// to `progress` after each finished save. Never returns.
[[noreturn]] void SaveForever(const std::filesystem::path& path, const std::string& first,
                              const std::string& second, int progress) {
  for (unsigned i = 0;; ++i) {
    if (!SaveFileSafely(path, i % 2 == 0 ? first : second, SystemFileOps()).ok()) ::_exit(3);
    const char done = 1;
    if (::write(progress, &done, 1) != 1) ::_exit(4);
  }
}

TEST(CrashSafetyTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const auto entries_a = AwkwardEntries(1500, 11);
  const auto entries_b = AwkwardEntries(1800, 12);
  AddressList a, b;
  testing::Fill(a, entries_a);
  testing::Fill(b, entries_b);
  const std::string bytes_a = EncodeAddressFile(a, SystemCodec());
  const std::string bytes_b = EncodeAddressFile(b, SystemCodec());
  ASSERT_NE(bytes_a, bytes_b);
  const auto read_a = InNameOrder(entries_a);
  const auto read_b = InNameOrder(entries_b);
  WriteBytes(path, bytes_a);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  // The kill moments spread over about two saves; how long one takes is
  // learnt from the first child.
  std::chrono::microseconds save_time{2000};
  int kills = 0, mid_save = 0, saw_old = 0, saw_new = 0, saves_finished = 0;
  bool on_disk_is_a = true;
  for (int round = 0; round <= kKills; ++round) {
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(progress[0]);
      // Each child starts with the content that is not on the disk.
      SaveForever(path, on_disk_is_a ? bytes_b : bytes_a, on_disk_is_a ? bytes_a : bytes_b, progress[1]);
    }
    ::close(progress[1]);
    if (round == 0) {
      // The calibration run: let four saves finish, then kill.
      const auto start = std::chrono::steady_clock::now();
      char done[4];
      std::size_t got = 0;
      while (got < sizeof done) {
        const ssize_t n = ::read(progress[0], done + got, sizeof done - got);
        ASSERT_GT(n, 0) << "the saving child ended early";
        got += static_cast<std::size_t>(n);
      }
      save_time =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 4;
    } else {
      std::uniform_int_distribution<long> delay(0, 2 * save_time.count());
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    char buffer[256];
    for (ssize_t n; (n = ::read(progress[0], buffer, sizeof buffer)) > 0;)
      saves_finished += static_cast<int>(n);
    ::close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "a save failed in the child, exit " << WEXITSTATUS(status);
    if (round == 0) continue;
    ++kills;

    std::string on_disk;
    ASSERT_TRUE(SystemFileOps().ReadAll(path, on_disk).ok());
    ASSERT_TRUE(on_disk == bytes_a || on_disk == bytes_b)
        << "after kill " << kills << " the file holds " << on_disk.size() << " bytes of neither content";
    ((on_disk == bytes_a) == on_disk_is_a ? saw_old : saw_new)++;
    on_disk_is_a = on_disk == bytes_a;
    const auto names = DirectoryNames(dir.path());
    if (names.size() > 1) ++mid_save;
    for (const auto& name : names) {
      ASSERT_TRUE(name == "Address.adr" || (name.rfind("Address.adr.", 0) == 0 && name.size() > 16 &&
                                            name.substr(name.size() - 4) == ".tmp"))
          << name;
    }

    // The next start: the file's entries, no temporary file taken for data,
    // and none left.
    AddressList read;
    ASSERT_TRUE(ReadAddressFile(path, read, SystemCodec(), SystemFileOps()).ok());
    const auto entries = Entries(read);
    ASSERT_TRUE(entries == (on_disk == bytes_a ? read_a : read_b));
    ASSERT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));
  }
  // Kills that all fell between saves would prove nothing.
  EXPECT_GT(mid_save, 0) << "no kill fell inside a save";
  EXPECT_GT(saw_old, 0);
  EXPECT_GT(saw_new, 0);
  RecordProperty("kills_survived", kills);
  std::cout << "[ figures  ] kills survived: " << kills << " (" << mid_save
            << " inside a save, leaving a temporary; " << saw_old
            << " found the content before the kill's round, " << saw_new << " another; " << saves_finished
            << " saves finished in all; one save about " << save_time.count() << " us)\n";
}

// The close's merge killed at any moment: the file that someone else
// wrote since the window read it, or the merge of it with the list, byte
// for byte, and never a mix.
TEST(CrashSafetyTest, AMergedSaveKilledAtAnyMomentLeavesTheirsOrTheMerge) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const auto read_entries = AwkwardEntries(1500, 21);
  AddressList read_list;
  testing::Fill(read_list, read_entries);
  WhatWasRead read;
  read.stamp = StampOf(EncodeAddressFile(read_list, SystemCodec()));
  read.base = MergeBase::Of(read_list);

  // Ours: every seventh entry deleted, some added; theirs: every fifth
  // edited, others added.
  auto ours_entries = read_entries;
  for (std::size_t i = 0; i < ours_entries.size(); i += 7) ours_entries[i].Name.clear();
  std::erase_if(ours_entries, [](const AddressEntry& e) { return e.Name.empty(); });
  const auto added = AwkwardEntries(100, 22);
  ours_entries.insert(ours_entries.end(), added.begin(), added.begin() + 50);
  auto theirs_entries = read_entries;
  for (std::size_t i = 0; i < theirs_entries.size(); i += 5) theirs_entries[i].Comment += u" (there)";
  theirs_entries.insert(theirs_entries.end(), added.begin() + 50, added.end());
  AddressList ours;
  testing::Fill(ours, ours_entries);
  AddressList theirs_list;
  testing::Fill(theirs_list, theirs_entries);
  const std::string theirs = EncodeAddressFile(theirs_list, SystemCodec());

  testing::FakeClock clock;
  const auto reference = dir / "reference" / "Address.adr";
  std::filesystem::create_directory(reference.parent_path());
  WriteBytes(reference, theirs);
  const SaveAtCloseResult merged_once =
      SaveAddressFileAtClose(reference, ours, read, SystemCodec(), SystemFileOps(), clock);
  ASSERT_TRUE(merged_once.written.ok());
  ASSERT_EQ(merged_once.outcome, SaveAtCloseResult::Outcome::Merged);
  std::string merged;
  ASSERT_TRUE(SystemFileOps().ReadAll(reference, merged).ok());
  ASSERT_NE(merged, theirs);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::chrono::microseconds save_time{5000};
  int saw_theirs = 0, saw_merged = 0, mid_save = 0;
  constexpr int kMergeKills = 100;
  for (int round = 0; round <= kMergeKills; ++round) {
    WriteBytes(path, theirs);
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(progress[0]);
      // The close, over and over: each one after the first merges the
      // merge again, which changes nothing but writes the file anew.
      for (;;) {
        testing::FakeClock child_clock;
        const SaveAtCloseResult r =
            SaveAddressFileAtClose(path, ours, read, SystemCodec(), SystemFileOps(), child_clock);
        if (!r.written.ok() || r.outcome != SaveAtCloseResult::Outcome::Merged) ::_exit(3);
        const char done = 1;
        if (::write(progress[1], &done, 1) != 1) ::_exit(4);
      }
    }
    ::close(progress[1]);
    if (round == 0) {
      const auto start = std::chrono::steady_clock::now();
      char done[2];
      std::size_t got = 0;
      while (got < sizeof done) {
        const ssize_t n = ::read(progress[0], done + got, sizeof done - got);
        ASSERT_GT(n, 0) << "the merging child ended early";
        got += static_cast<std::size_t>(n);
      }
      save_time =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 2;
    } else {
      std::uniform_int_distribution<long> delay(0, 2 * save_time.count());
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the merge failed in the child, exit " << WEXITSTATUS(status);
    if (round == 0) continue;

    std::string on_disk;
    ASSERT_TRUE(SystemFileOps().ReadAll(path, on_disk).ok());
    ASSERT_TRUE(on_disk == theirs || on_disk == merged)
        << "after kill " << round << " the file holds " << on_disk.size() << " bytes of neither content";
    (on_disk == theirs ? saw_theirs : saw_merged)++;
    if (DirectoryNames(dir.path()).size() > 2) ++mid_save;  // Address.adr, reference/ and a temporary
    RemoveStaleTemporaries(path, SystemFileOps());
  }
  EXPECT_GT(saw_theirs, 0);
  EXPECT_GT(saw_merged, 0);
  EXPECT_GT(mid_save, 0) << "no kill fell inside a save";
  std::cout << "[ figures  ] merged saves killed: " << kMergeKills << " (" << mid_save << " inside a write; "
            << saw_theirs << " left theirs, " << saw_merged << " the merge; one close about " << save_time.count()
            << " us)\n";
}

}  // namespace
}  // namespace ostrel
