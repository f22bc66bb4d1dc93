// Ostrel.exe: the address book. It reads no command line.
#include "gui/win32/ostrel_app.hpp"
#include "system/win32/windows_api.hpp"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  // Never destroyed: once the window has closed, its close has written the
  // address file and the settings, and the process ends without freeing the
  // list entry by entry (the system takes the memory back at once).
  auto* app = new ostrel::win32::OstrelApp(instance, {});
  ExitProcess(static_cast<UINT>(app->Run(show_command)));
}
