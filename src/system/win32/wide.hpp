#pragma once

#include <string>
#include <string_view>

#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {

// The program's texts are 16-bit code units, and so is wchar_t on Windows:
// the two convert by copying.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t must be 16 bits wide");

inline std::wstring Wide(std::u16string_view text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

}  // namespace ostrel::win32
