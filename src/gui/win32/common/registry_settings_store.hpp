#pragma once

#include <string>
#include <string_view>

#include "app/ports/settings_store.hpp"

namespace ostrel::win32 {

// The settings store in the registry: HKEY_CURRENT_USER\<root>\<app>\<section>,
// one REG_SZ value per key. The programs use the root "Software"; tests pass
// a scratch root of their own so that they never touch a user's settings.
class RegistrySettingsStore final : public SettingsStore {
 public:
  explicit RegistrySettingsStore(std::u16string root = u"Software");

  std::u16string Get(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                     std::u16string_view fallback) override;
  SettingsStatus Save(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                      std::u16string_view text) override;
  SettingsStatus DeleteSection(std::u16string_view app, std::u16string_view section) override;

  // The key path of a section below HKEY_CURRENT_USER.
  std::wstring SectionKey(std::u16string_view app, std::u16string_view section) const;

 private:
  std::u16string root_;
};

}  // namespace ostrel::win32
