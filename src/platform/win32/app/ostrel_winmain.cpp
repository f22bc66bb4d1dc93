// Ostrel.exe: the address book. It reads no command line.
#include "platform/win32/common/windows_api.hpp"
#include "platform/win32/ostrel_app.hpp"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  ostrel::win32::OstrelApp app(instance, {});
  return app.Run(show_command);
}
