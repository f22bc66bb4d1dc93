/*
 * Searches rows for a Name beginning with the typed prefix, through one template that serves both
 * the full list and the filtered rows.
 */
#include "app/type_ahead.hpp"

#include <string>

namespace ostrel {
namespace {

// Folds only `text`; the caller passes a prefix already folded.
bool StartsWithFolded(std::u16string_view text, std::u16string_view folded_prefix) {
  if (text.size() < folded_prefix.size()) return false;
  for (std::size_t i = 0; i < folded_prefix.size(); ++i) {
    if (FoldCase(text[i]) != folded_prefix[i]) return false;
  }
  return true;
}

template <class Rows>
std::int32_t FindIn(const Rows& list, std::u16string_view prefix, std::int32_t start) {
  const std::int32_t count = list.Count();
  if (prefix.empty() || count == 0) return 0;
  if (start < 1 || start > count) start = 1;
  std::u16string folded(prefix);
  for (char16_t& c : folded) c = FoldCase(c);
  for (std::int32_t k = 0; k < count; ++k) {
    // Positions count from 1, so the remainder is taken from 0 and shifted back: with 5 rows and
    // start 4, the order is 4, 5, 1, 2, 3.
    const std::int32_t position = (start - 1 + k) % count + 1;
    if (StartsWithFolded(list.Item(position).Text(), folded)) return position;
  }
  return 0;
}

}  // namespace

std::int32_t FindRowByName(const AddressList& list, std::u16string_view prefix, std::int32_t start) {
  return FindIn(list, prefix, start);
}

std::int32_t FindRowByName(const AddressFilter& shown, std::u16string_view prefix, std::int32_t start) {
  return FindIn(shown, prefix, start);
}

}  // namespace ostrel
