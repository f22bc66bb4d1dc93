#include "fuzz_support.hpp"

#include <array>

namespace ostrel::fuzz {
namespace {

// Code units that have a meaning to the data file, the exports, the code page
// or UTF-16: separators and line breaks, escape and markup characters, the
// lone code units that stand for invalid bytes, surrogates, characters the
// code page holds in one or two bytes and characters it cannot hold.
constexpr std::array<char16_t, 80> kAwkwardUnits = {
    u',',   u'\r',  u'\n',  u'\t',  u'\0',  u'%',      u'&',   u'<',   u'>',   u'"',    //
    0x000B, 0x000C, 0x001C, 0x001D, 0x001E, 0x0085,    0x2028, 0x2029, u';',   u'#',    //
    0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83D, 0xDE00,    0xDB40, 0xDD00, 0xD7FF, 0xE000,  //
    0xDC80, 0xDC81, 0xDC82, 0xDC9F, 0xDCA0, 0xDCE0,    0xDCEF, 0xDCFC, 0xDCFD, 0xDCFF,  //
    u'あ',  u'ア',  u'ｱ',   u'～',  u'〜',  u'①',      u'¥',   u'\\',  u'髙',  u'ä',    //
    u'€',   0xFEFF, 0xFFFD, 0xFFFF, 0xF8F0, u'\u3000', u'－',  u'∥',   u'¬',   u'ソ',   //
    u'表',  u'能',  u'@',   u'A',   u'u',   u'2',      u'C',   u'0',   u'D',   u'5',    //
    u'a',   u'm',   u'p',   u'q',   u'o',   u't',      u'l',   u'g',   u'x',   u'-',    //
};

}  // namespace

std::string Hex(std::u16string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char16_t c : text) {
    if (!out.empty()) out += ' ';
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

void Fail(const std::string& what) { throw FuzzFailure(what); }

std::vector<AddressEntry> EntryReader::TakeEntries() {
  std::vector<AddressEntry> entries;
  AddressEntry entry;
  int field = 0;
  bool started = false;
  const auto current = [&]() -> std::u16string& { return entry.Field(static_cast<Column>(field)); };
  while (!AtEnd()) {
    const std::uint8_t t = data_[pos_++];
    started = true;
    if (t == 0xFF) {
      if (++field == kColumnCount) {
        entries.push_back(std::move(entry));
        entry = AddressEntry{};
        field = 0;
        started = false;
      }
    } else if (t >= 0xF0) {
      if (size_ - pos_ < 2) break;
      current() += static_cast<char16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
      pos_ += 2;
    } else if (t >= 0xA0) {
      current() += kAwkwardUnits[t - 0xA0];
    } else {
      current() += static_cast<char16_t>(t);
    }
  }
  if (started) entries.push_back(std::move(entry));
  return entries;
}

bool IsOperaLineBreak(char16_t c) {
  return c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E ||
         c == 0x85 || c == 0x2028 || c == 0x2029;
}

namespace {

// The field with pairs whole, lone surrogates as U+FFFD, and each other
// unit for which `blank` holds as a blank.
std::u16string Written(std::u16string_view field, bool (*blank)(char16_t)) {
  std::u16string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char16_t c = field[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < field.size() && field[i + 1] >= 0xDC00 &&
        field[i + 1] <= 0xDFFF) {
      out += c;
      out += field[++i];
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += u'\uFFFD';
    } else {
      out += blank(c) ? u' ' : c;
    }
  }
  return out;
}

bool IsNetscapeBlank(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\t'; }

}  // namespace

std::u16string AsOperaWrites(std::u16string_view field) { return Written(field, IsOperaLineBreak); }

std::u16string AsNetscapeWrites(std::u16string_view field) { return Written(field, IsNetscapeBlank); }

}  // namespace ostrel::fuzz
