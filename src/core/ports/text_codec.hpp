#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel {

// A byte 0x80..0xFF that is no character in the code page is kept in a text
// as the lone low surrogate U+DC00 + byte (U+DC80..U+DCFF), so that it can
// be written back as the same byte.
constexpr char16_t KeptRawUnit(unsigned char byte) { return static_cast<char16_t>(0xDC00 + byte); }
constexpr bool IsKeptRawByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }
// The byte a kept unit stands for; only for units that IsKeptRawByte.
constexpr char RawByteOf(char16_t c) { return static_cast<char>(static_cast<unsigned char>(c - 0xDC00)); }

// UTF-16: a high surrogate followed by a low one is one character above
// U+FFFF; any other surrogate stands alone and is no character.
constexpr bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// True when text[i] starts a surrogate pair.
constexpr bool StartsSurrogatePair(std::u16string_view text, std::size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
}
// The character of the pair high, low.
constexpr char32_t CodePointOfPair(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
}

// Conversion between the program's texts (16-bit code units) and the
// system's ANSI code page: code page 932 on Linux (so files move between a
// Japanese Windows and a Linux installation unchanged), the system's own on
// Windows.
//
// Rules both adapters keep, so that the data file round-trips exactly:
// - Decode never fails. A byte (0x80 to 0xFF) that does not start a valid
//   character in the code page becomes KeptRawUnit(byte), and decoding goes
//   on with the next byte.
// - Encode turns such a unit (IsKeptRawByte) back into its byte.
// - Encode stops before the first character the code page cannot hold and
//   reports how far it got; the caller decides what to write instead.
// - Decode never gives more code units than it read bytes.
// - The bytes 0x00 to 0x3F are always the ASCII characters they are, each a
//   character of its own, never part of another character's code: the data
//   file is cut into lines at its CR and LF bytes and into fields at its
//   comma bytes before anything is decoded, and a text decoded in parts cut
//   there is the text decoded whole.
class TextCodec {
 public:
  virtual ~TextCodec() = default;

  // Appends the characters of `bytes` to `out`.
  virtual void Decode(std::string_view bytes, std::u16string& out) const = 0;

  // Appends the bytes of `text` to `out` up to the first character that the
  // code page cannot hold. Returns the number of code units converted:
  // text.size() when everything was converted. A surrogate pair counts as one
  // character; any other lone surrogate than U+DC80..U+DCFF cannot be held.
  virtual std::size_t Encode(std::u16string_view text, std::string& out) const = 0;

  // The tables of a code page of one or two bytes a character, for the data
  // file's reader and writer, which convert many short texts themselves
  // (without a call into the codec for each field), or nullptr. Offered only
  // where every unit below 0x80 is its own byte both ways and no character
  // takes two units. What Decode, DecodeExact and Encode do is then exactly:
  // - Decode, from the first byte on: a byte b followed by a byte t with
  //   pairs[b << 8 | t] != 0 is that character (two bytes); any other
  //   byte is single[b] (one byte). pairs[b << 8 | t] is 0 for every byte
  //   b below 0x80.
  // - DecodeExact: a character read from bytes that start with a byte b
  //   where other_code[b] is true is exact when codes[character] is those
  //   bytes (0x100 + b for one byte, b << 8 | t for two); every other
  //   character is exact.
  // - Encode, unit by unit: codes[u] is 0 where Encode stops, 0x100 + byte
  //   for a unit of one byte, lead << 8 | trail (lead at least 0x81) for
  //   two.
  struct CodeTables {
    const char16_t* single;      // 256 units
    const char16_t* pairs;       // 65,536 units
    const bool* other_code;      // 256 flags
    const std::uint16_t* codes;  // 65,536 codes
  };
  virtual const CodeTables* Tables() const { return nullptr; }

