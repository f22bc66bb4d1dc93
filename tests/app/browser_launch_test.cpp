#include "app/browser_launch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/main_window_rig.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"

namespace ostrel {
namespace {

using testing::FaultyFileOps;
using testing::KindOf;
using testing::LaunchAnswer;
using testing::MainWindowRig;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;
using Words = std::vector<std::u16string>;

// The Windows side's reading of a command line (CommandLineToArgvW and the
// C runtime): written here from the documented rules, independently of the
// quoting under test. 2n backslashes and a quote give n backslashes and
// toggle quoting; 2n+1 backslashes and a quote give n backslashes and a
// literal quote; other backslashes are literal; blanks and tabs outside
// quotes separate arguments.
Words WindowsArgv(std::u16string_view line) {
  Words args;
  std::u16string arg;
  bool in_arg = false, quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    const char16_t c = line[i];
    if (!quoted && (c == u' ' || c == u'\t')) {
      if (in_arg) args.push_back(arg);
      arg.clear();
      in_arg = false;
      ++i;
      continue;
    }
    in_arg = true;
    if (c == u'\\') {
      std::size_t n = 0;
      while (i < line.size() && line[i] == u'\\') ++n, ++i;
      if (i < line.size() && line[i] == u'"') {
        arg.append(n / 2, u'\\');
        if (n % 2 == 1) {
          arg += u'"';
          ++i;
        }
      } else {
        arg.append(n, u'\\');
      }
    } else if (c == u'"') {
      quoted = !quoted;
      ++i;
    } else {
      arg += c;
      ++i;
    }
  }
  if (in_arg) args.push_back(arg);
  return args;
}

TEST(QuoteWindowsArgumentTest, QuotesOnlyWhenNeeded) {
  const struct {
    std::u16string_view url, quoted;
  } cases[] = {
      {u"http://example.com/a?b=c&d=e", u"http://example.com/a?b=c&d=e"},
      {u"", u""},
      {u"C:\\dir\\", u"C:\\dir\\"},
      {u"http://x/a b", u"\"http://x/a b\""},
      {u"a\tb", u"\"a\tb\""},
      {u"a\"b", u"\"a\\\"b\""},
      {u"a\\\"b", u"\"a\\\\\\\"b\""},
      {u"a b\\", u"\"a b\\\\\""},
      {u"a\\b c", u"\"a\\b c\""},
      {u"\"", u"\"\\\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteWindowsArgument(c.url), c.quoted) << ToUtf8(c.url);
}

TEST(QuoteWindowsArgumentTest, TheUrlReadsBackAsOneArgument) {
  const std::u16string_view urls[] = {
      u"http://x/",
      u"http://x/a b",
      u"a\"b",
      u"\"\"",
      u"a\\\\\"b c",
      u"trailing\\ \\",
      u"\\\\server\\share x",
      u"x\" y \"z",
      u"日本語 の URL",
      u"\t\"\\",
      u"-",
      u"a\\\\",
      u"\\\"",
      u"& | < > ^ %",
      u"end\\\\\\ ",
  };
  for (std::u16string_view url : urls) {
    const Words args = WindowsArgv(u"browser.exe " + QuoteWindowsArgument(url));
    EXPECT_EQ(args, (Words{u"browser.exe", std::u16string(url)})) << ToUtf8(url);
  }
}

TEST(SplitShellWordsTest, SplitsAsAShellWithoutExpanding) {
  const struct {
    std::u16string_view text;
    std::optional<Words> words;
  } cases[] = {
      {u"/usr/bin/firefox", Words{u"/usr/bin/firefox"}},
      {u"firefox --new-window", Words{u"firefox", u"--new-window"}},
      {u"  a \t b  ", Words{u"a", u"b"}},
      {u"a\nb", Words{u"a", u"b"}},
      {u"'/opt/My Browser/b' -x", Words{u"/opt/My Browser/b", u"-x"}},
      {u"\"/opt/My Browser/b\"", Words{u"/opt/My Browser/b"}},
      {u"/opt/My\\ Browser/b", Words{u"/opt/My Browser/b"}},
      {u"a'b'\"c\"d", Words{u"abcd"}},
      {u"\"a\\\"b\"", Words{u"a\"b"}},
      {u"\"a\\nb\"", Words{u"a\\nb"}},
      {u"\"\\$\\`\\\\\"", Words{u"$`\\"}},
      {u"'a\\b'", Words{u"a\\b"}},
      {u"'it'\\''s'", Words{u"it's"}},
      {u"$HOME/x ~/y * $(rm -rf /) `id`", Words{u"$HOME/x", u"~/y", u"*", u"$(rm", u"-rf", u"/)", u"`id`"}},
      {u"a;b|c&d>e", Words{u"a;b|c&d>e"}},
      {u"'' x", Words{u"", u"x"}},
      {u"\"\"", Words{u""}},
      {u"a\\", Words{u"a\\"}},
      {u"a\\\nb", Words{u"ab"}},
      {u"", Words{}},
      {u"   ", Words{}},
      {u"'unterminated", std::nullopt},
      {u"\"unterminated", std::nullopt},
      {u"\"ends in a backslash\\", std::nullopt},
      {u"C:\\Program Files\\b.exe", Words{u"C:Program", u"Filesb.exe"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitShellWords(c.text), c.words) << ToUtf8(c.text);
}

TEST(LooksLikeOptionTest, ADashAfterAnyLeadingBlanks) {
  const struct {
    std::u16string_view url;
    bool option;
  } cases[] = {
      {u"-x", true},     {u"--gpu-launcher=xcalc", true},
      {u"  -x", true},   {u"\t-x", true},
      {u"\r\n-x", true}, {u"\u3000-x", true},
      {u"-", true},      {u"http://-x/", false},
      {u"a-b", false},   {u"", false},
      {u"   ", false},   {u"\u2212x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeOption(c.url), c.option) << ToUtf8(c.url);
}

class BuildLaunchCommandTest : public ::testing::Test {
 protected:
  std::optional<LaunchCommand> Build(std::u16string_view path, std::u16string_view url,
                                     LaunchPlatform platform) {
    reason_.clear();
    return BuildLaunchCommand(path, url, files_, reason_, platform);
  }

  Sandbox sandbox_;
  FaultyFileOps files_;
  std::u16string reason_;
};

TEST_F(BuildLaunchCommandTest, AnExistingFileWithBlanksRunsAsItIs) {
  std::filesystem::create_directory(sandbox_ / "My Browser");
  const std::filesystem::path program = sandbox_ / "My Browser" / "run 'it'";
  WriteBytes(program, "#!/bin/sh\n");
  const std::u16string path = program.u16string();
  const std::optional<LaunchCommand> posix = Build(path, u"http://x/", LaunchPlatform::Posix);
  ASSERT_TRUE(posix);
  EXPECT_EQ(posix->argv, (Words{path, u"http://x/"}));
  const std::optional<LaunchCommand> windows = Build(path, u"http://x/", LaunchPlatform::Windows);
  ASSERT_TRUE(windows);
  EXPECT_EQ(WindowsCommandLine(*windows), path + u" http://x/");
}

TEST_F(BuildLaunchCommandTest, OnPosixOtherwiseThePathIsSplitIntoWords) {
  std::filesystem::create_directory(sandbox_ / "a folder");
  const struct {
    std::u16string path;
    Words argv;
  } cases[] = {
      {u"/no/such/browser --private", {u"/no/such/browser", u"--private", u"http://x/ y"}},
      // A directory is no program: its name is split like any text.
      {(sandbox_ / "a folder").u16string(), {(sandbox_ / "a").u16string(), u"folder", u"http://x/ y"}},
      {u"\"/opt/b b/b\" -new-tab", {u"/opt/b b/b", u"-new-tab", u"http://x/ y"}},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    // The sandbox's Windows path is full of backslashes, which the POSIX
    // splitting reads as escapes.
    if (c.path.find(u'\\') != std::u16string::npos) continue;
#endif
    const std::optional<LaunchCommand> command = Build(c.path, u"http://x/ y", LaunchPlatform::Posix);
    ASSERT_TRUE(command) << ToUtf8(c.path);
    EXPECT_EQ(command->argv, c.argv) << ToUtf8(c.path);
  }
}

// Windows splits the command line itself: the path goes into it as it
// stands, apostrophes and unbalanced quotes included, and only the URL is
// quoted, so that it reads back as the last argument.
TEST_F(BuildLaunchCommandTest, OnWindowsThePathGoesIntoTheCommandLineAsItStands) {
  const struct {
    std::u16string_view path;
    std::u16string_view url;
    Words read_back;  // the command line as Windows splits it
  } cases[] = {
      {u"C:\\Users\\O'Brien\\chrome.exe --incognito",
       u"http://x/ y",
       {u"C:\\Users\\O'Brien\\chrome.exe", u"--incognito", u"http://x/ y"}},
      {u"\"C:\\Program Files\\Opera\\opera.exe\" -newpage",
       u"http://a/",
       {u"C:\\Program Files\\Opera\\opera.exe", u"-newpage", u"http://a/"}},
      {u"C:\\it's\\b.exe", u"http://a/\" x", {u"C:\\it's\\b.exe", u"http://a/\" x"}},
      {u"C:\\a\\b.exe", u"", {u"C:\\a\\b.exe"}},
  };
  for (const auto& c : cases) {
    const std::optional<LaunchCommand> command = Build(c.path, c.url, LaunchPlatform::Windows);
    ASSERT_TRUE(command) << ToUtf8(c.path);
    EXPECT_EQ(WindowsCommandLine(*command), std::u16string(c.path) + u" " + QuoteWindowsArgument(c.url));
    EXPECT_EQ(WindowsArgv(WindowsCommandLine(*command)), c.read_back) << ToUtf8(c.path);
  }
  // An unterminated double quote is Windows' to read too.
  const std::optional<LaunchCommand> open_quote =
      Build(u"\"C:\\b.exe", u"http://a/", LaunchPlatform::Windows);
  ASSERT_TRUE(open_quote);
  EXPECT_EQ(WindowsCommandLine(*open_quote), u"\"C:\\b.exe http://a/");
}

TEST_F(BuildLaunchCommandTest, PathsThatGiveNoProgramAreRefusedWithTheReason) {
  const struct {
    std::u16string_view path;
    LaunchPlatform platform;
    std::u16string_view reason;
  } cases[] = {
      {u"   ", LaunchPlatform::Posix, u"ブラウザのパスが空白だけです。"},
      {u" \t\n ", LaunchPlatform::Posix, u"ブラウザのパスが空白だけです。"},
      {u"   ", LaunchPlatform::Windows, u"ブラウザのパスが空白だけです。"},
      {u"\t\r\n ", LaunchPlatform::Windows, u"ブラウザのパスが空白だけです。"},
      {u"'unterminated", LaunchPlatform::Posix, u"ブラウザのパスの引用符が閉じていません。"},
      {u"\"/opt/b", LaunchPlatform::Posix, u"ブラウザのパスの引用符が閉じていません。"},
      {u"C:\\Users\\O'Brien\\chrome.exe --incognito", LaunchPlatform::Posix,
       u"ブラウザのパスの引用符が閉じていません。"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Build(c.path, u"http://x/", c.platform), std::nullopt) << ToUtf8(c.path);
    EXPECT_EQ(reason_, c.reason) << ToUtf8(c.path);
  }
}

// --- The double-click and the Option command on the main window ----------

class BrowserHandlersTest : public ::testing::Test {
 protected:
  void SetPath(std::u16string_view path) { app_.store->Put(u"Tamsarin", u"Browse", u"Path", path); }
  void SelectRowWithUrl(std::u16string url) { app_.list.Select(&app_.AddRow(u"row", std::move(url))); }

  Sandbox sandbox_;
  MainWindowRig app_{sandbox_ / "Address.adr"};
};

TEST_F(BrowserHandlersTest, NoSelectedRowDoesNothing) {
  SetPath(u"/usr/bin/browser");
  app_.form.lsvAddress_DblClick();  // empty list
  app_.AddRow(u"a", u"http://a/");
  app_.form.lsvAddress_DblClick();  // rows, none selected
  EXPECT_TRUE(app_.services.messages.empty());
  EXPECT_TRUE(app_.services.launches.empty());
}

TEST_F(BrowserHandlersTest, NoBrowserPathIsTold) {
  SelectRowWithUrl(u"http://a/");
  app_.form.lsvAddress_DblClick();
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text, u"ブラウザが指定されていません。");
  EXPECT_EQ(KindOf(app_.services.messages[0]), "Info+Ok");
  EXPECT_EQ(app_.services.messages[0].title, std::nullopt);
  EXPECT_TRUE(app_.services.launches.empty());
}

struct LaunchCase {
  const char* what;
  std::u16string path, url, command_line;
  Words argv;
  friend void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.what; }
};

class DoubleClickLaunchTest : public BrowserHandlersTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(DoubleClickLaunchTest, StartsTheBrowserWithTheUrlAsOneArgument) {
  const LaunchCase& c = GetParam();
  SetPath(c.path);
  SelectRowWithUrl(c.url);
  app_.form.lsvAddress_DblClick();
  EXPECT_TRUE(app_.services.messages.empty());
  ASSERT_EQ(app_.services.launches.size(), 1u);
  // The form this platform starts.
  if (ThisPlatform() == LaunchPlatform::Windows) {
    EXPECT_EQ(WindowsCommandLine(app_.services.launches[0]), c.command_line);
  } else {
    EXPECT_EQ(app_.services.launches[0].argv, c.argv);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClickLaunchTest,
    ::testing::Values(LaunchCase{"Plain",
                                 u"/usr/bin/firefox",
                                 u"http://example.com/",
                                 u"/usr/bin/firefox http://example.com/",
                                 {u"/usr/bin/firefox", u"http://example.com/"}},
                      LaunchCase{
                          "EmptyUrl", u"/usr/bin/firefox", u"", u"/usr/bin/firefox ", {u"/usr/bin/firefox"}},
                      LaunchCase{"PathWithBlanksAndQuotes",
                                 u"\"C:\\Program Files\\Opera\\opera.exe\" -newpage",
                                 u"http://a/",
                                 u"\"C:\\Program Files\\Opera\\opera.exe\" -newpage http://a/",
                                 {u"C:\\Program Files\\Opera\\opera.exe", u"-newpage", u"http://a/"}},
                      LaunchCase{"UnquotedPathWithBlanks",
                                 u"C:\\Program Files\\b.exe",
                                 u"http://a/",
                                 u"C:\\Program Files\\b.exe http://a/",
                                 {u"C:Program", u"Filesb.exe", u"http://a/"}},
                      LaunchCase{"UrlWithABlank",
                                 u"browser",
                                 u"http://a/b c",
                                 u"browser \"http://a/b c\"",
                                 {u"browser", u"http://a/b c"}},
                      LaunchCase{"UrlWithShellCharacters",
                                 u"browser",
                                 u"http://a/?x=$(id)&y=`id`;z|w",
                                 u"browser http://a/?x=$(id)&y=`id`;z|w",
                                 {u"browser", u"http://a/?x=$(id)&y=`id`;z|w"}},
                      LaunchCase{"UrlWithAQuote",
                                 u"browser",
                                 u"http://a/\" --evil",
                                 u"browser \"http://a/\\\" --evil\"",
                                 {u"browser", u"http://a/\" --evil"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BrowserHandlersTest, ThePathIsReadOnceToTestAndUseIt) {
  SetPath(u"/usr/bin/browser");
  SelectRowWithUrl(u"http://a/");
  app_.log.Clear();
  app_.form.lsvAddress_DblClick();
  EXPECT_EQ(app_.log.Starting({"settings.", "services.StartProcess"}),
            (std::vector<std::string>{"settings.Get(Tamsarin,Browse,Path,)",
                                      app_.log.Starting("services.StartProcess").at(0)}));
}

TEST_F(BrowserHandlersTest, AUrlThatLooksLikeAnOptionIsNotStarted) {
  SetPath(u"/usr/bin/chromium");
  SelectRowWithUrl(u"  --gpu-launcher=xcalc");
  app_.form.lsvAddress_DblClick();
  EXPECT_TRUE(app_.services.launches.empty());
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text, u"URLが「-」で始まっているため、ブラウザを起動しません。");
  EXPECT_EQ(KindOf(app_.services.messages[0]), "Info+Ok");
}

TEST_F(BrowserHandlersTest, AFailedLaunchNamesThePathAndTheProgramGoesOn) {
  SetPath(u"/no/such/browser");
  SelectRowWithUrl(u"http://a/");
  app_.services.launch_answers.push_back(LaunchAnswer{false, u"No such file or directory"});
  app_.form.lsvAddress_DblClick();
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text,
            u"ブラウザを起動できませんでした。\r\n/no/such/browser\r\nNo such file or directory");
  EXPECT_EQ(KindOf(app_.services.messages[0]), "Info+Ok");

  // The next double-click works as ever.
  app_.form.lsvAddress_DblClick();
  EXPECT_EQ(app_.services.launches.size(), 2u);
  EXPECT_EQ(app_.services.messages.size(), 1u);
}

TEST_F(BrowserHandlersTest, APathThatGivesNoProgramIsToldWithTheReason) {
  SelectRowWithUrl(u"http://a/");
  SetPath(u"  ");
  app_.form.lsvAddress_DblClick();
  SetPath(u"'/opt/browser");
  app_.form.lsvAddress_DblClick();
  ASSERT_GE(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text,
            u"ブラウザを起動できませんでした。\r\n  \r\nブラウザのパスが空白だけです。");
  if (ThisPlatform() == LaunchPlatform::Windows) {
    // Windows reads the apostrophe as part of the name and tries to start it.
    EXPECT_EQ(app_.services.messages.size(), 1u);
    ASSERT_EQ(app_.services.launches.size(), 1u);
    EXPECT_EQ(WindowsCommandLine(app_.services.launches[0]), u"'/opt/browser http://a/");
  } else {
    EXPECT_TRUE(app_.services.launches.empty());
    ASSERT_EQ(app_.services.messages.size(), 2u);
    EXPECT_EQ(
        app_.services.messages[1].text,
        u"ブラウザを起動できませんでした。\r\n'/opt/browser\r\nブラウザのパスの引用符が閉じていません。");
  }
}

struct OptionCase {
  const char* what;
  std::optional<std::u16string> stored;  // before the command
  std::optional<std::u16string> answer;  // nullopt: Cancel
  std::optional<std::u16string> after;   // the stored path afterwards
  bool saves;
  friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.what; }
};

class OptionTest : public BrowserHandlersTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTest, OnlyOkSavesTheAnswer) {
  const OptionCase& c = GetParam();
  if (c.stored) SetPath(*c.stored);
  app_.services.input_answers.push_back(c.answer);
  app_.form.mnuOption_Click();

  ASSERT_EQ(app_.services.inputs.size(), 1u);
  EXPECT_EQ(app_.services.inputs[0].prompt, u"ブラウザのパスを入力してください。");
  EXPECT_EQ(app_.services.inputs[0].initial, c.stored.value_or(u""));
  EXPECT_EQ(app_.store->Value(u"Tamsarin", u"Browse", u"Path"), c.after);
  EXPECT_EQ(app_.log.Starting("settings.Save").size(), c.saves ? 1u : 0u);
  EXPECT_TRUE(app_.services.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionTest,
    ::testing::Values(
        OptionCase{"FirstPath", std::nullopt, u"/usr/bin/b", u"/usr/bin/b", true},
        OptionCase{"OkUnchangedSavesTheSamePath", u"/usr/bin/b", u"/usr/bin/b", u"/usr/bin/b", true},
        OptionCase{"OkEmptiedClearsIt", u"/usr/bin/b", u"", u"", true},
        OptionCase{"CancelKeepsThePath", u"/usr/bin/b", std::nullopt, u"/usr/bin/b", false},
        OptionCase{"CancelOnAFirstStartWritesNothing", std::nullopt, std::nullopt, std::nullopt, false},
        OptionCase{"BlanksAndQuotesKept", u"x", u" \"/opt/a b\" -p ", u" \"/opt/a b\" -p ", true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BrowserHandlersTest, ThePathFromTheOptionIsUsedByTheNextDoubleClick) {
  SelectRowWithUrl(u"http://a/");
  app_.services.input_answers.push_back(u"/usr/bin/first");
  app_.form.mnuOption_Click();
  app_.form.lsvAddress_DblClick();
  app_.services.input_answers.push_back(u"/usr/bin/second");
  app_.form.mnuOption_Click();
  app_.form.lsvAddress_DblClick();
  ASSERT_EQ(app_.services.launches.size(), 2u);
  // The program, in the form this platform starts.
  const auto program = [](const LaunchCommand& c) {
    if (ThisPlatform() == LaunchPlatform::Windows) {
      const std::u16string line = WindowsCommandLine(c);
      return line.substr(0, line.find(u' '));
    }
    return c.argv.empty() ? std::u16string() : c.argv[0];
  };
  EXPECT_EQ(program(app_.services.launches[0]), u"/usr/bin/first");
  EXPECT_EQ(program(app_.services.launches[1]), u"/usr/bin/second");
}

TEST_F(BrowserHandlersTest, CancelOnAFirstStartLeavesNoBrowser) {
  SelectRowWithUrl(u"http://a/");
  app_.services.input_answers.push_back(std::nullopt);
  app_.form.mnuOption_Click();
  app_.form.lsvAddress_DblClick();
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text, u"ブラウザが指定されていません。");
}

TEST_F(BrowserHandlersTest, APathThatCannotBeSavedIsTold) {
  app_.store->FailSection(u"Browse", u"アクセスが拒否されました。");
  app_.services.input_answers.push_back(u"/usr/bin/b");
  app_.form.mnuOption_Click();
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text,
            u"ブラウザのパスを保存できませんでした。\r\nアクセスが拒否されました。");
}

}  // namespace
}  // namespace ostrel
