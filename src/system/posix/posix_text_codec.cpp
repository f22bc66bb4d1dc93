// Code page 932 for Linux, where there is no ANSI code page: the same bytes
// as Windows' Shift_JIS, so that Address.adr moves between the two unchanged.
// The conversion tables are read once from glibc's iconv "CP932" (no mapping
// is written here) and then used directly: ASCII runs are converted sixteen
// bytes at a time, every other character with one or two table look-ups,
// several times faster than iconv itself.

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ascii_units.hpp"
#include "core/ports/text_codec.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

// The code page as two tables, read from iconv at first use:
// - `single`: the unit of every byte standing alone, its character or, for a
//   byte that is no character by itself, U+DC00 + byte;
// - `pairs`: the character of lead << 8 | trail, 0 where they are none (one
//   look-up a character, with no look-up of the lead's row before it);
// and `encode`, the bytes of every code unit: 0 if the code page cannot hold
// it, 0x100 + byte for one byte, lead << 8 | trail for two (a lead byte is
// at least 0x81, so the two never meet).
struct Cp932Tables {
  std::array<char16_t, 256> single{};
  std::vector<char16_t> pairs;
  std::array<std::uint16_t, 0x10000> encode{};
  // Every unit below 0x80 is its own byte, both ways: ASCII runs are copied.
  bool ascii_is_itself = false;
  // The bytes that start a character which `encode` writes otherwise (one
  // of a character's two codes, the one not written): where DecodeExact
  // looks twice.
  std::array<bool, 256> other_code{};
};

constexpr std::uint16_t kOneByte = 0x100;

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

  std::array<bool, 256> single_ok{};
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const char16_t c = DecodeOne(to_utf16, &byte, 1);
    single_ok[b] = c != 0 || b == 0;
    t->single[b] = single_ok[b] ? c : KeptRawUnit(static_cast<unsigned char>(b));
  }
  t->pairs.assign(0x10000, 0);
  for (int lead = 0x80; lead < 256; ++lead) {
    if (single_ok[lead]) continue;
    for (int trail = 0x40; trail < 256; ++trail) {
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      t->pairs[(lead << 8) | trail] = DecodeOne(to_utf16, bytes, 2);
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
      if (single_ok[b] && t->single[b] == c) code = static_cast<std::uint16_t>(kOneByte | b);
    } else if (n == 2) {
      const auto hi = static_cast<unsigned char>(out[0]);
      const auto lo = static_cast<unsigned char>(out[1]);
      if (t->pairs[(hi << 8) | lo] == c) code = static_cast<std::uint16_t>((hi << 8) | lo);
    }
    t->encode[c] = code;
  };
  for (int b = 0; b < 256; ++b) {
    if (single_ok[b]) add_encoding(t->single[b]);
  }
  for (const char16_t c : t->pairs) {
    if (c != 0) add_encoding(c);
  }
  t->encode[0] = kOneByte;
  // The units that stand for invalid bytes read earlier are those bytes.
  for (int b = 0x80; b < 0x100; ++b) {
    t->encode[KeptRawUnit(static_cast<unsigned char>(b))] = static_cast<std::uint16_t>(kOneByte | b);
  }

  t->ascii_is_itself = true;
  for (char16_t c = 0; c < 0x80; ++c) {
    t->ascii_is_itself = t->ascii_is_itself && t->encode[c] == (kOneByte | c) && t->single[c] == c;
  }
  for (int b = 0; b < 256; ++b) {
    bool other = t->encode[t->single[b]] != (kOneByte | b);
    for (int trail = 0; trail < 256; ++trail) {
      const char16_t c = t->pairs[(b << 8) | trail];
      other = other || (c != 0 && t->encode[c] != ((b << 8) | trail));
    }
    t->other_code[b] = other;
  }
  return t;
}

class Cp932Codec final : public TextCodec {
 public:
  Cp932Codec()
      : tables_(BuildTables()),
        view_{tables_->single.data(), tables_->pairs.data(), tables_->other_code.data(), tables_->encode.data()} {}

  void Decode(std::string_view bytes, std::u16string& out) const override {
    bool exact = true;
    DecodeAll<false>(bytes, out, exact);
  }

  bool DecodeExact(std::string_view bytes, std::u16string& out) const override {
    bool exact = true;
    DecodeAll<true>(bytes, out, exact);
    return exact;
  }

