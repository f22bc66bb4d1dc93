// Ostrel.exe: the address book. It reads no command line.
#include <string>

#include "app/single_instance.hpp"
#include "core/address_file.hpp"
#include "gui/win32/ostrel_app.hpp"
#include "gui/win32/win32_instance_channel.hpp"
#include "system/system_services.hpp"
#include "system/win32/windows_api.hpp"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  // One window per address file: a start on a file that a running copy
  // holds brings that copy's window to the front and ends.
  const std::filesystem::path address_file = ostrel::AddressFilePath(ostrel::ExecutableDirectory());
  std::string identity;
  if (!ostrel::SystemFileOps().Identity(address_file, identity)) {
    const std::u8string spelled = address_file.generic_u8string();
    identity.assign(spelled.begin(), spelled.end());
  }
  ostrel::win32::Win32InstanceChannel channel(ostrel::InstanceName(identity));
  if (ostrel::DecideStart(channel, ostrel::SystemClock()) == ostrel::StartDecision::Shown) return 0;

  // Never destroyed: once the window has closed, its close has written the
  // address file and the settings, and the process ends without freeing the
  // list entry by entry (the system takes the memory back at once). The
  // channel's mutex and window go with the process.
  auto* app = new ostrel::win32::OstrelApp(instance, {});
  channel.OnShow([app] { app->window().BringToFront(); });
  ExitProcess(static_cast<UINT>(app->Run(show_command)));
}
