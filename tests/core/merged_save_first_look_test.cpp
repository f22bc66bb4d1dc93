// The close's first look at the file on disk runs beside the save of the
// list that it decides. Whatever the order of the two (the look first, the
// look after the writing, the look on its own thread while the save writes)
// and whatever fails on either side, the close ends as a look made first
// would: the list replaces a file as it was read, a changed file is merged,
// a failure loses nothing, and no temporary file stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/address_file.hpp"
#include "core/merged_save.hpp"
#include "support/fake_clock.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::ReadBytes;
using testing::Sandbox;
using testing::WriteBytes;

const TextCodec& Codec() { return SystemCodec(); }

// Something that happens once: a thread waits for it, another makes it
// happen. The wait has a guard of a minute against a close that never makes
// it happen (which then fails the test instead of hanging it).
class Event {
 public:
  void Happen() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      happened_ = true;
    }
    changed_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return happened_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool happened_ = false;
};

// The system's file layer with a script: the look's read of the address
// file can wait for an event of the save, fail or throw, the save's writes
// can fail or change the file on disk, and what happened to each temporary
// file is recorded. Safe for the look on its own thread: its state is
// guarded, and the inner layer reads beside writes.
class ScriptedFiles final : public FileOps {
 public:
  ScriptedFiles(std::filesystem::path file, bool alongside) : file_(std::move(file)), alongside_(alongside) {}

  // The look waits for this before it reads the address file.
  Event* read_waits_for = nullptr;
  // The look's first read of the address file fails (as a lock does), or
  // every one does; or it throws as an allocation that fails.
  int failing_reads = 0;
  bool read_throws = false;
  // This read of the address file (1: the first) fails.
  int failing_read = 0;
  // Run after the n-th read of the address file (1: the first) is through.
  std::function<void(int)> after_read;
  // Run at the first write of the save (another copy writing the file).
  std::function<void()> at_first_write;
  // The first write of the save fails with a full disk.
  bool first_write_fails = false;

  // The proof that the look reads while the save writes: the look's first
  // read, once through, waits for the save's second write, and that write
  // waits for the read to have started.
  bool prove_overlap = false;

  Event first_write;     // the save's first write has been made (or failed)
  Event read_returned;   // the look's read of the address file is over
  Event read_started;    // the look's first read of the address file has begun
  Event second_write;    // the save's second write has been made
  std::atomic<bool> wrote_while_reading{false};

  int Flushes() { return Locked([&] { return flushes_; }); }
  int Replaces() { return Locked([&] { return replaces_; }); }
  int Reads() { return Locked([&] { return reads_; }); }

  bool ReadsAlongsideWrites() const override { return alongside_; }

