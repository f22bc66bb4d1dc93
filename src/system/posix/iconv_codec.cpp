// Code page 932 for Linux, where there is no ANSI code page: the same bytes
// as Windows' Shift_JIS, so that Address.adr moves between the two unchanged.
// The conversion tables are built once from glibc's iconv "CP932" and then
// used directly, which is much faster than calling iconv per line.

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/ports/text_codec.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

struct Cp932Tables {
  std::array<char16_t, 256> single{};    // character of a one-byte code
  std::array<bool, 256> single_ok{};     // the byte is a character by itself
  std::array<bool, 256> lead{};          // the byte starts a two-byte code
  std::array<char16_t, 0x10000> pair{};  // character of lead<<8|trail, 0 if none
  // Bytes of each character: 0 if the code page cannot hold it, a byte value
  // below 0x100 for one byte, lead<<8|trail for two.
  std::array<std::uint16_t, 0x10000> encode{};
};

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts all of `in`; returns the output size, or -1 if `in` is not one
  // complete valid sequence.
  int Convert(const char* in, std::size_t in_size, char* out, std::size_t out_size) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    std::size_t src_left = in_size;
    std::size_t dst_left = out_size;
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) || src_left != 0)
      return -1;
    if (iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) return -1;
    return static_cast<int>(out_size - dst_left);
  }

 private:
  iconv_t cd_;
};

// One UTF-16 code unit from the bytes of one code, or 0 if they are not one
// BMP character.
char16_t DecodeOne(Iconv& to_utf16, const char* bytes, std::size_t size) {
  char out[8];
  if (to_utf16.Convert(bytes, size, out, sizeof out) != 2) return 0;
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                               (static_cast<unsigned char>(out[1]) << 8));
}

std::unique_ptr<Cp932Tables> BuildTables() {
  auto t = std::make_unique<Cp932Tables>();
  Iconv to_utf16("UTF-16LE", "CP932");
  Iconv from_utf16("CP932", "UTF-16LE");

  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const char16_t c = DecodeOne(to_utf16, &byte, 1);
    if (c != 0 || b == 0) {
      t->single[b] = c;
      t->single_ok[b] = true;
    }
  }
  for (int lead = 0x80; lead < 256; ++lead) {
    if (t->single_ok[lead]) continue;
    for (int trail = 0x40; trail < 256; ++trail) {
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const char16_t c = DecodeOne(to_utf16, bytes, 2);
      if (c == 0) continue;
      t->pair[(lead << 8) | trail] = c;
      t->lead[lead] = true;
    }
  }

  // A character is representable when the code page's own encoding of it
  // decodes back to it; one-way best-fit mappings do not count.
  const auto add_encoding = [&](char16_t c) {
    if (t->encode[c] != 0 || c == 0) return;
    const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    char out[8];
    const int n = from_utf16.Convert(in, 2, out, sizeof out);
    std::uint16_t code = 0;
    if (n == 1) {
      const auto b = static_cast<unsigned char>(out[0]);
      if (t->single_ok[b] && t->single[b] == c) code = b;
    } else if (n == 2) {
      const auto hi = static_cast<unsigned char>(out[0]);
      const auto lo = static_cast<unsigned char>(out[1]);
      if (t->pair[(hi << 8) | lo] == c) code = static_cast<std::uint16_t>((hi << 8) | lo);
    }
    t->encode[c] = code;
  };
  for (int b = 0; b < 256; ++b) {
    if (t->single_ok[b]) add_encoding(t->single[b]);
  }
  for (std::size_t code = 0; code < t->pair.size(); ++code) {
    if (t->pair[code] != 0) add_encoding(t->pair[code]);
  }
  return t;
}

class Cp932Codec final : public TextCodec {
 public:
  Cp932Codec() : tables_(BuildTables()) {
    ascii_is_itself_ = true;
    for (char16_t c = 1; c < 0x80; ++c) {
      ascii_is_itself_ =
          ascii_is_itself_ && tables_->encode[c] == c && tables_->single[c] == c && tables_->single_ok[c];
    }
  }

