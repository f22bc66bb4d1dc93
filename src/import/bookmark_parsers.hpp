#pragma once

// What the two readers share, private to the import: the readers fill an
// ImportedBookmarks through AppendImported, and ReadBookmarkFile picks the
// reader. Nothing here calls back into the file that picks.

#include <cstddef>
#include <string_view>
#include <utility>

#include "import/bookmark_import.hpp"

namespace ostrel {

// Appends an entry to `result` within its max_units. Once the entries
// would pass it, `result` becomes TooLarge, without entries, and this and
// every later call return false: the reader then stops.
inline bool AppendImported(ImportedBookmarks& result, AddressEntry entry, std::size_t& units) {
  if (result.status != ImportedBookmarks::Status::Ok) return false;
  units += entry.Name.size() + entry.URL.size() + entry.Category.size() + entry.Comment.size();
  if (units > result.max_units) {
    result.status = ImportedBookmarks::Status::TooLarge;
    result.entries = {};
    result.skipped = 0;
    return false;
  }
  result.entries.push_back(std::move(entry));
  return true;
}

// The two readers behind ReadBookmarkFile, on the decoded text. Each fills
// `result`'s entries and skipped count.
void ParseNetscapeBookmarks(std::u16string_view text, ImportedBookmarks& result);
void ParseOperaHotlist(std::u16string_view text, ImportedBookmarks& result);

// The address file's own format (classic and escaped lines), told by its
// lines, and its entries read in the code page.
bool LooksLikeAddressFile(std::string_view bytes);
void ReadAddressBackup(std::string_view bytes, const TextCodec& ansi, ImportedBookmarks& result);

}  // namespace ostrel