  std::size_t DecodeInto(std::string_view bytes, char16_t* out, bool* exact) const override {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (exact != nullptr) return DecodeRange<true>(p, n, 0, n, out, *exact).units;
    bool unused = true;
    return DecodeRange<false>(p, n, 0, n, out, unused).units;
  }

  std::size_t Encode(std::u16string_view text, std::string& out) const override {
    char chunk[2 * kChunk];
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t end = std::min(text.size(), i + kChunk);
      const Encoded piece = EncodeInto(text.substr(i, end - i), chunk);
      out.append(chunk, piece.bytes);
      i += piece.units;
      if (i < end) break;  // a character the code page cannot hold
    }
    return i;
  }

  // Two bytes at most a unit: the room EncodeInto is given is always enough.
  Encoded EncodeInto(std::u16string_view text, char* out) const override {
    // Locals, not members: the byte stores below may alias anything, which
    // would make the compiler read members again after every one.
    const char16_t* const units = text.data();
    const std::size_t n = text.size();
    const std::uint16_t* const encode = tables_->encode.data();
    const bool ascii_is_itself = tables_->ascii_is_itself;
    char* dst = out;
    std::size_t i = 0;
    while (i < n) {
      if (ascii_is_itself) {
        const std::size_t ascii = CopyAsciiUnits(units + i, n - i, dst);
        i += ascii;
        dst += ascii;
        if (i == n) break;
      }
      // Runs of other characters (Japanese text) stay in this loop. Two
      // bytes are always stored (there is room for two a unit) and the
      // end moves by the code's length, without a branch on it: a
      // two-byte code is at least 0x8100, a one-byte code 0x100 + byte.
      do {
        const std::uint16_t code = encode[units[i]];
        if (code == 0) return {i, static_cast<std::size_t>(dst - out)};
        const unsigned two = code >> 15;
        dst[0] = static_cast<char>(code >> (8 * two));
        dst[1] = static_cast<char>(code & 0xFF);
        dst += 1 + two;
        ++i;
      } while (i < n && (units[i] >= 0x80 || !ascii_is_itself));
    }
    return {i, static_cast<std::size_t>(dst - out)};
  }

  const CodeTables* Tables() const override { return tables_->ascii_is_itself ? &view_ : nullptr; }

  std::string_view CharsetName() const override { return "Shift_JIS"; }

 private:
  // Decode, and with kExact also whether every character was read in the
  // code that Encode writes (`exact` becomes false if not).
  template <bool kExact>
  void DecodeAll(std::string_view bytes, std::u16string& out, bool& exact) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    char16_t chunk[kChunk];
    if (n <= kChunk) {
      // A field of the data file: decoded beside, then appended at its size.
      out.append(chunk, DecodeRange<kExact>(p, n, 0, n, chunk, exact).units);
      return;
    }
    // A long text gets room for one unit a byte (never too little; measuring
    // the exact length first would cost a second pass over the bytes), then
    // is decoded a chunk at a time beside and appended, so that its memory
    // is written once.
    out.reserve(out.size() + n);
    for (std::size_t i = 0; i < n;) {
      const Progress step = DecodeRange<kExact>(p, n, i, std::min(n, i + kChunk), chunk, exact);
      out.append(chunk, step.units);
      i = step.next;
    }
  }

  // Input handled per step, and the room of the buffers on the stack.
  static constexpr std::size_t kChunk = 2048;

  struct Progress {
    std::size_t next;   // the first byte not yet decoded
    std::size_t units;  // code units written
  };

  // Decodes the characters that start in [from, limit) of the n bytes at p
  // into dst, which has room for limit - from units (a character never
  // takes more units than bytes). The last one may end at limit.
  template <bool kExact>
  Progress DecodeRange(const unsigned char* p, std::size_t n, std::size_t from, std::size_t limit,
                       char16_t* dst, bool& exact) const {
    const bool ascii_is_itself = tables_->ascii_is_itself;
    char16_t* const first = dst;
    std::size_t i = from;
    while (i < limit) {
      if (ascii_is_itself) {
        const std::size_t ascii = WidenAsciiBytes(p + i, limit - i, dst);
        i += ascii;
        dst += ascii;
        if (i == limit) break;
      }
      DecodeRun<kExact>(view_, p, n, i, limit, ascii_is_itself, dst, exact);
    }
    return {i, static_cast<std::size_t>(dst - first)};
  }

  std::unique_ptr<Cp932Tables> tables_;
  CodeTables view_;
};
}  // namespace

const TextCodec& SystemCodec() {
  static const Cp932Codec codec;
  return codec;
}

}  // namespace ostrel
