#pragma once

// What both export targets share: the folders a list must give, and the
// comparison of the folders read back from a file with them.

#include <functional>
#include <string>
#include <vector>

#include "core/address_list.hpp"
#include "export/bookmark_format.hpp"

namespace ostrel::fuzz {

struct Bookmark {
  std::u16string name;
  std::u16string url;
};
struct Folder {
  std::u16string category;
  std::vector<Bookmark> bookmarks;
};

using FieldTransform = std::function<std::u16string(std::u16string_view)>;

// Runs the export of the list and checks what the export promises around
// the walk: the sort column is set back afterwards, and an empty list gives
// the format's header and trailer alone and is left sorted by category.
// Returns the file's bytes.
std::string ExportChecked(AddressList& list, const BookmarkFormat& format);

// The folders that the list must give: one per run of rows with identical
// categories in the list's category order, each field as `transform` says
// the format writes it.
std::vector<Folder> ExpectedFolders(AddressList& list, const FieldTransform& transform);

void CheckFolders(const std::vector<Folder>& got, const std::vector<Folder>& want);

// Splits text into its lines; every line must end in CR LF.
std::vector<std::u16string> SplitCrLfLines(std::u16string_view text);

}  // namespace ostrel::fuzz
