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

// The address file's own format (classic and escaped lines), told by its
// lines, and its entries read in the code page.
bool LooksLikeAddressFile(std::string_view bytes);
void ReadAddressBackup(std::string_view bytes, const TextCodec& ansi, ImportedBookmarks& result);

}  // namespace ostrel
