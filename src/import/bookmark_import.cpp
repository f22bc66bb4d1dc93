/*
 * Turns the raw bytes of a bookmark file into imported entries or texts. Read first settles the
 * file's kind and encoding from a byte order mark, the opening words, a declared character set or
 * a UTF-8 check, then hands the bytes or the decoded text to the parser for that kind. The public
 * functions differ in who owns the bytes and in the form of the result; those that own them pass a
 * callback that drops the buffer early, so the bytes must not be touched after it has run.
 */
#include "import/bookmark_import.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "bookmarks/opera_hotlist.hpp"
#include "import/bookmark_parsers.hpp"
#include "import/text_decoding.hpp"

namespace ostrel {
namespace {

enum class Encoding { Utf8, Utf16Le, Utf16Be, Windows1252, Ansi, Unsupported };

// How far into the file the character set declaration is looked for: the
// head of a bookmark file is a few lines.
constexpr std::size_t kHeadBytes = 64 * 1024;

// Changes only A to Z, whatever the locale: 'A' (0x41) becomes 'a' (0x61), and bytes from 0x80 up
// stay as they are, so it can run over text whose encoding is not yet known.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

std::string Lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string_view SkipSpaces(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  return s.substr(i);
}

// "<!DOCTYPE NETSCAPE-Bookmark-file-1", in any letter case, with any blanks
// between the two words.
bool StartsAsNetscape(std::string_view s) {
  s = SkipSpaces(s);
  if (!StartsWithNoCase(s, "<!DOCTYPE")) return false;
  // Nine is the length of "<!DOCTYPE".
  s.remove_prefix(9);
  const std::string_view rest = SkipSpaces(s);
  // The rest is shorter only if at least one blank was skipped, so
  // "<!DOCTYPENETSCAPE-Bookmark-file-1" is turned down.
  return rest.size() < s.size() && StartsWithNoCase(rest, "NETSCAPE-Bookmark-file-1");
}

bool StartsAsOpera(std::string_view s) { return StartsWithNoCase(SkipSpaces(s), opera_hotlist::kTitle); }

// The value of the first "charset=" inside a META tag of the head, or "".
// The head ends at the first list or entry tag.
std::string DeclaredCharset(std::string_view bytes) {
  // A declaration past this limit counts as missing, and the caller then falls back on the UTF-8
  // check.
  const std::string_view head = bytes.substr(0, kHeadBytes);
  for (std::size_t i = head.find('<'); i != std::string_view::npos; i = head.find('<', i)) {
    const std::string_view tag_start = head.substr(i + 1);
    // Entry titles and addresses come after these tags, so a "charset=" inside one of them is not
    // taken for the file's own.
    if (StartsWithNoCase(tag_start, "dl") || StartsWithNoCase(tag_start, "dt")) break;
    const std::size_t end = head.find('>', i);
    if (end == std::string_view::npos) break;
    const std::string_view tag = head.substr(i + 1, end - i - 1);
    // The next search starts at the closing '>', so a '<' inside this tag is not read as another
    // tag.
    i = end;
    if (!StartsWithNoCase(tag, "meta")) continue;
    const std::string lowered = Lowered(tag);
    const std::size_t at = lowered.find("charset");
    if (at == std::string::npos) continue;
    // Seven is the length of "charset". For content="text/html; charset=UTF-8" the value starts as
    // =utf-8" here, loses the equals sign below, and the scan stops at the closing quote, giving
    // "utf-8". The view points into `lowered`, which is why the function returns a copy.
    std::string_view value = SkipSpaces(std::string_view(lowered).substr(at + 7));
    if (value.empty() || value[0] != '=') continue;
    value = SkipSpaces(value.substr(1));
    while (!value.empty() && (value[0] == '"' || value[0] == '\'')) value.remove_prefix(1);
    std::size_t n = 0;
    while (n < value.size() && (std::isalnum(static_cast<unsigned char>(value[n])) != 0 || value[n] == '-' ||
                                value[n] == '_' || value[n] == '.' || value[n] == ':')) {
      ++n;
    }
    return std::string(value.substr(0, n));
  }
  return {};
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsShiftJisName(std::string_view lowered) {
  return IsOneOf(lowered, {"shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "csshiftjis",
                           "windows-31j", "cp932", "ms932", "x-ms-cp932"});
}

// The decoder for a declared character set (lower case, may be empty).
Encoding EncodingFor(const std::string& charset, const TextCodec& ansi) {
  // Utf8 is provisional here: for an empty name Read checks the bytes and changes to Ansi when
  // they are not valid UTF-8. A declared name gets no such check.
  if (charset.empty()) return Encoding::Utf8;
  // A META line that can be read as ASCII cannot be in UTF-16; documents
  // that say so are UTF-8.
  if (IsOneOf(charset, {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode20utf8", "x-unicode20utf8", "utf-16",
                        "utf-16le", "utf-16be"})) {
    return Encoding::Utf8;
  }
  if (IsOneOf(charset, {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1",
                        "latin1", "l1", "cp819", "ibm819", "iso-ir-100", "csisolatin1", "us-ascii", "ascii",
                        "ansi_x3.4-1968", "iso646-us", "csascii"})) {
    return Encoding::Windows1252;
  }
  const std::string ansi_name = Lowered(ansi.CharsetName());
  // Shift_JIS goes by many names, so two different ones still match: "sjis" is accepted when the
  // codec calls itself "windows-31j". With a codec named "windows-1252" the same file is
  // Unsupported.
  if (charset == ansi_name || (IsShiftJisName(charset) && IsShiftJisName(ansi_name))) return Encoding::Ansi;
  return Encoding::Unsupported;
}

void Decode(std::string_view bytes, Encoding encoding, const TextCodec& ansi, std::u16string& out) {
  switch (encoding) {
    case Encoding::Utf8:
      return DecodeUtf8(bytes, out);
    case Encoding::Utf16Le:
      return DecodeUtf16(bytes, false, out);
    case Encoding::Utf16Be:
      return DecodeUtf16(bytes, true, out);
    case Encoding::Windows1252:
      return DecodeWindows1252(bytes, out);
    case Encoding::Ansi:
      return ansi.Decode(bytes, out);
    case Encoding::Unsupported:
      return;
  }
}

// The file's kind read from text that is already decoded (a UTF-16 file).
ImportedBookmarks::Kind KindOfText(std::u16string_view text) {
  std::string ascii;
  // Each unit outside ASCII becomes '?', so it keeps its place but cannot match a letter of a
  // title. The first 128 units are enough for the opening words unless many blanks precede them.
  for (const char16_t c : text.substr(0, 128)) ascii += c < 0x80 ? static_cast<char>(c) : '?';
  if (StartsAsNetscape(ascii)) return ImportedBookmarks::Kind::Netscape;
  if (StartsAsOpera(ascii)) return ImportedBookmarks::Kind::Opera;
  return ImportedBookmarks::Kind::None;
}

// Looks for the encoding note on the second line only, and in no more than its first 1024 bytes.
// Without a second line find gives npos, and min turns that into 1024, which substr cuts to what
// is there.
bool OperaSaysUtf8(std::string_view bytes) {
  const std::size_t first_end = bytes.find('\n');
  if (first_end == std::string_view::npos) return false;
  std::string_view second = bytes.substr(first_end + 1);
  second = second.substr(0, std::min(second.find('\n'), std::size_t{1024}));
  const std::string lowered = Lowered(second);
  return lowered.find("encoding=utf8") != std::string::npos ||
         lowered.find("encoding=utf-8") != std::string::npos;
}

// ReadBookmarkFile, calling `read_through` (when given) as soon as `bytes`
// are no longer needed. When `bytes` lie in `in_place`, a UTF-8 Netscape
// file's texts are decoded into that buffer.
ImportedBookmarks Read(std::string_view bytes, const TextCodec& ansi, std::size_t max_bytes, bool as_texts,
                       const std::function<void()>& read_through, FileUnits* in_place = nullptr) {
  ImportedBookmarks result;
  result.max_bytes = max_bytes;
  result.as_texts = as_texts;
  std::u16string text;
  Encoding encoding = Encoding::Utf8;
  const auto has_prefix = [&](std::string_view p) { return bytes.substr(0, p.size()) == p; };
  if (has_prefix("\xFF\xFE") || has_prefix("\xFE\xFF")) {
    // Both marks are two bytes long; FE first means the high byte of each unit comes first, which
    // is what the flag tells the decoder.
    DecodeUtf16(bytes.substr(2), bytes[0] == '\xFE', text);
    if (read_through) read_through();
    // The kind is judged from `text`, since `bytes` may already be gone after the callback.
    result.kind = KindOfText(text);
  } else {
    bool bom = false;
    if (has_prefix("\xEF\xBB\xBF")) {
      bytes.remove_prefix(3);
      bom = true;
    }
    if (StartsAsNetscape(bytes)) {
      result.kind = ImportedBookmarks::Kind::Netscape;
      // A UTF-8 mark settles the encoding, so a META line that says otherwise is not even looked
      // at.
      if (!bom) {
        const std::string charset = DeclaredCharset(bytes);
        encoding = EncodingFor(charset, ansi);
        if (encoding == Encoding::Unsupported) {
          result.status = ImportedBookmarks::Status::UnsupportedCharset;
          // The name is handed back with the status, so that the caller can tell which character
          // set was refused. The kind stays Netscape and no entry is read.
          result.charset.assign(charset.begin(), charset.end());
          return result;
        }
        if (charset.empty() && !IsValidUtf8(bytes)) encoding = Encoding::Ansi;
      }
    } else if (StartsAsOpera(bytes)) {
      result.kind = ImportedBookmarks::Kind::Opera;
      // The ANSI codec is the last resort: it is chosen only when there is no mark, the second
      // line does not name UTF-8 and the bytes are not valid UTF-8.
      if (!bom && !OperaSaysUtf8(bytes) && !IsValidUtf8(bytes)) encoding = Encoding::Ansi;
    }
    if (result.kind == ImportedBookmarks::Kind::Netscape && encoding == Encoding::Utf8) {
      if (in_place != nullptr) {
        // UTF-8 Netscape files are parsed straight from the bytes, with no UTF-16 copy of the
        // whole file in `text`. The callback goes along because only the parser knows when it has
        // finished with the bytes.
        ParseNetscapeBookmarksUtf8InPlace(bytes, std::move(in_place->units), in_place->room, result, read_through);
      } else {
        ParseNetscapeBookmarksUtf8(bytes, result, read_through);
      }
      return result;
    }
    if (result.kind != ImportedBookmarks::Kind::None) {
      Decode(bytes, encoding, ansi, text);
      // From here on only `text` is used, so the file's bytes and the decoded copy need not both
      // be held during the parse.
      if (read_through) read_through();
    } else if (!bom && LooksLikeAddressFile(bytes)) {
      // Tried last and only without a mark, because the test is loose: lines with three commas are
      // enough. The reader decodes the bytes itself and may set TooLarge, so its result is
      // returned as it is.
      result.kind = ImportedBookmarks::Kind::AddressFile;
      ReadAddressBackup(bytes, ansi, result);
      return result;
    }
  }
  if (result.kind == ImportedBookmarks::Kind::None) {
    result.status = ImportedBookmarks::Status::NotBookmarkFile;
    return result;
  }
  if (result.kind == ImportedBookmarks::Kind::Netscape) {
    ParseNetscapeBookmarks(text, result, [&text] { text = std::u16string(); });
    return result;
  }
  // What the entries would take is known before any of them is held; the
  // vector that holds them then never grows past their number.
  ImportedBookmarks count = result;
  count.counting = true;
  ParseOperaHotlist(text, count);
  // A failure found while counting, such as a file past the limit, passes on only its status, so
  // `result` holds no entries.
  if (!count.ok()) {
    result.status = count.status;
    return result;
  }
  result.entries.reserve(count.counted);
  ParseOperaHotlist(text, result);
  return result;
}

// The entries that a reader gave as entries (an Opera hotlist, an address
// file) as texts, each entry's freed once it is copied.
void MoveToTexts(ImportedBookmarks& result) {
  // Nothing to do when no entries were read, and also when a parser has put its output directly
  // into texts.
  if (result.entries.empty()) return;
  std::size_t units = 0;
  // Sums the lengths of all four fields, so that the reserve below asks for the whole space at
  // once: fields of 4, 20, 0 and 6 units add 30.
  for (const AddressEntry& e : result.entries) units += e.Name.size() + e.URL.size() + e.Category.size() + e.Comment.size();
  try {
    result.texts.reserve(result.entries.size(), units);
    for (AddressEntry& e : result.entries) {
      result.texts.push_back(e);
      e = AddressEntry();
    }
  } catch (const std::length_error&) {
    // Texts that cannot hold this much are reported like a file past the limit, and whatever was
    // copied is dropped, so the caller never sees part of an import.
    result.status = ImportedBookmarks::Status::TooLarge;
    result.texts = EntryTexts();
    result.skipped = 0;
  }
  result.entries = {};
}

}  // namespace

ImportedBookmarks ReadBookmarkFile(std::string_view bytes, const TextCodec& ansi, std::size_t max_bytes) {
  // The bytes belong to the caller, so the callback is empty and nothing is released early.
  return Read(bytes, ansi, max_bytes, false, {});
}

ImportedBookmarks ReadBookmarkFile(std::string&& bytes, const TextCodec& ansi, std::size_t max_bytes) {
  // Moved into a local, which the callback can empty while Read is still running; Read's view of
  // the bytes points into it.
  std::string held = std::move(bytes);
  return Read(held, ansi, max_bytes, false, [&held] { held = std::string(); });
}

ImportedBookmarks ReadBookmarkTexts(std::string&& bytes, const TextCodec& ansi, std::size_t max_bytes) {
  std::string held = std::move(bytes);
  ImportedBookmarks result = Read(held, ansi, max_bytes, true, [&held] { held = std::string(); });
  // Must follow Read, which leaves an Opera hotlist or an address file as entries even when texts
  // were asked for.
  MoveToTexts(result);
  return result;
}

ImportedBookmarks ReadBookmarkTexts(FileUnits&& file, const TextCodec& ansi, std::size_t max_bytes) {
  FileUnits held = std::move(file);
  ImportedBookmarks result =
      Read(held.Bytes(), ansi, max_bytes, true, [&held] { held.units.reset(); }, &held);
  MoveToTexts(result);
  return result;
}

}  // namespace ostrel