  bool IsRegularFile(const std::filesystem::path& path) override { return inner_.IsRegularFile(path); }
  IoStatus ReadAll(const std::filesystem::path& path, std::string& out) override {
    return ReadAllByPieces(path, out);
  }
  IoStatus ReadPieces(const std::filesystem::path& path,
                      const std::function<void(std::string_view)>& piece) override {
    if (path != file_) return inner_.ReadPieces(path, piece);
    struct Over {
      ScriptedFiles& files;
      ~Over() {
        files.reading_ = false;
        files.read_returned.Happen();
      }
    } over{*this};
    if (read_waits_for != nullptr && !read_waits_for->Wait()) {
      ADD_FAILURE() << "the save never reached the point the look waits for";
    }
    reading_ = true;
    const int n = Locked([&] { return ++reads_; });
    if (read_throws) throw std::bad_alloc();
    if (n <= failing_reads || n == failing_read) {
      IoError error;
      error.path = path;
      error.cause = u"Resource temporarily unavailable";
      return error;
    }
    if (n == 1) read_started.Happen();
    IoStatus s = inner_.ReadPieces(path, piece);
    if (prove_overlap && n == 1 && !second_write.Wait()) ADD_FAILURE() << "the save waited for the look";
    if (s && after_read) after_read(n);
    return s;
  }
  std::optional<std::uint64_t> FileSize(const std::filesystem::path& path) override { return inner_.FileSize(path); }
  IoStatus CreateIfMissing(const std::filesystem::path& path) override { return inner_.CreateIfMissing(path); }
  IoStatus FinalPath(const std::filesystem::path& path, std::filesystem::path& final_path) override {
    return inner_.FinalPath(path, final_path);
  }
  IoStatus CheckWritable(const std::filesystem::path& path) override { return inner_.CheckWritable(path); }
  IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp, Handle& handle) override {
    return inner_.CreateTemp(target, temp, handle);
  }
  IoStatus CopyOwnership(Handle handle, const std::filesystem::path& target) override {
    return inner_.CopyOwnership(handle, target);
  }
  IoStatus OpenTruncate(const std::filesystem::path& path, Handle& handle) override {
    return inner_.OpenTruncate(path, handle);
  }
  IoStatus Write(Handle handle, std::string_view data) override {
    const int made = Locked([&] { return writes_++; });
    const bool first = made == 0;
    if (!first) {
      if (!prove_overlap || made != 1) return inner_.Write(handle, data);
      if (!read_started.Wait()) ADD_FAILURE() << "the look never read";
      if (reading_) wrote_while_reading = true;
      IoStatus s = inner_.Write(handle, data);
      second_write.Happen();
      return s;
    }
    if (at_first_write) at_first_write();
    IoStatus s = first_write_fails ? IoStatus(Full()) : inner_.Write(handle, data);
    first_write.Happen();
    return s;
  }
  IoStatus Flush(Handle handle) override {
    Locked([&] { return ++flushes_; });
    return inner_.Flush(handle);
  }
  IoStatus Close(Handle handle) override { return inner_.Close(handle); }
  IoStatus Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    Locked([&] { return ++replaces_; });
    return inner_.Replace(from, to);
  }
  IoStatus Remove(const std::filesystem::path& path) override { return inner_.Remove(path); }
  std::vector<std::filesystem::path> List(const std::filesystem::path& dir) override { return inner_.List(dir); }

 private:
  template <class F>
  int Locked(F f) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return f();
  }
  IoError Full() const {
    IoError error;
    error.path = file_;
    error.cause = u"ディスクがいっぱいです。";
    return error;
  }

  FileOps& inner_ = SystemFileOps();
  const std::filesystem::path file_;
  const bool alongside_;
  std::mutex mutex_;
  std::atomic<bool> reading_{false};
  int writes_ = 0;
  int flushes_ = 0;
  int replaces_ = 0;
  int reads_ = 0;
};

// A list of `n` entries, long enough that its save is written in several
// pieces.
std::string FileOfEntries(int n, const std::string& tag) {
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(100000 + i);
    bytes += "name " + k + ",http://example.jp/" + k + "/,cat" + std::to_string(i % 7) + "," + tag + "\r\n";
  }
  return bytes;
}

class FirstLookTest : public ::testing::TestWithParam<FirstLook> {
 protected:
  static constexpr int kEntries = 6000;  // about 330 KB: two pieces of the save

  void SetUp() override {
    WriteBytes(file(), FileOfEntries(kEntries, "read"));
    std::vector<EntryHash> keys;
    const std::uint32_t first = list_.NextSerial();
    ASSERT_TRUE(ReadAddressFile(file(), list_, Codec(), SystemFileOps(), &read_.stamp, kAddressFileMaxBytes, &keys));
    read_.base = MergeBase::OfRead(list_, first, std::move(keys), Codec());
    // An edit here: the list's save differs from the file read.
    list_.Item(1).SetSubItems(3, u"edited here");
    ASSERT_TRUE(WriteAddressFile(box_ / "ours.adr", list_, Codec(), SystemFileOps()));
    ours_ = ReadBytes(box_ / "ours.adr");
    std::filesystem::remove(box_ / "ours.adr");
  }

