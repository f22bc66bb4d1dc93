#pragma once

// The peak resident memory of this process so far, for the memory runs of
// the bench (each a fresh process, since the peak only ever grows).

#include <sys/resource.h>

namespace ostrel::bench {

inline double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // Linux gives KiB
}

}  // namespace ostrel::bench
