/*
 * Follows a browser path from the settings and a list entry's URL until they become a started
 * process, or a message why none was started. The pure steps come first: quoting for a Windows
 * command line, splitting like a shell, the white space table and the sign of an option.
 * BuildLaunchCommand is then tried against files in a sandbox, and last the main window's
 * double-click and Option handlers run on a rig that records launches, messages and settings
 * calls. Answers are queued on the rig's services before the handler that asks for them.
 */
#include "app/browser_launch.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_texts.hpp"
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
  // in_arg is kept apart from arg being empty: a pair of quotes with nothing between them is an
  // argument of no characters, while a run of blanks is no argument at all.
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
      // The whole run is counted before anything is appended, because its meaning depends on
      // whether a quote follows it.
      std::size_t n = 0;
      while (i < line.size() && line[i] == u'\\') ++n, ++i;
      if (i < line.size() && line[i] == u'"') {
        arg.append(n / 2, u'\\');
        // Three backslashes and a quote append one backslash and a literal quote, which is
        // consumed here. After an even count i stays on the quote, so the next round of the loop
        // takes it as a toggle.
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
  // The end of the line closes the last argument as a blank would, even with a quote still open.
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
    // The program name in front puts the URL where it stands in a real command line. For a\\"b c
    // the two backslashes and the quote have to be written as five backslashes and a quote, which
    // read back as two and a literal quote.
    const Words args = WindowsArgv(u"browser.exe " + QuoteWindowsArgument(url));
    EXPECT_EQ(args, (Words{u"browser.exe", std::u16string(url)})) << ToUtf8(url);
  }
}

TEST(SplitShellWordsTest, SplitsAsAShellWithoutExpanding) {
  const struct {
    std::u16string_view text;
    // nullopt is text whose quote is not closed; an empty list is the valid result for blank text.
    // The two must stay apart, since only the first is an error of quoting.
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
  // Some rows turn on where a backslash stands. Outside quotes it takes the next character
  // literally and vanishes, so C:\Program loses it; in double quotes it stays before an n but goes
  // before $, a backquote, a quote or another backslash; in single quotes it is plain text. Before
  // a line break it joins the lines, and as the very last character outside quotes it is kept.
  for (const auto& c : cases) EXPECT_EQ(SplitShellWords(c.text), c.words) << ToUtf8(c.text);
}

// The White_Space table against Unicode's own list, where the system has
// it (Debian's unicode-data): every code unit of the Basic Multilingual
// Plane, so that no character is guessed. PropList.txt lists none above it.
std::optional<std::vector<bool>> WhiteSpaceFromPropList() {
  // The second name is for a Windows program run where drive Z: is mapped to the Unix root, as
  // Wine does. The first file that opens is the one used.
  for (const char* name : {"/usr/share/unicode/PropList.txt", "Z:/usr/share/unicode/PropList.txt"}) {
    std::ifstream in(name);
    if (!in) continue;
    std::vector<bool> white(0x10000, false);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t semi = line.find(';');
      // Thirteen is the length of "; White_Space". Comparing from the semicolon on keeps out
      // Pattern_White_Space, whose name merely ends the same way; lines without a semicolon hold
      // no entry.
      if (semi == std::string::npos || line.compare(semi, 13, "; White_Space") != 0) continue;
      const std::size_t dots = line.find("..");
      const unsigned long first = std::stoul(line.substr(0, dots), nullptr, 16);
      // An entry is a range such as 0009..000D, giving 9 to 13, or a single code, where last
      // equals first. The dots count only before the semicolon, because the remark at the end of a
      // line may hold dots of its own. stoul stops at the first character that is no hex digit, so
      // the rest of the line does no harm.
      const unsigned long last = dots < semi ? std::stoul(line.substr(dots + 2), nullptr, 16) : first;
      // The bound on c keeps a range above the table from writing past its end; the expectation
      // below then reports that range.
      for (unsigned long c = first; c <= last && c < white.size(); ++c) white[c] = true;
      EXPECT_LT(last, 0x10000u) << "White_Space beyond the BMP: " << line;
    }
    return white;
  }
  // Reached only when neither file could be opened; the caller decides whether that is a skip or a
  // failure.
  return std::nullopt;
}

