#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/prefetch.hpp"
#include "base/same_units.hpp"
#include "core/address_list.hpp"

namespace ostrel {

// The walk of the rows in order of category that every export makes
// (AddressList::RowsBy): one folder per run of rows whose categories are
// identical, code unit by code unit, with the rows' names and URLs in it.
// No rows make no folder at all. Where the sequence knows its runs of
// categories (RowsBy tells them from the ranks it sorted by), a folder
// ends where its run does, and no category is compared; else each row's
// category is compared with the one before.
//
// The rows in order of category lie anywhere in memory, so the walk
// asks for each row two strides ahead and for its texts one stride ahead
// (by then the row itself, which points to them, has arrived). Most of a
// walk's time is these waits, so sixteen rows are in flight at once. Each
// row is found in the sequence once, when it is asked for, and kept until
// it is written.
template <typename FolderStart, typename Entry, typename FolderEnd>
void WalkFolders(const RowSequence& rows, FolderStart folder_start, Entry entry, FolderEnd folder_end) {
  constexpr std::int32_t kStride = 16;
  constexpr std::int32_t kKept = 4 * kStride;  // a power of two beyond the rows in flight
  const std::int32_t count = rows.Count();
  if (count == 0) return;
  std::array<const AddressRow*, kKept> ahead{};
  const auto ask_for = [&](std::int32_t i) {
    const AddressRow* row = &rows.Row(i);
    PrefetchForRead(row);
    ahead[static_cast<std::size_t>(i & (kKept - 1))] = row;
  };
  for (std::int32_t i = 0; i < std::min(count, 2 * kStride); ++i) ask_for(i);
  const std::vector<std::uint32_t>* const runs = rows.RunEnds(Column::Category);
  std::size_t run = 0;
  std::int32_t folder_ends_at = 0;  // the place after the open folder's last row
  std::u16string_view category;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i + 2 * kStride < count) ask_for(i + 2 * kStride);
    if (i + kStride < count) {
      // Every cache line of the name, the URL and the category, which lie
      // one after the other (the first few lines of a long one).
      const AddressRow& near = *ahead[static_cast<std::size_t>((i + kStride) & (kKept - 1))];
      const char* begin = reinterpret_cast<const char*>(near.Text().data());
      const std::u16string_view last = near.Field(Column::Category);
      const char* end = std::min(reinterpret_cast<const char*>(last.data() + last.size()), begin + 8 * 64);
      for (const char* p = begin; p < end; p += 64) PrefetchForRead(p);
    }
    const AddressRow& row = *ahead[static_cast<std::size_t>(i & (kKept - 1))];
    bool starts_folder;
    if (runs != nullptr) {
      starts_folder = i == folder_ends_at;
      if (starts_folder) folder_ends_at = static_cast<std::int32_t>((*runs)[run++]);
    } else {
      starts_folder = i == 0 || !SameUnits(row.Field(Column::Category), category);
    }
    if (starts_folder) {
      if (i > 0) folder_end();
      category = row.Field(Column::Category);
      folder_start(category);
    }
    entry(row.Text(), row.Field(Column::URL));
  }
  folder_end();
}

}  // namespace ostrel
