// The one-pass Netscape reader against the reader it replaced (kept in
// netscape_reference.cpp): the same entries, skipped count and refusal, on
// the browser export fixture, the bench's kind of export and generated files
// of every markup the reader meets, whole and cut anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "import/bookmark_import.hpp"
#include "import/bookmark_parsers.hpp"
#include "import/netscape_reference.hpp"
#include "import/text_decoding.hpp"
#include "support/printers.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

std::string ReadFixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a reading gave, all of it: its entries, or the same entries as
// texts in one buffer when it was asked for those.
void ExpectSame(const ImportedBookmarks& got, const ImportedBookmarks& expected, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(got.skipped, expected.skipped);
  const std::vector<AddressEntry> entries = got.as_texts ? got.texts.Entries() : got.entries;
  if (got.as_texts) {
    EXPECT_TRUE(got.entries.empty());
  }
  ASSERT_EQ(entries.size(), expected.entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(entries[i], expected.entries[i]) << "entry " << i;
  }
}

// The program's reading of a UTF-8 file (its bytes as they are) and of the
// same text decoded to UTF-16 (as a file in another character set is read),
// both against the reference on the old decoder's text.
void ExpectLikeTheReference(const std::string& utf8, const std::string& what,
                            std::size_t max_bytes = kMaxImportedBytes) {
  const std::u16string text = reference::DecodeUtf8(utf8);
  const ImportedBookmarks expected = reference::ReadNetscapeText(text, max_bytes);

  ImportedBookmarks from_bytes;
  from_bytes.max_bytes = max_bytes;
  ParseNetscapeBookmarksUtf8(utf8, from_bytes);
  ExpectSame(from_bytes, expected, what + " (UTF-8)");

  ImportedBookmarks from_text;
  from_text.max_bytes = max_bytes;
  ParseNetscapeBookmarks(text, from_text);
  ExpectSame(from_text, expected, what + " (UTF-16)");

  // The same, the entries left in the reader's buffer of texts.
  ImportedBookmarks texts_from_bytes;
  texts_from_bytes.max_bytes = max_bytes;
  texts_from_bytes.as_texts = true;
  ParseNetscapeBookmarksUtf8(utf8, texts_from_bytes);
  ExpectSame(texts_from_bytes, expected, what + " (UTF-8, as texts)");

  ImportedBookmarks texts_from_text;
  texts_from_text.max_bytes = max_bytes;
  texts_from_text.as_texts = true;
  ParseNetscapeBookmarks(text, texts_from_text);
  ExpectSame(texts_from_text, expected, what + " (UTF-16, as texts)");

  // The same, the texts decoded into the buffer that holds the file's bytes
  // (FileUnits), as entries and as texts.
  for (const bool as_texts : {false, true}) {
    FileUnits file;
    file.bytes = utf8.size();
    file.room = utf8.size() / 2 + 65;
    file.units = NewUnits(file.room);
    std::copy(utf8.begin(), utf8.end(), reinterpret_cast<char*>(file.units.get()));
    ImportedBookmarks in_place;
    in_place.max_bytes = max_bytes;
    in_place.as_texts = as_texts;
    const std::string_view bytes = file.Bytes();
    ParseNetscapeBookmarksUtf8InPlace(bytes, std::move(file.units), file.room, in_place);
    ExpectSame(in_place, expected, what + (as_texts ? " (UTF-8 in place, as texts)" : " (UTF-8 in place)"));
  }
}

// The pieces a generated file is made of: the markup browsers write, and
// every odd case the reader has a rule for.
const std::vector<std::string> kPieces = {
    "<DT>",
    "<dt>",
    "<DL><p>",
    "<dl>",
    "</DL><p>",
    "</dl>",
    "<H3>",
    "<h3 ADD_DATE=\"1\">",
    "</H3>",
    "</h3>",
    "<A HREF=\"http://a.example/x?q=1&amp;r=2\" ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1\">",
    "<a href='https://single.example/'>",
    "<A HREF=http://unquoted.example/ ICON_URI=\"x\">",
    "<A HREF=\"\">",
    "<A>",
    "<A HREF=\"javascript:void(0)\">",
    "<A HREF=\"  DATA:text/html,x\">",
    "<A FEEDURL=\"http://feed/\" HREF=\"\">",
    "<A HREF=\"http://feed.example/\" FEEDURL=\"http://f/\">",
    "<A HREF=\"http://broken.example/\n",
    "<A HREF =  \"http://spaced.example/\" >",
    "<A HREF=\"a\" HREF=\"b\">",
    "<A / HREF=\"http://slash/\"/>",
    "<A HREF=\"http://x/&#106;s\" =\"stray\">",
    "</A>",
    "</a>",
    "<DD>",
    "<dd>",
    "</DD>",
    "<HR>",
    "<hr/>",
    "<p>",
    "<B>",
    "</B>",
    "<BR>",
    "<!-- a comment <A HREF=\"x\"> -->",
    "<!-- unclosed -",
    "<!DOCTYPE x>",
    "<?xml x?>",
    "<",
    "< ",
    "<3",
    "</",
    "<//>",
    ">",
    "&",
    "&amp;",
    "&lt;",
    "&gt;",
    "&quot;",
    "&apos;",
    "&nbsp;",
    "&hellip;",
    "&AMP;",
    "&bogus;",
    "&am",
    "&#65;",
    "&#x3042;",
    "&#X1F600;",
    "&#0;",
    "&#13;",
    "&#xD800;",
    "&#99999999999;",
    "&#;",
    "&#x;",
    "&longestname;",
    "&#38;amp;",
    "\r\n",
    "\r",
    "\n",
    "\t",
    " ",
    "   ",
    "\f",
    "名前",
    "日本語のタイトル",
    "\xF0\x9F\x98\x80",
    "\xE3\x81",
    "\xFF",
    "\xC0\x80",
    "\xED\xA0\x80",
    "\x80",
    "\xE3",
    "text",
    "Title",
    "a,b",
    "\"",
    "'",
    "=",
    "/",
    "x=y",
    "HREF=\"no tag\""};

