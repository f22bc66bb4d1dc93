#pragma once

#include <compare>

namespace ostrel {

// A day of the calendar, as the user's clock shows it.
struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// Today's date, as one seam: the system's clock in the program, a fixed
// date in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  // The local date now.
  virtual CalendarDate Today() const = 0;
};

}  // namespace ostrel
