#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_entry.hpp"
#include "core/entry_texts.hpp"
#include "core/ports/text_codec.hpp"

namespace ostrel {

// What a bookmark file gave: its links as entries, in the file's order, or
// why it could not be read.
struct ImportedBookmarks {
  enum class Status {
    Ok,
    NotBookmarkFile,     // no Netscape bookmark file, Opera hotlist or address file
    UnsupportedCharset,  // a Netscape file in a character set this program cannot decode
    TooLarge,            // entries that would take more memory than an import may (kMaxImportedBytes)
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
  // ReadBookmarkTexts: the same entries as texts in one buffer, `entries`
  // left empty.
  EntryTexts texts;
  // Separators, feeds and other items without a link, links that are no
  // address (javascript:, data:, place:) and whatever lies in Opera's trash.
  std::size_t skipped = 0;
  // The reading's own state: the most bytes the entries may take in all,
  // and whether this pass only counts them (`entries` then stays empty and
  // `counted` says how many the file gives).
  std::size_t max_bytes = 0;
  bool counting = false;
  bool as_texts = false;  // the entries go to `texts`
  std::size_t counted = 0;

  bool ok() const { return status == Status::Ok; }
};

// What one imported entry costs in memory beside its texts: its place among
// the entries read, its row in the list and the row's place in the list's
// order, and its share of the sort that takes the rows in. Every entry pays
// it, so a file of millions of tiny links is measured by what it would take,
// not by its few characters.
inline constexpr std::size_t kImportedEntryBytes = 512;
// The most memory one import's entries may take: kImportedEntryBytes each
// and two bytes for each code unit of their texts. Every entry holds its
// folder's name, so a long name over many links could otherwise take far
// more than the file. Real bookmark files stay far below it (a million
// links of 100 characters take about 700 MB).
inline constexpr std::size_t kMaxImportedBytes = std::size_t{1024} * 1024 * 1024;

// What `entry` costs an import, as kMaxImportedBytes counts it.
inline std::size_t ImportedCost(const AddressEntry& entry) {
  return kImportedEntryBytes +
         2 * (entry.Name.size() + entry.URL.size() + entry.Category.size() + entry.Comment.size());
}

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
// Linear in the file's size, whatever it holds. What the entries would
// take is counted before any entry is held, and a file past `max_bytes` is
// refused (TooLarge): a Netscape file is read once, its texts taken into
// one buffer as they are counted and the entries made of it at the end; an
// Opera hotlist and an address file are read twice, once to count (an
// address file line by line, never held as a list). The entries then lie
// in a vector of exactly their number.
ImportedBookmarks ReadBookmarkFile(std::string_view bytes, const TextCodec& ansi,
                                   std::size_t max_bytes = kMaxImportedBytes);
// The same, freeing the bytes as soon as they are no longer needed (once a
// Netscape file is read through, before its entries are made; once another
// file is decoded): the file and its entries are not held at once.
ImportedBookmarks ReadBookmarkFile(std::string&& bytes, const TextCodec& ansi,
                                   std::size_t max_bytes = kMaxImportedBytes);
// The same entries as texts (`texts`): those of a Netscape file in the one
// buffer the reader decoded them into, with no string an entry.
ImportedBookmarks ReadBookmarkTexts(std::string&& bytes, const TextCodec& ansi,
                                    std::size_t max_bytes = kMaxImportedBytes);

// A file's bytes at the start of a buffer of UTF-16 units (room for `room`
// units, at least half the bytes and 64 more), which the reader of a UTF-8
// Netscape file decodes the texts into, each where it no longer covers a
// byte still to be read (else into a buffer of its own from then on): the
// file and its texts then take one buffer, not two.
struct FileUnits {
  UnitBuffer units;
  std::size_t room = 0;
  std::size_t bytes = 0;
  std::string_view Bytes() const { return {reinterpret_cast<const char*>(units.get()), bytes}; }
};
// ReadBookmarkTexts of the bytes in `file`, the buffer taken.
ImportedBookmarks ReadBookmarkTexts(FileUnits&& file, const TextCodec& ansi,
                                    std::size_t max_bytes = kMaxImportedBytes);

}  // namespace ostrel
