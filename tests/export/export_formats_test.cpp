#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/bookmark_format.hpp"
#include "export/netscape_format.hpp"
#include "export/opera_format.hpp"
#include "support/list_fixtures.hpp"
#include "support/printers.hpp"
#include "support/random.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::Fill;

std::string Export(const std::vector<AddressEntry>& rows, const BookmarkFormat& format) {
  AddressList list;
  Fill(list, rows);
  return ExportBytes(list, format);
}

std::size_t CountLines(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t p = s.find("\r\n"); p != std::string::npos; p = s.find("\r\n", p + 2)) ++n;
  return n;
}

const std::string kNetscapeHeader =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\r\n"
    "<!-- This is an automatically generated file.\r\n"
    "It will be read and overwritten.\r\n"
    "Do Not Edit! -->\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n"
    "<H1>Bookmarks</H1>\r\n"
    "<DL><p>\r\n";

std::string NsFolder(const std::string& name) {
  return "    <DT><H3 ADD_DATE=\"0\">" + name + "</H3>\r\n    <DL><p>\r\n";
}
std::string NsEntry(const std::string& url, const std::string& name) {
  return "        <DT><A HREF=\"" + url + "\" ADD_DATE=\"0\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\">" + name +
         "</A>\r\n";
}
const std::string kNsEnd = "    </DL><p>\r\n";
const std::string kNsTrailer = "</DL><p>\r\n\r\n";

TEST(NetscapeExportTest, GoldenFiles) {
  const NetscapeFormat format(SystemCodec());
  struct Case {
    const char* what;
    std::vector<AddressEntry> rows;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"one entry",
       {{u"n", u"http://u/", u"c", u"not exported"}},
       kNetscapeHeader + NsFolder("c") + NsEntry("http://u/", "n") + kNsEnd + kNsTrailer},
      {"categories A, A, B",
       {{u"x", u"1", u"A", u""}, {u"y", u"2", u"B", u""}, {u"z", u"3", u"A", u""}},
       kNetscapeHeader + NsFolder("A") + NsEntry("1", "x") + NsEntry("3", "z") + kNsEnd + NsFolder("B") +
           NsEntry("2", "y") + kNsEnd + kNsTrailer},
      {"empty category",
       {{u"n", u"u", u"", u""}},
       kNetscapeHeader + NsFolder("") + NsEntry("u", "n") + kNsEnd + kNsTrailer},
      {"case and trailing blank make other folders",
       {{u"1", u"", u"a", u""}, {u"2", u"", u"A", u""}, {u"3", u"", u"a ", u""}},
       kNetscapeHeader + NsFolder("A") + NsEntry("", "2") + kNsEnd + NsFolder("a") + NsEntry("", "1") +
           kNsEnd + NsFolder("a ") + NsEntry("", "3") + kNsEnd + kNsTrailer},
      {"markup characters as entities, line breaks as blanks",
       {{u"x <b>y</b> & \"q\"", u"http://h/?a=1&b=\"2\"", u"R&D\r\n<1>\t", u""}},
       kNetscapeHeader + NsFolder("R&amp;D  &lt;1&gt; ") +
           NsEntry("http://h/?a=1&amp;b=&quot;2&quot;", "x &lt;b&gt;y&lt;/b&gt; &amp; &quot;q&quot;") +
           kNsEnd + kNsTrailer},
      {"a literal entity stays literal",
       {{u"&amp;", u"u", u"c", u""}},
       kNetscapeHeader + NsFolder("c") + NsEntry("u", "&amp;amp;") + kNsEnd + kNsTrailer},
      {"Japanese in the code page, other characters as references",
       {{u"テスト\U0001F600", u"u", u"カテä", u""}},
       kNetscapeHeader + NsFolder("\x83\x4A\x83\x65&#228;") +
           NsEntry("u", "\x83\x65\x83\x58\x83\x67&#128512;") + kNsEnd + kNsTrailer},
      // Found by the netscape_export fuzz target: written as its byte, the
      // invalid byte 0x81 joined the "A" into U+3001. A lone surrogate is
      // no character, and a reference to one names none: U+FFFD instead, as
      // the UTF-8 encoder writes it; a pair stays one character.
      {"invalid bytes from the data file and lone surrogates as U+FFFD, never joined with the next "
       "character",
       {{u"\xDC81"
         u"A\xD800",
         u"\xDCFF"
         u"\xDCFC\xDBFF-\xDFFF",
         u"\xD800\xDC80", u""}},
       kNetscapeHeader + NsFolder("&#65664;") +
           NsEntry("&#65533;&#65533;&#65533;-&#65533;", "&#65533;A&#65533;") + kNsEnd + kNsTrailer},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Export(c.rows, format), c.expected) << c.what;
  }
}

