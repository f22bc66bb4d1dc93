// Stands in for a browser in the launch tests: records the window style it
// was asked to show, the command line it was started with and the
// arguments the system splits it into, one a line (UTF-16), then ends.
#include <cstdio>
#include <string>

#include "system/win32/windows_api.hpp"
// After windows.h, which it needs.
#include <shellapi.h>

int wmain() {
  wchar_t output[MAX_PATH * 4] = {};
  if (GetEnvironmentVariableW(L"OSTREL_PROBE_OUTPUT", output, MAX_PATH * 4) == 0) return 2;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  const std::wstring show =
      (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? std::to_wstring(startup.wShowWindow) : L"none";
  std::wstring record = show + L"\n" + GetCommandLineW();
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; i < count; ++i) record += L"\n" + std::wstring(arguments[i]);
  LocalFree(arguments);
  // Written to a temporary name and renamed, so that a reader never sees
  // half a record.
  const std::wstring temp = std::wstring(output) + L".part";
  HANDLE file =
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(file, record.data(), static_cast<DWORD>(record.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  return MoveFileExW(temp.c_str(), output, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
