// OstrelUnReg.exe: removes Ostrel's settings. No window of its own; it
// reads no command line.
#include <string>

#include "app/data/program_titles.hpp"
#include "app/unreg/unreg_main.hpp"
#include "gui/win32/common/registry_settings_store.hpp"
#include "gui/win32/common/win32_message_box.hpp"
#include "system/win32/windows_api.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ostrel::win32::RegistrySettingsStore settings;
  ostrel::win32::Win32MessageBox messages{std::u16string(ostrel::kUnRegTitle)};
  return ostrel::UnRegMain(settings, messages);
}
