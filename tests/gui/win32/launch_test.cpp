// The process launch: one command line, as the system splits it, started
// in a normal window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/ports/file_ops.hpp"
#include "gui/win32/process_launch.hpp"
#include "support/call_log.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"
#include "win32_test_support.hpp"

namespace ostrel::testing {
namespace {

// What the probe recorded: the window style, the command line as it got
// it, and its arguments as the system splits them.
struct ProbeRecord {
  std::wstring show;
  std::wstring command_line;
  std::vector<std::wstring> arguments;
};

// Waits (bounded) for the probe to write its record.
ProbeRecord ReadProbe(const std::filesystem::path& output) {
  for (int i = 0; i < 400 && !std::filesystem::exists(output); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ProbeRecord record;
  if (!std::filesystem::exists(output)) return {L"<the probe never ran>", {}, {}};
  // Under a loaded Wine the renamed record can be seen a moment before it
  // can be opened: the read is tried again for a while.
  std::string bytes;
  for (int i = 0;; ++i) {
    try {
      bytes = ReadBytes(output);
      break;
    } catch (const std::exception&) {
      if (i == 100) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  std::vector<std::wstring> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(L'\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  record.show = lines[0];
  if (lines.size() > 1) record.command_line = lines[1];
  for (std::size_t i = 2; i < lines.size(); ++i) record.arguments.push_back(lines[i]);
  return record;
}

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(sandbox_ / "Program Files");
    std::filesystem::copy_file(ExecutableDirectory() / "ostrel_cmdline_probe.exe", plain_);
    std::filesystem::copy_file(ExecutableDirectory() / "ostrel_cmdline_probe.exe", blanks_);
  }
  void TearDown() override { SetEnvironmentVariableW(L"OSTREL_PROBE_OUTPUT", nullptr); }

  ProbeRecord Launch(const std::wstring& command_line) {
    const std::filesystem::path output = sandbox_ / ("probe" + std::to_string(runs_++) + ".txt");
    SetEnvironmentVariableW(L"OSTREL_PROBE_OUTPUT", output.wstring().c_str());
    std::u16string error;
    EXPECT_TRUE(win32::StartCommandLine(std::u16string(command_line.begin(), command_line.end()), error));
    return ReadProbe(output);
  }

  Sandbox sandbox_;
  const std::wstring plain_ = (sandbox_ / "browser.exe").wstring();
  const std::wstring blanks_ = (sandbox_ / "Program Files" / "my browser.exe").wstring();
  int runs_ = 0;
};

TEST_F(LaunchTest, TheCommandLineReachesTheProgramUnchanged) {
  const std::wstring cases[] = {
      plain_ + L" http://www.example.jp/?q=a b",
      plain_ + L" ",                                       // an empty URL: the path and one trailing blank
      L"\"" + blanks_ + L"\" --new-window \"http://x/\"",  // quotes as the user typed them
  };
  for (const std::wstring& command_line : cases) {
    const ProbeRecord record = Launch(command_line);
    EXPECT_EQ(record.show, L"1") << "window style 1, a normal window";
    EXPECT_EQ(record.command_line, command_line);
  }
}

TEST_F(LaunchTest, AnUnquotedPathWithBlanksIsFoundByTheSystem) {
  // The system tries the blanks from the left until a program is found.
  // (Wine hands the program its command line with the path quoted, Windows
  // as given; the arguments are the same.)
  const ProbeRecord record = Launch(blanks_ + L" http://www.example.jp/?q=a b");
  EXPECT_EQ(record.show, L"1");
  ASSERT_EQ(record.arguments.size(), 3u);
  EXPECT_EQ(record.arguments[0], blanks_);
  EXPECT_EQ(record.arguments[1], L"http://www.example.jp/?q=a");
  EXPECT_EQ(record.arguments[2], L"b");
}

TEST_F(LaunchTest, AProgramThatCannotStartIsReported) {
  std::u16string error;
  const std::wstring missing = (sandbox_ / "no such browser.exe").wstring() + L" http://x/";
  EXPECT_FALSE(win32::StartCommandLine(std::u16string(missing.begin(), missing.end()), error));
  EXPECT_EQ(error, u"ファイルが見つかりません。") << "in Japanese, whatever the system's language";
}

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// explorer.exe as the browser path opens the URL in the system's default
// browser. Under Wine that is the host's: explorer hands the URL to
// winebrowser, which asks xdg-open, which (outside a desktop session) runs
// $BROWSER. scripts/ci/30-win32.sh sets $BROWSER, before Wine starts, to a
// script that writes the URL it got to $OSTREL_BROWSER_RECORD (a Unix path
// under Wine's Z:). On Windows itself the test would open a real browser,
// so it runs under Wine only.
TEST_F(LaunchTest, ExplorerAsTheBrowserPathOpensTheDefaultBrowser) {
  if (!UnderWine()) GTEST_SKIP() << "not under Wine: explorer.exe would start a real browser";
  const char* record_unix = std::getenv("OSTREL_BROWSER_RECORD");
  if (record_unix == nullptr) GTEST_SKIP() << "no recording browser set up (scripts/ci/30-win32.sh sets one)";
  std::wstring record = L"Z:";
  for (const char* c = record_unix; *c != '\0'; ++c) record += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  std::filesystem::remove(record);

  std::u16string error;
  const bool started = win32::StartCommandLine(u"explorer.exe http://example.jp/a?b=1&c=2", error);
  bool arrived = false;
  for (int i = 0; started && i < 600 && !arrived; ++i) {
    arrived = std::filesystem::exists(record);
    if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(started) << ToUtf8(error);
  ASSERT_TRUE(arrived) << "the default browser never got the URL";
  EXPECT_EQ(ReadBytes(record), "http://example.jp/a?b=1&c=2\n");
  std::filesystem::remove(record);
}

}  // namespace
}  // namespace ostrel::testing
