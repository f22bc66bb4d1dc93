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

DataLocation FindDataLocation(const DataLocationInput& input,
                              const std::function<bool(const std::filesystem::path&)>& is_file) {
  const std::filesystem::path beside = AddressFilePath(input.program_directory);
  if (!input.system_install || is_file(beside)) return {beside, false};

  std::filesystem::path data_home = AbsoluteOrEmpty(input.xdg_data_home);
  if (data_home.empty()) {
    const std::filesystem::path home = AbsoluteOrEmpty(input.home);
    if (home.empty()) return {beside, false};
    data_home = home / ".local" / "share";
  }
  // The folder carries the application's name, as the settings do.
  return {AddressFilePath(data_home / std::filesystem::path(std::u16string(kSettingsApp))), true};
}

}  // namespace ostrel