  // Decodes by `tables` the characters that start at p[i] and before
  // `limit` (of the n bytes at p), as Decode does, moving i past them and
  // dst past the units written: while the next byte is no ASCII one, or up
  // to limit when `ascii_is_itself` is false (every byte looked up). With
  // kExact, `exact` becomes false as DecodeExact tells it. Runs of two-byte
  // characters (Japanese text) stay in this loop; the caller widens ASCII
  // runs its own way. One loop for the codec and for the data file's reader.
  template <bool kExact>
  [[gnu::always_inline]] static void DecodeRun(const CodeTables& tables, const unsigned char* p,
                                               std::size_t n, std::size_t& i, std::size_t limit,
                                               bool ascii_is_itself, char16_t*& dst, bool& exact) {
    do {
      const unsigned b = p[i];
      if (i + 1 < n) {
        const char16_t c = tables.pairs[(b << 8) | p[i + 1]];
        if (c != 0) {
          if constexpr (kExact) {
            if (tables.other_code[b]) exact = exact && tables.codes[c] == ((b << 8) | p[i + 1]);
          }
          *dst++ = c;
          i += 2;
          continue;
        }
      }
      if constexpr (kExact) {
        if (tables.other_code[b]) exact = exact && tables.codes[tables.single[b]] == (0x100u | b);
      }
      *dst++ = tables.single[b];
      ++i;
    } while (i < limit && (p[i] >= 0x80 || !ascii_is_itself));
  }

  // Decode, and whether the code page writes what was appended as exactly
  // `bytes` again (Encode converts all of it to the same bytes): false for
  // a character that has two codes and was read in the one that Encode
  // does not write. This default decodes and encodes back; an adapter may
  // tell it as it decodes.
  virtual bool DecodeExact(std::string_view bytes, std::u16string& out) const {
    const std::size_t start = out.size();
    Decode(bytes, out);
    // ASCII bytes are their own units both ways in every code page the
    // program reads, so most lines need no way back.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      return true;
    const std::u16string_view text = std::u16string_view(out).substr(start);
    // One buffer for every line of a read, not one allocation a line.
    thread_local std::string back;
    back.clear();
    return Encode(text, back) == text.size() && back == bytes;
  }

  // Decode (with `exact`, DecodeExact) straight into memory the caller
  // holds: writes the characters of `bytes` to `out`, which has room for
  // bytes.size() units, and returns how many it wrote. With `exact`,
  // *exact becomes false when DecodeExact would return false, and is left
  // as it was otherwise, so that the parts of a line can be decoded one by
  // one into their places. This default decodes beside and copies; an
  // adapter may write to `out` directly.
  virtual std::size_t DecodeInto(std::string_view bytes, char16_t* out, bool* exact) const {
    thread_local std::u16string text;
    text.clear();
    if (exact != nullptr) {
      *exact = DecodeExact(bytes, text) && *exact;
    } else {
      Decode(bytes, text);
    }
    if (text.size() > bytes.size()) throw std::length_error("a code page gave more units than bytes");
    std::copy(text.begin(), text.end(), out);
    const std::size_t units = text.size();
    // The room of a very long text is not kept for the ordinary ones after it.
    if (text.capacity() > 64 * 1024) text = std::u16string();
    return units;
  }

  // The most bytes that Encode writes for one code unit (a surrogate pair
  // is two units), in every code page the program meets.
  static constexpr std::size_t kMostBytesPerUnit = 4;

  // What EncodeInto converted: units of the text, bytes written.
  struct Encoded {
    std::size_t units = 0;
    std::size_t bytes = 0;
  };
  // Encode straight into memory the caller holds: writes the bytes of
  // `text` up to the first character that the code page cannot hold to
  // `out`, which has room for kMostBytesPerUnit bytes a unit, and tells how
  // many units it converted and bytes it wrote. This default encodes beside
  // and copies; an adapter may write to `out` directly.
  virtual Encoded EncodeInto(std::u16string_view text, char* out) const {
    thread_local std::string bytes;
    bytes.clear();
    const std::size_t units = Encode(text, bytes);
    if (bytes.size() > kMostBytesPerUnit * text.size())
      throw std::length_error("a code page gave more bytes a unit than an export makes room for");
    std::copy(bytes.begin(), bytes.end(), out);
    const Encoded encoded{units, bytes.size()};
    // The room of a very long text is not kept for the ordinary ones after it.
    if (bytes.capacity() > 64 * 1024) bytes = std::string();
    return encoded;
  }

  // The IANA name of the code page ("Shift_JIS" for code page 932), as a
  // document declares its character set.
  virtual std::string_view CharsetName() const = 0;

  // Convenience: the whole text decoded.
  std::u16string Decode(std::string_view bytes) const {
    std::u16string out;
    Decode(bytes, out);
    return out;
  }
};

}  // namespace ostrel
