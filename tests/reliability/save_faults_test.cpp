// Every step of saving Address.adr made to fail in turn, through the file
// layer's seam and through real system limits: the old file stays intact
// byte for byte, no temporary file is left or read as data, and the failure
// comes back with the path and the system's cause, up to the message the
// main window shows at close.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/main_window_texts.hpp"
#include "core/address_file.hpp"
#include "reliability_support.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/posix/error_text.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::AwkwardEntries;
using testing::DirectoryNames;
using testing::Entries;
using testing::FaultyFileOps;
using testing::FileOp;
using testing::InNameOrder;
using testing::KindOf;
using testing::MainWindowRig;
using testing::ReadBytes;
using testing::RunInChild;
using testing::Sandbox;
using testing::WriteBytes;

struct Fault {
  FileOp step;
  // For a failing write: how much of the new content reaches the disk, as
  // a share of it (0 to 1).
  double written_share;
  int error;
  // The clean-up of the temporary file fails too.
  bool removal_fails;
};

std::string Describe(const Fault& f) {
  return std::string(testing::NameOf(f.step)) + " at " + std::to_string(f.written_share) + " with " +
         std::strerror(f.error) + (f.removal_fails ? ", removal failing" : "");
}

// Every step of a save, each with the errors a real system gives there.
const std::vector<Fault>& Faults() {
  static const std::vector<Fault> faults = [] {
    std::vector<Fault> v;
    for (int e : {EACCES, ENOSPC, EROFS, EMFILE, EDQUOT}) v.push_back({FileOp::CreateTemp, 0, e, false});
    for (double share : {0.0, 1e-9, 0.25, 0.5, 0.75, 0.999999}) {
      for (int e : {ENOSPC, EIO, EFBIG, EDQUOT}) v.push_back({FileOp::Write, share, e, false});
    }
    for (int e : {EIO, ENOSPC, EDQUOT}) v.push_back({FileOp::Flush, 0, e, false});
    for (int e : {EIO, ENOSPC}) v.push_back({FileOp::Close, 0, e, false});
    for (int e : {EACCES, EPERM, EBUSY, EXDEV, EROFS, ENOSPC, EISDIR})
      v.push_back({FileOp::Replace, 0, e, false});
    // The failed step's clean-up failing as well leaves a temporary behind.
    v.push_back({FileOp::Write, 0.5, ENOSPC, true});
    v.push_back({FileOp::Flush, 0, EIO, true});
    v.push_back({FileOp::Replace, 0, EACCES, true});
    return v;
  }();
  return faults;
}

class SaveFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_entries_ = AwkwardEntries(1500, 1);
    AddressList old_list;
    testing::Fill(old_list, old_entries_);
    old_bytes_ = EncodeAddressFile(old_list, SystemCodec());
    testing::Fill(new_list_, AwkwardEntries(1700, 2));
    new_bytes_ = EncodeAddressFile(new_list_, SystemCodec());
  }

  std::vector<AddressEntry> old_entries_;
  std::string old_bytes_;
  AddressList new_list_;
  std::string new_bytes_;
};

TEST_F(SaveFaultTest, NoFailingStepHarmsTheOldFile) {
  int faults_injected = 0;
  for (const Fault& fault : Faults()) {
    SCOPED_TRACE(Describe(fault));
    Sandbox dir;
    const auto path = dir / "Address.adr";
    WriteBytes(path, old_bytes_);

    FaultyFileOps files;
    files.Fail(fault.step,
               {.error = fault.error,
                .write_limit = static_cast<std::size_t>(fault.written_share * new_bytes_.size())});
    if (fault.removal_fails) files.Fail(FileOp::Remove);
    const IoStatus s = WriteAddressFile(path, new_list_, SystemCodec(), files);
    ++faults_injected;
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().cause, FaultyFileOps::CauseOf(fault.error)) << "the system's cause, unchanged";
    if (fault.step == FileOp::CreateTemp) {
      EXPECT_EQ(s.error().kind, IoError::Kind::NoTemporaryFile);
      EXPECT_EQ(s.error().path, dir.path()) << "the folder is named";
    } else {
      EXPECT_EQ(s.error().path.parent_path(), dir.path()) << s.error().path;
    }
    EXPECT_EQ(files.Calls(FileOp::Replace), fault.step == FileOp::Replace ? 1 : 0)
        << "nothing replaced after a failure";
    if (fault.step == FileOp::Write) {
      EXPECT_LT(files.BytesWritten(), new_bytes_.size());
    }

    EXPECT_EQ(ReadBytes(path), old_bytes_) << "the old file, byte for byte";
    const auto names = DirectoryNames(dir.path());
    if (!fault.removal_fails) {
      EXPECT_THAT(names, ::testing::ElementsAre("Address.adr")) << "the temporary file is removed";
    }

    // The next start reads the old entries, whatever was left behind, and
    // clears the leftovers.
    AddressList read;
    ASSERT_TRUE(ReadAddressFile(path, read, SystemCodec(), SystemFileOps()).ok());
    EXPECT_EQ(Entries(read), InNameOrder(old_entries_));
    EXPECT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));
  }
  RecordProperty("faults_injected", faults_injected);
  std::cout << "[ figures  ] save faults injected: " << faults_injected << "\n";
}

