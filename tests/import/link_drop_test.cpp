/*
 * Pins down, through tables of cases, which link is taken from dropped data, which link a shortcut
 * file gives, and what name a link gets. Small helpers build the raw bytes a format would carry,
 * and each row pairs such input with the expected result, where std::nullopt stands for no link.
 * The two parameterised suites run their body once per row and take the test's name from the row's
 * label. The remaining tests loop over a local table and stream the input into the failure
 * message, since one test covers many rows.
 */
#include "import/link_drop.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/call_log.hpp"
#include "system/system_services.hpp"

namespace ostrel {

// Declared outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup,
// also for a link inside an optional. Both texts are UTF-16 and are converted to UTF-8 to be
// readable in a failure message.
void PrintTo(const DroppedLink& link, std::ostream* os) {
  *os << "{" << testing::ToUtf8(link.title) << " | " << testing::ToUtf8(link.url) << "}";
}

namespace {

using Link = std::optional<DroppedLink>;

// Writes the low byte of each unit first, whatever the byte order of the machine, and adds no byte
// order mark. For example ペ, U+30DA, becomes DA 30. A character outside the basic plane goes out
// as its two surrogates, each swapped on its own.
std::string Utf16Le(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// The same with the high byte first, so U+30DA becomes 30 DA. No mark is added here either; the
// row that needs one puts FE FF in front itself.
std::string Utf16Be(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}

// Encodes with the same system codec that the tests pass to the functions under test, so these
// rows rely on a round trip through that codec and not on fixed bytes.
std::string Ansi(std::u16string_view text) {
  std::string out;
  SystemCodec().Encode(text, out);
  return out;
}

// FILEGROUPDESCRIPTORW/A with one file: the count, 72 bytes of the
// descriptor's other members, then the file name and NULs to 260 characters.
std::string GroupDescriptorW(std::u16string_view file_name) {
  // The length of 4 must be given: built from the literal alone, the string would end at the first
  // NUL and hold a single byte. The four bytes are the count 1, low byte first.
  std::string out("\x01\x00\x00\x00", 4);
  out.append(72, '\0');
  std::string name = Utf16Le(file_name);
  // 260 characters of two bytes each are 520 bytes, which makes the whole descriptor 4 + 72 + 520
  // = 596 bytes. A longer name would be cut here and lose its closing NUL.
  name.resize(520, '\0');
  return out + name;
}

// The narrow form holds one byte per unit of the name, so it is 4 + 72 + 260 = 336 bytes long. The
// name must already be encoded, as the caller does with Ansi.
std::string GroupDescriptorA(std::string_view file_name) {
  std::string out("\x01\x00\x00\x00", 4);
  out.append(72, '\0');
  std::string name(file_name);
  name.resize(260, '\0');
  return out + name;
}

// A std::string made from a literal does not contain the literal's closing NUL, so the terminator
// is appended here: two bytes for UTF-16 data, one for narrow text.
std::string WithNul(std::string bytes, std::size_t nul_bytes) { return bytes.append(nul_bytes, '\0'); }

// The label doubles as the test's name, so it has to be unique within the table and made of
// letters and digits. PrintTo shows just the label, which keeps raw format bytes out of the test
// output.
struct DropCase {
  const char* what;
  std::vector<DropFormat> formats;
  Link link;
  friend void PrintTo(const DropCase& c, std::ostream* os) { *os << c.what; }
};

class LinkFromDropTest : public ::testing::TestWithParam<DropCase> {};

// Comparing optionals covers both outcomes: two empty ones are equal, and an empty one never
// equals a link.
TEST_P(LinkFromDropTest, TakesTheLinkFromTheBestFormatThatHoldsOne) {
  EXPECT_EQ(LinkFromDrop(GetParam().formats, SystemCodec()), GetParam().link);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LinkFromDropTest,
    ::testing::Values(
        DropCase{"MozUrlWithItsTitle",
                 {{"text/x-moz-url", Utf16Le(u"https://ex.example/page\nページの題")}},
                 DroppedLink{u"ページの題", u"https://ex.example/page"}},
        DropCase{"MozUrlBigEndianWithAMark",
                 {{"text/x-moz-url", "\xFE\xFF" + Utf16Be(u"http://be/\nBE")}},
                 DroppedLink{u"BE", u"http://be/"}},
        DropCase{"MozUrlInUtf8AndCrLf",
                 {{"text/x-moz-url", "http://u8/\r\n題名\r\nhttp://second/\r\nsecond"}},
                 DroppedLink{u"題名", u"http://u8/"}},
        DropCase{"MozUrlWithoutATitle",
                 {{"text/x-moz-url", Utf16Le(u"http://bare/")}},
                 DroppedLink{u"", u"http://bare/"}},
        DropCase{"NetscapeUrl",
                 {{"_NETSCAPE_URL", "http://n/\nNetscape の題"}},
                 DroppedLink{u"Netscape の題", u"http://n/"}},
        DropCase{"UriListSkipsCommentsAndTakesTheFirst",
                 {{"text/uri-list", "# dragged from a page\r\nhttp://first/\r\nhttp://second/\r\n"}},
                 DroppedLink{u"", u"http://first/"}},
        DropCase{"UriListOfCommentsOnly", {{"text/uri-list", "# nothing\r\n\r\n"}}, std::nullopt},
        DropCase{"PlainTextThatIsOneUrl",
                 {{"text/plain", "  https://plain.example/x?y=1  \n"}},
                 DroppedLink{u"", u"https://plain.example/x?y=1"}},
        DropCase{"PlainTextWithParameters",
                 {{"text/plain;charset=utf-8", "https://p.example/"}},
                 DroppedLink{u"", u"https://p.example/"}},
        DropCase{"PlainTextMailAddress",
                 {{"text/plain", "mailto:someone@example.com"}},
                 DroppedLink{u"", u"mailto:someone@example.com"}},
        DropCase{"PlainTextAroundAUrl", {{"text/plain", "see https://x.example/ here"}}, std::nullopt},
        DropCase{"PlainTextTwoUrls", {{"text/plain", "http://a/\nhttp://b/"}}, std::nullopt},
        DropCase{"PlainTextWordWithAColon", {{"text/plain", "memo:abc"}}, std::nullopt},
        DropCase{"PlainTextPath", {{"text/plain", "C:\\Users\\me\\file.txt"}}, std::nullopt},
        DropCase{"PlainTextSchemeAlone", {{"text/plain", "http:"}}, std::nullopt},
        DropCase{"WindowsUrlTitledByTheFileGroupDescriptor",
                 {{"UniformResourceLocatorW", WithNul(Utf16Le(u"https://w.example/"), 2)},
                  {"FileGroupDescriptorW", GroupDescriptorW(u"Example ページ.url")}},
                 DroppedLink{u"Example ページ", u"https://w.example/"}},
        DropCase{"WindowsAnsiUrlAndDescriptor",
                 {{"UniformResourceLocator", WithNul("http://a.example/", 1)},
                  {"FileGroupDescriptor", GroupDescriptorA(Ansi(u"日本語.URL"))}},
                 DroppedLink{u"日本語", u"http://a.example/"}},
        DropCase{"WindowsUrlWithoutADescriptor",
                 {{"UniformResourceLocatorW", WithNul(Utf16Le(u"http://w/"), 2)}},
                 DroppedLink{u"", u"http://w/"}},
        DropCase{"UnicodeTextThatIsOneUrl",
                 {{"CF_UNICODETEXT", WithNul(Utf16Le(u"http://u.example/"), 2)}},
                 DroppedLink{u"", u"http://u.example/"}},
        DropCase{
            "UnicodeTextThatIsNot", {{"CF_UNICODETEXT", WithNul(Utf16Le(u"ただの文"), 2)}}, std::nullopt},
        DropCase{"TheTitledFormatWins",
                 {{"text/uri-list", "http://same/\r\n"},
                  {"text/plain", "http://same/"},
                  {"text/x-moz-url", Utf16Le(u"http://same/\nTitled")}},
                 DroppedLink{u"Titled", u"http://same/"}},
        DropCase{"ABrokenBetterFormatFallsBack",
                 {{"text/x-moz-url", Utf16Le(u"not a url\nTitle")}, {"text/uri-list", "http://next/\r\n"}},
                 DroppedLink{u"", u"http://next/"}},
        DropCase{"NamesInAnyLetterCase", {{"Text/URI-List", "http://c/"}}, DroppedLink{u"", u"http://c/"}},
        DropCase{"ScriptLinksAreNoAddress",
                 {{"text/x-moz-url", Utf16Le(u"javascript:alert(1)\nbookmarklet")},
                  {"text/uri-list", "data:text/html,hi\r\n"},
                  {"text/plain", "JavaScript:void(0)"}},
                 std::nullopt},
        DropCase{
            "NothingOrSomethingElse", {{"image/png", "\x89PNG"}, {"text/html", "<b>x</b>"}}, std::nullopt},
        DropCase{"NoFormats", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

// The file name is an input as much as the bytes are: its extension selects how they are read, and
// its stem can become the title.
struct ShortcutCase {
  const char* what;
  std::u16string file_name;
  std::string bytes;
  Link link;
  friend void PrintTo(const ShortcutCase& c, std::ostream* os) { *os << c.what; }
};

class ShortcutFileTest : public ::testing::TestWithParam<ShortcutCase> {};

// The codec matters for bytes in the system's code page, as in the row built with Ansi.
TEST_P(ShortcutFileTest, GivesTheLinkOfAnInternetShortcut) {
  const ShortcutCase& c = GetParam();
  EXPECT_EQ(LinkFromShortcutFile(c.file_name, c.bytes, SystemCodec()), c.link);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShortcutFileTest,
    ::testing::Values(
        ShortcutCase{"WindowsShortcut", u"Example.url",
                     "[InternetShortcut]\r\nURL=https://ex.example/\r\nIconIndex=0\r\n",
                     DroppedLink{u"Example", u"https://ex.example/"}},
        ShortcutCase{"WindowsShortcutWithOtherSections", u"C:\\Users\\me\\Desktop\\二つ目.URL",
                     "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\nURL=http://wrong/\r\n"
                     "[InternetShortcut]\r\nIDList=\r\nurl = http://right/ \r\n",
                     DroppedLink{u"二つ目", u"http://right/"}},
        ShortcutCase{"WindowsShortcutInTheAnsiCodePage", u"日本.url",
                     Ansi(u"[InternetShortcut]\r\nURL=http://例え.jp/\r\n"),
                     DroppedLink{u"日本", u"http://例え.jp/"}},
        ShortcutCase{"WindowsShortcutWithoutAUrl", u"x.url", "[InternetShortcut]\r\nIconIndex=0\r\n",
                     std::nullopt},
        ShortcutCase{"WindowsShortcutToAScript", u"x.url", "[InternetShortcut]\r\nURL=javascript:x()\r\n",
                     std::nullopt},
        ShortcutCase{"DesktopLinkNamedInJapanese", u"/home/me/link.desktop",
                     "[Desktop Entry]\nVersion=1.0\nType=Link\nName=Example\nName[ja]=例のページ\n"
                     "URL=https://ex.example/\nIcon=text-html\n",
                     DroppedLink{u"例のページ", u"https://ex.example/"}},
        ShortcutCase{
            "DesktopLinkPrefersTheCountrysName", u"link.desktop",
            "[Desktop Entry]\nType=Link\nName[ja]=ja\nName[ja_JP]=ja_JP\nName=plain\nURL=http://x/\n",
            DroppedLink{u"ja_JP", u"http://x/"}},
        ShortcutCase{"DesktopLinkWithEscapes", u"link.desktop",
                     "[Desktop Entry]\nType=Link\nName=a\\sb\\\\c\nURL=http://x/\n",
                     DroppedLink{u"a b\\c", u"http://x/"}},
        ShortcutCase{"DesktopLinkWithoutANameTakesTheFileName", u"my page.desktop",
                     "[Desktop Entry]\nType=Link\nURL=http://x/\n", DroppedLink{u"my page", u"http://x/"}},
        ShortcutCase{"DesktopApplication", u"app.desktop",
                     "[Desktop Entry]\nType=Application\nName=App\nExec=app\nURL=http://x/\n", std::nullopt},
        ShortcutCase{"DesktopUrlOutsideItsEntry", u"link.desktop",
                     "[Desktop Entry]\nType=Link\nName=x\n[Desktop Action a]\nURL=http://x/\n", std::nullopt},
        ShortcutCase{"AnyOtherFile", u"notes.txt", "[InternetShortcut]\r\nURL=http://x/\r\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

// Only the last extension counts, so "x.url.txt" is refused, and a bare "url" or "desktop" has no
// extension at all.
TEST(ShortcutFileNameTest, ByTheExtensionInAnyLetterCase) {
  const std::pair<std::u16string_view, bool> cases[] = {
      {u"a.url", true},   {u"A.URL", true}, {u"b.Desktop", true},  {u"dir/c.url", true},
      {u"c.html", false}, {u"url", false},  {u"x.url.txt", false}, {u"desktop", false},
  };
  for (const auto& [name, shortcut] : cases)
    EXPECT_EQ(IsShortcutFileName(name), shortcut) << testing::ToUtf8(name);
}

struct NameCase {
  DroppedLink link;
  std::u16string name;
};

TEST(NameForLinkTest, TheTitleElseTheHostElseTheUrl) {
  const NameCase cases[] = {
      {{u"題名", u"https://www.example.com/x"}, u"題名"},
      {{u"", u"https://www.example.com/x"}, u"www.example.com"},
      {{u"", u"https://user:pw@Example.COM:8080/x?y#z"}, u"Example.COM"},
      {{u"", u"http://host.example?q=1"}, u"host.example"},
      {{u"", u"http://[::1]:8080/"}, u"::1"},
      {{u"", u"mailto:someone@example.com"}, u"mailto:someone@example.com"},
      {{u"", u"file:///tmp/x.html"}, u"file:///tmp/x.html"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(NameForLink(c.link), c.name) << testing::ToUtf8(c.link.url);
  }
}

}  // namespace
}  // namespace ostrel