TEST(WhiteSpaceTest, IsUnicodesWhiteSpaceProperty) {
  const std::optional<std::vector<bool>> white = WhiteSpaceFromPropList();
  if (!white) {
#ifdef _WIN32
    GTEST_SKIP() << "no PropList.txt on this system";
#else
    // Outside Windows a missing list is a failure and not a skip, so that the comparison cannot
    // drop out of a run unnoticed.
    FAIL() << "/usr/share/unicode/PropList.txt is missing: install unicode-data";
#endif
  }
  int count = 0;
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  for (std::uint32_t c = 0; c < 0x10000; ++c) {
    EXPECT_EQ(IsUnicodeWhiteSpace(static_cast<char16_t>(c)), (*white)[c]) << std::hex << "U+" << c;
    // Counted from the file's table and not from the function under test, so the total checks the
    // parsing above: a filter that let too few or too many lines through would show here.
    count += (*white)[c] ? 1 : 0;
  }
  EXPECT_EQ(count, 25) << "the file lists White_Space";
}

// A URL whose first character that is not White_Space is "-" is an option
// to every browser; "/" is one to Chromium-based browsers on Windows only
// (on POSIX it starts a path). Characters that look blank but are not
// White_Space (U+FEFF, U+200B, U+180E) are the first character themselves.
TEST(OptionSignTest, TheFirstCharacterAfterWhiteSpaceOnEachPlatform) {
  const struct {
    std::u16string_view url;
    // 0 means no sign was found. An empty URL and one of blanks alone give 0 as well, having no
    // first character to judge.
    char16_t posix, windows;
  } cases[] = {
      {u"-x", u'-', u'-'},
      {u"--gpu-launcher=xcalc", u'-', u'-'},
      {u"-", u'-', u'-'},
      {u"  -x", u'-', u'-'},
      {u"\t-x", u'-', u'-'},
      {u"\r\n\v\f-x", u'-', u'-'},
      {u"\u3000-x", u'-', u'-'},
      {u"\u00A0--user-data-dir=C:\\x", u'-', u'-'},
      {u"\u2003--disable-web-security", u'-', u'-'},
      {u"\u0085--incognito", u'-', u'-'},
      {u"\u1680\u2000\u200A\u2028\u2029\u202F\u205F-x", u'-', u'-'},
      {u"/gpu-launcher=cmd /c calc", 0, u'/'},
      {u" \u00A0/incognito", 0, u'/'},
      {u"\u3000/x", 0, u'/'},
      {u"\uFEFF-x", 0, 0},
      {u"\u200B-x", 0, 0},
      {u"\u180E-x", 0, 0},
      {u"\u2212x", 0, 0},
      {u"\uFF0Dx", 0, 0},
      {u"\uFF0Fx", 0, 0},
      {u"\\\\server\\share", 0, 0},
      {u"http://-x/", 0, 0},
      {u"file:///tmp/x", 0, 0},
      {u"a-b", 0, 0},
      {u"", 0, 0},
      {u"   \u3000", 0, 0},
  };
  // The rows with U+2212, U+FF0D and U+FF0F hold look-alikes of the minus and the slash. They
  // expect 0 on both platforms, so the sign must be compared exactly and not by its appearance.
  for (const auto& c : cases) {
    EXPECT_EQ(OptionSign(c.url, LaunchPlatform::Posix), c.posix) << "POSIX " << ToUtf8(c.url);
    EXPECT_EQ(OptionSign(c.url, LaunchPlatform::Windows), c.windows) << "Windows " << ToUtf8(c.url);
  }
}

