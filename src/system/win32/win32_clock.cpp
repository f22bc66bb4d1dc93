// The clock of Windows: GetLocalTime and Sleep.
#include "core/ports/clock.hpp"
#include "system/system_services.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel {
namespace {

class Win32Clock final : public Clock {
 public:
  LocalTime Now() const override {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // SYSTEMTIME already holds the full year and a month counted from 1, so the fields pass over
    // without adjustment; its weekday and milliseconds are dropped.
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  }

  void Pause(std::chrono::milliseconds duration) override { Sleep(static_cast<DWORD>(duration.count())); }
};

}  // namespace

Clock& SystemClock() {
  // Built on the first call; later calls return the same object.
  static Win32Clock clock;
  return clock;
}

}  // namespace ostrel
