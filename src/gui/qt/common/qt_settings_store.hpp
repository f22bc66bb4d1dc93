#pragma once

#include <QString>

#include "app/ports/settings_store.hpp"

namespace ostrel {

// The settings store on QSettings: one INI file per application in the
// user's configuration directory (for Tamsarin: $XDG_CONFIG_HOME/Tamsarin.ini,
// usually ~/.config/Tamsarin.ini), a section per group. Every call opens the
// file afresh, so a value changed by another program (or by the remover) is
// seen at the next Get.
class QtSettingsStore final : public SettingsStore {
 public:
  // The user's configuration directory.
  QtSettingsStore();
  // Files in `directory` instead: tests and portable setups.
  explicit QtSettingsStore(QString directory);

  std::u16string Get(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                     std::u16string_view fallback) override;
  SettingsStatus Save(std::u16string_view app, std::u16string_view section, std::u16string_view key,
                      std::u16string_view text) override;
  SettingsStatus DeleteSection(std::u16string_view app, std::u16string_view section) override;

  // The file that holds an application's settings.
  QString FileFor(std::u16string_view app) const;
  // The user's configuration directory, as the default constructor uses it.
  static QString UserDirectory();

 private:
  QString directory_;
};

}  // namespace ostrel
