/*
 * Feeds bookmark files, built as byte strings or read from the test data, to the two readers and
 * compares the kind, the entries, the skipped count or the reason for a refusal. Small helpers
 * frame or encode a body, and tables of cases run through two parameterized tests, one for files
 * that are read and one for files that are refused. The limit tests work out the exact memory
 * budget of ten entries and try it and one byte less. The round trips write an AddressList of
 * awkward texts and expect the reader to give the list back, after the changes an export makes.
 */
#include "import/bookmark_import.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "export/bookmark_format.hpp"
#include "export/netscape_format.hpp"
#include "export/opera_format.hpp"
#include "support/list_fixtures.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using Kind = ImportedBookmarks::Kind;
using Status = ImportedBookmarks::Status;
using Entries = std::vector<AddressEntry>;

// The program's ANSI code page (code page 932 here) as bytes.
std::string Ansi(std::u16string_view text) {
  std::string out;
  SystemCodec().Encode(text, out);
  return out;
}

// Writes each code unit as two bytes in the order asked for: ユ, U+30E6, becomes E6 30
// little-endian and 30 E6 big-endian. A character above U+FFFF needs no care, as its two
// surrogates are units of their own. The mark is not derived from big_endian, so the caller must
// pass the one that agrees with it.
std::string Utf16(std::string_view prefix_bom, std::u16string_view text, bool big_endian) {
  std::string out(prefix_bom);
  for (const char16_t c : text) {
    const char hi = static_cast<char>(c >> 8);
    const char lo = static_cast<char>(c & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

// A Netscape bookmark file around `body`, with an optional line after the
// DOCTYPE (a META line).
std::string Netscape(std::string_view body, std::string_view meta = "") {
  // The frame is plain ASCII and the body goes in byte for byte, so a case can pass text in
  // Shift_JIS or windows-1252 and the file stays in that one encoding. The frame opens the outer
  // list itself, so a link placed directly in the body has no folder.
  std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
  file.append(meta).append("<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n");
  file.append(body).append("</DL><p>\n");
  return file;
}

// Ends in a line break of its own, since Netscape() appends the line as it is. The letter case is
// kept, which lets a refusal case show that the name comes back in lower case.
std::string Meta(std::string_view charset) {
  return "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" + std::string(charset) + "\">\n";
}

// One file and what must come of it. The text in what becomes the last part of the test's name, so
// it may hold only letters, digits and underscores and must be unique within its table. The bytes
// are a std::string because a UTF-16 file holds zero bytes. Each entry gives name, address, folder
// and comment.
struct FileCase {
  const char* what;
  std::string bytes;
  Kind kind;
  Entries entries;
  std::size_t skipped;
  friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.what; }
};

// Empty, as the cases carry all the data. The leading :: is needed: inside ostrel a plain
// testing:: means ostrel::testing, where ReadBytes and Fill live.
class BookmarkFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(BookmarkFileTest, GivesTheLinksWithTheirFoldersAndCountsWhatItSkips) {
  const FileCase& c = GetParam();
  const ImportedBookmarks read = ReadBookmarkFile(c.bytes, SystemCodec());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.kind, c.kind);
  EXPECT_EQ(read.entries, c.entries);
  EXPECT_EQ(read.skipped, c.skipped);
  // The same entries as texts in one buffer, whatever the kind of file.
  const ImportedBookmarks texts = ReadBookmarkTexts(std::string(c.bytes), SystemCodec());
  ASSERT_TRUE(texts.ok());
  EXPECT_EQ(texts.kind, c.kind);
  // ReadBookmarkTexts hands over its entries in texts alone and leaves this vector empty, so a
  // caller must not look for them here. Entries() turns the buffer back into rows for the
  // comparison.
  EXPECT_TRUE(texts.entries.empty());
  EXPECT_EQ(texts.texts.Entries(), c.entries);
  EXPECT_EQ(texts.skipped, c.skipped);
}

// Folders behave as a stack: o1 is under Outer and i under Inner, then the first closing DL ends
// Inner and brings Outer back for o2. The second ends Outer, which leaves top without a folder. An
// entry gets the innermost name, not a path such as Outer/Inner.
const std::string kNested = Netscape(R"(<DT><H3 ADD_DATE="1">Outer</H3>
<DL><p>
    <DT><A HREF="http://o1/">o1</A>
    <DT><H3>Inner</H3>
    <DL><p>
        <DT><A HREF="http://i/">i</A>
    </DL><p>
    <DT><A HREF="http://o2/">o2</A>
</DL><p>
<DT><A HREF="http://top/">top</A>
)");

// The 9 skipped in SeparatorsFeedsAndNonAddressLinksAreSkipped are two HR lines, two javascript
// links, one data and one place link, two feeds and one A without HREF. An empty HREF alone is
// kept, but next to a FEEDURL it counts as a feed without a site. For the encoding, a byte order
// mark wins over the META line; with neither, the bytes are read as UTF-8 if they are valid as
// that, else in the ANSI code page. A description after a skipped link is dropped with it and does
// not reach the link before.
INSTANTIATE_TEST_SUITE_P(
    Netscape, BookmarkFileTest,
    ::testing::Values(
        FileCase{"NestedFoldersGiveTheInnermostName",
                 kNested,
                 Kind::Netscape,
                 {{u"o1", u"http://o1/", u"Outer", u""},
                  {u"i", u"http://i/", u"Inner", u""},
                  {u"o2", u"http://o2/", u"Outer", u""},
                  {u"top", u"http://top/", u"", u""}},
                 0},
        FileCase{"FoldersWithoutAnOuterList",
                 "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<HTML>\n<Title>Bookmarks</Title>\n<H1>Bookmarks</H1>\n"
                 "<DT><H3 FOLDED>Favorites</H3>\n<DL><p>\n<DT><A HREF=\"http://f/\">f</A>\n</DL><p>\n"
                 "<DT><A HREF=\"http://loose/\">loose</A>\n</HTML>\n",
                 Kind::Netscape,
                 {{u"f", u"http://f/", u"Favorites", u""}, {u"loose", u"http://loose/", u"", u""}},
                 0},
        FileCase{"AListWithoutAHeadingBelongsToTheFolderAroundIt",
                 Netscape("<DT><H3>F</H3>\n<DL><p>\n<DL><p>\n<DT><A HREF=\"http://x/\">x</A>\n</DL><p>\n"
                          "<DT><A HREF=\"http://y/\">y</A>\n</DL><p>\n"),
                 Kind::Netscape,
                 {{u"x", u"http://x/", u"F", u""}, {u"y", u"http://y/", u"F", u""}},
                 0},
        FileCase{"ADescriptionBelongsToTheLinkJustBeforeIt",
                 Netscape("<DT><H3>F</H3>\n<DD>about the folder\n<DL><p>\n"
                          "<DT><A HREF=\"http://a/\">a</A>\n<DD>  first\nsecond  \n"
                          "<DT><A HREF=\"http://b/\">b</A>\n"
                          "<DT><A HREF=\"javascript:x()\">js</A>\n<DD>of a skipped link\n</DL><p>\n"),
                 Kind::Netscape,
                 {{u"a", u"http://a/", u"F", u"first second"}, {u"b", u"http://b/", u"F", u""}},
                 1},
        FileCase{"SeparatorsFeedsAndNonAddressLinksAreSkipped",
                 Netscape("<DT><A HREF=\"http://keep/\">keep</A>\n<HR>\n"
                          "<DT><A HREF=\"javascript:alert(1)\">bookmarklet</A>\n"
                          "<DT><A HREF=\" \tJavaScript:void(0)\">blank first</A>\n"
                          "<DT><A HREF=\"data:text/html,hi\">data</A>\n"
                          "<DT><A HREF=\"place:sort=8&amp;maxResults=10\">most visited</A>\n"
                          "<DT><A FEEDURL=\"http://feed/rss\">feed alone</A>\n"
                          "<DT><A FEEDURL=\"http://feed/rss\" HREF=\"\">feed, empty link</A>\n"
                          "<DT><A NAME=\"anchor\">no link</A>\n"
                          "<DT><A HREF=\"http://site/\" FEEDURL=\"http://site/rss\">feed with a site</A>\n"
                          "<HR>\n"),
                 Kind::Netscape,
                 {{u"keep", u"http://keep/", u"", u""}, {u"feed with a site", u"http://site/", u"", u""}},
                 9},
        FileCase{"AnEmptyLinkIsKeptAsWritten",
                 Netscape("<DT><A HREF=\"\" ADD_DATE=\"0\">no url</A>\n"),
                 Kind::Netscape,
                 {{u"no url", u"", u"", u""}},
                 0},
        FileCase{
            "EntitiesAndReferencesAreDecoded",
            Netscape("<DT><H3>&lt;tag&gt; &amp; co</H3>\n<DL><p>\n"
                     "<DT><A HREF=\"http://x/?a=1&amp;b=&quot;2&quot;\">a &amp; b &quot;c&quot; &#39;d&#x27; "
                     "&#x1F600;&#128512; x&nbsp;y &copy;</A>\n"
                     "<DT><A HREF=\"http://y/\">&bogus; & alone &amp &#0; &#xFFFFFFFFF; &#65</A>\n"
                     "</DL><p>\n"),
            Kind::Netscape,
            {{u"a & b \"c\" 'd' \U0001F600\U0001F600 x\u00A0y \u00A9", u"http://x/?a=1&b=\"2\"",
              u"<tag> & co", u""},
             {u"&bogus; & alone &amp \uFFFD \uFFFD A", u"http://y/", u"<tag> & co", u""}},
            0},
        FileCase{"AReferenceToASurrogateKeepsThatUnit",
                 Netscape("<DT><A HREF=\"http://r/\">raw&#56449;byte &#55296;</A>\n"),
                 Kind::Netscape,
                 {{std::u16string(u"raw") + char16_t{0xDC81} + u"byte " + char16_t{0xD800}, u"http://r/", u"",
                   u""}},
                 0},
        FileCase{"AnyLetterCaseAndAnyQuoting",
                 Netscape("<dt><h3>low</h3>\n<dl><p>\n<dt><a href='http://single/' add_date=1>single</a>\n"
                          "<DT><A HREF=http://bare/ ADD_DATE=0>bare</A>\n</dl><p>\n"),
                 Kind::Netscape,
                 {{u"single", u"http://single/", u"low", u""}, {u"bare", u"http://bare/", u"low", u""}},
                 0},
        FileCase{"MarkupInsideATitleIsLeftOut",
                 Netscape("<DT><A HREF=\"http://m/\">a<b>b</b><img src=\"x\">c</A>\n"),
                 Kind::Netscape,
                 {{u"abc", u"http://m/", u"", u""}},
                 0},
        FileCase{"LineBreaksAndTabsInATitleBecomeBlanks",
                 Netscape("<DT><A HREF=\"http://l/\">a\tb\r\nc\rd\ne&#10;f&#x0D;g&#9;h</A>\n"),
                 Kind::Netscape,
                 {{u"a b c d e f g h", u"http://l/", u"", u""}},
                 0},
        FileCase{"ALinkWithoutItsEndTagEndsAtTheNextItem",
                 Netscape("<DT><A HREF=\"http://a/\">a\n<DT><A HREF=\"http://b/\">b</A>\n"),
                 Kind::Netscape,
                 {{u"a ", u"http://a/", u"", u""}, {u"b", u"http://b/", u"", u""}},
                 0},
        FileCase{"AnUnclosedQuoteCostsOnlyItsLine",
                 Netscape("<DT><A HREF=\"http://bad/>bad</A>\n<DT><A HREF=\"http://good/\">good</A>\n"),
                 Kind::Netscape,
                 {{u" ", u"http://bad/>bad</A>", u"", u""}, {u"good", u"http://good/", u"", u""}},
                 0},
        FileCase{"CommentsHideWhatTheyHold",
                 Netscape("<!-- <DT><A HREF=\"http://hidden/\">hidden</A> -->\n"
                          "<DT><A HREF=\"http://shown/\">shown</A>\n<!-- never closed <HR>"),
                 Kind::Netscape,
                 {{u"shown", u"http://shown/", u"", u""}},
                 0},
        FileCase{"Utf8ByItsMetaLine",
                 Netscape("<DT><H3>仕事</H3>\n<DL><p>\n<DT><A HREF=\"http://j/\">日本語 😀</A>\n</DL><p>\n",
                          Meta("UTF-8")),
                 Kind::Netscape,
                 {{u"日本語 😀", u"http://j/", u"仕事", u""}},
                 0},
        FileCase{"Utf8WithoutAMetaLine",
                 Netscape("<DT><A HREF=\"http://j/\">日本語</A>\n"),
                 Kind::Netscape,
                 {{u"日本語", u"http://j/", u"", u""}},
                 0},
        FileCase{
            "TheAnsiCodePageWithoutAMetaLineWhenNotUtf8",
            Netscape(Ansi(u"<DT><H3>仕事</H3>\n<DL><p>\n<DT><A HREF=\"http://s/\">テスト</A>\n</DL><p>\n")),
            Kind::Netscape,
            {{u"テスト", u"http://s/", u"仕事", u""}},
            0},
        FileCase{"ShiftJisByItsMetaLine",
                 Netscape(Ansi(u"<DT><A HREF=\"http://s/\">表示～</A>\n"), Meta("Shift_JIS")),
                 Kind::Netscape,
                 {{u"表示～", u"http://s/", u"", u""}},
                 0},
        FileCase{"ShiftJisByAnotherName",
                 Netscape(Ansi(u"<DT><A HREF=\"http://s/\">表示</A>\n"), "<meta charset='windows-31j'>\n"),
                 Kind::Netscape,
                 {{u"表示", u"http://s/", u"", u""}},
                 0},
        FileCase{"Windows1252",
                 Netscape("<DT><A HREF=\"http://w/\">\x80 caf\xE9 \x93q\x94</A>\n", Meta("windows-1252")),
                 Kind::Netscape,
                 {{u"€ café “q”", u"http://w/", u"", u""}},
                 0},
        FileCase{"Latin1ReadsAsWindows1252",
                 Netscape("<DT><A HREF=\"http://l/\">\x93\xE9</A>\n", Meta("ISO-8859-1")),
                 Kind::Netscape,
                 {{u"“é", u"http://l/", u"", u""}},
                 0},
        FileCase{"AsciiReadsAsWindows1252",
                 Netscape("<DT><A HREF=\"http://a/\">\x80\xE9</A>\n", Meta("us-ascii")),
                 Kind::Netscape,
                 {{u"€é", u"http://a/", u"", u""}},
                 0},
        FileCase{"AByteOrderMarkOverridesTheMetaLine",
                 "\xEF\xBB\xBF" + Netscape("<DT><A HREF=\"http://b/\">日本語</A>\n", Meta("Shift_JIS")),
                 Kind::Netscape,
                 {{u"日本語", u"http://b/", u"", u""}},
                 0},
        FileCase{"Utf16LittleEndian",
                 Utf16("\xFF\xFE",
                       u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<DL><p>\r\n"
                       u"<DT><A HREF=\"http://u/\">ユニ😀</A>\r\n</DL><p>\r\n",
                       false),
                 Kind::Netscape,
                 {{u"ユニ😀", u"http://u/", u"", u""}},
                 0},
        FileCase{"Utf16BigEndian",
                 Utf16("\xFE\xFF",
                       u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><A HREF=\"http://u/\">ユニ</A>\n", true),
                 Kind::Netscape,
                 {{u"ユニ", u"http://u/", u"", u""}},
                 0}),
    [](const auto& info) { return std::string(info.param.what); });

// The Options line is what declares UTF-8; a hotlist without it is read in the ANSI code page. The
// empty line at the end lets a case append its first block directly.
const std::string kOperaHead = "Opera Hotlist version 2.0\r\nOptions:encoding=utf8,version=3\r\n\r\n";

// A line holding only - closes the innermost open folder, so b falls back to 仕事 after 内側 ends. The
// 5 skipped are the trash folder, once for everything in it, the separator, the note, the URL
// block without a URL line and the javascript link; a URL line with an empty value is kept. A
// value is everything after the first =, blanks included, so a name can hold = and # itself. Two
// bytes 02 in a description come out as a single blank.
INSTANTIATE_TEST_SUITE_P(
    Opera, BookmarkFileTest,
    ::testing::Values(
        FileCase{"NestedFoldersAndTheirEnds",
                 kOperaHead +
                     "#FOLDER\r\n\tID=1\r\n\tNAME=仕事\r\n\tCREATED=0\r\n\r\n"
                     "#URL\r\n\tNAME=a\r\n\tURL=http://a/\r\n\tDESCRIPTION=first\x02\x02second\r\n\r\n"
                     "#FOLDER\r\n\tNAME=内側\r\n\r\n#URL\r\n\tNAME=i\r\n\tURL=http://i/\r\n\r\n-\r\n"
                     "#URL\r\n\tNAME=b\r\n\tURL=http://b/\r\n\r\n-\r\n"
                     "#URL\r\n\tNAME=top\r\n\tURL=http://top/\r\n\r\n-\r\n",
                 Kind::Opera,
                 {{u"a", u"http://a/", u"仕事", u"first second"},
                  {u"i", u"http://i/", u"内側", u""},
                  {u"b", u"http://b/", u"仕事", u""},
                  {u"top", u"http://top/", u"", u""}},
                 0},
        FileCase{
            "TheTrashSeparatorsAndBlocksWithoutALinkAreSkipped",
            kOperaHead +
                "#FOLDER\r\n\tNAME=Trash\r\n\tTRASH FOLDER=YES\r\n\r\n"
                "#URL\r\n\tNAME=gone\r\n\tURL=http://gone/\r\n\r\n"
                "#FOLDER\r\n\tNAME=inside\r\n\r\n#URL\r\n\tNAME=gone too\r\n\tURL=http://g2/\r\n\r\n-\r\n"
                "-\r\n"
                "#SEPERATOR\r\n\r\n#NOTE\r\n\tNAME=a note\r\n\r\n"
                "#URL\r\n\tNAME=no url line\r\n\r\n"
                "#URL\r\n\tNAME=script\r\n\tURL=javascript:go()\r\n\r\n"
                "#URL\r\n\tNAME=empty url\r\n\tURL=\r\n\r\n"
                "#URL\r\n\tNAME=kept\r\n\tURL=http://kept/\r\n\r\n",
            Kind::Opera,
            {{u"empty url", u"", u"", u""}, {u"kept", u"http://kept/", u"", u""}},
            5},
        FileCase{"ValuesAreTakenWholeWithAnyLineEnds",
                 "Opera Hotlist version 2.0\nOptions:encoding=utf8,version=3\n\n"
                 "#FOLDER\n\tNAME= spaced \n\n#URL\r\tNAME= a=b #c \r\tURL=http://x/?q=1\r\r-\n",
                 Kind::Opera,
                 {{u" a=b #c ", u"http://x/?q=1", u" spaced ", u""}},
                 0},
        FileCase{"TheAnsiCodePageWithoutTheUtf8Option",
                 Ansi(u"Opera Hotlist version 2.0\r\n\r\n#URL\r\n\tNAME=テスト\r\n\tURL=http://s/\r\n"),
                 Kind::Opera,
                 {{u"テスト", u"http://s/", u"", u""}},
                 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(BookmarkFileTest, ABrowsersExportWithNestedFoldersEntitiesAndAnEmoji) {
  const std::string bytes =
      testing::ReadBytes(std::filesystem::path(OSTREL_TEST_DATA_DIR) / "bookmarks-browser-export.html");
  // The rows expected below combine what the small cases try apart: the toolbar folder's name
  // returns after a link of another folder, entities are decoded while %20 stays as written, and a
  // description keeps its comma.
  const ImportedBookmarks read = ReadBookmarkFile(bytes, SystemCodec());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.kind, Kind::Netscape);
  EXPECT_EQ(
      read.entries,
      (Entries{
          {u"検索 & サーチ", u"https://www.google.co.jp/", u"ブックマークツールバー", u""},
          {u"ニュース <速報>", u"https://news.example.jp/?a=1&b=2", u"ニュース", u"毎朝読む, コメント付き"},
          {u"絵文字 😀 テスト", u"https://emoji.example/", u"ブックマークツールバー", u""},
          {u"Yahoo! JAPAN", u"https://www.yahoo.co.jp/", u"", u""},
          {u"\"Quoted\" title", u"https://example.com/a%20b", u"", u""},
      }));
  EXPECT_EQ(read.skipped, 1u) << "the separator";
}

// A file that must be refused. The charset is the declared name in lower case when that name is
// the reason, and empty for the other reasons; what follows the same naming rules as in FileCase.
struct RefusedCase {
  const char* what;
  std::string bytes;
  Status status;
  std::u16string charset;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }
};

class RefusedFileTest : public ::testing::TestWithParam<RefusedCase> {};

// A refusal is all or nothing: even where the file holds links, as in LinksWithoutTheDoctype, none
// may come out of either reader.
TEST_P(RefusedFileTest, SaysWhyAndGivesNothing) {
  const RefusedCase& c = GetParam();
  const ImportedBookmarks read = ReadBookmarkFile(c.bytes, SystemCodec());
  EXPECT_FALSE(read.ok());
  EXPECT_EQ(read.status, c.status);
  EXPECT_EQ(read.charset, c.charset);
  EXPECT_TRUE(read.entries.empty());
  const ImportedBookmarks texts = ReadBookmarkTexts(std::string(c.bytes), SystemCodec());
  EXPECT_EQ(texts.status, c.status);
  EXPECT_TRUE(texts.texts.empty());
}

// Binary passes its length of 6 because the literal holds zero bytes; without it the string would
// end before its first byte and repeat the Empty case. LinesOfTooFewFieldsForAnAddressFile has one
// line of four fields and one of two, so a single short line is enough to refuse the file. The two
// charset cases have bodies of plain ASCII: the declared name alone decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFileTest,
    ::testing::Values(
        RefusedCase{"Empty", "", Status::NotBookmarkFile, u""},
        RefusedCase{"AnHtmlPage", "<!DOCTYPE html>\n<html><a href=\"http://x/\">x</a></html>",
                    Status::NotBookmarkFile, u""},
        RefusedCase{"LinksWithoutTheDoctype", "<DL><p>\n<DT><A HREF=\"http://x/\">x</A>\n</DL>",
                    Status::NotBookmarkFile, u""},
        RefusedCase{"LinesOfTooFewFieldsForAnAddressFile", "name,http://x/,cat,comment\r\nname,http://y/\r\n",
                    Status::NotBookmarkFile, u""},
        RefusedCase{"AHotlistHeaderCut", "Opera Hotlist\r\n#URL\r\n\tURL=http://x/\r\n",
                    Status::NotBookmarkFile, u""},
        RefusedCase{"Binary", std::string("\x00\x01\xFF\xFE\x00<", 6), Status::NotBookmarkFile, u""},
        RefusedCase{"AnUnknownCharset", Netscape("<DT><A HREF=\"http://x/\">x</A>\n", Meta("EUC-JP")),
                    Status::UnsupportedCharset, u"euc-jp"},
        RefusedCase{"AnotherCodePage",
                    Netscape("<DT><A HREF=\"http://x/\">x</A>\n", "<meta charset=\"KOI8-R\">"),
                    Status::UnsupportedCharset, u"koi8-r"}),
    [](const auto& info) { return std::string(info.param.what); });

// Every entry holds its folder's name: a long name over many links is
// bounded by the memory an import may take, not by the file's size.
TEST(BookmarkFileLimitTest, AFolderNameRepeatedPastTheLimitRefusesTheFile) {
  // The name stands once in each file but is charged ten times, once for each link under it, so
  // the budget grows faster than the file.
  const std::string name(100, 'n');
  std::string netscape_links;
  std::string opera = kOperaHead + "#FOLDER\r\n\tNAME=" + name + "\r\n\r\n";
  for (int i = 0; i < 10; ++i) {
    netscape_links += "<DT><A HREF=\"u\">t</A>\n";
    opera += "#URL\r\n\tNAME=t\r\n\tURL=u\r\n\r\n";
  }
  const std::string netscape =
      Netscape("<DT><H3>" + name + "</H3>\n<DL><p>\n" + netscape_links + "</DL><p>\n");
  for (const std::string& file : {netscape, opera}) {
    // Each entry holds 100 + 1 + 1 units, two bytes each, beside what every
    // entry costs.
    const std::size_t all = 10 * (kImportedEntryBytes + 2 * 102);
    // The limit is inclusive: a budget of exactly all bytes is enough, and one byte less refuses
    // the file. A change in how text is charged therefore shows here even if it is a single byte.
    const ImportedBookmarks within = ReadBookmarkFile(file, SystemCodec(), all);
    EXPECT_TRUE(within.ok());
    EXPECT_EQ(within.entries.size(), 10u);
    const ImportedBookmarks past = ReadBookmarkFile(file, SystemCodec(), all - 1);
    EXPECT_EQ(past.status, Status::TooLarge);
    EXPECT_TRUE(past.entries.empty());
  }
}

// A link of no text at all still costs its row: a file of millions of tiny
// links is measured by what its entries would take, and the entries read
// are held in a vector of exactly their number.
TEST(BookmarkFileLimitTest, EveryEntryCostsItsRowBesideItsText) {
  // An empty HREF is still a link, so each line gives an entry rather than a skip. The texts come
  // to zero units, which leaves the ten rows as the whole budget: a limit that counted only text
  // would not refuse this file.
  std::string netscape_links;
  std::string opera = kOperaHead;
  for (int i = 0; i < 10; ++i) {
    netscape_links += "<DT><A HREF=\"\"></A>\n";
    opera += "#URL\r\n\tURL=\r\n\r\n";
  }
  for (const std::string& file : {Netscape(netscape_links), opera}) {
    const std::size_t all = 10 * kImportedEntryBytes;
    const ImportedBookmarks within = ReadBookmarkFile(file, SystemCodec(), all);
    ASSERT_TRUE(within.ok());
    EXPECT_EQ(within.entries, Entries(10, AddressEntry{}));
    // Spare room would be memory the budget does not count; a vector grown by doubling would end
    // at 16 for ten entries.
    EXPECT_EQ(within.entries.capacity(), 10u);
    const ImportedBookmarks past = ReadBookmarkFile(file, SystemCodec(), all - 1);
    EXPECT_EQ(past.status, Status::TooLarge);
    EXPECT_TRUE(past.entries.empty());
  }
}

// --- Round trips through this program's own exports -------------------------

// Entries with every kind of awkward text that the exports must carry.
const Entries kAwkward = {
    {u"検索", u"https://www.google.co.jp/", u"仕事", u"the exports leave comments out"},
    {u"a<b>&\"c\" &amp;", u"http://x/?a=1&b=\"2\"", u"<cat>&", u""},
    {u"絵文字 😀 〜 ～", u"https://emoji.example/", u"", u""},
    {u" lead and trail ", u" http://space/ ", u" 仕事 ", u""},
    {u"line\r\nbreak\ttab\rcr\nlf", u"http://l/\n", u"cat\tx", u""},
    {u"", u"http://noname/", u"", u""},
    {u"no url", u"", u"仕事", u""},
    {u"twin", u"http://t/", u"t", u""},
    {u"twin", u"http://t/", u"t", u""},
    {u"#URL", u"-", u"#FOLDER", u""},
    {u"<!-- not a comment", u"http://c/", u"</DL><p>", u""},
    {std::u16string(u"raw") + char16_t{0xDC81} + u" lone " + char16_t{0xD800}, u"http://r/", u"", u""},
};

// What each export makes of a field: both write a lone surrogate as
// U+FFFD, as UTF-8 must (the Netscape file as the reference &#65533;); the
// Netscape file writes CR, LF and TAB as blanks, the Opera file its line
// breaks.
std::u16string AsNetscapeWrites(std::u16string s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t& c = s[i];
    // A pair is a high half directly followed by a low half. The bound on i + 1 is tested before
    // s[i + 1] is read, so a high half at the end of the text, as in the last entry of kAwkward,
    // counts as alone.
    const bool pair =
        c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    if (pair) {
      // Steps over the low half; looked at by itself in the next round, it would be taken for a
      // lone surrogate and 😀 would come out damaged.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    } else if (c == u'\r' || c == u'\n' || c == u'\t') {
      // Goes unit by unit, so CR LF gives two blanks and not one.
      c = u' ';
    }
  }
  return s;
}