TEST(NetscapeExportTest, OneEntryGivesFourteenLinesEndingInTwoLineEnds) {
  const std::string file = Export({{u"n", u"u", u"c", u""}}, NetscapeFormat(SystemCodec()));
  EXPECT_EQ(CountLines(file), 14u);
  EXPECT_EQ(file.substr(file.size() - 5), ">\r\n\r\n");
}

const std::string kOperaHeader = "Opera Hotlist version 2.0\r\nOptions:encoding=utf8,version=3\r\n\r\n";
std::string OpFolder(const std::string& name) {
  return "#FOLDER\r\n\tNAME=" + name + "\r\n\tCREATED=0\r\n\tPERSONALBAR_POS=-1\r\n\r\n";
}
std::string OpEntry(const std::string& name, const std::string& url) {
  return "#URL\r\n\tNAME=" + name + "\r\n\tURL=" + url + "\r\n\tCREATED=0\r\n\tPERSONALBAR_POS=-1\r\n\r\n";
}

TEST(OperaExportTest, GoldenFiles) {
  const OperaFormat format;
  struct Case {
    const char* what;
    std::vector<AddressEntry> rows;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"one entry",
       {{u"n", u"http://u/", u"c", u"not exported"}},
       kOperaHeader + OpFolder("c") + OpEntry("n", "http://u/") + "-\r\n-\r\n\r\n"},
      {"categories A, A, B",
       {{u"x", u"1", u"A", u""}, {u"y", u"2", u"B", u""}, {u"z", u"3", u"A", u""}},
       kOperaHeader + OpFolder("A") + OpEntry("x", "1") + OpEntry("z", "3") + "-\r\n" + OpFolder("B") +
           OpEntry("y", "2") + "-\r\n-\r\n\r\n"},
      {"empty category",
       {{u"n", u"u", u"", u""}},
       kOperaHeader + OpFolder("") + OpEntry("n", "u") + "-\r\n-\r\n\r\n"},
      {"line breaks in fields become blanks",
       {{u"a\r\nb\vc\fd\u2028e\u0085f\u001Eg", u"u\nv", u"#FOLDER\r\n", u""}},
       kOperaHeader + OpFolder("#FOLDER  ") + OpEntry("a  b c d e f g", "u v") + "-\r\n-\r\n\r\n"},
      {"UTF-8, characters beyond the BMP in four bytes",
       {{u"あ\U0001F600", u"u", u"漢", u""}},
       kOperaHeader + OpFolder("\xE6\xBC\xA2") + OpEntry("\xE3\x81\x82\xF0\x9F\x98\x80", "u") +
           "-\r\n-\r\n\r\n"},
      {"markup characters stay as they are",
       {{u"<&>\"", u"u", u"c", u""}},
       kOperaHeader + OpFolder("c") + OpEntry("<&>\"", "u") + "-\r\n-\r\n\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Export(c.rows, format), c.expected) << c.what;
  }
}

TEST(OperaExportTest, OneEntryGivesSeventeenLines) {
  const std::string file = Export({{u"n", u"u", u"c", u""}}, OperaFormat());
  EXPECT_EQ(CountLines(file), 17u);
  EXPECT_EQ(file.substr(file.size() - 8), "-\r\n-\r\n\r\n");
}

