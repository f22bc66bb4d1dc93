// The Opera export of any list, read back by a small reader of the format:
// strict UTF-8, the fixed lines where they belong, one folder per category
// run, and the fields giving back the list's categories, names and URLs,
// with line breaks written as blanks and lone surrogates as U+FFFD. No field
// can break a line or start a block.

#include <string>
#include <string_view>
#include <vector>

#include "export/opera_format.hpp"
#include "export_check.hpp"
#include "fuzz_support.hpp"
#include "fuzz_targets.hpp"

namespace ostrel::fuzz {
namespace {

// Strict UTF-8 to UTF-16: overlong forms, surrogates, values beyond U+10FFFF
// and cut sequences are failures.
std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned b = p[i];
    int extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
      min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
      min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
      min = 0x10000;
    } else
      Fail("not UTF-8: a bad lead byte");
    if (n - i - 1 < static_cast<std::size_t>(extra)) Fail("not UTF-8: a cut sequence");
    for (int k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) Fail("not UTF-8: a missing continuation byte");
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min) Fail("not UTF-8: an overlong form");
    if (cp >= 0xD800 && cp <= 0xDFFF) Fail("not UTF-8: an encoded surrogate");
    if (cp > 0x10FFFF) Fail("not UTF-8: beyond U+10FFFF");
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += 1 + static_cast<std::size_t>(extra);
  }
  return out;
}

std::vector<Folder> ReadOpera(std::string_view bytes) {
  const auto lines = SplitCrLfLines(DecodeUtf8(bytes));
  for (const auto& line : lines) {
    for (const char16_t c : line) {
      if (IsOperaLineBreak(c)) Fail("a line break inside a line: [" + Hex(line) + "]");
    }
  }
  std::size_t i = 0;
  const auto next = [&]() -> std::u16string_view {
    if (i >= lines.size()) Fail("the file ends early");
    return lines[i++];
  };
  const auto expect = [&](std::u16string_view want, const char* what) {
    if (next() != want) Fail(what);
  };
  const auto value = [&](std::u16string_view key) {
    const std::u16string_view line = next();
    if (line.substr(0, key.size()) != key) Fail("a field line is missing");
    return std::u16string(line.substr(key.size()));
  };
  expect(u"Opera Hotlist version 2.0", "the first line");
  expect(u"Options:encoding=utf8,version=3", "the options line");
  expect(u"", "the empty line after the header");
  std::vector<Folder> folders;
  for (;;) {
    std::u16string_view line = next();
    if (line == u"-") break;  // the trailer
    if (line != u"#FOLDER") Fail("not a folder");
    folders.push_back({value(u"\tNAME="), {}});
    expect(u"\tCREATED=0", "folder CREATED");
    expect(u"\tPERSONALBAR_POS=-1", "folder PERSONALBAR_POS");
    expect(u"", "the empty line after a folder start");
    for (line = next(); line != u"-"; line = next()) {
      if (line != u"#URL") Fail("not a bookmark");
      Bookmark b;
      b.name = value(u"\tNAME=");
      b.url = value(u"\tURL=");
      expect(u"\tCREATED=0", "bookmark CREATED");
      expect(u"\tPERSONALBAR_POS=-1", "bookmark PERSONALBAR_POS");
      expect(u"", "the empty line after a bookmark");
      folders.back().bookmarks.push_back(std::move(b));
    }
    if (folders.back().bookmarks.empty()) Fail("an empty folder");
  }
  expect(u"", "the empty last line");
  if (i != lines.size()) Fail("lines after the end");
  return folders;
}

}  // namespace

int OperaExport(const std::uint8_t* data, std::size_t size) {
  EntryReader input(data, size);
  const auto sort_key = static_cast<std::int16_t>(input.TakeByte() % kColumnCount);
  AddressList list;
  Fill(list, input.TakeEntries());
  list.SetSortKey(sort_key);

  const OperaFormat format;
  const std::string bytes = ExportChecked(list, format);
  CheckFolders(ReadOpera(bytes), ExpectedFolders(list, AsOperaWrites));
  return 0;
}

}  // namespace ostrel::fuzz
