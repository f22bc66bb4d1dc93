#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/ports/clock.hpp"
#include "support/call_log.hpp"

namespace ostrel::testing {

// A clock that stands still and never waits: each pause is logged as
// "clock.Pause(200ms)" and runs `on_pause` (a test's way to change the
// world between two tries) instead.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(CallLog* log = nullptr) : log_(log) {}

  LocalTime Now() const override { return now; }
  void Pause(std::chrono::milliseconds duration) override {
    ++pauses;
    Record(log_, "clock.Pause(" + std::to_string(duration.count()) + "ms)");
    if (on_pause) on_pause();
  }

  LocalTime now{2026, 12, 20, 15, 30, 0};
  int pauses = 0;
  std::function<void()> on_pause;

 private:
  CallLog* log_;
};

}  // namespace ostrel::testing
