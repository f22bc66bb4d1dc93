#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "system/win32/windows_api.hpp"

namespace ostrel::testing {

// A registry root of its own below HKEY_CURRENT_USER for one test, removed
// with everything under it before and after; never the programs' "Software".
class ScratchRegistryRoot {
 public:
  explicit ScratchRegistryRoot(std::wstring_view name)
      : path_(L"Software\\OstrelTest\\" + std::wstring(name) + L"-" +
              std::to_wstring(GetCurrentProcessId())) {
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  ~ScratchRegistryRoot() { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }
  ScratchRegistryRoot(const ScratchRegistryRoot&) = delete;
  ScratchRegistryRoot& operator=(const ScratchRegistryRoot&) = delete;

  const std::wstring& path() const { return path_; }
  std::u16string root() const { return std::u16string(path_.begin(), path_.end()); }

 private:
  std::wstring path_;
};

// A REG_SZ value read straight from the registry, or "<missing>" /
// "<not REG_SZ>".
inline std::wstring RegistryString(const std::wstring& key, const std::wstring& value) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return L"<missing>";
  }
  if (type != REG_SZ) return L"<not REG_SZ>";
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, text.data(),
                   &bytes) != ERROR_SUCCESS) {
    return L"<unreadable>";
  }
  text.resize(wcslen(text.c_str()));
  return text;
}

}  // namespace ostrel::testing

// For tests of the Japanese system's ANSI code page 932. CI sets
// OSTREL_EXPECT_ACP=932, so that a run on another code page fails there;
// elsewhere such tests are skipped on other code pages.
#define OSTREL_REQUIRE_CP932()                                                                     \
  do {                                                                                             \
    if (GetACP() != 932) {                                                                         \
      if (std::getenv("OSTREL_EXPECT_ACP") != nullptr) FAIL() << "ANSI code page is " << GetACP(); \
      GTEST_SKIP() << "needs ANSI code page 932, this system has " << GetACP();                    \
    }                                                                                              \
  } while (false)
