#pragma once

#include <string_view>

#include "import/bookmark_import.hpp"

namespace ostrel {

// The two readers behind ReadBookmarkFile, on the decoded text. Each fills
// `result`'s entries and skipped count.
void ParseNetscapeBookmarks(std::u16string_view text, ImportedBookmarks& result);
void ParseOperaHotlist(std::u16string_view text, ImportedBookmarks& result);

}  // namespace ostrel
