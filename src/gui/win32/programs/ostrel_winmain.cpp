// Ostrel.exe: the address book. It reads no command line.
#include "gui/win32/ostrel_app.hpp"
#include "system/win32/windows_api.hpp"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  ostrel::win32::OstrelApp app(instance, {});
  return app.Run(show_command);
}
