#include "export/utf8_encoder.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ascii_units.hpp"
#include "core/ports/text_codec.hpp"

namespace ostrel {
namespace {}  // namespace

char* WriteUtf8(std::u16string_view units, char* out) {
  const char16_t* u = units.data();
  const std::size_t n = units.size();
  auto* p = reinterpret_cast<unsigned char*>(out);
  std::size_t i = 0;
  while (i < n) {
    // ASCII runs (the markup, URLs, most names) many units at a time.
    const std::size_t ascii = CopyAsciiUnits(u + i, n - i, reinterpret_cast<char*>(p));
    i += ascii;
    p += ascii;
    // Then everything up to the next ASCII unit.
    for (; i < n && u[i] >= 0x80; ++i) {
      std::uint32_t c = u[i];
      if (c < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        p += 2;
        continue;
      }
      if (IsSurrogate(u[i])) {
        if (IsHighSurrogate(u[i]) && i + 1 < n && IsLowSurrogate(u[i + 1])) {
          c = CodePointOfPair(u[i], u[i + 1]);
          ++i;
          p[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
          p[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
          p[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
          p[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
          p += 4;
          continue;
        }
        c = 0xFFFD;  // a lone surrogate is no character
      }
      p[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
      p[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      p[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      p += 3;
    }
  }
  return reinterpret_cast<char*>(p);
}

std::int32_t EncodeUTF8(const std::u16string& text, std::vector<std::uint8_t>& buffer) {
  const std::size_t n = text.size();
  if (n == 0) return 0;
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 3) {
    throw std::length_error("text too long for UTF-8 conversion");
  }
  // Three bytes a code unit is the most any text needs: a surrogate pair
  // takes four bytes for two units, a lone surrogate three for one. The
  // buffer gets that room once and is never reallocated; each block is
  // encoded beside it and appended, so that only the bytes produced are
  // ever written to it. The room beyond them is never touched, so it costs
  // address space, not memory (and shrinking it would copy every byte).
  std::vector<std::uint8_t> out;
  out.reserve(3 * n);
  const std::u16string_view units(text);
  constexpr std::size_t kBlock = 4096;
  char block[3 * (kBlock + 1)];
  for (std::size_t begin = 0; begin < n;) {
    std::size_t end = std::min(n, begin + kBlock);
    // A block never ends between the two units of a pair; anything else
    // (a lone surrogate included) may end it.
    if (end < n && IsHighSurrogate(units[end - 1]) && IsLowSurrogate(units[end])) ++end;
    const char* const last = WriteUtf8(units.substr(begin, end - begin), block);
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(block),
               reinterpret_cast<const std::uint8_t*>(last));
    begin = end;
  }
  const std::size_t count = out.size();
  buffer = std::move(out);
  return static_cast<std::int32_t>(count);
}

}  // namespace ostrel
