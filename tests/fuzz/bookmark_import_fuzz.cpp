// Bookmark files read back into entries. The first byte chooses:
//   0  the input as a whole file;
//   1  the input after a Netscape file's first line, 2 after an Opera
//      hotlist's header, so that most inputs reach a reader;
//   3  a round trip: the rest is a list (EntryReader), exported as a
//      Netscape file (next byte even) or an Opera hotlist (odd), and read
//      back, which must give the list's entries in the export's order, each
//      field as the export writes it and without the comment; links that
//      are no address are the only ones left out, and counted.
// Every input must end in a result or a refusal, with nothing that the
// list should not hold. A file read as the data file's own format (a
// backup) gives exactly the entries the data file's reader gives, links
// and line breaks as they were kept.

#include <string>
#include <string_view>
#include <vector>

#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "export/bookmark_format.hpp"
#include "export/netscape_format.hpp"
#include "export/opera_format.hpp"
#include "fuzz_support.hpp"
#include "fuzz_targets.hpp"
#include "import/bookmark_import.hpp"
#include "system/system_services.hpp"

namespace ostrel::fuzz {
namespace {

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
    if (c != prefix[i]) return false;
  }
  return true;
}

// A link a browser would not open as an address, looked at as browsers do:
// after leading blanks and control characters.
bool IsNoAddress(std::u16string_view url) {
  while (!url.empty() && url.front() <= u' ') url.remove_prefix(1);
  return StartsWithNoCase(url, u"javascript:") || StartsWithNoCase(url, u"data:") ||
         StartsWithNoCase(url, u"place:");
}

void CheckImported(const ImportedBookmarks& read, std::string_view bytes) {
  if (!read.ok()) {
    Check(read.entries.empty(), "a refused file gave entries");
    return;
  }
  Check(read.kind != ImportedBookmarks::Kind::None, "a file of no kind was read");
  if (read.kind == ImportedBookmarks::Kind::AddressFile) {
    AddressList file;
    DecodeAddressFile(bytes, file, SystemCodec());
    Check(read.entries == Entries(file), "a backup gave other entries than the data file's reader");
    return;
  }
  for (const AddressEntry& e : read.entries) {
    Check(!IsNoAddress(e.URL), "a link that is no address was kept");
    for (const std::u16string* field : {&e.Name, &e.URL, &e.Category, &e.Comment}) {
      for (const char16_t c : *field) Check(c != u'\r' && c != u'\n', "a line break inside a field");
    }
  }
}

void RoundTrip(const std::uint8_t* data, std::size_t size) {
  EntryReader input(data, size);
  const bool opera = (input.TakeByte() & 1) != 0;
  AddressList list;
  Fill(list, input.TakeEntries());

  const NetscapeFormat netscape(SystemCodec());
  const OperaFormat hotlist;
  const BookmarkFormat& format = opera ? static_cast<const BookmarkFormat&>(hotlist) : netscape;
  const std::string bytes = ExportBytes(list, format);
  const auto as_written = opera ? AsOperaWrites : AsNetscapeWrites;

  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  std::vector<AddressEntry> expected;
  std::size_t no_address = 0;
  for (const AddressEntry& e : Entries(list)) {
    AddressEntry written{as_written(e.Name), as_written(e.URL), as_written(e.Category), u""};
    if (IsNoAddress(written.URL)) {
      ++no_address;
    } else {
      expected.push_back(std::move(written));
    }
  }

  const ImportedBookmarks read = ReadBookmarkFile(bytes, SystemCodec());
  Check(read.ok(), "an export was refused");
  Check(read.kind == (opera ? ImportedBookmarks::Kind::Opera : ImportedBookmarks::Kind::Netscape),
        "an export was read as the other kind");
  if (read.entries.size() != expected.size()) {
    Fail("entries: got " + std::to_string(read.entries.size()) + ", want " + std::to_string(expected.size()));
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    CheckEqual(read.entries[i].Name, expected[i].Name, "name");
    CheckEqual(read.entries[i].URL, expected[i].URL, "URL");
    CheckEqual(read.entries[i].Category, expected[i].Category, "category");
    CheckEqual(read.entries[i].Comment, u"", "comment");
  }
  Check(read.skipped == no_address, "the skipped count");
}

}  // namespace

int BookmarkImport(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 4;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (mode) {
    case 0:
      CheckImported(ReadBookmarkFile(rest, SystemCodec()), rest);
      break;
    case 1: {
      const std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n" + std::string(rest);
      CheckImported(ReadBookmarkFile(file, SystemCodec()), file);
      break;
    }
    case 2: {
      const std::string file = "Opera Hotlist version 2.0\nOptions:encoding=utf8\n\n" + std::string(rest);
      CheckImported(ReadBookmarkFile(file, SystemCodec()), file);
      break;
    }
    default:
      RoundTrip(data + 1, size - 1);
      break;
  }
  return 0;
}

}  // namespace ostrel::fuzz
