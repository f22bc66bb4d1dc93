#include "export/netscape_format.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/ports/text_codec.hpp"
#include "export/field_scan.hpp"
#include "export/folder_walk.hpp"
#include "export/piece_sink.hpp"

namespace ostrel {
namespace {

constexpr std::u16string_view kIndent = u"    ";
constexpr std::u16string_view kReplacementCharacter = u"\uFFFD";
constexpr std::u16string_view kFolderBefore = u"    <DT><H3 ADD_DATE=\"0\">";
constexpr std::u16string_view kFolderAfter = u"</H3>\r\n    <DL><p>\r\n";
constexpr std::u16string_view kEntryBefore = u"        <DT><A HREF=\"";
constexpr std::u16string_view kEntryBetween = u"\" ADD_DATE=\"0\" LAST_VISIT=\"0\" LAST_MODIFIED=\"0\">";
constexpr std::u16string_view kEntryAfter = u"</A>\r\n";

// The units below 64 that a field writes differently, as a bit set: URLs
// are full of other units below 64 (digits, '/', ':', '.', '=', '?').
constexpr std::uint64_t kSpecial = (1ULL << u'&') | (1ULL << u'<') | (1ULL << u'>') | (1ULL << u'"') |
                                   (1ULL << u'\r') | (1ULL << u'\n') | (1ULL << u'\t');

bool IsSpecial(char16_t c) { return c < 64 && ((kSpecial >> c) & 1) != 0; }

// Whether a field needs no escape: eight units at a time, without a branch
// per unit (URLs mix letters and punctuation, and a branch on each unit's
// range is mispredicted often).
bool IsPlain(std::u16string_view field) { return !HoldsAny<MarkupLanes>(field, IsSpecial); }

// A field as the importers read it back: the four characters that have a
// meaning in the markup as entities (the ampersand first, so nothing is
// escaped twice), and the characters that would break the line as blanks.
// Runs of plain units are appended whole.
void AppendField(std::u16string_view field, std::u16string& out) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char16_t c = field[i];
    if (!IsSpecial(c)) continue;
    std::u16string_view replacement;
    switch (c) {
      case u'&':
        replacement = u"&amp;";
        break;
      case u'<':
        replacement = u"&lt;";
        break;
      case u'>':
        replacement = u"&gt;";
        break;
      case u'"':
        replacement = u"&quot;";
        break;
      case u'\r':
      case u'\n':
      case u'\t':
        replacement = u" ";
        break;
      default:
        continue;
    }
    out.append(field.substr(run, i - run));
    out.append(replacement);
    run = i + 1;
  }
  out.append(field.substr(run));
}

void AppendAscii(std::string_view ascii, std::u16string& out) { out.append(ascii.begin(), ascii.end()); }

}  // namespace

std::u16string_view NetscapeFormat::Filter() const { return u"Netscape Bookmark(*.htm)|*.htm"; }
std::u16string_view NetscapeFormat::CompletionText() const { return u"Netscape形式へ変換終了"; }

void NetscapeFormat::AppendHeader(std::u16string& out) const {
  out += u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n";
  // Without this line every current importer reads the file as UTF-8.
  out += u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=";
  AppendAscii(codec_.CharsetName(), out);
  out += u"\">\r\n";
  out += u"<!-- This is an automatically generated file.\r\n";
  out += u"It will be read and overwritten.\r\n";
  out += u"Do Not Edit! -->\r\n";
  out += u"<TITLE>Bookmarks</TITLE>\r\n";
  out += u"<H1>Bookmarks</H1>\r\n";
  out += u"<DL><p>\r\n";
}

void NetscapeFormat::AppendFolderStart(std::u16string_view category, std::u16string& out) const {
  out += kFolderBefore;
  AppendField(category, out);
  out += kFolderAfter;
}

void NetscapeFormat::AppendEntry(std::u16string_view name, std::u16string_view url,
                                 std::u16string& out) const {
  if (IsPlain(url) && IsPlain(name)) {
    // The usual entry, with nothing to escape: its length is known, so it
    // is written in place in one step.
    AppendPieces(out, {kEntryBefore, url, kEntryBetween, name, kEntryAfter});
    return;
  }
  out += kEntryBefore;
  AppendField(url, out);
  out += kEntryBetween;
  AppendField(name, out);
  out += kEntryAfter;
}

void NetscapeFormat::AppendFolderEnd(std::u16string& out) const {
  out += kIndent;
  out += u"</DL><p>\r\n";
}

void NetscapeFormat::AppendTrailer(std::u16string& out) const { out += u"</DL><p>\r\n"; }