// Differs from AsNetscapeWrites in its last branch. TAB is not replaced, so the folder with a TAB
// in its name must come back unchanged, while the breaks include rarer ones such as U+0085 and
// U+2028 beside CR and LF.
std::u16string AsOperaWrites(std::u16string s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t& c = s[i];
    const bool pair =
        c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    if (pair) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    } else if (c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E ||
               c == 0x85 || c == 0x2028 || c == 0x2029) {
      c = u' ';
    }
  }
  return s;
}

// Exports kAwkward, reads the bytes back and compares them with the list's texts, each passed
// through as_written. The expected side does not use the reader, so an error there cannot hide
// itself. Duplicates count too: both twin entries must return.
void ExpectRoundTrip(const BookmarkFormat& format, Kind kind, std::u16string (*as_written)(std::u16string)) {
  AddressList list;
  testing::Fill(list, kAwkward);
  // Taken before the sort key is set, so the export has to order the entries by itself rather than
  // profit from a sorted list.
  const std::string bytes = ExportBytes(list, format);
  // The export walks the list by category; the file holds that order.
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  // Built from the list in its sorted order; as_written comes after the sort, so a replaced
  // character does not move an entry.
  Entries expected;
  for (const AddressEntry& e : testing::Entries(list)) {
    expected.push_back({as_written(e.Name), as_written(e.URL), as_written(e.Category), u""});
  }

  const ImportedBookmarks read = ReadBookmarkFile(bytes, SystemCodec());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.kind, kind);
  EXPECT_EQ(read.entries, expected);
  EXPECT_EQ(read.skipped, 0u);
}