  std::filesystem::path file() const { return box_ / "Address.adr"; }
  // Another copy's save: the file read with its last entry edited there
  // (to `edit_`), written beside and renamed over the file, as a sync
  // service does.
  void TheirsReplacesTheFile() {
    std::string theirs = FileOfEntries(kEntries, "read");
    theirs.replace(theirs.rfind("read"), 4, edit_);
    WriteBytes(box_ / ".sync-tmp", theirs);
    std::filesystem::rename(box_ / ".sync-tmp", file());
  }
  // The merge of the edit here and the edit there.
  std::string Merged() const {
    std::string merged = ours_;
    merged.replace(merged.rfind("read"), 4, edit_);
    return merged;
  }
  // The edits there: one that changes the file's size, which the look tells
  // by the size alone, and one that keeps it, which only its bytes tell.
  template <class Test>
  void ForEachEdit(Test test) {
    for (const char* edit : {"edited there", "READ"}) {
      SCOPED_TRACE(edit);
      edit_ = edit;
      WriteBytes(file(), FileOfEntries(kEntries, "read"));
      test();
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(box_.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  SaveAtCloseResult Close(ScriptedFiles& files) {
    return SaveAddressFileAtClose(file(), list_, read_, Codec(), files, clock_, GetParam());
  }
  bool Alongside() const { return GetParam() == FirstLook::Alongside; }

  Sandbox box_;
  AddressList list_;
  WhatWasRead read_;
  std::string ours_;
  std::string edit_ = "edited there";
  testing::FakeClock clock_;
};

TEST_P(FirstLookTest, AFileAsItWasReadIsReplacedByTheList) {
  ScriptedFiles files(file(), Alongside());
  // On its own thread the look reads while the save writes.
  files.prove_overlap = Alongside();
  const SaveAtCloseResult r = Close(files);
  EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Saved);
  EXPECT_TRUE(r.written.ok());
  EXPECT_TRUE(ReadBytes(file()) == ours_);
  EXPECT_EQ(files.Replaces(), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
  if (Alongside()) {
    EXPECT_TRUE(files.wrote_while_reading) << "the save waited for the look";
  }
}

TEST_P(FirstLookTest, AMissingFileIsWrittenWhole) {
  std::filesystem::remove(file());
  ScriptedFiles files(file(), Alongside());
  const SaveAtCloseResult r = Close(files);
  EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Saved);
  EXPECT_TRUE(r.written.ok());
  EXPECT_TRUE(ReadBytes(file()) == ours_);
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
}

TEST_P(FirstLookTest, AFileChangedBeforeTheCloseIsMergedAndTheListsSaveNeverPutInPlace) {
  ForEachEdit([&] {
    TheirsReplacesTheFile();
    ScriptedFiles files(file(), Alongside());
    clock_.pauses = 0;
    const SaveAtCloseResult r = Close(files);
    EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Merged);
    EXPECT_TRUE(r.written.ok());
    EXPECT_EQ(clock_.pauses, 0) << "a file that held still was read again";
    EXPECT_TRUE(ReadBytes(file()) == Merged());
    EXPECT_EQ(files.Replaces(), 1) << "only the merge replaced the file";
    EXPECT_EQ(files.Flushes(), 1) << "the list's own save was never forced to the disk";
    EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
  });
}

TEST_P(FirstLookTest, AFileSavedAgainThereBetweenTheTwoReadsIsReadAgain) {
  ForEachEdit([&] {
    TheirsReplacesTheFile();
    ScriptedFiles files(file(), Alongside());
    // After the first whole read of the changed file, the other copy saves
    // again, an entry more edited: after the look for the edit that keeps
    // the size (the read of the lines then differs from it), after the read
    // of the lines for the other (the stamp read after them differs).
    files.after_read = [&](int n) {
      if (n != 1) return;
      std::string again = ReadBytes(file());
      again.replace(again.find("read", again.find("name 100003")), 4, "saved again there");
      WriteBytes(box_ / ".sync-tmp", again);
      std::filesystem::rename(box_ / ".sync-tmp", file());
    };
    clock_.pauses = 0;
    const SaveAtCloseResult r = Close(files);
    EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Merged);
    EXPECT_TRUE(r.written.ok());
    EXPECT_EQ(clock_.pauses, 1) << "the change after the read was seen, and the file read again";
    std::string merged = Merged();
    merged.replace(merged.find("read", merged.find("name 100003")), 4, "saved again there");
    EXPECT_TRUE(ReadBytes(file()) == merged) << "the second save there is kept";
  });
}

TEST_P(FirstLookTest, AFileChangedDuringTheSaveBeforeTheLookIsMerged) {
  // Another copy renames its file over this one as the save writes its
  // first piece; the look comes after that.
  if (GetParam() == FirstLook::BeforeTheSave) {
    ScriptedFiles files(file(), Alongside());
    files.at_first_write = [&] { TheirsReplacesTheFile(); };
    // The look came first and found the file as read: the save goes on, as
    // a close that looked first does (the other copy's write, after the
    // look, is the race the reliability notes name).
    const SaveAtCloseResult r = Close(files);
    EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Saved);
    return;
  }
  ForEachEdit([&] {
    ScriptedFiles again(file(), Alongside());
    again.at_first_write = [&] { TheirsReplacesTheFile(); };
    if (Alongside()) again.read_waits_for = &again.first_write;
    const SaveAtCloseResult r = Close(again);
    EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Merged);
    EXPECT_TRUE(r.written.ok());
    EXPECT_TRUE(ReadBytes(file()) == Merged());
    EXPECT_EQ(again.Replaces(), 1) << "the list's save never replaced the changed file";
    EXPECT_EQ(again.Flushes(), 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
  });
}

