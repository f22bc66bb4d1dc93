/*
 * Runs a buffer through an iconv descriptor held for the object's life, with unit widths taken
 * from the encoding names deciding how far Convert steps over bad input and how wide a '?' it
 * writes.
 */
#include "iconv_floor.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace ostrel::bench {

IconvFloor::IconvFloor(const char* to, const char* from)
    : cd_(iconv_open(to, from)),
      skip_unit_(std::strncmp(from, "UTF-16", 6) == 0 ? 2 : 1),
      out_unit_(std::strncmp(to, "UTF-16", 6) == 0 ? 2 : 1) {
  if (cd_ == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("iconv_open ") + from + " " + to);
}

IconvFloor::~IconvFloor() { iconv_close(cd_); }

std::size_t IconvFloor::Convert(const void* in, std::size_t size, char* out, std::size_t capacity) {
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  char* src = static_cast<char*>(const_cast<void*>(in));
  std::size_t src_left = size;
  char* dst = out;
  std::size_t dst_left = capacity;
  while (src_left > 0) {
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1)) break;
    // Only malformed or truncated input is skipped; a full output (E2BIG) throws.
    if ((errno != EILSEQ && errno != EINVAL) || dst_left < out_unit_)
      throw std::runtime_error("iconv failed");
    // An odd last byte of UTF-16 is less than a unit, and the clamp keeps src_left from wrapping.
    const std::size_t skip = src_left < skip_unit_ ? src_left : skip_unit_;
    src += skip;
    src_left -= skip;
    *dst++ = '?';
    if (out_unit_ == 2) *dst++ = '\0';
    dst_left -= out_unit_;
  }
  return capacity - dst_left;
}

}  // namespace ostrel::bench