// Both formats write their file in one pass as the list is walked; that is
// the UTF-16 text of the walk encoded afterwards, byte for byte: surrogates
// whole, cut and lone, line breaks of every kind, markup characters, kept
// bytes, characters the code page cannot hold, long fields, and a list large
// enough that the file outgrows its first estimate.
TEST(ExportWalkTest, OnePassGivesTheWalkedTextEncoded) {
  const std::u16string pair = {char16_t(0xD83D), char16_t(0xDE00)};
  const std::u16string high(1, char16_t(0xD800));
  const std::u16string low(1, char16_t(0xDC41));
  const std::u16string raw = {char16_t(0xDC81), u'A', char16_t(0xDCFF)};
  std::vector<AddressEntry> rows = {
      {u"名前" + pair, u"http://x/" + high, u"カテゴリ" + low, u""},
      {high + pair + low, low + u"\r\n" + high, u"a\u2028b\u0085c\x0B", u""},
      {u"line\nbreak\r\ttab", u"\u00E9\u07FF\u0800\uFFFF", u"\x1C\x1D\x1E\x0C", u""},
      {u"<&>\"" + raw, u"http://x/?a=1&b=<2>" + raw, u"\u00E4" + raw + u"\"", u""},
      {std::u16string(5000, u'\u3042') + high, std::u16string(70000, u'u'), u"long", u""},
      {u"", u"", u"", u""},
  };
  for (int i = 0; i < 3000; ++i) {
    rows.push_back({std::u16string(static_cast<std::size_t>(i % 40), u'\u6F22'),
                    u"http://example.com/" + pair, std::u16string(1, static_cast<char16_t>(u'A' + i % 7)),
                    u""});
  }
  AddressList list;
  Fill(list, rows);
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  const OperaFormat opera;
  const NetscapeFormat netscape(SystemCodec());
  for (const BookmarkFormat* format : std::vector<const BookmarkFormat*>{&opera, &netscape}) {
    const std::string one_pass = format->ListBytes(list);
    EXPECT_TRUE(one_pass == format->Encode(WalkList(list, *format)))
        << std::string(format == &opera ? "Opera" : "Netscape");
    EXPECT_GT(one_pass.size(), 200'000u);
  }
}

// A random text of the units that every part of an export treats apart:
// the markup characters, line breaks of both formats, tabs, NUL, kept bytes
// (U+DC80..U+DCFF), pairs, lone and cut surrogates, characters the code page
// cannot hold, Japanese, and plain ASCII between; empty now and then.
std::u16string RandomField(testing::Random& r, int longest) {
  static constexpr std::array<char16_t, 30> kUnits = {
      u'a',   u'Z',   u'/',   u':',   u'&', u'<', u'>',   u'"',   u'\r',  u'\n',
      u'\t',  0x0B,   0x0C,   0x1C,   0x1E, 0x85, 0x2028, 0x2029, 0,      0xDC80,
      0xDC81, 0xDCFF, 0xDC41, 0xD800, 0xE9, 0xE4, 0x3042, 0x6F22, 0x20AC, 0xFF76};
  std::u16string s;
  if (r.Percent(10)) return s;
  const int length = r.Between(1, longest);
  for (int i = 0; i < length; ++i) {
    if (r.Percent(3)) {
      s += {char16_t(0xD83D), char16_t(0xDE00)};  // a pair
    } else if (r.Percent(50)) {
      s += static_cast<char16_t>(u'a' + r.Below(26));
    } else {
      s += r.Pick(kUnits);
    }
  }
  return s;
}

// The pieces of one WriteList, each kept apart.
std::vector<std::string> PiecesOf(const BookmarkFormat& format, const AddressList& list) {
  std::vector<std::string> pieces;
  const IoStatus written = format.WriteList(list, [&](std::string_view piece) {
    pieces.emplace_back(piece);
    return IoStatus::Ok();
  });
  EXPECT_TRUE(written.ok());
  return pieces;
}

// The file made in pieces as the list is walked is, joined, the walk's text
// encoded afterwards, byte for byte, over a random list of every kind of
// unit, long enough for many pieces; no piece is empty.
TEST(ExportWalkTest, PiecesOfARandomListJoinToTheWalkedTextEncoded) {
  testing::Random r(22);
  std::vector<std::u16string> categories;
  for (int i = 0; i < 40; ++i) categories.push_back(RandomField(r, 12));
  std::vector<AddressEntry> rows;
  for (int i = 0; i < 8000; ++i) {
    rows.push_back({RandomField(r, 40), RandomField(r, 90),
                    categories[static_cast<std::size_t>(r.Below(static_cast<int>(categories.size())))],
                    RandomField(r, 10)});
  }
  AddressList list;
  Fill(list, rows);
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  const OperaFormat opera;
  const NetscapeFormat netscape(SystemCodec());
  for (const BookmarkFormat* format : std::vector<const BookmarkFormat*>{&opera, &netscape}) {
    SCOPED_TRACE(format == &opera ? "Opera" : "Netscape");
    const std::vector<std::string> pieces = PiecesOf(*format, list);
    std::string joined;
    for (const std::string& piece : pieces) {
      EXPECT_FALSE(piece.empty());
      joined += piece;
    }
    EXPECT_GT(pieces.size(), 2u);
    EXPECT_TRUE(joined == format->Encode(WalkList(list, *format)));
    EXPECT_TRUE(joined == format->ListBytes(list));
  }
}

// A piece that cannot be written ends the export: nothing more is handed
// over, and that failure is what comes back.
TEST(ExportWalkTest, AFailedPieceEndsTheWriting) {
  std::vector<AddressEntry> rows;
  for (int i = 0; i < 20000; ++i)
    rows.push_back({u"name " + std::u16string(30, u'\u3042'),
                    u"http://example.com/" + std::u16string(60, u'x'), i % 2 == 0 ? u"A" : u"B", u""});
  AddressList list;
  Fill(list, rows);
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  const OperaFormat opera;
  const NetscapeFormat netscape(SystemCodec());
  for (const BookmarkFormat* format : std::vector<const BookmarkFormat*>{&opera, &netscape}) {
    SCOPED_TRACE(format == &opera ? "Opera" : "Netscape");
    ASSERT_GT(PiecesOf(*format, list).size(), 3u);
    int calls = 0;
    const IoStatus written = format->WriteList(list, [&](std::string_view) -> IoStatus {
      if (++calls < 2) return IoStatus::Ok();
      return IoError{IoError::Kind::Other, "x", u"full"};
    });
    EXPECT_EQ(calls, 2);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().cause, u"full");
  }
}