TEST_P(FirstLookTest, ALookThatFailsOnceDropsTheSaveAndTriesAgain) {
  ScriptedFiles files(file(), Alongside());
  files.failing_reads = 1;
  if (Alongside()) files.read_waits_for = &files.first_write;
  const SaveAtCloseResult r = Close(files);
  EXPECT_EQ(clock_.pauses, 1);
  EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Saved);
  EXPECT_TRUE(r.written.ok());
  EXPECT_TRUE(ReadBytes(file()) == ours_);
  EXPECT_EQ(files.Replaces(), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
}

TEST_P(FirstLookTest, AFileThatCannotBeReadStaysAndTheListGoesBesideIt) {
  const std::string before = ReadBytes(file());
  ScriptedFiles files(file(), Alongside());
  files.failing_reads = kTheirsReadTries;
  if (Alongside()) files.read_waits_for = &files.first_write;
  const SaveAtCloseResult r = Close(files);
  EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::ConflictCopy);
  EXPECT_TRUE(r.written.ok());
  EXPECT_TRUE(ReadBytes(file()) == before);
  EXPECT_TRUE(ReadBytes(r.copy) == ours_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Address (2026-12-20 153000).adr", "Address.adr"}));
}

TEST_P(FirstLookTest, ALookThatThrowsLeavesTheFileAndNoTemporaryFile) {
  const std::string before = ReadBytes(file());
  ScriptedFiles files(file(), Alongside());
  files.read_throws = true;
  if (Alongside()) files.read_waits_for = &files.first_write;
  EXPECT_THROW(Close(files), std::bad_alloc);
  EXPECT_TRUE(ReadBytes(file()) == before);
  EXPECT_EQ(files.Replaces(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
}

TEST_P(FirstLookTest, ASaveThatFailsWhileTheLookRunsIsToldAndTheFileStays) {
  const std::string before = ReadBytes(file());
  ScriptedFiles files(file(), Alongside());
  files.first_write_fails = true;
  // The look reads once the save has failed.
  if (Alongside()) files.read_waits_for = &files.first_write;
  const SaveAtCloseResult r = Close(files);
  EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Saved);
  ASSERT_FALSE(r.written.ok());
  EXPECT_EQ(r.written.error().cause, u"ディスクがいっぱいです。");
  EXPECT_TRUE(ReadBytes(file()) == before);
  EXPECT_EQ(files.Replaces(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
}

TEST_P(FirstLookTest, ASaveThatFailsBesideALookThatFindsAChangeEndsInTheMerge) {
  // An edit that keeps the size, so that the look reads the file while the
  // save fails.
  edit_ = "READ";
  TheirsReplacesTheFile();
  ScriptedFiles files(file(), Alongside());
  files.first_write_fails = true;  // the first write of the close, whichever save makes it
  if (Alongside()) files.read_waits_for = &files.first_write;
  const SaveAtCloseResult r = Close(files);
  EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Merged);
  if (GetParam() == FirstLook::BeforeTheSave) {
    // The look came first: the merge's own first write is the one that fails.
    EXPECT_FALSE(r.written.ok());
    EXPECT_NE(ReadBytes(file()).find("READ"), std::string::npos) << "theirs stays";
  } else {
    EXPECT_TRUE(r.written.ok());
    EXPECT_TRUE(ReadBytes(file()) == Merged());
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
}

TEST_P(FirstLookTest, ALookAfterTheLinesThatFailsDropsTheMergeAndTriesAgain) {
  // Another size: the stamp that proves the lines were of one file is read
  // after them (the second read), beside the merge's save.
  TheirsReplacesTheFile();
  ScriptedFiles files(file(), Alongside());
  files.failing_read = 2;
  const SaveAtCloseResult r = Close(files);
  EXPECT_EQ(clock_.pauses, 1);
  EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Merged);
  EXPECT_TRUE(r.written.ok());
  EXPECT_TRUE(ReadBytes(file()) == Merged());
  EXPECT_EQ(files.Replaces(), 1) << "the merge dropped at the failed look never replaced the file";
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
}

TEST_P(FirstLookTest, AFileRemovedAfterItsLinesWereReadGetsTheList) {
  TheirsReplacesTheFile();
  ScriptedFiles files(file(), Alongside());
  files.after_read = [&](int n) {
    if (n == 1) std::filesystem::remove(file());
  };
  const SaveAtCloseResult r = Close(files);
  EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Saved);
  EXPECT_TRUE(r.written.ok());
  EXPECT_TRUE(ReadBytes(file()) == ours_);
  EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
}

// Theirs holds an entry deleted here twice: the line counted by its place
// before the merge's table was made is read again for its texts, from the
// same file. The close writes what the close with the table made first
// writes, byte for byte, whatever happens to the file between the reads.
class LineReadAgainTest : public FirstLookTest {
 protected:
  // The entry deleted here ("name 100002"), repeated there next to itself
  // (the file grows) or in place of the entry two lines on (the same size).
  std::string Theirs(bool same_size, const std::string& tag = "read") const {
    std::string theirs = FileOfEntries(kEntries, tag);
    const std::size_t at = theirs.find("name 100002");
    const std::string line = theirs.substr(at, theirs.find('\n', at) + 1 - at);
    if (same_size) {
      const std::size_t other = theirs.find("name 100004");
      theirs.replace(other, theirs.find('\n', other) + 1 - other, line);
    } else {
      theirs.insert(at + line.size(), line);
    }
    return theirs;
  }
  void RemoveTheEntryHere() {
    for (std::int32_t i = 1; i <= list_.Count(); ++i) {
      if (list_.Item(i).Field(Column::Name) == u"name 100002") {
        list_.Remove(i);
        return;
      }
    }
    FAIL() << "no entry to remove";
  }
  // What the close with the table made first writes over `theirs`.
  std::string TheOldWay(const std::string& theirs) {
    const std::filesystem::path copy = box_ / "old" / "Address.adr";
    std::filesystem::create_directories(copy.parent_path());
    WriteBytes(copy, theirs);
    testing::FakeClock clock;
    const SaveAtCloseResult r = SaveAddressFileAtClose(copy, list_, read_, Codec(), SystemFileOps(), clock,
                                                       FirstLook::BeforeTheSave, AddressMerge::Making::AtOnce);
    EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Merged);
    std::string bytes = ReadBytes(copy);
    std::filesystem::remove_all(copy.parent_path());
    return bytes;
  }
  SaveAtCloseResult CloseEarly(ScriptedFiles& files) {
    return SaveAddressFileAtClose(file(), list_, read_, Codec(), files, clock_, GetParam(),
                                  AddressMerge::Making::AfterTheLines);
  }
  // The read of the lines: after the look's whole read for the same size.
  static int LinesRead(bool same_size) { return same_size ? 2 : 1; }
};

