// The system's file layer under conditions a desktop meets: a file name
// that is not a regular file, the user's own locale, a private file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <functional>
#include <string>

#include "core/address_file.hpp"
#include "reliability/reliability_support.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/posix/error_text.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::DirectoryNames;
using testing::ReadBytes;
using testing::RunInChild;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;

// Reading a FIFO would wait for a writer forever, and a device such as
// /dev/zero never ends: the start would hang or use up all memory. Each is
// refused as no regular file, and the read is given ten seconds in a child
// so that a fault shows as a failure instead of a hung test.
TEST(PosixFileLayerTest, ANameThatIsNoRegularFileIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"a link to /dev/zero",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"a link to /dev/null",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    const auto path = box / "Address.adr";
    c.make(path);
    const std::string outcome = RunInChild([&] {
      ::alarm(10);
      AddressList list;
      const IoStatus s = ReadAddressFile(path, list, SystemCodec(), SystemFileOps());
      if (s.ok()) return "read " + std::to_string(list.Count());
      std::string whole;
      const IoStatus all = SystemFileOps().ReadAll(path, whole);
      if (all.ok()) return "read all " + std::to_string(whole.size());
      char buffer[64];
      std::size_t size = 0;
      const IoStatus into = SystemFileOps().ReadInto(path, buffer, sizeof buffer, size);
      if (into.ok()) return "read into " + std::to_string(size);
      return ToUtf8(s.error().cause) + " | " + s.error().path.string() + " | " + ToUtf8(all.error().cause) +
             " | " + ToUtf8(into.error().cause);
    });
    EXPECT_EQ(outcome, "通常のファイルではありません。 | " + path.string() +
                           " | 通常のファイルではありません。 | 通常のファイルではありません。");
  }
}

// A read straight into the caller's buffer: the whole file when it fits,
// the buffer full when the file holds as much or more (so that one byte of
// room more than expected tells a file that grew), reads of any size of
// piece, the system's own pieces included.
TEST(PosixFileLayerTest, ReadIntoFillsTheBufferWithTheFileUpToItsRoom) {
  Sandbox box;
  const auto path = box / "bytes.bin";
  std::string bytes;
  for (int i = 0; i < 700'000; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  WriteBytes(path, bytes);
  for (const std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{699'999}, std::size_t{700'000},
                                 std::size_t{700'001}, std::size_t{900'000}}) {
    SCOPED_TRACE(room);
    std::string buffer(room, '\0');
    std::size_t size = 99;
    ASSERT_TRUE(SystemFileOps().ReadInto(path, buffer.data(), room, size).ok());
    ASSERT_EQ(size, std::min(room, bytes.size()));
    EXPECT_EQ(buffer.substr(0, size), bytes.substr(0, size));
  }
  std::size_t size = 0;
  char buffer[8];
  const IoStatus missing = SystemFileOps().ReadInto(box / "missing", buffer, sizeof buffer, size);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, IoError::Kind::NotFound);
}

// The usual causes are Japanese, like the messages they stand in; any
// other is the C library's text in the C locale, whatever locale the toolkit
// set: taken as bytes from the user's locale, a Japanese system's UTF-8
// message became one code unit per byte, unreadable in the message box.
TEST(PosixFileLayerTest, CausesAreJapaneseOrTheCLocalesText) {
  const struct {
    int error;
    std::u16string_view cause;
  } table[] = {
      {EACCES, u"アクセスが拒否されました。"},
      {EPERM, u"アクセスが拒否されました。"},
      {ENOSPC, u"ディスクの空き領域が足りません。"},
      {EDQUOT, u"ディスクの使用量の上限を超えています。"},
      {EROFS, u"読み取り専用のファイルシステムです。"},
      {EISDIR, u"ファイルではなくフォルダーです。"},
      {ENOENT, u"ファイルまたはフォルダーが見つかりません。"},
      {ENOTDIR, u"パスの途中にフォルダーでないものがあります。"},
      {EFBIG, u"ファイルが大きすぎます。"},
      {EIO, u"入出力エラーが起きました。"},
      {ENAMETOOLONG, u"ファイル名が長すぎます。"},
      {ELOOP, u"シンボリックリンクの参照が多すぎます。"},
      {EMFILE, u"開いているファイルが多すぎます。"},
      {ENFILE, u"開いているファイルが多すぎます。"},
      {EEXIST, u"ファイルが既にあります。"},
      {EBUSY, u"ファイルが使用中です。"},
      {ETXTBSY, u"ファイルが実行中のため使用できません。"},
      {ENOMEM, u"メモリが足りません。"},
      {EXDEV, u"別のファイルシステムへは移せません。"},
  };
  for (const auto& row : table) EXPECT_EQ(ErrorCause(row.error), row.cause) << row.error;

  const char* locale = std::setlocale(LC_ALL, "ja_JP.UTF-8");
  if (locale == nullptr) locale = std::setlocale(LC_ALL, "ja_JP.utf8");
  const std::u16string other = ErrorCause(ENOTSOCK);
  Sandbox dir;
  AddressList list;
  std::string bytes;
  const IoStatus missing = SystemFileOps().ReadAll(dir / "missing", bytes);
  std::filesystem::create_directory(dir / "Address.adr");
  const IoStatus directory = ReadAddressFile(dir / "Address.adr", list, SystemCodec(), SystemFileOps());
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(ToUtf8(other), "Socket operation on non-socket") << (locale ? "in the Japanese locale" : "");
  ASSERT_FALSE(missing.ok());
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(missing.error().cause, u"ファイルまたはフォルダーが見つかりません。");
  EXPECT_EQ(directory.error().cause, u"ファイルではなくフォルダーです。");
}

