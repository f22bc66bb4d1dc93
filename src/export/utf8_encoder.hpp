#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// modUTF8Enc: the text as standard UTF-8 (a surrogate pair becomes the four
// bytes of its character, a lone surrogate becomes U+FFFD, EF BF BD).
// Returns the number of bytes; afterwards `buffer` holds exactly those bytes.
// The empty text returns 0 and leaves `buffer` untouched. The buffer gets room
// for three bytes per code unit once (its capacity stays at that); a text
// too long for that count to fit in 32 bits throws std::length_error before
// the buffer is touched.
std::int32_t EncodeUTF8(const std::u16string& text, std::vector<std::uint8_t>& buffer);

// The same conversion of `units` written at `out`, which must have room for
// three bytes per unit; returns the end of what was written. A pair is
// always within `units`, so a text may be written in pieces cut anywhere but
// between the two units of a pair.
char* WriteUtf8(std::u16string_view units, char* out);

}  // namespace ostrel
