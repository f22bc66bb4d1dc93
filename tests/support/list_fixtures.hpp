#pragma once

#include <vector>

#include "core/address_list.hpp"

namespace ostrel::testing {

// Adds the entries in one bulk fill, as the data file's reader does.
inline void Fill(AddressList& list, const std::vector<AddressEntry>& entries) {
  list.BeginBulk();
  for (const auto& e : entries) list.Add(e);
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