// An empty list gives each format's valid empty file: its header and its
// trailer, no folder, the file's last line end; and the list is left
// sorted by category.
TEST(ExportWalkTest, AnEmptyListGivesTheFormatsEmptyFileAndStaysSortedByCategory) {
  const OperaFormat opera;
  const NetscapeFormat netscape(SystemCodec());
  const struct {
    const char* what;
    const BookmarkFormat& format;
    std::string file;
  } cases[] = {
      {"Netscape", netscape,
       "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\r\n"
       "<!-- This is an automatically generated file.\r\n"
       "It will be read and overwritten.\r\n"
       "Do Not Edit! -->\r\n"
       "<TITLE>Bookmarks</TITLE>\r\n"
       "<H1>Bookmarks</H1>\r\n"
       "<DL><p>\r\n"
       "</DL><p>\r\n"
       "\r\n"},
      {"Opera", opera,
       "Opera Hotlist version 2.0\r\n"
       "Options:encoding=utf8,version=3\r\n"
       "\r\n"
       "-\r\n"
       "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddressList list;
    list.SetSortKey(1);
    EXPECT_EQ(ExportBytes(list, c.format), c.file);
    EXPECT_EQ(list.SortKey(), 2);
    // The walk's text gives the same file.
    EXPECT_EQ(c.format.Encode(WalkList(list, c.format)), c.file);
  }
}

// The export as it was made before its rows were walked in an order of
// their own: the list sorted by category, walked in that order, sorted
// back (an empty list left sorted by category).
std::string SortWalkSortBack(AddressList& list, const BookmarkFormat& format) {
  const std::int16_t remembered = list.SortKey();
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  std::string bytes = format.ListBytes(list);
  if (list.Count() != 0) list.SetSortKey(remembered);
  return bytes;
}

// The same from a list made anew of the entries, which knows nothing of
// the ranks the list they came from kept: sorted by category with
// std::stable_sort, walked in that order.
std::string FreshlySortedBytes(std::vector<AddressEntry> entries, const BookmarkFormat& format) {
  std::stable_sort(entries.begin(), entries.end(), [](const AddressEntry& a, const AddressEntry& b) {
    return CompareTexts(a.Category, b.Category) < 0;
  });
  AddressList fresh;
  fresh.SetSortKey(static_cast<std::int16_t>(Column::Category));
  Fill(fresh, entries);
  return format.ListBytes(fresh);
}

// Lists of every kind an export meets, each made anew by its recipe: ties
// in the category and in the sort column, empty categories among others,
// Japanese, what each format escapes or cannot hold, one row, none, and
// lists changed after their categories were ranked (rows edited, removed
// and added, so the kept ranks have gaps and new rows have none).
struct ListRecipe {
  const char* what;
  std::function<void(AddressList&)> make;
};

std::vector<ListRecipe> VariedLists() {
  std::vector<ListRecipe> recipes = {
      {"empty", [](AddressList&) {}},
      {"one row",
       [](AddressList& l) {
         Fill(l, {{u"n", u"http://u/", u"c", u"x"}});
       }},
      {"ties in the category and in every other column",
       [](AddressList& l) {
         Fill(l, {{u"b", u"2", u"A", u""},
                  {u"a", u"1", u"B", u""},
                  {u"b", u"1", u"A", u""},
                  {u"a", u"2", u"A", u"same"},
                  {u"b", u"2", u"B", u"same"},
                  {u"a", u"1", u"A", u""}});
       }},
      {"empty categories among others, and case apart",
       [](AddressList& l) {
         Fill(l, {{u"z", u"u", u"", u""},
                  {u"y", u"u", u"a", u""},
                  {u"x", u"u", u"", u""},
                  {u"w", u"u", u"A", u""},
                  {u"v", u"u", u"a ", u""},
                  {u"t", u"u", u"", u""}});
       }},
      {"Japanese, escapes and characters the code page cannot hold",
       [](AddressList& l) {
         Fill(l, {{u"テスト<&>\"", u"http://h/?a=1&b=\"2\"", u"カテゴリ", u""},
                  {u"改行\r\nタブ\t", u"u\u2028v\u0085", u"R&D\r\n<1>", u""},
                  {u"\U0001F600\xD800",
                   u"\xDC81"
                   u"A\xDCFF",
                   u"カテゴリ", u""},
                  {u"ä€", u"", u"漢字", u""},
                  {u"かな", u"http://x/", u"R&D\r\n<1>", u""}});
       }},
      {"edited, removed and added after a sort by category",
       [](AddressList& l) {
         std::vector<AddressEntry> rows;
         for (int i = 0; i < 60; ++i) {
           rows.push_back({u"n" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)),
                           u"http://" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)),
                           std::u16string(1, static_cast<char16_t>(u'P' + i % 5)), u""});
         }
         Fill(l, rows);
         l.SetSortKey(static_cast<std::int16_t>(Column::Category));
         l.SetSortKey(0);
         l.Item(3).SetSubItems(2, u"Q");
         l.Remove(10);
         l.Remove(1);
         l.Add(AddressEntry{u"added", u"http://new/", u"P", u""});
         l.Item(7).SetText(u"renamed");
         l.Remove(l.Count());
       }},
      {"removed after a sort by category, the kept ranks with gaps", [](AddressList& l) {
         Fill(l, {{u"a", u"", u"C", u""},
                  {u"b", u"", u"D", u""},
                  {u"c", u"", u"E", u""},
                  {u"d", u"", u"C", u""},
                  {u"e", u"", u"E", u""}});
         l.SetSortKey(static_cast<std::int16_t>(Column::Category));
         l.SetSortKey(0);
         l.Remove(2);  // the only "D"
       }}};
  testing::Random r(2212);
  std::vector<std::u16string> categories;
  for (int i = 0; i < 12; ++i) categories.push_back(RandomField(r, 6));
  std::vector<AddressEntry> random_rows;
  for (int i = 0; i < 3000; ++i) {
    random_rows.push_back({RandomField(r, 20), RandomField(r, 40),
                           categories[static_cast<std::size_t>(r.Below(static_cast<int>(categories.size())))],
                           RandomField(r, 8)});
  }
  recipes.push_back({"random, many rows to each of a few categories",
                     [random_rows](AddressList& l) { Fill(l, random_rows); }});
  return recipes;
}

