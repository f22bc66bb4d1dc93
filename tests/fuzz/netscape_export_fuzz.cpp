// The Netscape export of any list, read back by a small reader of the
// format: the fixed lines where they belong, one folder per category run,
// and the fields, with their entities decoded, giving back the list's
// categories, names and URLs (CR, LF and TAB written as blanks, a lone
// surrogate as U+FFFD). No field
// can add a line, end an attribute or a tag early, or leave a bare '&'.

#include <string>
#include <string_view>
#include <vector>

#include "core/ports/text_codec.hpp"
#include "export/netscape_format.hpp"
#include "export_check.hpp"
#include "fuzz_support.hpp"
#include "fuzz_targets.hpp"
#include "system/system_services.hpp"

namespace ostrel::fuzz {
namespace {

constexpr std::u16string_view kHeader[] = {
    u"<!DOCTYPE NETSCAPE-Bookmark-file-1>",
    u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">",
    u"<!-- This is an automatically generated file.",
    u"It will be read and overwritten.",
    u"Do Not Edit! -->",
    u"<TITLE>Bookmarks</TITLE>",
    u"<H1>Bookmarks</H1>",
    u"<DL><p>",
};
constexpr std::u16string_view kFolderOpen = u"    <DT><H3 ADD_DATE=\"0\">";
constexpr std::u16string_view kFolderClose = u"</H3>";
constexpr std::u16string_view kFolderList = u"    <DL><p>";
constexpr std::u16string_view kEntryOpen = u"        <DT><A HREF=\"";
constexpr std::u16string_view kEntryMiddle = u"\" ADD_DATE=\"0\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\">";
constexpr std::u16string_view kEntryClose = u"</A>";
constexpr std::u16string_view kFolderEnd = u"    </DL><p>";
constexpr std::u16string_view kTrailer = u"</DL><p>";

void AppendCodePoint(std::u16string& out, std::uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

// A field as an importer reads it: the four named entities and decimal
// references decoded. A character with a meaning in the markup may not
// appear bare.
std::u16string DecodeField(std::u16string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'<' || c == u'>' || c == u'"') Fail("a bare markup character in a field: [" + Hex(s) + "]");
    if (c != u'&') {
      out += c;
      continue;
    }
    const std::size_t semi = s.find(u';', i);
    if (semi == std::u16string_view::npos) Fail("a bare '&' in a field");
    const std::u16string_view name = s.substr(i + 1, semi - i - 1);
    if (name == u"amp")
      out += u'&';
    else if (name == u"lt")
      out += u'<';
    else if (name == u"gt")
      out += u'>';
    else if (name == u"quot")
      out += u'"';
    else if (name.size() >= 2 && name.size() <= 8 && name[0] == u'#') {
      std::uint32_t cp = 0;
      for (const char16_t d : name.substr(1)) {
        if (d < u'0' || d > u'9') Fail("a bad numeric reference");
        cp = cp * 10 + (d - u'0');
      }
      if (cp > 0x10FFFF) Fail("a numeric reference beyond Unicode");
      AppendCodePoint(out, cp);
    } else {
      Fail("an unknown entity in a field");
    }
    i = semi;
  }
  return out;
}

bool StartsWith(std::u16string_view s, std::u16string_view p) { return s.substr(0, p.size()) == p; }
bool EndsWith(std::u16string_view s, std::u16string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::vector<Folder> ReadNetscape(std::string_view bytes) {
  const auto lines = SplitCrLfLines(SystemCodec().Decode(bytes));
  std::size_t i = 0;
  const auto next = [&]() -> std::u16string_view {
    if (i >= lines.size()) Fail("the file ends early");
    return lines[i++];
  };
  for (const auto header : kHeader) {
    if (next() != header) Fail("a header line is wrong");
  }
  std::vector<Folder> folders;
  for (;;) {
    std::u16string_view line = next();
    if (line == kTrailer) break;
    if (!StartsWith(line, kFolderOpen) || !EndsWith(line, kFolderClose)) Fail("not a folder line");
    line.remove_prefix(kFolderOpen.size());
    line.remove_suffix(kFolderClose.size());
    folders.push_back({DecodeField(line), {}});
    if (next() != kFolderList) Fail("a folder without its list");
    for (line = next(); line != kFolderEnd; line = next()) {
      if (!StartsWith(line, kEntryOpen) || !EndsWith(line, kEntryClose)) Fail("not an entry line");
      line.remove_prefix(kEntryOpen.size());
      line.remove_suffix(kEntryClose.size());
      const std::size_t quote = line.find(u'"');
      if (quote == std::u16string_view::npos || line.substr(quote, kEntryMiddle.size()) != kEntryMiddle) {
        Fail("the attributes of an entry are broken");
      }
      Bookmark b;
      b.url = DecodeField(line.substr(0, quote));
      b.name = DecodeField(line.substr(quote + kEntryMiddle.size()));
      folders.back().bookmarks.push_back(std::move(b));
    }
    if (folders.back().bookmarks.empty()) Fail("an empty folder");
  }
  if (next() != u"") Fail("the empty last line is missing");
  if (i != lines.size()) Fail("lines after the end");
  return folders;
}

}  // namespace

int NetscapeExport(const std::uint8_t* data, std::size_t size) {
  EntryReader input(data, size);
  const auto sort_key = static_cast<std::int16_t>(input.TakeByte() % kColumnCount);
  AddressList list;
  Fill(list, input.TakeEntries());
  list.SetSortKey(sort_key);

  const NetscapeFormat format(SystemCodec());
  const std::string bytes = ExportChecked(list, format);
  CheckFolders(ReadNetscape(bytes), ExpectedFolders(list, AsNetscapeWrites));
  return 0;
}

}  // namespace ostrel::fuzz
