#pragma once

#include "core/ports/clock.hpp"

namespace ostrel::testing {

// A clock that tells the day a test sets.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(CalendarDate day = {2026, 12, 20}) : day(day) {}
  CalendarDate Today() const override { return day; }

  CalendarDate day;
};

}  // namespace ostrel::testing
