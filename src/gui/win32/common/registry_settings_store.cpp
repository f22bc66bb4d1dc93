/*
 * Keeps text settings as values under the current user's registry hive. Each call builds its key
 * path from the root, opens the key afresh and lets KeyHolder close it on every way out, so no
 * handle outlives a call. Reading turns any failure into the caller's fallback, while saving and
 * deleting report theirs with the system's error text.
 */
#include "gui/win32/common/registry_settings_store.hpp"

#include <utility>
#include <vector>

#include "system/win32/error_text.hpp"
#include "system/win32/wide.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::win32 {
namespace {

SettingsStatus Failure(LSTATUS code) {
  return {SettingsOutcome::Failed, SystemErrorText(static_cast<DWORD>(code))};
}

// Closes a registry key when it goes out of scope.
class KeyHolder {
 public:
  KeyHolder() = default;
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;
  ~KeyHolder() {
    // The handle stays null when opening or creating the key failed, and then there is nothing to
    // close.
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

RegistrySettingsStore::RegistrySettingsStore(std::u16string root) : root_(std::move(root)) {}

// With the root "Software", app "A" and section "B" this gives Software\A\B.
std::wstring RegistrySettingsStore::SectionKey(std::u16string_view app, std::u16string_view section) const {
  return Wide(root_) + L"\\" + Wide(app) + L"\\" + Wide(section);
}

std::u16string RegistrySettingsStore::Get(std::u16string_view app, std::u16string_view section,
                                          std::u16string_view key, std::u16string_view fallback) {
  KeyHolder handle;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionKey(app, section).c_str(), 0, KEY_QUERY_VALUE, handle.out()) !=
      ERROR_SUCCESS) {
    return std::u16string(fallback);
  }
  const std::wstring name = Wide(key);
  // The value may grow between the size query and the read; ask again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD bytes = 0;
    // Without a data buffer the call reports only the type and the size in bytes. A value that is
    // not text counts as absent.
    if (RegQueryValueExW(handle.get(), name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return std::u16string(fallback);
    }
    // One spare element covers an odd byte count: 7 bytes give 4 elements, which is 8 bytes.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = bytes;
    const LSTATUS status = RegQueryValueExW(handle.get(), name.c_str(), nullptr, &type,
                                            reinterpret_cast<BYTE*>(buffer.data()), &size);
    // The value outgrew the size just asked for. After four such rounds the fallback is returned.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::u16string(fallback);
    // A REG_SZ normally ends with one terminator; the text is what precedes it.
    std::size_t length = size / sizeof(wchar_t);
    // "abc" stored with its terminator is 8 bytes, so length goes from 4 to 3; a value stored
    // without one keeps all its characters.
    if (length > 0 && buffer[length - 1] == L'\0') --length;
    return FromWide(std::wstring_view(buffer.data(), length));
  }
  return std::u16string(fallback);
}

SettingsStatus RegistrySettingsStore::Save(std::u16string_view app, std::u16string_view section,
                                           std::u16string_view key, std::u16string_view text) {
  KeyHolder handle;
  // Opens the key if it exists, else creates it along with any missing parent keys.
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, SectionKey(app, section).c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, handle.out(), nullptr);
  if (status != ERROR_SUCCESS) return Failure(status);
  const std::wstring value = Wide(text);
  // The registry wants bytes, terminator included: "abc" gives 8.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  status = RegSetValueExW(handle.get(), Wide(key).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  if (status != ERROR_SUCCESS) return Failure(status);
  return {};
}

SettingsStatus RegistrySettingsStore::DeleteSection(std::u16string_view app, std::u16string_view section) {
  // Removes the section's key with all its values and subkeys.
  const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, SectionKey(app, section).c_str());
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return {SettingsOutcome::Missing, {}};
  if (status != ERROR_SUCCESS) return Failure(status);
  return {};
}

}  // namespace ostrel::win32
