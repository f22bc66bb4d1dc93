#pragma once

#include <concepts>
#include <string>

namespace ostrel {

// A count or a version number as the messages show it: decimal digits, no
// separators, whatever the locale.
template <std::integral Number>
std::u16string DecimalText(Number n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace ostrel
