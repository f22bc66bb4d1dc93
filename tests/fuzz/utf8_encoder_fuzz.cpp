// EncodeUTF8 against glibc's iconv from UTF-16 to UTF-8. The input's bytes
// are the code units, little-endian; every lone surrogate is replaced by
// U+FFFD before the text goes to iconv, which refuses lone surrogates.

#include <iconv.h>

#include <string>
#include <vector>

#include "export/utf8_encoder.hpp"
#include "fuzz_support.hpp"
#include "fuzz_targets.hpp"

namespace ostrel::fuzz {
namespace {

std::string IconvUtf8(const std::u16string& text) {
  static const iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail("iconv has no UTF-16LE to UTF-8");
  std::string in;
  for (const char16_t c : text) {
    in += static_cast<char>(c & 0xFF);
    in += static_cast<char>(c >> 8);
  }
  std::string out(in.size() * 2 + 4, '\0');  // at most three bytes per two input bytes
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size();
  std::size_t dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) || src_left != 0) {
    Fail("iconv refused the text: [" + Hex(text) + "]");
  }
  out.resize(out.size() - dst_left);
  return out;
}

std::u16string WithoutLoneSurrogates(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += c;
      out += text[++i];
    } else {
      out += (c >= 0xD800 && c <= 0xDFFF) ? u'\uFFFD' : c;
    }
  }
  return out;
}

}  // namespace

int Utf8Encoder(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

  // The buffer starts with other content: an empty text must leave it alone,
  // any other text must replace it.
  std::vector<std::uint8_t> buffer(size % 7, 0xAA);
  const std::vector<std::uint8_t> before = buffer;
  const std::int32_t count = EncodeUTF8(text, buffer);
  if (text.empty()) {
    Check(count == 0 && buffer == before, "the empty text changed the buffer");
    return 0;
  }
  Check(count >= 0 && static_cast<std::size_t>(count) == buffer.size(), "the count is not the buffer's size");
  Check(buffer.size() >= text.size() && buffer.size() <= 3 * text.size(), "the size is outside n to 3n");
  const std::string want = IconvUtf8(WithoutLoneSurrogates(text));
  const std::string got(buffer.begin(), buffer.end());
  if (got != want) Fail("differs from iconv: got [" + Hex(got) + "] want [" + Hex(want) + "]");
  return 0;
}

}  // namespace ostrel::fuzz
