#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

// Conversion between the program's texts (16-bit code units) and the
// system's ANSI code page: code page 932 on Linux (so files move between a
// Windows and a Linux installation unchanged), the system's own on Windows.
//
// Rules both adapters keep, so that the data file round-trips exactly:
// - Decode never fails. A byte (0x80 to 0xFF) that does not start a valid
//   character in the code page becomes the lone code unit U+DC00 + byte
//   (U+DC80 to U+DCFF), and decoding goes on with the next byte.
// - Encode turns such a lone code unit U+DC80..U+DCFF back into its byte.
// - Encode stops before the first character the code page cannot hold and
//   reports how far it got; the caller decides what to write instead.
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
