/*
 * Turns dropped data or an internet shortcut file into one link with a title, or into nothing.
 * Both entries, LinkFromDrop and LinkFromShortcutFile, first decode the bytes to UTF-16, then cut
 * out the URL and title, and pass each URL candidate through AsUrl, which decides whether it
 * counts as a link. A title may stay empty, in which case NameForLink falls back to the host or
 * the URL. The helpers keep no state, but many of them pass string views, so the decoded text has
 * to outlive whatever was cut from it.
 */
#include "import/link_drop.hpp"

#include <algorithm>
#include <cstdint>

#include "import/text_decoding.hpp"

namespace ostrel {
namespace {

// Covers the control characters with NUL, the no-break space, the ideographic space and U+FEFF.
// AsUrl rejects a URL with one of these inside it, so widening the set also narrows what passes as
// a link.
bool IsBlank(char16_t c) { return c <= u' ' || c == 0x00A0 || c == 0x3000 || c == 0xFEFF; }

// The result is a view into `s`, empty when everything is blank.
std::u16string_view Trimmed(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The length of the URL's scheme before its ':', or 0 when it has none. One
// letter is no scheme: "C:\..." is a path.
std::size_t SchemeLength(std::u16string_view url) {
  if (url.empty() || !IsAsciiAlpha(url[0])) return 0;
  std::size_t i = 1;
  while (i < url.size() && (IsAsciiAlpha(url[i]) || (url[i] >= u'0' && url[i] <= u'9') || url[i] == u'+' ||
                            url[i] == u'-' || url[i] == u'.')) {
    ++i;
  }
  // The loop also stops at the end of the text, so the size is checked before the ':' is read.
  // "mailto:a" gives 6; "C:\x" stops at i = 1 and gives 0.
  if (i < 2 || i >= url.size() || url[i] != u':') return 0;
  return i;
}

// The text as a URL: one word with a scheme and something after it, not a
// link that is no address. `plain`: text that merely looks like a URL must
// also name a host ("scheme://host") or be a mail address, so that a word
// like "memo:abc" dropped as text is not taken for one.
std::optional<std::u16string> AsUrl(std::u16string_view text, bool plain) {
  const std::u16string_view url = Trimmed(text);
  const std::size_t scheme = SchemeLength(url);
  // The scheme length leaves out the ':', so "http:" (scheme 4, size 5) has nothing after it and
  // is refused.
  if (scheme == 0 || url.size() == scheme + 1) return std::nullopt;
  if (std::any_of(url.begin(), url.end(), IsBlank)) return std::nullopt;
  if (IsNonAddressLink(url)) return std::nullopt;
  // A mail address has no "//" and so no host for UrlHost to find, which is why it needs its own
  // exception here.
  if (plain && UrlHost(url).empty() && !StartsWithAsciiNoCase(url, u"mailto:")) return std::nullopt;
  return std::u16string(url);
}

// Text of a drop format whose encoding its producer chose: a byte order
// mark decides; bytes with NULs are UTF-16 in the order the NULs show (ASCII
// text has them in the high bytes); else UTF-8. Ends at the first NUL unit.
std::u16string DropText(std::string_view bytes) {
  std::u16string text;
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    DecodeUtf16(bytes.substr(2), bytes[0] == '\xFE', text);
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    DecodeUtf8(bytes.substr(3), text);
  } else {
    // Counts NULs at even and odd offsets. "h\0t\0" has two at odd offsets and none at even ones,
    // so the high byte comes second and the text is read as little-endian; a tie is read that way
    // too.
    std::size_t zeros_even = 0;
    std::size_t zeros_odd = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\0') ++((i % 2 == 0) ? zeros_even : zeros_odd);
    }
    if (zeros_even + zeros_odd == 0) {
      DecodeUtf8(bytes, text);
    } else {
      DecodeUtf16(bytes, zeros_even > zeros_odd, text);
    }
  }
  // Without a NUL, find gives npos, and erase throws for a position past the end; the min turns
  // that into erasing nothing.
  text.erase(std::min(text.find(u'\0'), text.size()));
  return text;
}

std::u16string Utf16LeUntilNul(std::string_view bytes) {
  std::u16string text;
  // Clearing the lowest bit of the size drops an odd last byte, which is half a unit: 7 bytes are
  // read as 6.
  DecodeUtf16(bytes.substr(0, bytes.size() & ~std::size_t{1}), false, text);
  text.erase(std::min(text.find(u'\0'), text.size()));
  return text;
}

std::u16string AnsiUntilNul(std::string_view bytes, const TextCodec& ansi) {
  // Here the NUL is a single byte, so the bytes are cut before decoding and what follows the
  // terminator never reaches the codec.
  return ansi.Decode(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
}

// The lines of a text, without their CR LF, CR or LF.
std::vector<std::u16string_view> Lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t i = 0;
  // The test is <= so that an empty text still gives one empty line, and a text ending in a line
  // break gives a last empty one. UrlThenTitle relies on this when it takes lines[0] unchecked.
  while (i <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(u"\r\n", i), text.size());
    lines.push_back(text.substr(i, end - i));
    if (end == text.size()) break;
    // CR LF is stepped over as one break: in "a\r\nb" the line ends at 1 and the next starts at 3.
    // Two steps of one would put an empty line between them, and the title would be lost.
    i = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
  }
  return lines;
}