// Runs BuildLaunchCommand for a platform given by the test, so the Windows rules are checked on
// POSIX too and the other way round. The refusal's text comes back through reason_.
class BuildLaunchCommandTest : public ::testing::Test {
 protected:
  std::optional<LaunchCommand> Build(std::u16string_view path, std::u16string_view url,
                                     LaunchPlatform platform) {
    // Emptied before each call, so that a table of refusals cannot pass on the reason left by the
    // row before.
    reason_.clear();
    return BuildLaunchCommand(path, url, files_, reason_, platform);
  }

  Sandbox sandbox_;
  // No fault is set on it in these tests; it has to see the files and folders that they create in
  // the sandbox.
  FaultyFileOps files_;
  std::u16string reason_;
};

TEST_F(BuildLaunchCommandTest, AnExistingFileWithBlanksRunsAsItIs) {
  std::filesystem::create_directory(sandbox_ / "My Browser");
  // The name holds both a blank and apostrophes. Split as shell words it would fall apart at each
  // blank and lose its quotes, so getting the whole path back proves that the file is looked up
  // before any splitting.
  const std::filesystem::path program = sandbox_ / "My Browser" / "run 'it'";
  WriteBytes(program, "#!/bin/sh\n");
  const std::u16string path = program.u16string();
  const std::optional<LaunchCommand> posix = Build(path, u"http://x/", LaunchPlatform::Posix);
  ASSERT_TRUE(posix);
  EXPECT_EQ(posix->argv, (Words{path, u"http://x/"}));
  const std::optional<LaunchCommand> windows = Build(path, u"http://x/", LaunchPlatform::Windows);
  ASSERT_TRUE(windows);
  // The path stays unquoted in the command line although it holds blanks; quoting is for the URL
  // alone.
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
    // The text is compared first, then its reading. With the empty URL the line ends in the
    // separating blank, and WindowsArgv finds only the program in it.
    EXPECT_EQ(WindowsCommandLine(*command), std::u16string(c.path) + u" " + QuoteWindowsArgument(c.url));
    EXPECT_EQ(WindowsArgv(WindowsCommandLine(*command)), c.read_back) << ToUtf8(c.path);
  }
  // An unterminated double quote is Windows' to read too.
  const std::optional<LaunchCommand> open_quote =
      Build(u"\"C:\\b.exe", u"http://a/", LaunchPlatform::Windows);
  ASSERT_TRUE(open_quote);
  // Compared as text only: with the quote open, WindowsArgv would take the blank and the URL into
  // the same argument as the path.
  EXPECT_EQ(WindowsCommandLine(*open_quote), u"\"C:\\b.exe http://a/");
}

TEST_F(BuildLaunchCommandTest, PathsThatGiveNoProgramAreRefusedWithTheReason) {
  // The path with O'Brien is accepted for Windows in the test above and refused here for POSIX,
  // where the apostrophe opens a quote that nothing closes. Blank paths are refused on both.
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
    // A refusal has two halves, no command and a reason; the handler's message further down shows
    // that reason to the user.
    EXPECT_EQ(Build(c.path, u"http://x/", c.platform), std::nullopt) << ToUtf8(c.path);
    EXPECT_EQ(reason_, c.reason) << ToUtf8(c.path);
  }
}

// --- The double-click and the Option command on the main window ----------

class BrowserHandlersTest : public ::testing::Test {
 protected:
  // Writes the setting directly, under the key that the Option command saves and the double-click
  // reads, so a launch can be tested without the input box.
  void SetPath(std::u16string_view path) { app_.store->Put(u"Tamsarin", u"Browse", u"Path", path); }
  void SelectRowWithUrl(std::u16string url) { app_.list.Select(&app_.AddRow(u"row", std::move(url))); }

  // Declared before app_, whose initializer takes the file's path from it; members are destroyed
  // in reverse, so the folder also outlives the rig.
  Sandbox sandbox_;
  MainWindowRig app_{sandbox_ / "Address.adr"};
};

TEST_F(BrowserHandlersTest, NoSelectedRowDoesNothing) {
  // With a path set, the silence can only come from the missing selection; without one, a message
  // about the path could be mistaken for the cause.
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
  // The handler gives the message no title of its own.
  EXPECT_EQ(app_.services.messages[0].title, std::nullopt);
  EXPECT_TRUE(app_.services.launches.empty());
}

