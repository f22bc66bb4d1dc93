#pragma once

#include <string_view>

#include "import/bookmark_import.hpp"

namespace ostrel {

// Appends an entry to `result` within its max_units. Once the entries
// would pass it, `result` becomes TooLarge, without entries, and this and
// every later call return false: the reader then stops.
bool AppendImported(ImportedBookmarks& result, AddressEntry entry, std::size_t& units);

// The two readers behind ReadBookmarkFile, on the decoded text. Each fills
// `result`'s entries and skipped count.
void ParseNetscapeBookmarks(std::u16string_view text, ImportedBookmarks& result);
void ParseOperaHotlist(std::u16string_view text, ImportedBookmarks& result);

}  // namespace ostrel