// "URL LF title": text/x-moz-url and _NETSCAPE_URL.
std::optional<DroppedLink> UrlThenTitle(std::u16string_view text) {
  const std::vector<std::u16string_view> lines = Lines(text);
  const std::optional<std::u16string> url = AsUrl(lines[0], false);
  if (!url) return std::nullopt;
  return DroppedLink{lines.size() > 1 ? std::u16string(Trimmed(lines[1])) : std::u16string(), *url};
}

// The first line that is neither blank nor a comment decides: if it is no acceptable URL, later
// lines are not tried. This format carries no title.
std::optional<DroppedLink> FirstOfUriList(std::u16string_view text) {
  for (const std::u16string_view line : Lines(text)) {
    const std::u16string_view content = Trimmed(line);
    if (content.empty() || content[0] == u'#') continue;
    if (const auto url = AsUrl(content, false)) return DroppedLink{u"", *url};
    return std::nullopt;
  }
  return std::nullopt;
}

// Uses the strict form of AsUrl, since plain text was not offered as a link.
std::optional<DroppedLink> OneUrlText(std::u16string_view text) {
  if (const auto url = AsUrl(text, true)) return DroppedLink{u"", *url};
  return std::nullopt;
}

std::u16string_view WithoutDirectory(std::u16string_view file_name) {
  const std::size_t slash = file_name.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? file_name : file_name.substr(slash + 1);
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  // The size test has to come first, or the subtraction would wrap for a text shorter than the
  // suffix.
  return text.size() >= suffix.size() && EqualsAsciiNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::u16string WithoutSuffix(std::u16string_view name, std::u16string_view suffix) {
  if (EndsWithNoCase(name, suffix)) name.remove_suffix(suffix.size());
  return std::u16string(name);
}

// FILEGROUPDESCRIPTOR: a 32-bit count, then FILEDESCRIPTORs, each with its
// file name (260 characters) 72 bytes in.
constexpr std::size_t kFirstFileNameAt = 4 + 72;

std::u16string TitleFromGroupDescriptor(const DropFormat* wide, const DropFormat* narrow,
                                        const TextCodec& ansi) {
  std::u16string name;
  // Needs at least one byte past offset 76. The narrow descriptor is used when the wide one is
  // missing or too short, not when its name is merely empty.
  if (wide != nullptr && wide->bytes.size() > kFirstFileNameAt) {
    // 260 UTF-16 units are 520 bytes; substr shortens this by itself when the data ends sooner.
    // "Example.url" becomes the title "Example".
    name = Utf16LeUntilNul(std::string_view(wide->bytes).substr(kFirstFileNameAt, 520));
  } else if (narrow != nullptr && narrow->bytes.size() > kFirstFileNameAt) {
    name = AnsiUntilNul(std::string_view(narrow->bytes).substr(kFirstFileNameAt, 260), ansi);
  }
  return WithoutSuffix(name, u".url");
}

// The key=value lines of one [section] of an INI-style file; keys compared
// without regard to ASCII letter case, and the first of a repeated key wins.
struct IniSection {
  // Views into the text given to ReadIniSection, which must outlive them.
  std::vector<std::pair<std::u16string_view, std::u16string_view>> values;

  // A key that is present without a value gives an empty view, a missing key gives nullopt.
  std::optional<std::u16string_view> Get(std::u16string_view key) const {
    for (const auto& [k, v] : values) {
      if (EqualsAsciiNoCase(k, key)) return v;
    }
    return std::nullopt;
  }
};

IniSection ReadIniSection(std::u16string_view text, std::u16string_view section) {
  IniSection found;
  bool inside = false;
  for (const std::u16string_view raw : Lines(text)) {
    const std::u16string_view line = Trimmed(raw);
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      // A line that starts with '[' and ends with ']' has at least two characters, so size - 2
      // cannot wrap; a lone "[" fails the first test. Another section's header turns `inside` off,
      // and a repeated header of the same section adds to the values already found.
      inside = line.back() == u']' && EqualsAsciiNoCase(line.substr(1, line.size() - 2), section);
      continue;
    }
    const std::size_t equals = line.find(u'=');
    if (!inside || equals == std::u16string_view::npos) continue;
    found.values.emplace_back(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
  }
  return found;
}

// A .desktop value with its escapes (\s \n \t \r \\) read.
std::u16string DesktopValue(std::u16string_view raw) {
  std::u16string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (raw[i] != u'\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    switch (raw[++i]) {
      case u's':
        out += u' ';
        break;
      case u'n':
      case u't':
      case u'r':
        // Line breaks and tabs become spaces, which keeps a title on one line.
        out += u' ';
        break;
      case u'\\':
        out += u'\\';
        break;
      default:
        // An unknown escape keeps its backslash, so nothing of the value is lost.
        out += u'\\';
        out += raw[i];
    }
  }
  return out;
}