// The folder named like a closing list tag and the title that opens a comment would upset the
// file's structure if they were written unescaped, and entries after them could be lost or
// misplaced.
TEST(BookmarkRoundTripTest, TheNetscapeExportReadsBackAsTheSameEntries) {
  ExpectRoundTrip(NetscapeFormat(SystemCodec()), Kind::Netscape, AsNetscapeWrites);
}

// The entry named #URL, with the address - and the folder #FOLDER, shows that these marks lose
// their meaning inside a value.
TEST(BookmarkRoundTripTest, TheOperaExportReadsBackAsTheSameEntries) {
  ExpectRoundTrip(OperaFormat(), Kind::Opera, AsOperaWrites);
}

// The data file itself (a dated backup), escaped lines among its classic
// ones, gives every entry back as its four texts, in the file's order.
TEST(BookmarkRoundTripTest, TheAddressFileReadsBackAsTheSameEntries) {
  // Neither a sort nor as_written is used here: this file must carry the texts unchanged,
  // including the comment, the line breaks and the lone surrogates that the other two formats drop
  // or replace.
  AddressList list;
  testing::Fill(list, kAwkward);
  const std::string bytes = EncodeAddressFile(list, SystemCodec());
  // Checks the fixture before the reader: should no text of kAwkward need an escaped line any
  // more, the test would pass without trying that path.
  ASSERT_NE(bytes.find("\x81%"), std::string::npos) << "the fixture needs escaped lines";
  const ImportedBookmarks read = ReadBookmarkFile(bytes, SystemCodec());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.kind, Kind::AddressFile);
  EXPECT_EQ(read.entries, testing::Entries(list));
  EXPECT_EQ(read.skipped, 0u);
}

// Told apart by what the file holds: a hotlist is one whatever its name
// (Opera's own are .adr too), and lines of four fields are the data file's.
INSTANTIATE_TEST_SUITE_P(
    AddressFile, BookmarkFileTest,
    ::testing::Values(
        FileCase{"ClassicLinesWithCommasInTheComment",
                 "a,http://a/,cat,one, two\r\n\r\nb,http://b/,,\rc,,,\n",
                 Kind::AddressFile,
                 {{u"a", u"http://a/", u"cat", u"one, two"}, {u"b", u"http://b/", u"", u""}, {u"c", u"", u"", u""}},
                 0},
        FileCase{"AHotlistWithLinesOfFourFields",
                 kOperaHead + "#URL\r\n\tNAME=a,b,c,d\r\n\tURL=http://x/\r\n\r\n",
                 Kind::Opera,
                 {{u"a,b,c,d", u"http://x/", u"", u""}},
                 0}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ostrel
