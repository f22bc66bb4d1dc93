#pragma once

// What the two readers share, private to the import: the readers fill an
// ImportedBookmarks through AppendImported, and ReadBookmarkFile picks the
// reader. Nothing here calls back into the file that picks.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "import/bookmark_import.hpp"

namespace ostrel {

// Appends an entry to `result` within its max_bytes, `cost` counting what
// the entries so far take (ImportedCost). Once they would pass it, `result`
// becomes TooLarge, without entries, and this and every later call return
// false: the reader then stops. A counting pass only counts the entry and
// returns false too (there is no entry for a description to go to).
inline bool AppendImported(ImportedBookmarks& result, AddressEntry entry, std::size_t& cost) {
  if (result.status != ImportedBookmarks::Status::Ok) return false;
  cost += ImportedCost(entry);
  if (cost > result.max_bytes) {
    result.status = ImportedBookmarks::Status::TooLarge;
    result.entries = {};
    result.skipped = 0;
    return false;
  }
  if (result.counting) {
    ++result.counted;
    return false;
  }
  result.entries.push_back(std::move(entry));
  return true;
}

// The two readers behind ReadBookmarkFile, on the decoded text. Each fills
// `result`'s entries and skipped count.
//
// The Netscape reader reads the file once: it counts what each entry costs
// as it takes it, holding the texts in one buffer and no entry, and makes
// the entries only once the whole file is within `result.max_bytes`; past
// it `result` becomes TooLarge, without entries. Its UTF-8 form reads the
// file's bytes as they are, decoding each text where it lands (the same
// entries as the UTF-16 form on the file's DecodeUtf8).
// `read_through`, if given, is called once the text has been read, before
// the entries are made: the text may be freed then.
void ParseNetscapeBookmarks(std::u16string_view text, ImportedBookmarks& result,
                            const std::function<void()>& read_through = {});
void ParseNetscapeBookmarksUtf8(std::string_view bytes, ImportedBookmarks& result,
                                const std::function<void()>& read_through = {});
// ParseNetscapeBookmarksUtf8 of the bytes that lie at the start of `units`
// (room for `room` units), decoding the texts into that buffer (FileUnits),
// which is the reader's from then on.
void ParseNetscapeBookmarksUtf8InPlace(std::string_view bytes, UnitBuffer units,
                                       std::size_t room, ImportedBookmarks& result,
                                       const std::function<void()>& read_through = {});
// The Opera reader fills `result` through AppendImported: run once with
// `result.counting` to count, then to take the entries.
void ParseOperaHotlist(std::u16string_view text, ImportedBookmarks& result);

// The address file's own format (classic and escaped lines), told by its
// lines, and its entries read in the code page.
bool LooksLikeAddressFile(std::string_view bytes);
void ReadAddressBackup(std::string_view bytes, const TextCodec& ansi, ImportedBookmarks& result);

}  // namespace ostrel
