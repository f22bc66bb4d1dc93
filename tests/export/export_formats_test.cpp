#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "export/bookmark_format.hpp"
#include "export/netscape_format.hpp"
#include "export/opera_format.hpp"
#include "support/list_fixtures.hpp"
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
      // invalid byte 0x81 joined the "A" into U+3001.
      {"invalid bytes from the data file as references, never joined with the next character",
       {{u"\xDC81"
         u"A",
         u"\xDCFF"
         u"\xDCFC",
         u"\xD800\xDC80", u""}},
       kNetscapeHeader + NsFolder("&#65664;") + NsEntry("&#56575;&#56572;", "&#56449;A") + kNsEnd +
           kNsTrailer},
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

TEST(ExportWalkTest, EmptyListFailsAndStaysSortedByCategory) {
  AddressList list;
  list.SetSortKey(1);
  EXPECT_THROW(ExportBytes(list, OperaFormat()), std::out_of_range);
  EXPECT_EQ(list.SortKey(), 2);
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