// A byte order mark overrides the default, which is UTF-8 for .desktop files and the ANSI codec
// for .url files.
std::u16string ShortcutText(std::string_view bytes, const TextCodec& ansi, bool utf8_default) {
  std::u16string text;
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    DecodeUtf16(bytes.substr(2), bytes[0] == '\xFE', text);
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    DecodeUtf8(bytes.substr(3), text);
  } else if (utf8_default) {
    DecodeUtf8(bytes, text);
  } else {
    ansi.Decode(bytes, text);
  }
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool NameIs(const DropFormat& f, std::string_view name) { return EqualsNoCase(f.name, name); }

// "text/plain", alone or with parameters ("text/plain;charset=utf-8").
bool IsPlainTextName(const DropFormat& f) {
  const std::string_view n = f.name;
  const std::size_t len = drop_format::kPlainText.size();
  // n[len] is read only after the prefix matched and the name proved longer, so it is in range.
  // The parameters are not interpreted: DropText works out the encoding from the bytes.
  return EqualsNoCase(n.substr(0, len), drop_format::kPlainText) && (n.size() == len || n[len] == ';');
}

}  // namespace

std::optional<DroppedLink> LinkFromDrop(const std::vector<DropFormat>& formats, const TextCodec& ansi) {
  // Gives the first format of that name, as a pointer into `formats`. A format that is there but
  // yields no link does not end the search; the next one is tried.
  const auto find = [&](std::string_view name) -> const DropFormat* {
    for (const DropFormat& f : formats) {
      if (NameIs(f, name)) return &f;
    }
    return nullptr;
  };
  if (const DropFormat* f = find(drop_format::kMozUrl)) {
    if (auto link = UrlThenTitle(DropText(f->bytes))) return link;
  }
  if (const DropFormat* f = find(drop_format::kNetscapeUrl)) {
    if (auto link = UrlThenTitle(DropText(f->bytes))) return link;
  }
  const DropFormat* wide = find(drop_format::kUrlW);
  const DropFormat* narrow = find(drop_format::kUrlA);
  std::optional<std::u16string> url;
  if (wide != nullptr) url = AsUrl(Utf16LeUntilNul(wide->bytes), false);
  // The ANSI form is tried when the wide one is missing or held no acceptable URL.
  if (!url && narrow != nullptr) url = AsUrl(AnsiUntilNul(narrow->bytes, ansi), false);
  if (url) {
    return DroppedLink{TitleFromGroupDescriptor(find(drop_format::kFileGroupDescriptorW),
                                                find(drop_format::kFileGroupDescriptorA), ansi),
                       *url};
  }
  if (const DropFormat* f = find(drop_format::kUriList)) {
    if (auto link = FirstOfUriList(DropText(f->bytes))) return link;
  }
  // Goes through the whole list rather than using find, since several plain text variants with
  // different parameters may be offered and an earlier one may fail.
  for (const DropFormat& f : formats) {
    if (!IsPlainTextName(f)) continue;
    if (auto link = OneUrlText(DropText(f.bytes))) return link;
  }
  if (const DropFormat* f = find(drop_format::kUnicodeText)) {
    if (auto link = OneUrlText(Utf16LeUntilNul(f->bytes))) return link;
  }
  return std::nullopt;
}

