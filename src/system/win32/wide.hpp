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

// The system's description of an error code, without the trailing line end.
inline std::u16string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (length != 0 && buffer != nullptr) text.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) text = L"Windows error " + std::to_wstring(code);
  return FromWide(text);
}

}  // namespace ostrel::win32
