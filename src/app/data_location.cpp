#include "app/data_location.hpp"

#include "app/data/settings_keys.hpp"
#include "core/address_file.hpp"

namespace ostrel {

namespace {

// An absolute path from an environment value, or an empty one.
std::filesystem::path AbsoluteOrEmpty(const std::string& value) {
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

std::filesystem::path UsableHome(const std::string& home, const std::string& user_database_home) {
  std::filesystem::path usable = AbsoluteOrEmpty(home);
  return usable.empty() ? AbsoluteOrEmpty(user_database_home) : usable;
}

DataLocation FindDataLocation(const DataLocationInput& input,
                              const std::function<bool(const std::filesystem::path&)>& is_file) {
  const std::filesystem::path beside = AddressFilePath(input.program_directory);
  if (!input.system_install || is_file(beside)) return {beside, false};

  std::filesystem::path data_home = AbsoluteOrEmpty(input.xdg_data_home);
  if (data_home.empty()) {
    const std::filesystem::path home = UsableHome(input.home, input.user_database_home);
    if (home.empty()) return {};
    data_home = home / ".local" / "share";
  }
  // The folder carries the application's name, as the settings do.
  return {AddressFilePath(data_home / std::filesystem::path(std::u16string(kSettingsApp))), true};
}

}  // namespace ostrel