bool IsShortcutFileName(std::u16string_view file_name) {
  return EndsWithNoCase(file_name, u".url") || EndsWithNoCase(file_name, u".desktop");
}

std::optional<DroppedLink> LinkFromShortcutFile(std::u16string_view file_name, std::string_view bytes,
                                                const TextCodec& ansi) {
  // The directory goes first, so that a title taken from the file name holds no path.
  const std::u16string_view base = WithoutDirectory(file_name);
  if (EndsWithNoCase(base, u".url")) {
    const std::u16string text = ShortcutText(bytes, ansi, false);
    // The section is a temporary, but `value` points into `text`, which lives on to the return.
    const auto value = ReadIniSection(text, u"InternetShortcut").Get(u"URL");
    if (!value) return std::nullopt;
    const auto url = AsUrl(*value, false);
    if (!url) return std::nullopt;
    return DroppedLink{WithoutSuffix(base, u".url"), *url};
  }
  if (EndsWithNoCase(base, u".desktop")) {
    const std::u16string text = ShortcutText(bytes, ansi, true);
    const IniSection entry = ReadIniSection(text, u"Desktop Entry");
    const auto type = entry.Get(u"Type");
    const auto value = entry.Get(u"URL");
    // Keys ignore letter case, but the value "Link" has to match exactly.
    if (!type || *type != u"Link" || !value) return std::nullopt;
    // Escapes are undone before the check, so a "\s" inside the URL becomes a blank and the link
    // is refused.
    const auto url = AsUrl(DesktopValue(*value), false);
    if (!url) return std::nullopt;
    // The user interface is Japanese: its localized name comes first.
    for (const std::u16string_view key : {u"Name[ja_JP]", u"Name[ja]", u"Name"}) {
      // An empty name is passed over for the next key; when none has text, the file name gives the
      // title.
      if (const auto name = entry.Get(key); name && !name->empty())
        return DroppedLink{DesktopValue(*name), *url};
    }
    return DroppedLink{WithoutSuffix(base, u".desktop"), *url};
  }
  return std::nullopt;
}

std::u16string UrlHost(std::u16string_view url) {
  const std::size_t scheme = SchemeLength(url);
  // A nonzero scheme length means the ':' is there, so scheme + 1 is at most the size and substr
  // cannot throw.
  if (scheme == 0 || url.substr(scheme + 1, 2) != u"//") return {};
  std::u16string_view authority = url.substr(scheme + 3);
  authority = authority.substr(0, std::min(authority.find_first_of(u"/?#\\"), authority.size()));
  // The last '@' ends the user part, so one inside a password does not cut the host short.
  if (const std::size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (!authority.empty() && authority[0] == u'[') {
    const std::size_t close = authority.find(u']');
    return close == std::u16string_view::npos ? std::u16string()
                                              : std::u16string(authority.substr(1, close - 1));
  }
  return std::u16string(authority.substr(0, std::min(authority.find(u':'), authority.size())));
}

std::u16string NameForLink(const DroppedLink& link) {
  if (!link.title.empty()) return link.title;
  std::u16string host = UrlHost(link.url);
  // A link without a host, such as a mailto: one, is named by its whole URL.
  return host.empty() ? link.url : host;
}

}  // namespace ostrel