// A file of `count` pieces drawn at random, mostly around the shape of a
// real export so that links, folders and descriptions meet each other.
std::string GeneratedFile(std::mt19937& random, std::size_t count) {
  std::string out =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
      "charset=UTF-8\">\n";
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> shape(0, 9);
  for (std::size_t k = 0; k < count; ++k) {
    switch (shape(random)) {
      case 0:
        out += "<DT><H3>" + kPieces[piece(random)] + "folder</H3>\n<DL><p>\n";
        break;
      case 1:
        out += "<DT><A HREF=\"http://e.example/" + kPieces[piece(random)] + "\">" + kPieces[piece(random)] +
               "</A>\n";
        break;
      case 2:
        out += "<DD>" + kPieces[piece(random)] + " note " + kPieces[piece(random)] + "\n";
        break;
      case 3:
        out += "</DL><p>\n";
        break;
      default:
        out += kPieces[piece(random)];
        break;
    }
  }
  return out;
}

TEST(NetscapeReaderTest, TheBrowserExportFixtureReadsAsBefore) {
  const std::filesystem::path dir = OSTREL_TEST_DATA_DIR;
  const std::string file = ReadFixture(dir / "bookmarks-browser-export.html");
  ASSERT_FALSE(file.empty());
  ExpectLikeTheReference(file, "fixture");
  // And through the whole import: its entries are the reference's.
  const ImportedBookmarks read = ReadBookmarkFile(file, SystemCodec());
  ExpectSame(read, reference::ReadNetscapeText(reference::DecodeUtf8(file)), "ReadBookmarkFile");
  EXPECT_GT(read.entries.size(), 3u);
  const ImportedBookmarks texts = ReadBookmarkTexts(std::string(file), SystemCodec());
  ExpectSame(texts, reference::ReadNetscapeText(reference::DecodeUtf8(file)), "ReadBookmarkTexts");
}

TEST(NetscapeReaderTest, AnExportOfFoldersLinksAndDescriptionsReadsAsBefore) {
  // The shape of a browser's export with Japanese and ASCII texts, entities
  // and CR LF line ends, as the bench writes one.
  std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<TITLE>Bookmarks</TITLE>\r\n<DL><p>\r\n";
  for (int folder = 0; folder < 20; ++folder) {
    file += "    <DT><H3 ADD_DATE=\"1\">フォルダ " + std::to_string(folder) +
            " &amp; more</H3>\r\n    <DL><p>\r\n";
    for (int link = 0; link < 50; ++link) {
      const std::string n = std::to_string(folder * 50 + link);
      file += "        <DT><A HREF=\"https://www" + n + ".example.jp/a?b=" + n + "&amp;c\" ADD_DATE=\"" + n +
              "\">名前 " + n + " &lt;tag&gt;</A>\r\n";
      if (link % 3 == 0) file += "        <DD>  説明 " + n + "  \r\n";
    }
    file += "    </DL><p>\r\n";
  }
  file += "</DL><p>\r\n";
  ExpectLikeTheReference(file, "export");

  // A file that is nearly all text: its texts take more room than half its
  // length, and the buffer grows past its first room on the way.
  std::string texts = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DT><A HREF=\"";
  for (int k = 0; k < 3000; ++k) texts += "abc&amp;";
  texts += "\">";
  for (int k = 0; k < 3000; ++k) texts += "title ";
  texts += "</A><DD>";
  for (int k = 0; k < 3000; ++k) texts += "description, long ";
  ExpectLikeTheReference(texts, "text");

  // Texts that catch up with the markup halfway: decoded where the file's
  // bytes lay until a long title would cover bytes not read yet, then in a
  // buffer of their own. Every other shape of the same turn, at each link.
  for (int links = 0; links < 60; ++links) {
    std::string turn = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p>";
    for (int k = 0; k < links; ++k) {
      turn += "<DT><A HREF=\"http://a.example/" + std::to_string(k) + "\" ADD_DATE=\"1700000000\">名前</A>\n";
      if (k % 7 == 3) turn += "<DD>  note &amp; " + std::to_string(k) + "\n";
      if (k % 11 == 5) turn += "<DT><H3>folder " + std::to_string(k) + "</H3><DL><p>\n";
    }
    turn += "<DT><A HREF=\"http://long.example/" + std::string(static_cast<std::size_t>(40 * links), 'u') + "\">" +
            std::string(static_cast<std::size_t>(30 * links), 't') + "</A><DD>" + std::string(500, 'd') +
            "<DT><A HREF=\"http://after.example/\">after</A>";
    ExpectLikeTheReference(turn, "turn after " + std::to_string(links) + " links");
    if (::testing::Test::HasFailure()) return;
  }
}

