#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_entry.hpp"
#include "core/ports/text_codec.hpp"

namespace ostrel {

// What a bookmark file gave: its links as entries, in the file's order, or
// why it could not be read.
struct ImportedBookmarks {
  enum class Status {
    Ok,
    NotBookmarkFile,     // no Netscape bookmark file, Opera hotlist or address file
    UnsupportedCharset,  // a Netscape file in a character set this program cannot decode
    TooLarge,            // more text than the import may give (kMaxImportedUnits)
  };
  // AddressFile: the program's own data file (a backup of it).
  enum class Kind { None, Netscape, Opera, AddressFile };

  Status status = Status::Ok;
  Kind kind = Kind::None;
  // UnsupportedCharset: the character set the file names.
  std::u16string charset;
  // Name from the title, URL from the link, Category from the innermost
  // folder holding the link (empty outside every folder), Comment from the
  // description.
  std::vector<AddressEntry> entries;
  // Separators, feeds and other items without a link, links that are no
  // address (javascript:, data:, place:) and whatever lies in Opera's trash.
  std::size_t skipped = 0;
  // The most code units the entries may hold in all.
  std::size_t max_units = 0;

  bool ok() const { return status == Status::Ok; }
};

// The most text, in code units over all fields of all entries, that one
// import gives: every entry holds its folder's name, so a long name over
// many links could otherwise take far more memory than the file. Real
// bookmark files stay far below it.
inline constexpr std::size_t kMaxImportedUnits = 64 * 1024 * 1024;

// Reads a bookmark file of either kind, told apart by its first line:
// "<!DOCTYPE NETSCAPE-Bookmark-file-1>" or "Opera Hotlist version ...";
// failing both, a file whose every line is an address file's (four fields,
// or an escaped line) is read as one, whatever its name. Its entries come
// in the file's order.
//
// A Netscape file is decoded in the character set its META line names:
// UTF-8; ISO-8859-1, windows-1252 and US-ASCII as windows-1252; Shift_JIS
// (and its other names) or whatever the ANSI code page is called through
// `ansi`. Without a META line it is UTF-8, or in the ANSI code page when it
// is not valid UTF-8 (as older exports, this program's among them, wrote
// it). A byte order mark overrides the META line. An Opera hotlist is UTF-8
// when its options line says encoding=utf8, else decided the same way.
//
// Linear in the file's size, whatever it holds.
ImportedBookmarks ReadBookmarkFile(std::string_view bytes, const TextCodec& ansi,
                                   std::size_t max_units = kMaxImportedUnits);

}  // namespace ostrel
