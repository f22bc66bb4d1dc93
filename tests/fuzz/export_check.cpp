/*
 * Runs an export, works out from the list itself which folders the file must hold, and compares
 * these with the folders a target's reader found in the bytes. A mismatch throws through Fail, so
 * code after a check can rely on it.
 */
#include "export_check.hpp"

#include <optional>
#include <string_view>

#include "fuzz_support.hpp"

namespace ostrel::fuzz {

std::string ExportChecked(AddressList& list, const BookmarkFormat& format) {
  const std::int16_t key = list.SortKey();
  std::string bytes = ExportBytes(list, format);
  if (list.Count() == 0) {
    Check(list.SortKey() == static_cast<std::int16_t>(Column::Category),
          "an empty list's export did not leave it sorted by category");
    std::u16string empty;
    format.AppendHeader(empty);
    format.AppendTrailer(empty);
    Check(bytes == format.Encode(empty), "an empty list did not give the header and the trailer");
    return bytes;
  }
  Check(list.SortKey() == key, "the sort column was not set back");
  return bytes;
}

std::vector<Folder> ExpectedFolders(AddressList& list, const FieldTransform& transform) {
  const std::int16_t key = list.SortKey();
  list.SetSortKey(static_cast<std::int16_t>(Column::Category));
  std::vector<Folder> folders;
  // Unset until the first row, so that a first row with an empty category still opens a folder.
  std::optional<std::u16string_view> category;
  for (std::int32_t i = 1; i <= list.Count(); ++i) {
    const AddressRow& row = list.Item(i);
    // Compares the raw categories, not the transformed ones: "a\rb" and "a\nb" are both written as
    // "a b" but give two folders.
    if (!category || row.SubItems(2) != *category) {
      category = row.SubItems(2);
      folders.push_back({transform(*category), {}});
    }
    folders.back().bookmarks.push_back({transform(row.Text()), transform(row.SubItems(1))});
  }
  list.SetSortKey(key);
  return folders;
}

void CheckFolders(const std::vector<Folder>& got, const std::vector<Folder>& want) {
  // The sizes must match first, since the loop indexes got by the positions in want.
  if (got.size() != want.size()) {
    Fail("folders: got " + std::to_string(got.size()) + ", want " + std::to_string(want.size()));
  }
  for (std::size_t f = 0; f < want.size(); ++f) {
    CheckEqual(got[f].category, want[f].category, "folder name");
    if (got[f].bookmarks.size() != want[f].bookmarks.size()) Fail("bookmarks in a folder");
    for (std::size_t b = 0; b < want[f].bookmarks.size(); ++b) {
      CheckEqual(got[f].bookmarks[b].name, want[f].bookmarks[b].name, "bookmark name");
      CheckEqual(got[f].bookmarks[b].url, want[f].bookmarks[b].url, "bookmark URL");
    }
  }
}

std::vector<std::u16string> SplitCrLfLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t begin = 0;
  // "a\r\n\r\n" gives "a" and an empty line; nothing is added after the last CR LF, and an empty
  // text gives no lines.
  while (begin < text.size()) {
    const std::size_t end = text.find(u"\r\n", begin);
    if (end == std::u16string_view::npos) Fail("the file does not end with CR LF");
    lines.emplace_back(text.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

}  // namespace ostrel::fuzz
