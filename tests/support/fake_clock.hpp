#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/ports/clock.hpp"
#include "support/call_log.hpp"

namespace ostrel::testing {

// A clock that stands still on the day and time a test sets and never
// waits: each pause is logged as "clock.Pause(200ms)" and runs `on_pause`
// (a test's way to change the world between two tries) instead.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(CallLog* log = nullptr) : log_(log) {}

  LocalTime Now() const override { return {day.year, day.month, day.day, hour, minute, second}; }
  void Pause(std::chrono::milliseconds duration) override {
    ++pauses;
    Record(log_, "clock.Pause(" + std::to_string(duration.count()) + "ms)");
    if (on_pause) on_pause();
  }

  CalendarDate day{2026, 12, 20};
  int hour = 15;
  int minute = 30;
  int second = 0;
  int pauses = 0;
  std::function<void()> on_pause;

 private:
  CallLog* log_;
};

}  // namespace ostrel::testing