TEST_P(LineReadAgainTest, TheLineIsReadAgainAndTheMergeIsTheOldOne) {
  RemoveTheEntryHere();
  for (const bool same_size : {false, true}) {
    SCOPED_TRACE(same_size ? "the same size" : "another size");
    const std::string theirs = Theirs(same_size);
    const std::string want = TheOldWay(theirs);
    WriteBytes(file(), theirs);
    ScriptedFiles files(file(), Alongside());
    clock_.pauses = 0;
    const SaveAtCloseResult r = CloseEarly(files);
    EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Merged);
    EXPECT_TRUE(r.written.ok());
    EXPECT_EQ(clock_.pauses, 0);
    EXPECT_EQ(files.Reads(), LinesRead(same_size) + 1) << "the lines, then once again for the line wanted";
    const std::string got = ReadBytes(file());
    EXPECT_TRUE(got == want);
    const std::size_t first = got.find("name 100002,");
    EXPECT_NE(got.find("name 100002,", first + 1), std::string::npos) << "the entry twice, as theirs has it";
    EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
  }
}

TEST_P(LineReadAgainTest, AFileSavedAgainBeforeTheSecondReadIsReadAgain) {
  RemoveTheEntryHere();
  for (const bool same_size : {false, true}) {
    SCOPED_TRACE(same_size ? "the same size" : "another size");
    WriteBytes(file(), Theirs(same_size));
    // Saved again there once its lines were read: the line read again is
    // then another one, or the file's stamp another.
    const std::string again = Theirs(same_size, "saved again");
    ScriptedFiles files(file(), Alongside());
    files.after_read = [&](int n) {
      if (n != LinesRead(same_size)) return;
      WriteBytes(box_ / ".sync-tmp", again);
      std::filesystem::rename(box_ / ".sync-tmp", file());
    };
    clock_.pauses = 0;
    const SaveAtCloseResult r = CloseEarly(files);
    EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Merged);
    EXPECT_TRUE(r.written.ok());
    EXPECT_EQ(clock_.pauses, 1) << "the change between the reads was seen, and the file read again";
    EXPECT_TRUE(ReadBytes(file()) == TheOldWay(again));
    EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
  }
}