// The export walks the rows in an order of its own and gives the bytes of
// the sort, walk and sort back, byte for byte, from every sort column, in
// both formats, as bytes and as a file, and the bytes of the list's
// entries sorted anew; again after the list changed (its categories ranked
// by the first export). The list is left as it was:
// its order, its sort column, its positions and the rows' references; an
// empty list is left sorted by category, as before. A later sort by
// category gives the order the old path sorted into, so the ranks the
// export keeps are the categories' own.
TEST(ExportWalkTest, TheWalkInAnOrderOfItsOwnGivesTheSortedListsBytes) {
  const OperaFormat opera;
  const NetscapeFormat netscape(SystemCodec());
  testing::Sandbox dir;
  // The same change to both lists, whose rows equal in the sort column may
  // stand in other orders: rows named by their texts. After the first
  // export a row removed and a category edited, which the ranks kept from
  // it must follow; after the second a row added.
  const auto change = [](AddressList& l, const std::vector<AddressEntry>& named, int round) {
    const auto find = [&l](const AddressEntry& e) -> AddressRow* {
      for (std::int32_t p = 1; p <= l.Count(); ++p) {
        if (l.Item(p).Entry() == e) return &l.Item(p);
      }
      return nullptr;
    };
    if (named.empty()) return;
    if (round == 0) {
      if (AddressRow* gone = find(named.back()); gone != nullptr && l.Count() > 1) l.Remove(gone->Index());
      if (AddressRow* edited = find(named.front())) edited->SetSubItems(2, u"changed");
    } else {
      l.Add(AddressEntry{u"late", u"http://late/", named.back().Category, u""});
    }
  };
  for (const ListRecipe& recipe : VariedLists()) {
    for (const BookmarkFormat* format : std::vector<const BookmarkFormat*>{&opera, &netscape}) {
      for (std::int16_t key = 0; key < kColumnCount; ++key) {
        SCOPED_TRACE(std::string(recipe.what) + (format == &opera ? ", Opera" : ", Netscape") +
                     ", sort key " + std::to_string(key));
        AddressList old_way;
        AddressList new_way;
        recipe.make(old_way);
        recipe.make(new_way);
        old_way.SetSortKey(key);
        new_way.SetSortKey(key);
        for (int round = 0; round < 3; ++round) {
          SCOPED_TRACE("export " + std::to_string(round + 1));
          const std::vector<AddressEntry> before = testing::Entries(new_way);
          std::vector<const AddressRow*> rows;
          for (std::int32_t p = 1; p <= new_way.Count(); ++p) rows.push_back(&new_way.Item(p));

          const std::string expected = SortWalkSortBack(old_way, *format);
          EXPECT_TRUE(expected == FreshlySortedBytes(before, *format)) << "the old path itself";
          EXPECT_TRUE(ExportBytes(new_way, *format) == expected);
          const auto file = dir / "export.out";
          ASSERT_TRUE(ExportToFile(new_way, *format, file, SystemFileOps()).ok());
          EXPECT_TRUE(testing::ReadBytes(file) == expected);

          const std::int16_t left_sorted = new_way.Count() == 0 ? std::int16_t{2} : key;
          EXPECT_EQ(new_way.SortKey(), left_sorted);
          EXPECT_EQ(old_way.SortKey(), left_sorted);
          EXPECT_EQ(testing::Entries(new_way), before);
          for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->Index(), static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(&new_way.Item(static_cast<std::int32_t>(i + 1)), rows[i]);
          }
          std::vector<AddressEntry> named;
          if (new_way.Count() > 0) named = {before.front(), before[before.size() / 2]};
          change(old_way, named, round);
          change(new_way, named, round);
        }
        old_way.SetSortKey(static_cast<std::int16_t>(Column::Category));
        new_way.SetSortKey(static_cast<std::int16_t>(Column::Category));
        EXPECT_EQ(testing::Entries(new_way), testing::Entries(old_way));
      }
    }
  }
}

TEST(ExportWalkTest, SortKeyIsRestoredAfterwards) {
  AddressList list;
  Fill(list, {{u"a", u"2", u"Y", u""}, {u"b", u"1", u"X", u""}});
  list.SetSortKey(1);
  (void)ExportBytes(list, NetscapeFormat(SystemCodec()));
  EXPECT_EQ(list.SortKey(), 1);
  EXPECT_EQ(list.Item(1).Text(), u"b");
}

}  // namespace
}  // namespace ostrel
