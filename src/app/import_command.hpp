#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/ports/message_box.hpp"
#include "app/undo_history.hpp"
#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"

namespace ostrel {

// The whole file, read through `files`, if it is no longer than `limit`.
// A file whose size the layer tells is refused by it before any byte is
// read, and otherwise read into a buffer of exactly that size; one that
// grows past the limit meanwhile is refused as soon as it passes it. On
// failure returns false and sets `cause` to a text for the user.
bool ReadDroppedFile(const std::filesystem::path& file, std::uint64_t limit, FileOps& files, std::string& bytes,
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
//
// A file longer than `max_file_bytes` is refused unread ("ファイルが大きすぎます。").
// The window passes the limit of its data file (AddressFileLimit of the
// memory the program may use): its markup makes a bookmark file need less
// memory per byte than the data file, and the entries themselves are
// bounded apart (kMaxImportedBytes).
ListChange ImportBookmarkFile(const std::filesystem::path& file, AddressList& list, MessageBoxService& messages,
                              FileOps& files, const TextCodec& codec,
                              std::uint64_t max_file_bytes = kAddressFileMaxBytes);

}  // namespace ostrel