TEST_F(SaveFaultTest, AFailedFirstSaveCreatesNoFile) {
  for (const FileOp step :
       {FileOp::CreateTemp, FileOp::Write, FileOp::Flush, FileOp::Close, FileOp::Replace}) {
    SCOPED_TRACE(testing::NameOf(step));
    Sandbox dir;
    FaultyFileOps files;
    files.Fail(step, {.write_limit = 10});
    EXPECT_FALSE(WriteAddressFile(dir / "Address.adr", new_list_, SystemCodec(), files).ok());
    EXPECT_TRUE(DirectoryNames(dir.path()).empty());
  }
}

// The same through the system itself: a file size limit makes the real
// write() stop short and then fail with EFBIG at the chosen byte, as a full
// disk does. Run in a child, since the limit holds for the whole process.
TEST_F(SaveFaultTest, ARealWriteStoppingShortHarmsNothing) {
  const std::size_t limits[] = {0, 1, 4096, new_bytes_.size() / 2, new_bytes_.size() - 1};
  for (const std::size_t limit : limits) {
    SCOPED_TRACE(limit);
    Sandbox dir;
    const auto path = dir / "Address.adr";
    WriteBytes(path, old_bytes_);
    const std::string outcome = RunInChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG instead
      rlimit rl{};
      rl.rlim_cur = limit;
      rl.rlim_max = RLIM_INFINITY;
      if (::getrlimit(RLIMIT_FSIZE, &rl) != 0) return std::string("no getrlimit");
      rl.rlim_cur = limit;
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return std::string("no setrlimit");
      const IoStatus s = WriteAddressFile(path, new_list_, SystemCodec(), SystemFileOps());
      if (s.ok()) return std::string("saved");
      return s.error().path.filename().string() + "|" + testing::ToUtf8(s.error().cause);
    });
    EXPECT_THAT(outcome,
                ::testing::MatchesRegex("Address\\.adr\\.[0-9a-f]{16}\\.tmp\\|ファイルが大きすぎます。"))
        << outcome;
    EXPECT_EQ(ReadBytes(path), old_bytes_);
    EXPECT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));
  }
}

// At close, a failed save reaches the user: a Yes/No box naming the file and
// the cause. No keeps the window open with every entry, and the next close
// can still save them; Yes closes and leaves the old file as it was.
TEST_F(SaveFaultTest, AFailedSaveAtCloseIsToldAndNothingIsLost) {
  int faults_injected = 0;
  for (const Fault& fault : Faults()) {
    for (const bool close_anyway : {false, true}) {
      SCOPED_TRACE(Describe(fault) + (close_anyway ? ", user closes anyway" : ", user keeps the window"));
      Sandbox dir;
      const auto path = dir / "Address.adr";
      WriteBytes(path, old_bytes_);
      FaultyFileOps files;
      files.Fail(fault.step,
                 {.error = fault.error, .write_limit = static_cast<std::size_t>(fault.written_share * 1000)});
      if (fault.removal_fails) files.Fail(FileOp::Remove);
      MainWindowRig app(path, files);
      app.form.Form_Load();
      ASSERT_EQ(app.list.Count(), static_cast<std::int32_t>(old_entries_.size()));
      app.list.Add({u"added in this run", u"http://new/", u"", u""});
      const auto entries = Entries(app.list);

      app.services.message_answers.push_back(close_anyway ? Answer::Yes : Answer::No);
      ++faults_injected;
      EXPECT_EQ(app.form.Form_Unload(), close_anyway);
      ASSERT_EQ(app.services.messages.size(), 1u);
      // A temporary file that cannot be made blames the folder.
      const std::u16string folder = fault.step == FileOp::CreateTemp ? dir.path().u16string() : u"";
      EXPECT_EQ(app.services.messages[0].text,
                AddressWriteFailedText(path.u16string(), FaultyFileOps::CauseOf(fault.error), folder));
      EXPECT_EQ(KindOf(app.services.messages[0]), "Info+YesNo(No)");
      EXPECT_EQ(ReadBytes(path), old_bytes_);
      EXPECT_EQ(Entries(app.list), entries) << "the window still holds every entry";
      if (close_anyway) continue;

      // The disk has room again: the next close saves everything.
      files.Heal();
      EXPECT_TRUE(app.form.Form_Unload());
      EXPECT_EQ(app.services.messages.size(), 1u) << "no further question";
      AddressList read;
      ASSERT_TRUE(ReadAddressFile(path, read, SystemCodec(), SystemFileOps()).ok());
      EXPECT_EQ(Entries(read), entries);
      EXPECT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));
    }
  }
  std::cout << "[ figures  ] faults injected at close: " << faults_injected << "\n";
}

