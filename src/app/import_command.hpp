#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "app/ports/message_box.hpp"
#include "app/undo_history.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"

namespace ostrel {

// The largest file a drop reads: far above any real bookmark file, and
// small enough to hold in memory.
inline constexpr std::size_t kMaxDroppedFileBytes = 64 * 1024 * 1024;

// The whole file, read through `files`, if it is no longer than `limit`.
// On failure returns false and sets `cause` to a text for the user.
bool ReadDroppedFile(const std::filesystem::path& file, std::size_t limit, FileOps& files, std::string& bytes,
                     std::u16string& cause);

// The boxes of the import and the drop, all shown through these two: an
// information box with OK, and one with Yes and No (true for Yes).
void ShowImportMessage(MessageBoxService& messages, const std::u16string& text);
bool AskImportQuestion(MessageBoxService& messages, const std::u16string& text);

// Imports a bookmark file (Netscape or Opera). The entries that the list
// already holds with the same four texts are left out; if any remain, one
// question "N件のブックマークを追加しますか？" (with a second line counting
// what is left out) decides: Yes adds them all in one bulk fill, so the
// list re-sorts once; No adds nothing. A file that cannot be read or is no
// bookmark file gets a message naming it, and nothing is added. Returns
// the entries added, as one step for the undo history.
ListChange ImportBookmarkFile(const std::filesystem::path& file, AddressList& list, MessageBoxService& messages,
                        FileOps& files, const TextCodec& codec);

}  // namespace ostrel
