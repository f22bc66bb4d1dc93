#pragma once

#include <string_view>

#include "import/bookmark_import.hpp"

namespace ostrel {

// Appends an entry to `result` within its max_bytes, `cost` counting what
// the entries so far take (ImportedCost). Once they would pass it, `result`
// becomes TooLarge, without entries, and this and every later call return
// false: the reader then stops. A counting pass only counts the entry and
// returns false too (there is no entry for a description to go to).
bool AppendImported(ImportedBookmarks& result, AddressEntry entry, std::size_t& cost);

// The two readers behind ReadBookmarkFile, on the decoded text. Each fills
// `result`'s entries and skipped count.
void ParseNetscapeBookmarks(std::u16string_view text, ImportedBookmarks& result);
void ParseOperaHotlist(std::u16string_view text, ImportedBookmarks& result);

}  // namespace ostrel
