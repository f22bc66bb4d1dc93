#pragma once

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
// (by then the row itself, which points to them, has arrived). A row's
// texts lie together, so the name's start brings the others near.
template <typename FolderStart, typename Entry, typename FolderEnd>
void WalkFolders(const AddressList& list, FolderStart folder_start, Entry entry, FolderEnd folder_end) {
  constexpr std::int32_t kStride = 8;
  if (list.Count() == 0) return;
  const AddressRow& first = list.Item(1);
  std::u16string_view category = first.SubItems(2);
  folder_start(category);
  entry(first.Text(), first.SubItems(1));
  const std::int32_t count = list.Count();
  for (std::int32_t i = 2; i <= count; ++i) {
    if (i + 2 * kStride <= count) {
      const AddressRow& far = list.Item(i + 2 * kStride);
      PrefetchForRead(&far);
    }
    if (i + kStride <= count) {
      const AddressRow& near = list.Item(i + kStride);
      PrefetchForRead(near.Text().data());
      PrefetchForRead(near.SubItems(1).data());
      PrefetchForRead(near.SubItems(2).data());
    }
    const AddressRow& row = list.Item(i);
    if (row.SubItems(2) != category) {
      folder_end();
      category = row.SubItems(2);
      folder_start(category);
    }
    entry(row.Text(), row.SubItems(1));
  }
  folder_end();
}

}  // namespace ostrel