// Appends the text in the code page; a character that the code page cannot
// hold is written as a numeric reference to its code point instead of being
// lost.
//
// A lone surrogate is no character, and a reference to it names none: it
// is written as U+FFFD, as the UTF-8 of the Opera file writes it (in the
// code page when it holds U+FFFD, else as the reference &#65533;). That
// includes a code unit U+DC80..U+DCFF, which stands for an invalid byte read
// from the data file: the codec would write it back as that byte, where it
// can join the next byte into another character (0x81 before "A" reads as
// U+3001, and the "A" is gone).
void NetscapeFormat::AppendEncoded(std::u16string_view all, std::string& out) const {
  const auto find_raw_byte = [&](std::size_t from) {
    // Four units at a time: a lane is a raw byte when its top nine bits are
    // those of U+DC80 (a zero lane of the xor, found by the borrow trick).
    constexpr std::uint64_t kLow = 0x0001000100010001ULL;
    constexpr std::uint64_t kHigh = 0x8000800080008000ULL;
    for (; from + 4 <= all.size(); from += 4) {
      std::uint64_t w;
      std::memcpy(&w, all.data() + from, sizeof w);
      const std::uint64_t x = (w & 0xFF80FF80FF80FF80ULL) ^ 0xDC80DC80DC80DC80ULL;
      if (((x - kLow) & ~x & kHigh) != 0) break;
    }
    while (from < all.size() && !IsKeptRawByte(all[from])) ++from;
    return from;
  };
  std::size_t pos = 0;
  std::size_t raw = find_raw_byte(0);
  while (pos < all.size()) {
    if (raw < pos) raw = find_raw_byte(pos);
    pos += codec_.Encode(all.substr(pos, raw - pos), out);
    if (pos == all.size()) break;
    std::uint32_t cp = all[pos];
    std::size_t units = 1;
    if (StartsSurrogatePair(all, pos)) {
      cp = CodePointOfPair(all[pos], all[pos + 1]);
      units = 2;
    } else if (IsSurrogate(all[pos])) {
      cp = kReplacementCharacter[0];
      if (codec_.Encode(kReplacementCharacter, out) == 1) {
        pos += 1;
        continue;
      }
    }
    out += "&#";
    out += std::to_string(cp);
    out += ';';
    pos += units;
  }
}

std::string NetscapeFormat::Encode(const std::u16string& text) const {
  std::string out;
  out.reserve(text.size() * 2 + 2);
  AppendEncoded(text, out);
  out += "\r\n";
  return out;
}

// The file written in the code page in one pass as the rows are walked:
// the markup's bytes are made once, and each field is escaped (when it
// needs it) and encoded where it lands in the file, with no text of the
// whole file between. Encoding piece by piece gives the same bytes as
// encoding the walk's text: every piece borders on ASCII markup, which
// joins no character with its neighbours. The bytes go into one buffer of a
// few hundred kilobytes (PieceSink), handed to `write` whenever it is full.
IoStatus NetscapeFormat::WriteRows(const RowSequence& rows, const PieceWriter& write) const {
  const auto bytes_of = [this](std::u16string_view text) {
    std::string bytes;
    AppendEncoded(text, bytes);
    return bytes;
  };
  std::u16string text;
  AppendHeader(text);
  const std::string header = bytes_of(text);
  text.clear();
  AppendFolderEnd(text);
  const std::string folder_end = bytes_of(text);
  text.clear();
  AppendTrailer(text);
  text += u"\r\n";
  const std::string trailer = bytes_of(text);
  const std::string folder_before = bytes_of(kFolderBefore);
  const std::string folder_after = bytes_of(kFolderAfter);
  const std::string entry_before = bytes_of(kEntryBefore);
  const std::string entry_between = bytes_of(kEntryBetween);
  const std::string entry_after = bytes_of(kEntryAfter);
  const std::size_t entry_markup = entry_before.size() + entry_between.size() + entry_after.size();
  constexpr std::size_t kMost = TextCodec::kMostBytesPerUnit;

  PieceSink out(write);
  // Nothing to escape and no kept byte, as nearly always: the field is the
  // codec's bytes, up to a character the code page cannot hold.
  const auto is_direct = [](std::u16string_view field) {
    return !HoldsAny<MarkupAndKeptByteLanes>(field,
                                             [](char16_t c) { return IsSpecial(c) || IsKeptRawByte(c); });
  };
  std::u16string escaped;  // a field with its escapes, kept from one to the next
  std::string bytes;       // a field's bytes made the long way, likewise
  const auto put_field = [&](std::u16string_view field) {
    bytes.clear();
    if (is_direct(field)) {
      char* p = out.Room(kMost * field.size());
      const TextCodec::Encoded done = codec_.EncodeInto(field, p);
      out.Used(p + done.bytes);
      if (done.units == field.size()) return;
      // What AppendEncoded makes of a character the code page cannot hold,
      // and of the rest from there on.
      AppendEncoded(field.substr(done.units), bytes);
    } else if (IsPlain(field)) {
      AppendEncoded(field, bytes);
    } else {
      escaped.clear();
      AppendField(field, escaped);
      AppendEncoded(escaped, bytes);
    }
    out.Put(bytes);
  };
  out.Put(header);
  WalkFolders(
      rows,
      [&](std::u16string_view category) {
        out.Put(folder_before);
        put_field(category);
        out.Put(folder_after);
      },
      [&](std::u16string_view name, std::u16string_view url) {
        if (is_direct(url) && is_direct(name)) {
          // The usual entry, made in place in one step. Until Used, the
          // room is the sink's own: an entry with a character the code
          // page cannot hold is made again below, over it.
          char* p = PieceSink::Put(entry_before, out.Room(entry_markup + kMost * (url.size() + name.size())));
          const TextCodec::Encoded u = codec_.EncodeInto(url, p);
          if (u.units == url.size()) {
            p = PieceSink::Put(entry_between, p + u.bytes);
            const TextCodec::Encoded n = codec_.EncodeInto(name, p);
            if (n.units == name.size()) {
              out.Used(PieceSink::Put(entry_after, p + n.bytes));
              return;
            }
          }
        }
        out.Put(entry_before);
        put_field(url);
        out.Put(entry_between);
        put_field(name);
        out.Put(entry_after);
      },
      [&] { out.Put(folder_end); });
  out.Put(trailer);
  return out.Finish();
}

}  // namespace ostrel
