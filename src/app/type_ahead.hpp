#pragma once

#include <cstdint>
#include <string_view>

#include "core/address_filter.hpp"
#include "core/address_list.hpp"

namespace ostrel {

// Type-ahead in the list: the position of the first row, from `start` on
// and wrapping round past the last row, whose Name starts with `prefix`,
// letter case ignored as the sort ignores it (FoldCase). Rows are taken in
// the order shown. A `start` outside 1 to Count starts at row 1. Returns 0
// when no row matches, for an empty prefix and for an empty list.
std::int32_t FindRowByName(const AddressList& list, std::u16string_view prefix, std::int32_t start);
// The same among the rows shown, in their positions.
std::int32_t FindRowByName(const AddressFilter& shown, std::u16string_view prefix, std::int32_t start);

}  // namespace ostrel
