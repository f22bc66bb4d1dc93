#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ostrel {

// Whether two texts are identical, code unit by code unit: four units at a
// time as one number, the last four overlapping the ones before (the
// standard library compares 16-bit units one by one). What the sorted walks
// ask of every row's text against one seen before.
inline bool SameUnits(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char16_t* p = a.data();
  const char16_t* q = b.data();
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] != q[i]) return false;
    }
    return true;
  }
  std::uint64_t x;
  std::uint64_t y;
  for (std::size_t i = 0; i + 4 < n; i += 4) {
    std::memcpy(&x, p + i, sizeof x);
    std::memcpy(&y, q + i, sizeof y);
    if (x != y) return false;
  }
  std::memcpy(&x, p + n - 4, sizeof x);
  std::memcpy(&y, q + n - 4, sizeof y);
  return x == y;
}

}  // namespace ostrel
