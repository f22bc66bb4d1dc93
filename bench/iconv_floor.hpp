#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>

namespace ostrel::bench {

// glibc's iconv on its own, the floor that a text conversion is measured
// against. A sequence that the source encoding does not hold (the escaped
// lines' marker byte, the lone code units the list keeps for such bytes) is
// skipped unit by unit with one '?' written for it, the way the program's
// own codec keeps going.
class IconvFloor {
 public:
  IconvFloor(const char* to, const char* from);
  ~IconvFloor();
  IconvFloor(const IconvFloor&) = delete;
  IconvFloor& operator=(const IconvFloor&) = delete;

  // Converts `size` bytes at `in` into `out`, which must have room for
  // `capacity` bytes. Returns the number of bytes written.
  std::size_t Convert(const void* in, std::size_t size, char* out, std::size_t capacity);

 private:
  iconv_t cd_;
  std::size_t skip_unit_;  // bytes of one source unit: 1 for a code page, 2 for UTF-16
  std::size_t out_unit_;   // bytes of the '?' written for it
};

}  // namespace ostrel::bench
