// Damaged and hostile data files, each read at start and saved at close by
// the main window: nothing crashes, no entry is lost, and where the user
// must know, a message names the file and the cause.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/main_window_texts.hpp"
#include "core/address_file.hpp"
#include "reliability_support.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::DirectoryNames;
using testing::Entries;
using testing::KindOf;
using testing::MainWindowRig;
using testing::ReadBytes;
using testing::RunInChild;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// All bytes of a literal, NULs included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

struct HostileFile {
  const char* what;
  std::string bytes;
  std::int32_t entries;
  // The save gives the same bytes back (the lines are in name order and
  // already have the form the save writes).
  bool saved_unchanged;
};

std::vector<HostileFile> HostileFiles() {
  std::vector<HostileFile> files;
  // A comment of 50 MB: ASCII, two-byte characters and invalid bytes mixed.
  files.push_back({"a 50 MB line",
                   "name,http://u/,cat," + Repeat("abc\x83\x65\x83\x58\x81\x20z", 50'000'000 / 10) + "\r\n",
                   1, true});
  files.push_back({"a 5 MB line without a line end or a comma", Repeat("x", 5'000'000), 1, false});
  files.push_back({"NUL bytes in fields", Bytes("\0\0\0,x,y,z\r\na\0b,\0,,\0\r\n"), 2, true});
  files.push_back({"a file of NUL bytes", std::string(1 << 20, '\0'), 1, false});
  files.push_back({"invalid CP932 sequences",
                   "\x80,\xA0,\xFD\xFE\xFF,x\r\n"             // bytes that are no character
                   "\x81\x20,\x81\x7F,\x9F\xFD,\xEF\x40\r\n"  // lead bytes with a byte that cannot follow
                   "z,,,\x81\r\n"                             // a lead byte before the line end
                   "\x81,\x81,\x81,\x81\r\n"                  // a lead byte before each comma
                   "\x81%\x81%,not,escaped,\xFC\r\n"          // the escape marker, then invalid escapes
                   "last,,,\x9F",                             // a lead byte at the end of the file
                   6, false});
  files.push_back({"a file of only CRs", std::string(1 << 20, '\r'), 0, false});
  files.push_back({"a file of only LFs and CR LFs", Repeat("\n\r\n", 1 << 18), 0, false});
  files.push_back({"a UTF-16 file", Bytes("a\0,\0b\0,\0,\0\r\0\n\0"), 3, false});
  files.push_back({"an escaped line of nothing but escapes",
                   "\x81%%u0000%u%uZZZZ%2C%2c%0d%0A%25%,%,%%,%u12345\r\n", 1, false});
  return files;
}

TEST(HostileFileTest, EveryDamagedFileOpensAndClosesWithoutLoss) {
  std::size_t bytes_tried = 0;
  for (const HostileFile& hostile : HostileFiles()) {
    SCOPED_TRACE(hostile.what);
    Sandbox dir;
    const auto path = dir / "Address.adr";
    WriteBytes(path, hostile.bytes);
    bytes_tried += hostile.bytes.size();

    std::vector<AddressEntry> entries;
    {
      MainWindowRig app(path, SystemFileOps());
      app.form.Form_Load();
      EXPECT_TRUE(app.services.messages.empty()) << "a damaged file is still a file that can be read";
      ASSERT_EQ(app.list.Count(), hostile.entries);
      entries = Entries(app.list);
      EXPECT_TRUE(app.form.Form_Unload());
      EXPECT_TRUE(app.services.messages.empty());
    }
    const std::string saved = ReadBytes(path);
    if (hostile.saved_unchanged) {
      EXPECT_TRUE(saved == hostile.bytes) << "the save changed the file's bytes";
    }
    // The next run reads exactly the entries of the first, and its save
    // changes nothing more.
    MainWindowRig next(path, SystemFileOps());
    next.form.Form_Load();
    EXPECT_TRUE(Entries(next.list) == entries) << "entries changed across a save";
    EXPECT_TRUE(next.form.Form_Unload());
    EXPECT_TRUE(ReadBytes(path) == saved);
    EXPECT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));
  }
  std::cout << "[ figures  ] hostile files: " << HostileFiles().size() << ", " << bytes_tried << " bytes\n";
}

