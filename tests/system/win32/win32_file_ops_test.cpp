// The Win32 file layer: the safe replace by MoveFileExW and its failures,
// which must leave the old file as it was and say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "core/ports/file_ops.hpp"
#include "core/safe_file.hpp"
#include "gui/win32/win32_test_support.hpp"
#include "support/call_log.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"
#include "system/win32/error_text.hpp"

namespace ostrel::testing {
namespace {

std::size_t Temporaries(const std::filesystem::path& dir) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".tmp") ++count;
  }
  return count;
}

TEST(Win32FileOpsTest, SafeSaveReplacesTheFileAndLeavesNoTemporary) {
  Sandbox sandbox;
  const auto target = sandbox / "Address.adr";
  WriteBytes(target, "old content that is longer than the new\r\n");
  ASSERT_TRUE(SaveFileSafely(target, "new\r\n", SystemFileOps()).ok());
  EXPECT_EQ(ReadBytes(target), "new\r\n");
  EXPECT_EQ(Temporaries(sandbox.path()), 0u);
}

TEST(Win32FileOpsTest, AFailedReplaceKeepsTheOldFileAndTellsWhy) {
  Sandbox sandbox;
  const auto target = sandbox / "Address.adr";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> undo;
  };
  // A target held open without delete sharing cannot be replaced.
  HANDLE held = INVALID_HANDLE_VALUE;
  const Case cases[] = {
      {"target held open",
       [&] {
         held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
       },
       [&] { CloseHandle(held); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(target, "old\r\n");
    c.arrange();
    const IoStatus status = SaveFileSafely(target, "new\r\n", SystemFileOps());
    c.undo();
    ASSERT_FALSE(status.ok());
    // In Japanese, from the table of common causes, whatever the system's
    // language.
    const std::u16string& cause = status.error().cause;
    EXPECT_TRUE(cause == u"ファイルは別のプログラムが使用中です。" || cause == u"アクセスが拒否されました。")
        << ToUtf8(cause);
    EXPECT_EQ(ReadBytes(target), "old\r\n");
    EXPECT_EQ(Temporaries(sandbox.path()), 0u) << "the temporary file is removed";
  }
  // A folder in the file's place is not replaced by a file.
  const auto folder = sandbox / "Folder.adr";
  std::filesystem::create_directory(folder);
  const IoStatus status = SaveFileSafely(folder, "new\r\n", SystemFileOps());
  ASSERT_FALSE(status.ok());
  EXPECT_FALSE(status.error().cause.empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(Temporaries(sandbox.path()), 0u);
}

// A file with the read-only attribute is not replaced, although
// MoveFileExW would do it under Wine: the save is refused before anything
// is written.
TEST(Win32FileOpsTest, AReadOnlyFileIsRefused) {
  Sandbox sandbox;
  const auto target = sandbox / "Address.adr";
  WriteBytes(target, "old\r\n");
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  const IoStatus status = SaveFileSafely(target, "new\r\n", SystemFileOps());
  const DWORD attributes = GetFileAttributesW(target.c_str());
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, IoError::Kind::ReadOnly);
  EXPECT_EQ(status.error().path, target);
  // Told in Japanese: Wine has no text of its own for this code.
  EXPECT_EQ(status.error().cause, u"ファイルが読み取り専用です。") << ToUtf8(status.error().cause);
  EXPECT_EQ(ReadBytes(target), "old\r\n");
  EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Temporaries(sandbox.path()), 0u);
}

