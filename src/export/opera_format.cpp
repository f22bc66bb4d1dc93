#include "export/opera_format.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "bookmarks/opera_hotlist.hpp"
#include "export/field_scan.hpp"
#include "export/folder_walk.hpp"
#include "export/piece_sink.hpp"
#include "export/utf8_encoder.hpp"

namespace ostrel {
namespace {

namespace names = opera_hotlist;

// The pieces joined into one text when the program is compiled.
template <const std::string_view&... pieces>
struct Joined {
  static constexpr auto storage = [] {
    std::array<char, (pieces.size() + ... + 0)> text{};
    auto at = text.begin();
    ((at = std::copy(pieces.begin(), pieces.end(), at)), ...);
    return text;
  }();
  static constexpr std::string_view value{storage.data(), storage.size()};
};

constexpr std::string_view kBlock{&names::kBlockMark, 1};
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kKeyLine = "\r\n\t";  // ends a line, starts an indented KEY=value line
constexpr std::string_view kIs = "=";
constexpr std::string_view kVersionLine = " 2.0\r\n";
constexpr std::string_view kOptionsValue = "encoding=utf8,version=3\r\n\r\n";
constexpr std::string_view kZero = "0";
constexpr std::string_view kNotOnBar = "-1\r\n\r\n";

// The fixed text of the file, in ASCII, which is its own UTF-8.
constexpr std::string_view kHeader =
    Joined<names::kTitle, kVersionLine, names::kOptions, kOptionsValue>::value;
constexpr std::string_view kFolderBefore =
    Joined<kBlock, names::kFolderBlock, kKeyLine, names::kNameKey, kIs>::value;
// After a block's first field: when it was made (never known) and that it
// is not on the personal bar.
constexpr std::string_view kBlockAfter =
    Joined<kKeyLine, names::kCreatedKey, kIs, kZero, kKeyLine, names::kPersonalBarKey, kIs, kNotOnBar>::value;
constexpr std::string_view kFolderAfter = kBlockAfter;
constexpr std::string_view kEntryBefore =
    Joined<kBlock, names::kUrlBlock, kKeyLine, names::kNameKey, kIs>::value;
constexpr std::string_view kEntryBetween = Joined<kKeyLine, names::kUrlKey, kIs>::value;
constexpr std::string_view kEntryAfter = kBlockAfter;
constexpr std::string_view kFolderEnd = Joined<names::kFolderClose, kLineEnd>::value;
constexpr std::string_view kTrailer = kFolderEnd;
constexpr std::string_view kFileEnd = kLineEnd;

void AppendAscii(std::string_view ascii, std::u16string& out) { out.append(ascii.begin(), ascii.end()); }

// What the common hotlist readers split lines on.
// The ones below 32, as a bit set.
constexpr std::uint32_t kControlBreaks =
    (1u << u'\n') | (1u << 0x0B) | (1u << 0x0C) | (1u << u'\r') | (1u << 0x1C) | (1u << 0x1D) | (1u << 0x1E);

bool IsLineBreak(char16_t c) {
  return (c < 32 && ((kControlBreaks >> c) & 1) != 0) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Whether a field holds no line break: eight units at a time, without a
// branch per unit (names mix ranges, and a branch on each unit's range is
// mispredicted often).
bool HasNoLineBreak(std::u16string_view field) { return !HoldsAny<LineBreakLanes>(field, IsLineBreak); }

// Calls `run` for each stretch of the field between line breaks and
// `blank` for each line break, which is written as one blank so that the
// field stays on its line.
template <typename Run, typename Blank>
void ForEachRun(std::u16string_view field, Run run, Blank blank) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (!IsLineBreak(field[i])) continue;
    run(field.substr(begin, i - begin));
    blank();
    begin = i + 1;
  }
  run(field.substr(begin));
}

void AppendField(std::u16string_view field, std::u16string& out) {
  ForEachRun(
      field, [&](std::u16string_view run) { out.append(run); }, [&] { out += u' '; });
}

char* Put(std::string_view ascii, char* p) { return PieceSink::Put(ascii, p); }

// A field in UTF-8, with its line breaks as blanks; needs room for three
// bytes a unit.
char* PutField(std::u16string_view field, char* p) {
  if (HasNoLineBreak(field)) return WriteUtf8(field, p);
  ForEachRun(
      field, [&](std::u16string_view run) { p = WriteUtf8(run, p); }, [&] { *p++ = ' '; });
  return p;
}

}  // namespace

std::u16string_view OperaFormat::Filter() const { return u"Opera Address(*.adr)|*.adr"; }
std::u16string_view OperaFormat::CompletionText() const { return u"Opera形式へ変換終了"; }

void OperaFormat::AppendHeader(std::u16string& out) const { AppendAscii(kHeader, out); }

void OperaFormat::AppendFolderStart(std::u16string_view category, std::u16string& out) const {
  AppendAscii(kFolderBefore, out);
  AppendField(category, out);
  AppendAscii(kFolderAfter, out);
}

void OperaFormat::AppendEntry(std::u16string_view name, std::u16string_view url, std::u16string& out) const {
  AppendAscii(kEntryBefore, out);
  AppendField(name, out);
  AppendAscii(kEntryBetween, out);
  AppendField(url, out);
  AppendAscii(kEntryAfter, out);
}

void OperaFormat::AppendFolderEnd(std::u16string& out) const { AppendAscii(kFolderEnd, out); }
void OperaFormat::AppendTrailer(std::u16string& out) const { AppendAscii(kTrailer, out); }

std::string OperaFormat::Encode(const std::u16string& text) const {
  std::string out(3 * text.size() + kFileEnd.size(), '\0');
  char* end = WriteUtf8(text, out.data());
  end = Put(kFileEnd, end);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

// The file written straight in UTF-8 as the list is walked: each field is
// encoded once, where it lands in the file, with no UTF-16 text between.
IoStatus OperaFormat::WriteRows(const RowSequence& rows, const PieceWriter& write) const {
  PieceSink out(write);
  const auto put = [&out](std::string_view ascii) { out.Put(ascii); };
  put(kHeader);
  WalkFolders(
      rows,
      [&](std::u16string_view category) {
        char* p = out.Room(kFolderBefore.size() + 3 * category.size() + kFolderAfter.size());
        p = Put(kFolderBefore, p);
        p = PutField(category, p);
        out.Used(Put(kFolderAfter, p));
      },
      [&](std::u16string_view name, std::u16string_view url) {
        char* p = out.Room(kEntryBefore.size() + kEntryBetween.size() + kEntryAfter.size() +
                           3 * (name.size() + url.size()));
        p = Put(kEntryBefore, p);
        p = PutField(name, p);
        p = Put(kEntryBetween, p);
        p = PutField(url, p);
        out.Used(Put(kEntryAfter, p));
      },
      [&] { put(kFolderEnd); });
  put(kTrailer);
  put(kFileEnd);
  return out.Finish();
}

}  // namespace ostrel