// A directory in the file's place: the start says so, and the close asks
// before trying to replace it; the entries typed in meanwhile stay in the
// window when the save fails.
TEST(HostileFileTest, ADirectoryNamedAddressAdr) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  std::filesystem::create_directory(path);
  WriteBytes(path / "inside", "kept");

  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "the user agrees to replace it" : "the user keeps it");
    MainWindowRig app(path, SystemFileOps());
    app.form.Form_Load();
    ASSERT_EQ(app.services.messages.size(), 1u);
    EXPECT_EQ(app.services.messages[0].text,
              AddressReadFailedText(path.u16string(), u"ファイルではなくフォルダーです。"));
    EXPECT_EQ(KindOf(app.services.messages[0]), "Info+Ok");
    EXPECT_EQ(app.list.Count(), 0);
    app.list.Add(u"typed after the start");

    app.services.message_answers = {overwrite ? Answer::Yes : Answer::No, Answer::No};
    const bool closed = app.form.Form_Unload();
    ASSERT_GE(app.services.messages.size(), 2u);
    EXPECT_EQ(app.services.messages[1].text, AddressUnreadOverwriteText(path.u16string()));
    EXPECT_EQ(KindOf(app.services.messages[1]), "Info+YesNo(No)");
    if (overwrite) {
      // The save fails on the directory; No keeps the window open.
      ASSERT_EQ(app.services.messages.size(), 3u);
      EXPECT_EQ(app.services.messages[2].text,
                AddressWriteFailedText(path.u16string(), u"ファイルではなくフォルダーです。"));
      EXPECT_FALSE(closed);
      EXPECT_EQ(app.list.Count(), 1);
    } else {
      EXPECT_TRUE(closed);
      EXPECT_EQ(app.services.messages.size(), 2u);
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(ReadBytes(path / "inside"), "kept");
    EXPECT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));
  }
}

// A sparse file of 3 GiB (no block on the disk) is far beyond what a read
// takes: refused by its size at once, told with the size, the window usable,
// and the close asks before replacing it (No by default): it stays as it was.
TEST(HostileFileTest, ASparseFileOfThreeGigabytesIsRefusedByItsSize) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  constexpr std::uint64_t kSize = std::uint64_t{3} << 30;
  {
    WriteBytes(path, "");
    std::filesystem::resize_file(path, kSize);  // as truncate -s 3G makes it
  }
  MainWindowRig app(path, SystemFileOps());
  app.form.Form_Load();
  ASSERT_EQ(app.services.messages.size(), 1u);
  EXPECT_EQ(app.services.messages[0].text,
            AddressReadFailedText(path.u16string(),
                                  u"ファイルが大きすぎます（3,221,225,472 バイト。読み込めるのは 536,870,912 "
                                  u"バイトまでです）。"));
  EXPECT_EQ(app.list.Count(), 0);
  app.list.Add(u"typed after the start");
  EXPECT_EQ(app.list.Count(), 1);

  app.services.message_answers = {Answer::No};
  EXPECT_TRUE(app.form.Form_Unload());
  ASSERT_EQ(app.services.messages.size(), 2u);
  EXPECT_EQ(app.services.messages[1].text, AddressUnreadOverwriteText(path.u16string()));
  EXPECT_EQ(KindOf(app.services.messages[1]), "Info+YesNo(No)");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kSize);
  EXPECT_EQ(st.st_blocks, 0) << "the file was written";
  EXPECT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));
}

// What one run in a read-only directory showed the user, for the parent.
std::string RunInReadOnlyDirectory(const std::filesystem::path& path) {
  MainWindowRig app(path, SystemFileOps());
  app.form.Form_Load();
  const std::int32_t read = app.list.Count();
  app.list.Add(u"new");
  app.services.message_answers = {Answer::Yes, Answer::Yes, Answer::Yes};
  const bool closed = app.form.Form_Unload();
  std::string out = "read " + std::to_string(read) + (closed ? ", closed" : ", kept open");
  for (const auto& m : app.services.messages) out += "\n" + KindOf(m) + " " + ToUtf8(m.text);
  return out;
}