TEST_P(LineReadAgainTest, ASecondReadThatFailsIsTriedAgainAndAMissingFileGetsTheList) {
  RemoveTheEntryHere();
  for (const bool same_size : {false, true}) {
    SCOPED_TRACE(same_size ? "the same size" : "another size");
    const std::string theirs = Theirs(same_size);
    const std::string want = TheOldWay(theirs);
    WriteBytes(file(), theirs);
    ScriptedFiles files(file(), Alongside());
    files.failing_read = LinesRead(same_size) + 1;
    clock_.pauses = 0;
    SaveAtCloseResult r = CloseEarly(files);
    EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Merged);
    EXPECT_EQ(clock_.pauses, 1);
    EXPECT_TRUE(ReadBytes(file()) == want);

    // Gone before the second read: no sign of a delete, the list is saved.
    WriteBytes(file(), theirs);
    ScriptedFiles gone(file(), Alongside());
    gone.after_read = [&](int n) {
      if (n == LinesRead(same_size)) std::filesystem::remove(file());
    };
    r = CloseEarly(gone);
    EXPECT_EQ(r.outcome, SaveAtCloseResult::Outcome::Saved);
    EXPECT_TRUE(r.written.ok());
    std::string list_bytes;
    for (std::int32_t i = 1; i <= list_.Count(); ++i) {
      AppendAddressLine(list_.Item(i).Texts(), Codec(), list_bytes);
      list_bytes += "\r\n";
    }
    EXPECT_TRUE(ReadBytes(file()) == list_bytes);
    EXPECT_EQ(Names(), std::vector<std::string>{"Address.adr"});
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, LineReadAgainTest,
                         ::testing::Values(FirstLook::BeforeTheSave, FirstLook::AfterTheWriting,
                                           FirstLook::Alongside));

INSTANTIATE_TEST_SUITE_P(EveryOrder, FirstLookTest,
                         ::testing::Values(FirstLook::BeforeTheSave, FirstLook::AfterTheWriting,
                                           FirstLook::Alongside),
                         [](const ::testing::TestParamInfo<FirstLook>& info) {
                           switch (info.param) {
                             case FirstLook::BeforeTheSave: return std::string("BeforeTheSave");
                             case FirstLook::AfterTheWriting: return std::string("AfterTheWriting");
                             case FirstLook::Alongside: return std::string("Alongside");
                           }
                           return std::string();
                         });

// The gate of a save: stopped between two pieces, it writes nothing more,
// forces nothing to the disk and leaves the file; dropped at the end, the
// same; let through, it replaces the file with the list's bytes.
TEST(SaveGateTest, AStoppedOrDroppedSaveLeavesTheFileAndNoTemporaryFile) {
  Sandbox box;
  const std::filesystem::path file = box / "Address.adr";
  AddressList list;
  WriteBytes(box / "source.adr", FileOfEntries(20000, "x"));  // about 1.1 MB: five pieces
  ASSERT_TRUE(ReadAddressFile(box / "source.adr", list, Codec(), SystemFileOps()));
  const std::string ours = ReadBytes(box / "source.adr");
  std::filesystem::remove(box / "source.adr");

  struct Case {
    const char* what;
    int pieces_let_through;  // go_on says yes this many times, then no (-1: always yes)
    bool replace;
    bool replaced;
  };
  for (const Case& c : {Case{"stopped at once", 0, true, false}, Case{"stopped after two pieces", 2, true, false},
                        Case{"dropped at the end", -1, false, false}, Case{"let through", -1, true, true}}) {
    SCOPED_TRACE(c.what);
    WriteBytes(file, "old\r\n");
    ScriptedFiles files(file, false);
    int asked = 0;
    SaveGate gate;
    gate.go_on = [&] { return c.pieces_let_through < 0 || asked++ < c.pieces_let_through; };
    gate.replace = [&] { return c.replace; };
    bool replaced = !c.replaced;
    ASSERT_TRUE(WriteAddressFileIf(file, list, Codec(), files, gate, replaced));
    EXPECT_EQ(replaced, c.replaced);
    EXPECT_TRUE(ReadBytes(file) == (c.replaced ? ours : "old\r\n"));
    EXPECT_EQ(files.Flushes(), c.replaced ? 1 : 0);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(box.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Address.adr"});
  }
}

}  // namespace
}  // namespace ostrel