// One launch in both forms: command_line is compared on Windows and argv elsewhere. A run checks
// just one of them, so a new case needs both filled in with care.
struct LaunchCase {
  const char* what;
  std::u16string path, url, command_line;
  Words argv;
  // GoogleTest finds this by name and prints the case's label in place of the struct's bytes.
  friend void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.what; }
};

class DoubleClickLaunchTest : public BrowserHandlersTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(DoubleClickLaunchTest, StartsTheBrowserWithTheUrlAsOneArgument) {
  const LaunchCase& c = GetParam();
  SetPath(c.path);
  SelectRowWithUrl(c.url);
  app_.form.lsvAddress_DblClick();
  // Checked before the launch, so that a refusal shows up as an unexpected message as well as a
  // missing process.
  EXPECT_TRUE(app_.services.messages.empty());
  ASSERT_EQ(app_.services.launches.size(), 1u);
  // The form this platform starts.
  if (ThisPlatform() == LaunchPlatform::Windows) {
    EXPECT_EQ(WindowsCommandLine(app_.services.launches[0]), c.command_line);
  } else {
    EXPECT_EQ(app_.services.launches[0].argv, c.argv);
  }
}

// The two forms differ most for UnquotedPathWithBlanks: Windows gets the text untouched, while
// POSIX takes the backslashes as escapes and yields C:Program and Filesb.exe. EmptyUrl leaves a
// trailing blank in the one and adds no argument in the other. The labels become part of the test
// names, so they must be unique and made of letters, digits or underscores.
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

// The system's default browser as the browser path, as the docs offer it:
// xdg-open on POSIX (found on the PATH, the URL its one argument) and
// explorer.exe on Windows (the command line Windows splits).
TEST(DefaultBrowserPathTest, XdgOpenAndExplorerAreBrowserPaths) {
  // The blank tests that the URL stays whole; the ampersand must pass through unchanged.
  const std::u16string url = u"http://example.jp/a b?q=1&r=2";
  {
    Sandbox sandbox;
    // The platform is handed to the rig, so both blocks run on either system, each with its own
    // folder and records.
    MainWindowRig app(sandbox / "Address.adr", LaunchPlatform::Posix);
    app.store->Put(u"Tamsarin", u"Browse", u"Path", u"xdg-open");
    app.list.Select(&app.AddRow(u"row", url));
    app.form.lsvAddress_DblClick();
    EXPECT_TRUE(app.services.messages.empty());
    ASSERT_EQ(app.services.launches.size(), 1u);
    EXPECT_EQ(app.services.launches[0].argv, (Words{u"xdg-open", url}));
  }
  {
    Sandbox sandbox;
    MainWindowRig app(sandbox / "Address.adr", LaunchPlatform::Windows);
    app.store->Put(u"Tamsarin", u"Browse", u"Path", u"explorer.exe");
    app.list.Select(&app.AddRow(u"row", url));
    app.form.lsvAddress_DblClick();
    EXPECT_TRUE(app.services.messages.empty());
    ASSERT_EQ(app.services.launches.size(), 1u);
    const std::u16string line = WindowsCommandLine(app.services.launches[0]);
    // It is the blank that makes the URL need quotes here. Reading the line back below shows that
    // they do not become part of the URL.
    EXPECT_EQ(line, u"explorer.exe \"" + url + u"\"");
    EXPECT_EQ(WindowsArgv(line), (Words{u"explorer.exe", url}));
  }
}

TEST_F(BrowserHandlersTest, ThePathIsReadOnceToTestAndUseIt) {
  SetPath(u"/usr/bin/browser");
  SelectRowWithUrl(u"http://a/");
  // Clears what the setup may have logged, so that the comparison begins with the double-click.
  app_.log.Clear();
  app_.form.lsvAddress_DblClick();
  // Pins the number and the order: one read of the path, then one start. The second expected line
  // is taken from the log itself, so the text of the launch is not tested here, only its place.
  EXPECT_EQ(app_.log.Starting({"settings.", "services.StartProcess"}),
            (std::vector<std::string>{"settings.Get(Tamsarin,Browse,Path,)",
                                      app_.log.Starting("services.StartProcess").at(0)}));
}