// A file the user made private stays private after a save: the new file
// takes the old one's permissions instead of the default ones.
TEST(PosixFileLayerTest, ASaveKeepsTheFilesPermissions) {
  for (const mode_t mode : {0600, 0640, 0604, 0666}) {
    SCOPED_TRACE(mode);
    Sandbox dir;
    const auto path = dir / "Address.adr";
    WriteBytes(path, "old,,,\r\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    AddressList list;
    list.Add(u"new");
    ASSERT_TRUE(WriteAddressFile(path, list, SystemCodec(), SystemFileOps()).ok());
    EXPECT_EQ(ReadBytes(path), "new,,,\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

using testing::DirectoryNames;
using testing::ReadBytes;
using testing::RunInChild;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;

// A list of one entry, the one the saves below write.
struct OneEntry {
  explicit OneEntry(std::u16string name) { list.Add(std::move(name)); }
  operator const AddressList&() const { return list; }  // NOLINT: stands for the list
  AddressList list;
};

// A save through a symbolic link replaces the file the link ends at and
// leaves the link as it was, whatever form its target takes; the next start
// reads the new entries through the link.
TEST(PosixFileLayerTest, ASaveGoesThroughASymbolicLink) {
  struct Case {
    const char* what;
    std::string link_text;  // what the link holds, "@" standing for the sandbox
    std::string target;     // the file it ends at, in the sandbox
    bool target_exists;
  };
  const Case cases[] = {
      {"relative, same folder", "real.adr", "real.adr", true},
      {"relative, another folder", "../data/real.adr", "data/real.adr", true},
      {"absolute", "@/data/real.adr", "data/real.adr", true},
      {"through a second link", "second.adr", "data/real.adr", true},
      {"dangling", "../data/new.adr", "data/new.adr", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    std::filesystem::create_directory(box / "app");
    std::filesystem::create_directory(box / "data");
    const auto link = box / "app" / "Address.adr";
    std::string link_text = c.link_text;
    if (link_text.rfind('@', 0) == 0) link_text = box.path().string() + link_text.substr(1);
    if (c.link_text == "second.adr")
      std::filesystem::create_symlink("../data/real.adr", box / "app" / "second.adr");
    const auto target = c.link_text == "real.adr" ? box / "app" / "real.adr" : box / c.target;
    if (c.target_exists) WriteBytes(target, "old,,,\r\n");
    std::filesystem::create_symlink(link_text, link);

    AddressList read;
    ASSERT_TRUE(ReadAddressFile(link, read, SystemCodec(), SystemFileOps()).ok());
    EXPECT_EQ(read.Count(), c.target_exists ? 1 : 0);
    ASSERT_TRUE(WriteAddressFile(link, OneEntry(u"new"), SystemCodec(), SystemFileOps()).ok());

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), link_text);
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(ReadBytes(target), "new,,,\r\n");
    EXPECT_EQ(ReadBytes(link), "new,,,\r\n");
    for (const auto& dir : {box / "app", box / "data"}) {
      for (const auto& name : DirectoryNames(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
}

// The temporary file of a save through a link lies beside the target, and
// so does the leftover of a save cut short: the start sweeps it there.
TEST(PosixFileLayerTest, LeftoversBesideALinksTargetAreSwept) {
  Sandbox box;
  std::filesystem::create_directory(box / "data");
  WriteBytes(box / "data" / "real.adr", "a,,,\r\n");
  std::filesystem::create_symlink("data/real.adr", box / "Address.adr");
  const auto leftover = box / "data" / TemporaryFileName(box / "data" / "real.adr", 42);
  WriteBytes(leftover, "half");
  AddressList list;
  ASSERT_TRUE(ReadAddressFile(box / "Address.adr", list, SystemCodec(), SystemFileOps()).ok());
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_EQ(list.Count(), 1);
}

TEST(PosixFileLayerTest, LinksInALoopAreNotReplaced) {
  Sandbox box;
  std::filesystem::create_symlink("b.adr", box / "Address.adr");
  std::filesystem::create_symlink("Address.adr", box / "b.adr");
  const IoStatus s = WriteAddressFile(box / "Address.adr", OneEntry(u"x"), SystemCodec(), SystemFileOps());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().cause, u"シンボリックリンクの参照が多すぎます。");
  EXPECT_TRUE(std::filesystem::is_symlink(box / "Address.adr"));
  EXPECT_TRUE(std::filesystem::is_symlink(box / "b.adr"));
}

// A file without write permission is not replaced, though its folder would
// allow the rename. The permission bits decide, so that this holds when the
// program runs as root too.
TEST(PosixFileLayerTest, AFileWithoutWritePermissionIsRefused) {
  for (const mode_t mode : {0444, 0400, 0440, 0004, 0000}) {
    SCOPED_TRACE(mode);
    Sandbox box;
    const auto path = box / "Address.adr";
    WriteBytes(path, "old,,,\r\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    std::filesystem::create_symlink("Address.adr", box / "link.adr");
    for (const auto& name : {path, box / "link.adr"}) {
      const IoStatus s = WriteAddressFile(name, OneEntry(u"new"), SystemCodec(), SystemFileOps());
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.error().kind, IoError::Kind::ReadOnly);
      EXPECT_EQ(s.error().path, path);
      EXPECT_EQ(s.error().cause, u"ファイルが読み取り専用です。");
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_THAT(DirectoryNames(box.path()), ::testing::UnorderedElementsAre("Address.adr", "link.adr"));
    // Modes without the owner's read bit: only root could read the bytes back.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadBytes(path), "old,,,\r\n");
  }
}

// Another user's file in a folder open to all: its write bits are set, but
// not for this user, who is refused as well.
TEST(PosixFileLayerTest, AFileOnlyAnotherUserMayWriteIsRefused) {
  Sandbox box;
  const auto path = box / "Address.adr";
  WriteBytes(path, "old,,,\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(box.path().c_str(), 0777), 0);
  if (!testing::RunningAsRoot()) GTEST_SKIP() << "needs a file of another user: run as root";
  const std::string outcome = RunInChild(
      [&] {
        const IoStatus s = WriteAddressFile(path, OneEntry(u"new"), SystemCodec(), SystemFileOps());
        return s.ok() ? std::string("saved") : ToUtf8(s.error().cause);
      },
      true);
  if (outcome == "child: cannot drop root") GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(outcome, "ファイルが読み取り専用です。");
  EXPECT_EQ(ReadBytes(path), "old,,,\r\n");
}

// A save by root of another user's file leaves it that user's: the new file
// gets the old one's owner, group and permissions before it takes its place
// (one run as root once made a nobody-owned file root's, and nobody's next
// save failed). Run in a child, which does the save as root.
TEST(PosixFileLayerTest, ASaveByRootKeepsTheOwnerGroupAndModeOfTheFile) {
  if (!testing::RunningAsRoot()) GTEST_SKIP() << "needs root to give a file to another user";
  const struct {
    uid_t uid;
    gid_t gid;
    mode_t mode;
  } cases[] = {{65534, 65534, 0644}, {65534, 65534, 0600}, {65534, 0, 0640}, {0, 65534, 0604}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.uid) + ":" + std::to_string(c.gid) + " " + std::to_string(c.mode));
    Sandbox box;
    const auto path = box / "Address.adr";
    WriteBytes(path, "old,,,\r\n");
    ASSERT_EQ(::chown(path.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const std::string outcome = RunInChild([&] {
      const IoStatus s = WriteAddressFile(path, OneEntry(u"new"), SystemCodec(), SystemFileOps());
      return s.ok() ? std::string("saved") : ToUtf8(s.error().cause);
    });
    EXPECT_EQ(outcome, "saved");
    EXPECT_EQ(ReadBytes(path), "new,,,\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.gid);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_THAT(DirectoryNames(box.path()), ::testing::ElementsAre("Address.adr"));
  }
}

// A user who may write another user's file (mode 0666) in a folder open to
// all cannot give a new file that owner: the save says so and the old file
// stays, bytes, owner and mode, rather than becoming the saver's.
TEST(PosixFileLayerTest, AnOwnerThatCannotBeKeptFailsTheSaveAndKeepsTheFile) {
  if (!testing::RunningAsRoot()) GTEST_SKIP() << "needs a file of another user: run as root";
  Sandbox box;
  const auto path = box / "Address.adr";
  WriteBytes(path, "old,,,\r\n");
  ASSERT_EQ(::chown(path.c_str(), 54321, 54321), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(box.path().c_str(), 0777), 0);
  const std::string outcome = RunInChild(
      [&] {
        const IoStatus s = WriteAddressFile(path, OneEntry(u"new"), SystemCodec(), SystemFileOps());
        return s.ok() ? std::string("saved") : ToUtf8(s.error().path.u16string() + u"\n" + s.error().cause);
      },
      true);
  if (outcome == "child: cannot drop root") GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(outcome, path.string() + "\n" + ToUtf8(kOwnerNotKeptCause) + ToUtf8(ErrorCause(EPERM)));
  EXPECT_EQ(ReadBytes(path), "old,,,\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 54321u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_THAT(DirectoryNames(box.path()), ::testing::ElementsAre("Address.adr"));
}

}  // namespace
}  // namespace ostrel
