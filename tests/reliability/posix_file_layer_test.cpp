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
#include "reliability_support.hpp"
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
      return ToUtf8(s.error().cause) + " | " + s.error().path.string() + " | " + ToUtf8(all.error().cause);
    });
    EXPECT_EQ(outcome,
              "通常のファイルではありません。 | " + path.string() + " | 通常のファイルではありません。");
  }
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