// Reading at start failing: the box names the file and the cause, the list
// stays empty, and the close replaces the file only after a Yes.
TEST_F(SaveFaultTest, AFileThatCannotBeReadAtStartIsToldAndKept) {
  struct ReadFault {
    FileOp step;
    int error;
    bool file_exists;
  };
  const ReadFault faults[] = {
      {FileOp::ReadPieces, EIO, true},         {FileOp::ReadPieces, EACCES, true},
      {FileOp::ReadPieces, ENOMEM, true},      {FileOp::CreateIfMissing, EACCES, false},
      {FileOp::CreateIfMissing, EROFS, false}, {FileOp::CreateIfMissing, ENOSPC, false},
  };
  for (const ReadFault& fault : faults) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(std::string(testing::NameOf(fault.step)) + " " + std::strerror(fault.error) +
                   (replace ? ", replaced" : ", kept"));
      Sandbox dir;
      const auto path = dir / "Address.adr";
      if (fault.file_exists) WriteBytes(path, old_bytes_);
      FaultyFileOps files;
      files.Fail(fault.step, {.error = fault.error});
      MainWindowRig app(path, files);
      app.form.Form_Load();
      ASSERT_EQ(app.services.messages.size(), 1u);
      EXPECT_EQ(app.services.messages[0].text,
                AddressReadFailedText(path.u16string(), FaultyFileOps::CauseOf(fault.error)));
      EXPECT_EQ(app.list.Count(), 0);

      files.Heal();
      app.list.Add(u"typed");
      app.services.message_answers.push_back(replace ? Answer::Yes : Answer::No);
      EXPECT_TRUE(app.form.Form_Unload());
      ASSERT_EQ(app.services.messages.size(), 2u);
      EXPECT_EQ(app.services.messages[1].text, AddressUnreadOverwriteText(path.u16string()));
      if (replace) {
        EXPECT_EQ(ReadBytes(path), "typed,,,\r\n");
      } else if (fault.file_exists) {
        EXPECT_EQ(ReadBytes(path), old_bytes_);
      } else {
        EXPECT_TRUE(DirectoryNames(dir.path()).empty());
      }
    }
  }
}

// A second copy that starts while the first is saving removes the first's
// temporary file as a leftover. The first save then fails at the rename and
// says so; the old file is intact, and a second close saves everything.
class SecondCopyStartsDuringFlush final : public FaultyFileOps {
 public:
  explicit SecondCopyStartsDuringFlush(std::filesystem::path path) : path_(std::move(path)) {}
  // The flush of the data file's save, not of the day's backup before it.
  IoStatus CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp, Handle& h) override {
    IoStatus made = FaultyFileOps::CreateTemp(target, temp, h);
    if (made.ok() && target == path_) save_ = h;
    return made;
  }
  IoStatus Flush(Handle h) override {
    if (!started_ && h == save_) {
      started_ = true;
      AddressList second;
      if (!ReadAddressFile(path_, second, SystemCodec(), SystemFileOps()).ok()) return Error(path_, EIO);
    }
    return FaultyFileOps::Flush(h);
  }

 private:
  static IoStatus Error(const std::filesystem::path& p, int e) {
    return IoError{IoError::Kind::Other, p, CauseOf(e)};
  }
  std::filesystem::path path_;
  Handle save_ = -1;
  bool started_ = false;
};

TEST_F(SaveFaultTest, ASecondCopyStartingDuringASaveMakesItFailLoudly) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, old_bytes_);
  SecondCopyStartsDuringFlush files(path);
  MainWindowRig app(path, files);
  app.form.Form_Load();
  app.list.Add(u"added");
  const auto entries = Entries(app.list);

  app.services.message_answers.push_back(Answer::No);
  EXPECT_FALSE(app.form.Form_Unload());
  ASSERT_EQ(app.services.messages.size(), 1u);
  EXPECT_EQ(app.services.messages[0].text, AddressWriteFailedText(path.u16string(), ErrorCause(ENOENT)));
  EXPECT_EQ(ReadBytes(path), old_bytes_);

  EXPECT_TRUE(app.form.Form_Unload());
  AddressList read;
  ASSERT_TRUE(ReadAddressFile(path, read, SystemCodec(), SystemFileOps()).ok());
  EXPECT_EQ(Entries(read), entries);
}

}  // namespace
}  // namespace ostrel
