#include "export/utf8_encoder.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ostrel {

std::int32_t EncodeUTF8(const std::u16string& text, std::vector<std::uint8_t>& buffer) {
  const std::size_t n = text.size();
  if (n == 0) return 0;
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 3) {
    throw std::length_error("text too long for UTF-8 conversion");
  }
  // Three bytes a code unit is the most any text needs: a surrogate pair
  // takes four bytes for two units, a lone surrogate three for one. The
  // buffer is sized for that once and never reallocated; it is filled a
  // block at a time, so that only the bytes actually produced are ever
  // written (a fresh 3n bytes cleared in advance would cost more than the
  // encoding itself).
  std::vector<std::uint8_t> out;
  out.reserve(3 * n);
  const char16_t* units = text.data();
  constexpr std::size_t kBlock = 4096;
  for (std::size_t begin = 0; begin < n;) {
    std::size_t end = std::min(n, begin + kBlock);
    // A block never ends between the two units of a pair (a high surrogate
    // that no low one follows is no pair, and ends its block as any unit).
    if (end < n && units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF && units[end] >= 0xDC00 &&
        units[end] <= 0xDFFF) {
      ++end;
    }
    const std::size_t used = out.size();
    out.resize(used + 3 * (end - begin));  // within the reserved room
    std::uint8_t* const first = out.data() + used;
    std::uint8_t* p = first;
    for (std::size_t i = begin; i < end; ++i) {
      // Four ASCII units at once: the markup and most URLs are ASCII.
      if (i + 4 <= end) {
        std::uint64_t four;
        std::memcpy(&four, units + i, sizeof four);
        if ((four & 0xFF80FF80FF80FF80ULL) == 0) {
          p[0] = static_cast<std::uint8_t>(units[i]);
          p[1] = static_cast<std::uint8_t>(units[i + 1]);
          p[2] = static_cast<std::uint8_t>(units[i + 2]);
          p[3] = static_cast<std::uint8_t>(units[i + 3]);
          p += 4;
          i += 3;
          continue;
        }
      }
      std::uint32_t c = units[i];
      if (c < 0x80) {
        *p++ = static_cast<std::uint8_t>(c);
        continue;
      }
      if (c < 0x800) {
        *p++ = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        *p++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && i + 1 < end && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00);
          ++i;
          *p++ = static_cast<std::uint8_t>(0xF0 | (c >> 18));
          *p++ = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
          *p++ = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
          *p++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
          continue;
        }
        c = 0xFFFD;  // a lone surrogate is no character
      }
      *p++ = static_cast<std::uint8_t>(0xE0 | (c >> 12));
      *p++ = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    }
    out.resize(used + static_cast<std::size_t>(p - first));
    begin = end;
  }
  // Shrunk once, to exactly the bytes produced.
  out.shrink_to_fit();
  const std::size_t count = out.size();
  buffer = std::move(out);
  return static_cast<std::int32_t>(count);
}

}  // namespace ostrel
