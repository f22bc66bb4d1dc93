#include "export/utf8_encoder.hpp"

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
  // takes four bytes for two units, a lone surrogate three for one.
  std::vector<std::uint8_t> out(3 * n);
  std::uint8_t* p = out.data();
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t c = text[i];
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
      if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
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
  const auto count = static_cast<std::size_t>(p - out.data());
  out.resize(count);
  out.shrink_to_fit();
  buffer = std::move(out);
  return static_cast<std::int32_t>(count);
}

}  // namespace ostrel