// A save through a symbolic link replaces the file it ends at; the link
// stays a link. Where the system does not name the file a link ends at
// (Wine), the save is refused instead: never is the link replaced by a file
// and its target left stale. Skipped where no one may make a link.
TEST(Win32FileOpsTest, ASaveGoesThroughASymbolicLinkOrIsRefused) {
  Sandbox sandbox;
  std::filesystem::create_directory(sandbox / "data");
  const auto real = sandbox / "data" / "real.adr";
  const auto link = sandbox / "Address.adr";
  for (const std::wstring& to : {real.wstring(), std::wstring(L"data\\real.adr")}) {
    SCOPED_TRACE(std::filesystem::path(to).string());
    WriteBytes(real, "old\r\n");
    DeleteFileW(link.c_str());
    if (!CreateSymbolicLinkW(link.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
      GTEST_SKIP() << "no symbolic links here, error " << GetLastError();
    // Wine 8 reports success but makes a link that the Windows calls cannot
    // see at all: nothing to save through there.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
      GTEST_SKIP() << "the link is not seen as a link here";
    const IoStatus status = SaveFileSafely(link, "new\r\n", SystemFileOps());
    EXPECT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "still a link";
    if (status.ok()) {
      EXPECT_EQ(ReadBytes(real), "new\r\n");
    } else {
      EXPECT_FALSE(status.error().cause.empty());
      EXPECT_EQ(ReadBytes(real), "old\r\n");
    }
    EXPECT_EQ(Temporaries(sandbox.path()), 0u);
    EXPECT_EQ(Temporaries(sandbox / "data"), 0u);
  }
}

// One file by every spelling of its path and through a hard link; another
// file, or a name that is not there, is not it.
TEST(Win32FileOpsTest, SameFileComparesTheFilesThemselves) {
  Sandbox sandbox;
  const auto file = sandbox / "Address.adr";
  WriteBytes(file, "a\r\n");
  WriteBytes(sandbox / "other.adr", "a\r\n");
  std::filesystem::create_directory(sandbox / "sub");
  ASSERT_TRUE(CreateHardLinkW((sandbox / "hard.adr").c_str(), file.c_str(), nullptr));
  FileOps& files = SystemFileOps();
  for (const std::filesystem::path& same :
       {file, sandbox / "ADDRESS.ADR", sandbox / "sub" / ".." / "Address.adr", sandbox / "hard.adr",
        std::filesystem::path(sandbox.path().wstring() + L"/./Address.adr")}) {
    EXPECT_TRUE(files.SameFile(same, file)) << same;
  }
  for (const std::filesystem::path& other :
       {sandbox / "other.adr", sandbox / "missing.adr", sandbox / "sub"}) {
    EXPECT_FALSE(files.SameFile(other, file)) << other;
  }
}

TEST(Win32FileOpsTest, MissingFilesAreToldApartFromOtherFailures) {
  Sandbox sandbox;
  std::string bytes;
  const IoStatus missing = SystemFileOps().ReadAll(sandbox / "none.adr", bytes);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, IoError::Kind::NotFound);
  const IoStatus folder = SystemFileOps().ReadAll(sandbox.path(), bytes);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().kind, IoError::Kind::Other);
  EXPECT_TRUE(SystemFileOps().Remove(sandbox / "none.adr").ok()) << "deleting a missing file is no failure";
}

TEST(Win32FileOpsTest, CreateIfMissingLeavesAnExistingFileAlone) {
  Sandbox sandbox;
  const auto path = sandbox / "Address.adr";
  ASSERT_TRUE(SystemFileOps().CreateIfMissing(path).ok());
  EXPECT_EQ(ReadBytes(path), "");
  WriteBytes(path, "kept\r\n");
  ASSERT_TRUE(SystemFileOps().CreateIfMissing(path).ok());
  EXPECT_EQ(ReadBytes(path), "kept\r\n");
}

TEST(Win32FileOpsTest, TemporariesAreNamedAfterTheTargetAndListed) {
  Sandbox sandbox;
  const auto target = sandbox / "Address.adr";
  std::filesystem::path temp;
  FileOps::Handle handle{};
  ASSERT_TRUE(SystemFileOps().CreateTemp(target, temp, handle).ok());
  ASSERT_TRUE(SystemFileOps().Close(handle).ok());
  EXPECT_EQ(temp.parent_path(), sandbox.path());
  const std::wstring name = temp.filename().wstring();
  EXPECT_TRUE(IsTemporaryFileName(target, temp.filename())) << std::filesystem::path(name).string();
  std::filesystem::create_directory(sandbox / "folder");
  const auto listed = SystemFileOps().List(sandbox.path());
  EXPECT_EQ(listed, std::vector<std::filesystem::path>{temp.filename()}) << "files only";
  RemoveStaleTemporaries(target, SystemFileOps());
  EXPECT_FALSE(std::filesystem::exists(temp));
}

