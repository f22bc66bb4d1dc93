#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/prefetch.hpp"
#include "core/address_list.hpp"

namespace ostrel {

// The walk of a list sorted by category that every export makes: one folder
// per run of rows whose categories are identical, code unit by code unit,
// with the rows' names and URLs in it. An empty list has no folder at all.
//
// The rows of a list sorted by category lie anywhere in memory, so the walk
// asks for each row two strides ahead and for its texts one stride ahead
// (by then the row itself, which points to them, has arrived). Most of a
// walk's time is these waits, so sixteen rows are in flight at once. Each
// row is found in the list once, when it is asked for, and kept until it
// is written.
template <typename FolderStart, typename Entry, typename FolderEnd>
void WalkFolders(const AddressList& list, FolderStart folder_start, Entry entry, FolderEnd folder_end) {
  constexpr std::int32_t kStride = 16;
  constexpr std::int32_t kKept = 4 * kStride;  // a power of two beyond the rows in flight
  const std::int32_t count = list.Count();
  if (count == 0) return;
  std::array<const AddressRow*, kKept> ahead{};
  const auto ask_for = [&](std::int32_t i) {
    const AddressRow* row = &list.Item(i);
    PrefetchForRead(row);
    ahead[static_cast<std::size_t>(i & (kKept - 1))] = row;
  };
  for (std::int32_t i = 1; i <= std::min(count, 2 * kStride); ++i) ask_for(i);
  std::u16string_view category;
  for (std::int32_t i = 1; i <= count; ++i) {
    if (i + 2 * kStride <= count) ask_for(i + 2 * kStride);
    if (i + kStride <= count) {
      // Every cache line of the name, the URL and the category, which lie
      // one after the other (the first few lines of a long one).
      const AddressRow& near = *ahead[static_cast<std::size_t>((i + kStride) & (kKept - 1))];
      const char* begin = reinterpret_cast<const char*>(near.Text().data());
      const std::u16string_view last = near.Field(Column::Category);
      const char* end = std::min(reinterpret_cast<const char*>(last.data() + last.size()), begin + 8 * 64);
      for (const char* p = begin; p < end; p += 64) PrefetchForRead(p);
    }
    const AddressRow& row = *ahead[static_cast<std::size_t>(i & (kKept - 1))];
    const std::u16string_view row_category = row.Field(Column::Category);
    if (i == 1 || row_category != category) {
      if (i > 1) folder_end();
      category = row_category;
      folder_start(category);
    }
    entry(row.Text(), row.Field(Column::URL));
  }
  folder_end();
}

}  // namespace ostrel
