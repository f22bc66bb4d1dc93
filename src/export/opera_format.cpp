#include "export/opera_format.hpp"

#include <algorithm>
#include <cstdint>

#include "export/utf8_encoder.hpp"

namespace ostrel {
namespace {

// What the common hotlist readers split lines on.
// The ones below 32, as a bit set.
constexpr std::uint32_t kControlBreaks = (1u << u'\n') | (1u << 0x0B) | (1u << 0x0C) | (1u << u'\r') |
                                         (1u << 0x1C) | (1u << 0x1D) | (1u << 0x1E);

bool IsLineBreak(char16_t c) {
  return (c < 32 && ((kControlBreaks >> c) & 1) != 0) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Whether a field holds no line break, tested without a branch per unit:
// names mix ranges, and a branch on each unit's range is mispredicted often.
bool HasNoLineBreak(std::u16string_view field) {
  unsigned hits = 0;
  for (const char16_t c : field) {
    hits |= ((kControlBreaks >> (c & 31)) & 1u & static_cast<unsigned>(c < 32)) |
            static_cast<unsigned>(c == 0x85) | static_cast<unsigned>((c | 1) == 0x2029);
  }
  return hits == 0;
}

// A field with its line breaks written as blanks, so it stays on its line.
// Runs without a line break are appended whole.
void AppendField(std::u16string_view field, std::u16string& out) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (!IsLineBreak(field[i])) continue;
    out.append(field.substr(run, i - run));
    out += u' ';
    run = i + 1;
  }
  out.append(field.substr(run));
}

// The number of bytes EncodeUTF8 makes of the text, to reserve them.
std::size_t Utf8Length(std::u16string_view text) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

}  // namespace

std::u16string_view OperaFormat::Filter() const { return u"Opera Address(*.adr)|*.adr"; }
std::u16string_view OperaFormat::CompletionText() const { return u"Opera形式へ変換終了"; }

void OperaFormat::AppendHeader(std::u16string& out) const {
  out += u"Opera Hotlist version 2.0\r\n";
  out += u"Options:encoding=utf8,version=3\r\n";
  out += u"\r\n";
}

void OperaFormat::AppendFolderStart(std::u16string_view category, std::u16string& out) const {
  out += u"#FOLDER\r\n";
  out += u"\tNAME=";
  AppendField(category, out);
  out += u"\r\n";
  out += u"\tCREATED=0\r\n";
  out += u"\tPERSONALBAR_POS=-1\r\n";
  out += u"\r\n";
}

void OperaFormat::AppendEntry(std::u16string_view name, std::u16string_view url, std::u16string& out) const {
  static constexpr std::u16string_view kBefore = u"#URL\r\n\tNAME=";
  static constexpr std::u16string_view kBetween = u"\r\n\tURL=";
  static constexpr std::u16string_view kAfter = u"\r\n\tCREATED=0\r\n\tPERSONALBAR_POS=-1\r\n\r\n";
  if (HasNoLineBreak(name) && HasNoLineBreak(url)) {
    // The usual entry, without a line break in its fields: its length is
    // known, so it is written in place in one step.
    const std::size_t at = out.size();
    out.resize(at + kBefore.size() + name.size() + kBetween.size() + url.size() + kAfter.size());
    char16_t* p = out.data() + at;
    for (const std::u16string_view piece : {kBefore, name, kBetween, url, kAfter}) {
      p = std::copy(piece.begin(), piece.end(), p);
    }
    return;
  }
  out += u"#URL\r\n";
  out += u"\tNAME=";
  AppendField(name, out);
  out += u"\r\n";
  out += u"\tURL=";
  AppendField(url, out);
  out += u"\r\n";
  out += u"\tCREATED=0\r\n";
  out += u"\tPERSONALBAR_POS=-1\r\n";
  out += u"\r\n";
}

void OperaFormat::AppendFolderEnd(std::u16string& out) const { out += u"-\r\n"; }
void OperaFormat::AppendTrailer(std::u16string& out) const { out += u"-\r\n"; }

std::string OperaFormat::Encode(const std::u16string& text) const {
  // EncodeUTF8 takes the text a few thousand whole lines at a time (a line
  // ends with an ASCII LF, so no surrogate pair is ever cut), and each
  // piece's bytes go straight into the result, reserved once for all of
  // them: the whole text's bytes are never held twice, which for a large
  // list saves more time than the encoding itself takes.
  std::string out;
  out.reserve(Utf8Length(text) + 2);
  constexpr std::size_t kPiece = 32 * 1024;
  std::u16string piece;
  std::vector<std::uint8_t> buffer;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.size();
    if (text.size() - begin > kPiece) {
      const std::size_t lf = text.find(u'\n', begin + kPiece);
      if (lf != std::u16string::npos) end = lf + 1;
    }
    piece.assign(text, begin, end - begin);
    EncodeUTF8(piece, buffer);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    begin = end;
  }
  out += "\r\n";
  return out;
}

}  // namespace ostrel