// Beyond MAX_PATH (260): the manifest declares the programs long-path
// aware, which holds only while the file layer takes such paths whole.
TEST(Win32FileOpsTest, PathsBeyondMaxPathAreReadAndSavedSafely) {
  Sandbox sandbox;
  for (const std::size_t length : {std::size_t{258}, std::size_t{312}}) {
    SCOPED_TRACE(length);
    // Folders of 40 characters down to the length, then Address.adr.
    const std::wstring file_name = L"Address.adr";
    std::filesystem::path dir = sandbox.path() / std::to_wstring(length);
    while (dir.wstring().size() + 1 + 40 + 1 + file_name.size() <= length) dir /= std::wstring(40, L'd');
    const std::size_t rest = length - dir.wstring().size() - 1 - 1 - file_name.size();
    ASSERT_GT(rest, 0u);
    dir /= std::wstring(rest, L'e');
    const std::filesystem::path target = dir / file_name;
    ASSERT_EQ(target.wstring().size(), length);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    ASSERT_FALSE(error) << error.message();
    FileOps& files = SystemFileOps();
    ASSERT_TRUE(SaveFileSafely(target, "first\r\n", files).ok());
    ASSERT_TRUE(SaveFileSafely(target, "second\r\n", files).ok()) << "replaced over the old file";
    std::string read;
    ASSERT_TRUE(files.ReadAll(target, read).ok());
    EXPECT_EQ(read, "second\r\n");
    // Listed by the file layer: the C runtime's own listing stops at MAX_PATH.
    const std::vector<std::filesystem::path> left = files.List(dir);
    EXPECT_EQ(left, (std::vector<std::filesystem::path>{file_name})) << "no temporary file is left";
  }
}

TEST(Win32FileOpsTest, ExecutableDirectoryHoldsTheRunningProgram) {
  EXPECT_TRUE(std::filesystem::exists(ExecutableDirectory() / "ostrel_win32_tests.exe"));
}

// The common causes in Japanese whatever the system's language, and never
// the bare code of one that the system has no text for.
TEST(Win32ErrorTextTest, CommonCausesAreJapaneseFromTheTable) {
  const struct {
    DWORD code;
    std::u16string_view text;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, u"ファイルは別のプログラムが使用中です。"},
      {ERROR_ACCESS_DENIED, u"アクセスが拒否されました。"},
      {ERROR_DISK_FULL, u"ディスクの空き領域が足りません。"},
      {ERROR_HANDLE_DISK_FULL, u"ディスクの空き領域が足りません。"},
      {ERROR_FILE_READ_ONLY, u"ファイルが読み取り専用です。"},
      {ERROR_PATH_NOT_FOUND, u"パスが見つかりません。"},
      {ERROR_FILE_NOT_FOUND, u"ファイルが見つかりません。"},
      {ERROR_WRITE_PROTECT, u"メディアが書き込み禁止になっています。"},
      {ERROR_LOCK_VIOLATION, u"ファイルの一部が別のプログラムによってロックされています。"},
      {ERROR_FILENAME_EXCED_RANGE, u"ファイル名が長すぎます。"},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::SystemErrorText(c.code), c.text) << c.code;
  // A code no one has a text for is named as a number, in Japanese words.
  EXPECT_EQ(win32::SystemErrorText(0x2FFFFFFF), u"Windows のエラー 805306367");
  // Every entry of the table is Japanese and ends as a sentence.
  for (const auto& cause : win32::kErrorCauses) {
    EXPECT_EQ(cause.text.back(), u'。') << cause.code;
  }
}

}  // namespace
}  // namespace ostrel::testing