// Every byte that ends an attribute's name or a quoted value, at every
// place in the sixteen bytes the reader looks at together, with the rest
// of the file after it or the file's end right behind it.
TEST(NetscapeReaderTest, EveryEndOfANameOrAValueAnywhereReadsAsBefore) {
  for (const std::string end : {" ", "\t", "\r", "\n", "\f", "/", ">", "=", "\v", "\x01"}) {
    for (std::size_t length = 1; length <= 20; ++length) {
      const std::string name = std::string("XHREFX").substr(0, std::min<std::size_t>(length, 6)) +
                               std::string(length > 6 ? length - 6 : 0, 'n');
      const std::string head = "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><A ";
      const std::string link = head + name + end + "HREF=\"http://x/" + std::string(length, 'v') + end +
                               "w\" ICON=\"" + end + "\">t" + end + "</A>";
      ExpectLikeTheReference(link + "<DD>a description long enough for sixteen bytes", "end " + end + " length " +
                                                                                            std::to_string(length));
      ExpectLikeTheReference(link, "end " + end + " length " + std::to_string(length) + " at the file's end");
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(NetscapeReaderTest, GeneratedFilesOfEveryMarkupReadAsBeforeWholeAndCutAnywhere) {
  std::mt19937 random(20261220);
  for (int round = 0; round < 400; ++round) {
    const std::string file = GeneratedFile(random, 60);
    ExpectLikeTheReference(file, "round " + std::to_string(round));
    // Cut at a random byte: a file that ends inside a tag, a quote, an
    // entity or a character.
    std::uniform_int_distribution<std::size_t> cut(0, file.size());
    const std::size_t at = cut(random);
    ExpectLikeTheReference(file.substr(0, at),
                           "round " + std::to_string(round) + " cut at " + std::to_string(at));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(NetscapeReaderTest, TheLimitRefusesTheSameFilesAsBefore) {
  // A folder name held by every link and links of every kind: the limit
  // exactly at what the entries cost takes them, one byte less refuses.
  std::mt19937 random(7);
  for (int round = 0; round < 100; ++round) {
    const std::string file = GeneratedFile(random, 40);
    const ImportedBookmarks all = reference::ReadNetscapeText(reference::DecodeUtf8(file));
    std::size_t cost = 0;
    for (const AddressEntry& e : all.entries) {
      cost += kImportedEntryBytes + 2 * (e.Name.size() + e.URL.size() + e.Category.size());
    }
    const std::string what = "round " + std::to_string(round) + ", cost " + std::to_string(cost);
    ExpectLikeTheReference(file, what + " at the cost", cost);
    if (cost > 0) ExpectLikeTheReference(file, what + " below the cost", cost - 1);
    ExpectLikeTheReference(file, what + " at a third", cost / 3);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(NetscapeReaderTest, TheUtf8DecoderDecodesEveryByteSequenceAsBefore) {
  // Random bytes of every kind: ASCII runs (eight bytes at a time), lead
  // and continuation bytes in and out of place, cut sequences, surrogates,
  // overlong forms and characters past U+10FFFF.
  std::mt19937 random(1);
  const std::vector<std::string> pieces = {"abcdefghijklmnop",
                                           "a",
                                           " ",
                                           "&",
                                           "\r\n",
                                           "\xC2\xA9",
                                           "\xE3\x81\x82",
                                           "\xF0\x9F\x98\x80",
                                           "\xED\xA0\x80",
                                           "\xE0\x80\x80",
                                           "\xC1\xBF",
                                           "\xF4\x90\x80\x80",
                                           "\xF5",
                                           "\x80",
                                           "\xBF",
                                           "\xE3",
                                           "\xE3\x81",
                                           "\xF0\x9F",
                                           "\xFE",
                                           "\xFF",
                                           std::string(1, '\0')};
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int count = round % 40;
    for (int k = 0; k < count; ++k) bytes += pieces[piece(random)];
    std::u16string decoded = u"kept";
    DecodeUtf8(bytes, decoded);
    ASSERT_EQ(decoded, u"kept" + reference::DecodeUtf8(bytes)) << "round " << round;
  }
}

}  // namespace
}  // namespace ostrel
