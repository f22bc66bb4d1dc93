#pragma once

#include <chrono>
#include <compare>

namespace ostrel {

// A day of the calendar, as the user's clock shows it.
struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// A moment of the local calendar and clock, as the user reads it.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// The time of day and a wait: what the close needs of the system to date
// its backup, to try a busy file again and to name a file by the moment it
// was written. The tests hand in one that neither waits nor moves.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  // Returns after `duration` (a short wait on the user-interface thread).
  virtual void Pause(std::chrono::milliseconds duration) = 0;

  // The local date now.
  CalendarDate Today() const {
    const LocalTime now = Now();
    return {now.year, now.month, now.day};
  }
};

}  // namespace ostrel