// A directory the program may not write to. Permissions do not stop root,
// so a test run as root drops to the user nobody in a child process first.
TEST(HostileFileTest, AReadOnlyDirectory) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const std::string old_bytes = "a,http://a/,,\r\nb,http://b/,,\r\n";
  WriteBytes(path, old_bytes);
  ::chmod(path.c_str(), 0644);
  // The file is the user's own and writable: only the folder refuses.
  if (testing::RunningAsRoot()) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  ::chmod(dir.path().c_str(), 0555);

  const std::string with_file = RunInChild([&] { return RunInReadOnlyDirectory(path); }, true);
  if (with_file == "child: cannot drop root")
    GTEST_SKIP() << "running as root without the right to become nobody";
  // The start reads the file; the close tells why it cannot save, and the
  // user's Yes closes without saving.
  // The folder is named as what refuses the save.
  EXPECT_EQ(with_file, "read 2, closed\nInfo+YesNo(No) " +
                           ToUtf8(AddressWriteFailedText(path.u16string(), u"アクセスが拒否されました。",
                                                         dir.path().u16string())));
  EXPECT_NE(with_file.find("次のフォルダーに一時ファイルを作成できませんでした。\r\n" + dir.path().string() +
                           "\r\nアクセスが拒否されました。"),
            std::string::npos);
  EXPECT_EQ(ReadBytes(path), old_bytes);
  EXPECT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));

  // The first start in such a directory: the file cannot be created.
  Sandbox empty;
  ::chmod(empty.path().c_str(), 0555);
  const auto missing = empty / "Address.adr";
  const std::string without_file = RunInChild([&] { return RunInReadOnlyDirectory(missing); }, true);
  EXPECT_EQ(without_file,
            "read 0, closed\nInfo+Ok " +
                ToUtf8(AddressReadFailedText(missing.u16string(), u"アクセスが拒否されました。")) +
                "\nInfo+YesNo(No) " + ToUtf8(AddressUnreadOverwriteText(missing.u16string())) +
                "\nInfo+YesNo(No) " +
                ToUtf8(AddressWriteFailedText(missing.u16string(), u"アクセスが拒否されました。",
                                              empty.path().u16string())));
  EXPECT_TRUE(DirectoryNames(empty.path()).empty());
}

// A file size limit (ulimit -f) smaller than the list: the program set up
// as it starts lives through the write beyond it, which fails with its
// cause, and the close asks as for any failed save; No keeps the window and
// the old file. Without that set-up the write ends the process.
TEST(HostileFileTest, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const std::string old_bytes = "a,http://a/,,\r\n";
  WriteBytes(path, old_bytes);
  const std::string seen = RunInChild([&] {
    IgnoreFileSizeSignal();
    MainWindowRig app(path, SystemFileOps());
    app.form.Form_Load();
    app.list.Add(std::u16string(500, u'n'));
    const rlimit limit{256, 256};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("child: no limit");
    app.services.message_answers = {Answer::No};
    const bool closed = app.form.Form_Unload();
    std::string out = closed ? "closed" : "kept";
    for (const MessageRequest& m : app.services.messages) out += "\n" + KindOf(m) + " " + ToUtf8(m.text);
    return out;
  });
  EXPECT_EQ(seen, "kept\nInfo+YesNo(No) " +
                      ToUtf8(AddressWriteFailedText(path.u16string(), u"ファイルが大きすぎます。")));
  EXPECT_EQ(ReadBytes(path), old_bytes);
  EXPECT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));
}

// A read-only Address.adr in a writable folder: the close tells that it
// cannot be written and asks; No keeps the window and every entry, and the
// file keeps its bytes and its mode. Run as root too, whom the permission
// bits do not stop.
TEST(HostileFileTest, AReadOnlyFileIsToldAtTheClose) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const std::string old_bytes = "a,http://a/,,\r\n";
  WriteBytes(path, old_bytes);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  MainWindowRig app(path, SystemFileOps());
  app.form.Form_Load();
  app.list.Add(u"typed");
  app.services.message_answers = {Answer::No};
  EXPECT_FALSE(app.form.Form_Unload());
  ASSERT_EQ(app.services.messages.size(), 1u);
  EXPECT_EQ(app.services.messages[0].text,
            u"アドレスファイルを保存できませんでした。\r\n" + path.u16string() +
                u"\r\nファイルが読み取り専用です。\r\n保存せずに終了しますか？");
  EXPECT_EQ(KindOf(app.services.messages[0]), "Info+YesNo(No)");
  EXPECT_EQ(app.list.Count(), 2);
  EXPECT_EQ(ReadBytes(path), old_bytes);
  EXPECT_THAT(DirectoryNames(dir.path()), ::testing::ElementsAre("Address.adr"));
  // Once the user makes it writable, the next close saves everything.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  EXPECT_TRUE(app.form.Form_Unload());
  EXPECT_EQ(ReadBytes(path), "a,http://a/,,\r\ntyped,,,\r\n");
}

}  // namespace
}  // namespace ostrel
