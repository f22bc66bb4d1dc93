#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/address_list.hpp"
#include "gui/win32/common/registry_settings_store.hpp"
#include "gui/win32/win32_main_window.hpp"
#include "gui/win32/win32_window_services.hpp"
#include "system/system_services.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel {
class FrmMain;
}

namespace ostrel::win32 {

// Where the program keeps its data. The program itself uses the defaults;
// tests point both elsewhere.
struct OstrelAppOptions {
  std::filesystem::path address_file;  // empty: Address.adr beside the executable
  std::u16string registry_root = u"Software";
};

// The composition root of Ostrel.exe: the list, the window, the services,
// the settings store and the FrmMain handlers, wired together.
class OstrelApp {
 public:
  OstrelApp(HINSTANCE instance, OstrelAppOptions options);
  ~OstrelApp();
  OstrelApp(const OstrelApp&) = delete;
  OstrelApp& operator=(const OstrelApp&) = delete;

  // Form_Load, then the window is shown and the messages run until the
  // window is gone. Returns the program's exit code.
  int Run(int show_command);

  AddressList& list() { return list_; }
  Win32MainWindow& window() { return *window_; }
  RegistrySettingsStore& settings() { return settings_; }

 private:
  AddressList list_{SystemLargePages()};
  AddressFilter shown_{list_};  // before the handlers: it hears of the list's changes first
  RegistrySettingsStore settings_;
  Win32WindowServices services_;
  std::unique_ptr<Win32MainWindow> window_;
  std::unique_ptr<FrmMain> handlers_;
};

// Registers the common controls this program uses (list view, buttons).
void InitCommonControlsForOstrel();

}  // namespace ostrel::win32
