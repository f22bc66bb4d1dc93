#pragma once

#include <vector>

#include "core/address_list.hpp"

namespace ostrel::testing {

// Adds one entry as the data file's reader and the entry dialog do: Add
// with the name, then the three SubItems.
inline AddressRow& AddEntry(AddressList& list, const AddressEntry& e) {
  AddressRow& row = list.Add(e.Name);
  row.SetSubItems(1, e.URL);
  row.SetSubItems(2, e.Category);
  row.SetSubItems(3, e.Comment);
  return row;
}

// Adds the entries as the data file's reader does, in one bulk fill.
inline void Fill(AddressList& list, const std::vector<AddressEntry>& entries) {
  list.BeginBulk();
  for (const auto& e : entries) AddEntry(list, e);
  list.EndBulk();
}

// The list's entries in its current order.
inline std::vector<AddressEntry> Entries(const AddressList& list) {
  std::vector<AddressEntry> out;
  out.reserve(static_cast<std::size_t>(list.Count()));
  for (std::int32_t i = 1; i <= list.Count(); ++i) out.push_back(list.Item(i).Entry());
  return out;
}

}  // namespace ostrel::testing
