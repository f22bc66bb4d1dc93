#pragma once

#include <algorithm>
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
// walk's time is these waits, and each costs a page walk too, so sixteen
// rows are in flight at once.
template <typename FolderStart, typename Entry, typename FolderEnd>
void WalkFolders(const AddressList& list, FolderStart folder_start, Entry entry, FolderEnd folder_end) {
  constexpr std::int32_t kStride = 16;
  if (list.Count() == 0) return;
  const AddressRow& first = list.Item(1);
  std::u16string_view category = first.Field(Column::Category);
  folder_start(category);
  entry(first.Text(), first.Field(Column::URL));
  const std::int32_t count = list.Count();
  for (std::int32_t i = 2; i <= count; ++i) {
    if (i + 2 * kStride <= count) PrefetchForRead(&list.Item(i + 2 * kStride));
    if (i + kStride <= count) {
      // Every cache line of the name, the URL and the category, which lie
      // one after the other (the first few lines of a long one).
      const AddressRow& near = list.Item(i + kStride);
      const char* begin = reinterpret_cast<const char*>(near.Text().data());
      const std::u16string_view last = near.Field(Column::Category);
      const char* end = std::min(reinterpret_cast<const char*>(last.data() + last.size()), begin + 8 * 64);
      for (const char* p = begin; p < end; p += 64) PrefetchForRead(p);
    }
    const AddressRow& row = list.Item(i);
    const std::u16string_view row_category = row.Field(Column::Category);
    if (row_category != category) {
      folder_end();
      category = row_category;
      folder_start(category);
    }
    entry(row.Text(), row.Field(Column::URL));
  }
  folder_end();
}

}  // namespace ostrel