// The double-click refuses a URL that a browser would read as a switch, by
// the rules of the platform it runs on, and tells which sign it saw; any
// other URL is started in that platform's form.
TEST(OptionUrlLaunchTest, IsRefusedByTheRulesOfEachPlatform) {
  const struct {
    std::u16string_view url;
    std::u16string_view posix, windows;  // the message told, or empty: started
  } cases[] = {
      {u"  --gpu-launcher=xcalc", kUrlLooksLikeOption, kUrlLooksLikeOption},
      {u"\u00A0--user-data-dir=C:\\x", kUrlLooksLikeOption, kUrlLooksLikeOption},
      {u"\u2003--disable-web-security", kUrlLooksLikeOption, kUrlLooksLikeOption},
      {u"\u0085--incognito", kUrlLooksLikeOption, kUrlLooksLikeOption},
      {u"\u3000-x", kUrlLooksLikeOption, kUrlLooksLikeOption},
      {u"/gpu-launcher=cmd /c calc", u"", kUrlLooksLikeSwitch},
      {u"\u00A0/incognito", u"", kUrlLooksLikeSwitch},
      {u"\uFEFF-x", u"", u""},
      {u"http://a/-b", u"", u""},
  };
  for (const LaunchPlatform platform : {LaunchPlatform::Posix, LaunchPlatform::Windows}) {
    const bool windows = platform == LaunchPlatform::Windows;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(windows ? "Windows " : "POSIX ") + ToUtf8(c.url));
      // A new folder and rig for each row, because the counts below expect exactly one launch or
      // one message.
      Sandbox sandbox;
      MainWindowRig app(sandbox / "Address.adr", platform);
      app.store->Put(u"Tamsarin", u"Browse", u"Path", u"/usr/bin/chromium");
      app.list.Select(&app.AddRow(u"row", std::u16string(c.url)));
      app.form.lsvAddress_DblClick();
      // The same URL can be refused on one platform and started on the other: /gpu-launcher=cmd /c
      // calc is a path to POSIX and a switch to Windows.
      const std::u16string_view told = windows ? c.windows : c.posix;
      if (told.empty()) {
        EXPECT_TRUE(app.services.messages.empty());
        ASSERT_EQ(app.services.launches.size(), 1u);
        const LaunchCommand& started = app.services.launches[0];
        if (windows) {
          EXPECT_EQ(WindowsCommandLine(started), u"/usr/bin/chromium " + QuoteWindowsArgument(c.url));
        } else {
          EXPECT_EQ(started.argv, (Words{u"/usr/bin/chromium", std::u16string(c.url)}));
        }
      } else {
        // A refusal is complete only if nothing was started; the message alone would not show
        // that.
        EXPECT_TRUE(app.services.launches.empty());
        ASSERT_EQ(app.services.messages.size(), 1u);
        EXPECT_EQ(app.services.messages[0].text, told);
        EXPECT_EQ(KindOf(app.services.messages[0]), "Info+Ok");
      }
    }
  }
  // The texts as the user reads them.
  EXPECT_EQ(kUrlLooksLikeOption, u"URLが「-」で始まっているため、ブラウザを起動しません。");
  // The table compares with the constants themselves and would pass with any wording, so the
  // wording is fixed here.
  EXPECT_EQ(kUrlLooksLikeSwitch, u"URLが「/」で始まっているため、ブラウザを起動しません。");
}

