// The clock of a POSIX system: localtime_r and nanosleep.
#include <cerrno>
#include <ctime>

#include "core/ports/clock.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

class PosixClock final : public Clock {
 public:
  LocalTime Now() const override {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (::localtime_r(&now, &parts) == nullptr) return {};
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
  }

  void Pause(std::chrono::milliseconds duration) override {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    timespec left{static_cast<std::time_t>(seconds.count()),
                  static_cast<long>(std::chrono::nanoseconds(duration - seconds).count())};
    // A signal that interrupts the wait does not shorten it.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

Clock& SystemClock() {
  static PosixClock clock;
  return clock;
}

}  // namespace ostrel