  void Decode(std::string_view bytes, std::u16string& out) const override {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const std::size_t start = out.size();
    // Counted first, so that the text gets exactly its room: Japanese text
    // has half as many characters as bytes, and a list keeps every field.
    out.resize(start + DecodedLength(p, n));
    char16_t* dst = out.data() + start;
    std::size_t i = 0;
    while (i < n) {
      if (ascii_is_itself_ && i + 8 <= n && IsAscii8(p + i)) {
        for (int k = 0; k < 8; ++k) dst[k] = p[i + k];
        dst += 8;
        i += 8;
        continue;
      }
      const unsigned b = p[i];
      if (b < 0x80) {
        *dst++ = tables_->single[b];
        ++i;
      } else if (tables_->lead[b] && i + 1 < n && tables_->pair[(b << 8) | p[i + 1]] != 0) {
        *dst++ = tables_->pair[(b << 8) | p[i + 1]];
        i += 2;
      } else if (tables_->single_ok[b]) {
        *dst++ = tables_->single[b];
        ++i;
      } else {
        *dst++ = static_cast<char16_t>(0xDC00 + b);  // an invalid byte, kept as itself
        ++i;
      }
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
  }

  std::size_t Encode(std::u16string_view text, std::string& out) const override {
    // A block at a time, each given room for two bytes a code unit and then
    // cut to what it took: a long text never makes the string clear (and so
    // touch) room it does not use.
    constexpr std::size_t kBlock = 8192;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t end = std::min(text.size(), i + kBlock);
      const std::size_t used = out.size();
      out.resize(used + 2 * (end - i));
      char* const first = out.data() + used;
      char* dst = first;
      bool stopped = false;
      for (; i < end; ++i) {
        // Four ASCII units at once, where the code page keeps ASCII as it is
        // (markup, URLs and most names in an export are ASCII).
        if (ascii_is_itself_ && i + 4 <= end) {
          std::uint64_t four;
          std::memcpy(&four, text.data() + i, sizeof four);
          if ((four & 0xFF80FF80FF80FF80ULL) == 0) {
            dst[0] = static_cast<char>(text[i]);
            dst[1] = static_cast<char>(text[i + 1]);
            dst[2] = static_cast<char>(text[i + 2]);
            dst[3] = static_cast<char>(text[i + 3]);
            dst += 4;
            i += 3;
            continue;
          }
        }
        const char16_t c = text[i];
        const std::uint16_t code = tables_->encode[c];
        if (code != 0) {
          if (code < 0x100) {
            *dst++ = static_cast<char>(code);
          } else {
            *dst++ = static_cast<char>(code >> 8);
            *dst++ = static_cast<char>(code & 0xFF);
          }
        } else if (c == 0) {
          *dst++ = '\0';
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
          *dst++ = static_cast<char>(c - 0xDC00);  // an invalid byte read earlier
        } else {
          stopped = true;
          break;
        }
      }
      out.resize(used + static_cast<std::size_t>(dst - first));
      if (stopped) break;
    }
    return i;
  }

  std::string_view CharsetName() const override { return "Shift_JIS"; }

 private:
  // True when none of the eight bytes at p has its top bit set.
  static bool IsAscii8(const unsigned char* p) {
    std::uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    return (eight & 0x8080808080808080ULL) == 0;
  }

  // The number of code units that Decode makes of the bytes.
  std::size_t DecodedLength(const unsigned char* p, std::size_t n) const {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < n) {
      if (i + 8 <= n && IsAscii8(p + i)) {
        units += 8;
        i += 8;
        continue;
      }
      const unsigned b = p[i];
      i += (b >= 0x80 && tables_->lead[b] && i + 1 < n && tables_->pair[(b << 8) | p[i + 1]] != 0) ? 2 : 1;
      ++units;
    }
    return units;
  }

  std::unique_ptr<Cp932Tables> tables_;
  bool ascii_is_itself_ = false;  // every unit below 0x80 is its own byte, both ways
};

}  // namespace

const TextCodec& SystemCodec() {
  static const Cp932Codec codec;
  return codec;
}

}  // namespace ostrel