TEST_F(BrowserHandlersTest, AFailedLaunchNamesThePathAndTheProgramGoesOn) {
  SetPath(u"/no/such/browser");
  SelectRowWithUrl(u"http://a/");
  // One answer is queued, for the first launch. The second finds none and succeeds, so the
  // launches reach two while the messages stay at one; the failed attempt counts as a launch too.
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
  // Blanks alone are refused on both platforms, the open apostrophe only on POSIX. That is why the
  // number of messages is first checked as at least one and then exactly in each branch.
  SetPath(u"  ");
  app_.form.lsvAddress_DblClick();
  SetPath(u"'/opt/browser");
  app_.form.lsvAddress_DblClick();
  ASSERT_GE(app_.services.messages.size(), 1u);
  // The middle line is the stored path as it stands, here two blanks.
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
  // Tells OK from Cancel where the stored path ends up the same: OkUnchangedSavesTheSamePath
  // writes it again, CancelKeepsThePath writes nothing.
  bool saves;
  friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.what; }
};

class OptionTest : public BrowserHandlersTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTest, OnlyOkSavesTheAnswer) {
  const OptionCase& c = GetParam();
  if (c.stored) SetPath(*c.stored);
  // Queued before the click, since the handler asks for the path while it runs. A nullopt in the
  // queue is the user's Cancel.
  app_.services.input_answers.push_back(c.answer);
  app_.form.mnuOption_Click();

  ASSERT_EQ(app_.services.inputs.size(), 1u);
  EXPECT_EQ(app_.services.inputs[0].prompt, u"ブラウザのパスを入力してください。");
  // The box opens with the stored path, or empty when none was ever saved.
  EXPECT_EQ(app_.services.inputs[0].initial, c.stored.value_or(u""));
  // Value tells a setting that does not exist from an empty one: emptying the box leaves an empty
  // string, while Cancel on a first start leaves nullopt.
  EXPECT_EQ(app_.store->Value(u"Tamsarin", u"Browse", u"Path"), c.after);
  EXPECT_EQ(app_.log.Starting("settings.Save").size(), c.saves ? 1u : 0u);
  EXPECT_TRUE(app_.services.messages.empty());
}

// BlanksAndQuotesKept shows that the answer is saved untrimmed, with its outer blanks and its
// quotes, since splitting is left to the launch.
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
  // A second change after a launch shows that the path is read again for each double-click and not
  // kept from the first.
  app_.services.input_answers.push_back(u"/usr/bin/second");
  app_.form.mnuOption_Click();
  app_.form.lsvAddress_DblClick();
  ASSERT_EQ(app_.services.launches.size(), 2u);
  // The program, in the form this platform starts.
  const auto program = [](const LaunchCommand& c) {
    if (ThisPlatform() == LaunchPlatform::Windows) {
      const std::u16string line = WindowsCommandLine(c);
      // Cutting at the first blank is enough because neither path used here holds a blank or a
      // quote.
      return line.substr(0, line.find(u' '));
    }
    // An empty argv gives an empty name, so the comparison fails instead of reading past the end.
    return c.argv.empty() ? std::u16string() : c.argv[0];
  };
  EXPECT_EQ(program(app_.services.launches[0]), u"/usr/bin/first");
  EXPECT_EQ(program(app_.services.launches[1]), u"/usr/bin/second");
}

TEST_F(BrowserHandlersTest, CancelOnAFirstStartLeavesNoBrowser) {
  SelectRowWithUrl(u"http://a/");
  // After Cancel the double-click must answer just as it does when no path was ever set.
  app_.services.input_answers.push_back(std::nullopt);
  app_.form.mnuOption_Click();
  app_.form.lsvAddress_DblClick();
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text, u"ブラウザが指定されていません。");
}

TEST_F(BrowserHandlersTest, APathThatCannotBeSavedIsTold) {
  // Makes saving to this section fail with the given text, which the message must carry on its
  // second line.
  app_.store->FailSection(u"Browse", u"アクセスが拒否されました。");
  app_.services.input_answers.push_back(u"/usr/bin/b");
  app_.form.mnuOption_Click();
  ASSERT_EQ(app_.services.messages.size(), 1u);
  EXPECT_EQ(app_.services.messages[0].text,
            u"ブラウザのパスを保存できませんでした。\r\nアクセスが拒否されました。");
}

}  // namespace
}  // namespace ostrel
