#include "export/opera_format.hpp"

#include <algorithm>

#include "export/utf8_encoder.hpp"

namespace ostrel {
namespace {

// What the common hotlist readers split lines on.
bool IsLineBreak(char16_t c) {
  if (c > 0x1E && c != 0x85 && c < 0x2028) return false;  // the usual case, decided at once
  return c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E) || c == 0x85 ||
         c == 0x2028 || c == 0x2029;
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
  if (std::none_of(name.begin(), name.end(), IsLineBreak) && std::none_of(url.begin(), url.end(), IsLineBreak)) {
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
  std::vector<std::uint8_t> buffer;
  EncodeUTF8(text, buffer);
  std::string out;
  out.reserve(buffer.size() + 2);
  out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  out += "\r\n";
  return out;
}

}  // namespace ostrel
