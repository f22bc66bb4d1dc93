// The Netscape reader as it was before it read UTF-8 bytes in one pass:
// the file decoded whole to UTF-16 first, read twice (once to count what the
// entries cost), each entry built of its own strings. Kept here only as the
// reference the program's reader is compared with, entry for entry.

#include "import/netscape_reference.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/text_decoding.hpp"

namespace ostrel::reference {
namespace {

bool ReferenceAppend(ImportedBookmarks& result, AddressEntry entry, std::size_t& cost) {
  if (result.status != ImportedBookmarks::Status::Ok) return false;
  cost += ImportedCost(entry);
  if (cost > result.max_bytes) {
    result.status = ImportedBookmarks::Status::TooLarge;
    result.entries = {};
    result.skipped = 0;
    return false;
  }
  if (result.counting) {
    ++result.counted;
    return false;
  }
  result.entries.push_back(std::move(entry));
  return true;
}

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(std::uint32_t cp, std::u16string& out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

// The length of the valid UTF-8 sequence at p[0], or 0 when it is invalid
// (bad lead byte, missing continuation, overlong form, surrogate, beyond
// U+10FFFF, cut by the end).
std::size_t Utf8SequenceAt(const unsigned char* p, std::size_t left, std::uint32_t& cp) {
  const unsigned b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t extra = 0;
  std::uint32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1;
    cp = b & 0x1F;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2;
    cp = b & 0x0F;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3;
    cp = b & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (left <= extra) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

struct NamedEntity {
  std::u16string_view name;
  char16_t value;
};

// The entities that bookmark files carry: the markup's own, the blank and
// the typographic marks that exporters write by name.
constexpr NamedEntity kEntities[] = {
    {u"amp", u'&'},      {u"lt", u'<'},      {u"gt", u'>'},       {u"quot", u'"'},     {u"apos", u'\''},
    {u"nbsp", 0x00A0},   {u"copy", 0x00A9},  {u"reg", 0x00AE},    {u"trade", 0x2122},  {u"hellip", 0x2026},
    {u"mdash", 0x2014},  {u"ndash", 0x2013}, {u"lsquo", 0x2018},  {u"rsquo", 0x2019},  {u"ldquo", 0x201C},
    {u"rdquo", 0x201D},  {u"laquo", 0x00AB}, {u"raquo", 0x00BB},  {u"middot", 0x00B7}, {u"bull", 0x2022},
    {u"yen", 0x00A5},    {u"euro", 0x20AC},  {u"cent", 0x00A2},   {u"pound", 0x00A3},  {u"sect", 0x00A7},
    {u"deg", 0x00B0},    {u"times", 0x00D7}, {u"divide", 0x00F7}, {u"shy", 0x00AD},    {u"iexcl", 0x00A1},
    {u"iquest", 0x00BF},
};

// The longest name looked for after '&', so that a text full of '&' costs
// a bounded look at each.
constexpr std::size_t kLongestEntityName = 8;

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Reads a reference at raw[i] == '&'. Returns the units it spans (0: not a
// reference) and appends what it stands for.
std::size_t DecodeReference(std::u16string_view raw, std::size_t i, std::u16string& out) {
  std::size_t j = i + 1;
  if (j < raw.size() && raw[j] == u'#') {
    ++j;
    const bool hex = j < raw.size() && (raw[j] == u'x' || raw[j] == u'X');
    if (hex) ++j;
    const std::size_t digits_from = j;
    std::uint32_t cp = 0;
    bool too_big = false;
    for (; j < raw.size(); ++j) {
      const char16_t c = raw[j];
      std::uint32_t d;
      if (c >= u'0' && c <= u'9') {
        d = c - u'0';
      } else if (hex && c >= u'a' && c <= u'f') {
        d = c - u'a' + 10;
      } else if (hex && c >= u'A' && c <= u'F') {
        d = c - u'A' + 10;
      } else {
        break;
      }
      cp = cp * (hex ? 16 : 10) + d;
      if (cp > 0x10FFFF) {
        too_big = true;
        cp = 0x110000;  // stays beyond Unicode while more digits follow
      }
    }
    if (j == digits_from) return 0;
    if (j < raw.size() && raw[j] == u';') ++j;
    if (too_big || cp == 0) {
      out += kReplacement;
    } else if (cp == u'\r' || cp == u'\n' || cp == u'\t') {
      out += u' ';  // as the same characters written plainly
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A single surrogate is kept as the code unit it names: the list holds
      // such units (a byte of the data file that no character begins is one),
      // and the export writes them as references.
      out += static_cast<char16_t>(cp);
    } else {
      AppendCodePoint(cp, out);
    }
    return j - i;
  }
  while (j < raw.size() && j - i - 1 < kLongestEntityName && IsAsciiAlnum(raw[j])) ++j;
  if (j >= raw.size() || raw[j] != u';') return 0;
  const std::u16string_view name = raw.substr(i + 1, j - i - 1);
  for (const NamedEntity& e : kEntities) {
    if (e.name == name) {
      out += e.value;
      return j + 1 - i;
    }
  }
  return 0;
}

// (The reference's own decoders, as they were.)
void OldDecodeUtf8(std::string_view bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  out.reserve(out.size() + n);
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      out += static_cast<char16_t>(p[i++]);
      continue;
    }
    std::uint32_t cp = 0;
    const std::size_t len = Utf8SequenceAt(p + i, n - i, cp);
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    AppendCodePoint(cp, out);
    i += len;
  }
}

void OldAppendHtmlText(std::u16string_view raw, std::u16string& out) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < raw.size();) {
    const char16_t c = raw[i];
    if (c == u'&') {
      out.append(raw.substr(run, i - run));
      const std::size_t used = DecodeReference(raw, i, out);
      if (used == 0) {
        out += u'&';
        ++i;
      } else {
        i += used;
      }
      run = i;
    } else if (c == u'\r' || c == u'\n' || c == u'\t') {
      out.append(raw.substr(run, i - run));
      out += u' ';
      i += (c == u'\r' && i + 1 < raw.size() && raw[i + 1] == u'\n') ? 2 : 1;
      run = i;
    } else {
      ++i;
    }
  }
  out.append(raw.substr(run));
}

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

struct Attribute {
  std::u16string_view name;
  std::u16string_view value;  // as written, entities not yet decoded
};

struct Tag {
  std::u16string_view name;
  bool end = false;
  std::vector<Attribute> attributes;

  bool Is(std::u16string_view n) const { return EqualsAsciiNoCase(name, n); }
  const Attribute* Find(std::u16string_view n) const {
    for (const Attribute& a : attributes) {
      if (EqualsAsciiNoCase(a.name, n)) return &a;
    }
    return nullptr;
  }
};

// Reads the tag whose name starts at `i` (just after "<" or "</") and
// returns the position after it. The attributes are read as HTML reads
// them, except that a quoted value that does not end on its own line ends
// there, with its tag: one broken quote then costs one line of the file,
// not everything after it.
std::size_t ReadTag(std::u16string_view text, std::size_t i, Tag& tag) {
  const std::size_t n = text.size();
  const std::size_t name_from = i;
  while (i < n && IsAsciiAlnum(text[i])) ++i;
  tag.name = text.substr(name_from, i - name_from);
  for (;;) {
    while (i < n && (IsSpace(text[i]) || text[i] == u'/')) ++i;
    if (i >= n) return n;
    if (text[i] == u'>') return i + 1;
    const std::size_t attr_from = i;
    while (i < n && !IsSpace(text[i]) && text[i] != u'=' && text[i] != u'>' && text[i] != u'/') ++i;
    Attribute attribute{text.substr(attr_from, i - attr_from), {}};
    std::size_t j = i;
    while (j < n && IsSpace(text[j])) ++j;
    if (j < n && text[j] == u'=') {
      i = j + 1;
      while (i < n && IsSpace(text[i])) ++i;
      if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
        const char16_t quote = text[i++];
        const std::size_t value_from = i;
        while (i < n && text[i] != quote && !IsLineEnd(text[i])) ++i;
        attribute.value = text.substr(value_from, i - value_from);
        if (i >= n) {
          tag.attributes.push_back(attribute);
          return n;
        }
        if (text[i] != quote) {
          tag.attributes.push_back(attribute);
          return i;  // the line ends the broken value and its tag
        }
        ++i;
      } else {
        const std::size_t value_from = i;
        while (i < n && !IsSpace(text[i]) && text[i] != u'>') ++i;
        attribute.value = text.substr(value_from, i - value_from);
      }
    }
    if (attribute.name.empty() && i == attr_from) ++i;  // a stray character: step over it
    tag.attributes.push_back(attribute);
  }
}

std::u16string Decoded(std::u16string_view raw) {
  std::u16string out;
  OldAppendHtmlText(raw, out);
  return out;
}

void TrimBlanks(std::u16string& s) {
  const std::size_t first = s.find_first_not_of(u' ');
  if (first == std::u16string::npos) {
    s.clear();
    return;
  }
  s.erase(s.find_last_not_of(u' ') + 1);
  s.erase(0, first);
}

class NetscapeReader {
 public:
  explicit NetscapeReader(ImportedBookmarks& result) : result_(result) {}

  void Text(std::u16string_view raw) {
    switch (capture_) {
      case Capture::None:
        return;
      case Capture::FolderName:
        return OldAppendHtmlText(raw, folder_name_);
      case Capture::LinkTitle:
        return OldAppendHtmlText(raw, link_.Name);
      case Capture::Comment:
        return OldAppendHtmlText(raw, result_.entries[*last_link_].Comment);
    }
  }

  void OnTag(const Tag& tag) {
    if (tag.Is(u"a")) {
      if (tag.end) return EndLink();
      EndLink();
      EndCapture();
      StartLink(tag);
    } else if (tag.Is(u"h3")) {
      EndLink();
      EndCapture();
      last_link_.reset();
      if (!tag.end) {
        folder_name_.clear();
        capture_ = Capture::FolderName;
      }
    } else if (tag.Is(u"dl")) {
      EndLink();
      EndCapture();
      last_link_.reset();
      if (tag.end) {
        if (!folders_.empty()) folders_.pop_back();
      } else if (pending_folder_) {
        names_.push_back(std::move(*pending_folder_));
        folders_.push_back(names_.size() - 1);
      } else {
        // A list without a heading (the outermost one) belongs to the
        // folder around it, if any.
        folders_.push_back(folders_.empty() ? 0 : folders_.back());
      }
      pending_folder_.reset();
    } else if (tag.Is(u"dd")) {
      EndLink();
      EndCapture();
      // A description belongs to the link just before it, once.
      if (!tag.end && last_link_) capture_ = Capture::Comment;
    } else if (tag.Is(u"dt")) {
      EndLink();
      EndCapture();
      last_link_.reset();
    } else if (tag.Is(u"hr")) {
      EndLink();
      EndCapture();
      last_link_.reset();
      ++result_.skipped;
    } else if (capture_ == Capture::Comment) {
      // Any other tag ends a description; inside a title or a folder name
      // it is markup around the text and ignored.
      EndCapture();
    }
  }

  bool Full() const { return !result_.ok(); }

  void Finish() {
    EndLink();
    EndCapture();
  }

 private:
  enum class Capture { None, FolderName, LinkTitle, Comment };

  void StartLink(const Tag& tag) {
    link_ = AddressEntry{};
    link_.Category = names_[folders_.empty() ? 0 : folders_.back()];
    const Attribute* href = tag.Find(u"href");
    const Attribute* feed = tag.Find(u"feedurl");
    if (href != nullptr) link_.URL = Decoded(href->value);
    // A link needs its address. An empty one is kept as written (the list
    // may hold entries without a URL, and exports them so), except for a
    // feed, whose address is its FEEDURL.
    link_usable_ = href != nullptr && !(feed != nullptr && link_.URL.empty()) && !IsNonAddressLink(link_.URL);
    link_open_ = true;
    capture_ = Capture::LinkTitle;
    last_link_.reset();
  }

  void EndLink() {
    if (!link_open_) return;
    link_open_ = false;
    if (capture_ == Capture::LinkTitle) capture_ = Capture::None;
    if (!link_usable_) {
      ++result_.skipped;
      return;
    }
    if (ReferenceAppend(result_, std::move(link_), cost_)) last_link_ = result_.entries.size() - 1;
  }

  void EndCapture() {
    if (capture_ == Capture::FolderName) pending_folder_ = std::move(folder_name_);
    if (capture_ == Capture::Comment && *last_link_ < result_.entries.size()) {
      TrimBlanks(result_.entries[*last_link_].Comment);
      last_link_.reset();
    }
    capture_ = Capture::None;
  }

  ImportedBookmarks& result_;
  // The names of the folders met so far (the first: no folder), and for
  // each open list the name it belongs to, innermost last: a list without a
  // heading shares its folder's name instead of holding a copy.
  std::vector<std::u16string> names_{std::u16string()};
  std::vector<std::size_t> folders_;
  std::size_t cost_ = 0;  // what the entries so far take (AppendImported)
  std::optional<std::u16string> pending_folder_;
  std::u16string folder_name_;
  AddressEntry link_;
  bool link_open_ = false;
  bool link_usable_ = false;
  std::optional<std::size_t> last_link_;  // the entry a <DD> would describe
  Capture capture_ = Capture::None;
};

void ParseNetscapeBookmarks(std::u16string_view text, ImportedBookmarks& result) {
  NetscapeReader reader(result);
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (text[i] != u'<') {
      const std::size_t next = std::min(text.find(u'<', i), n);
      reader.Text(text.substr(i, next - i));
      i = next;
      continue;
    }
    const std::u16string_view rest = text.substr(i);
    if (rest.substr(0, 4) == u"<!--") {
      const std::size_t close = text.find(u"-->", i + 4);
      i = close == std::u16string_view::npos ? n : close + 3;
      continue;
    }
    if (rest.size() > 1 && (rest[1] == u'!' || rest[1] == u'?')) {
      const std::size_t close = text.find(u'>', i);
      i = close == std::u16string_view::npos ? n : close + 1;
      continue;
    }
    const bool end = rest.size() > 1 && rest[1] == u'/';
    const std::size_t name_at = i + (end ? 2 : 1);
    if (name_at >= n || !IsAsciiAlpha(text[name_at])) {
      reader.Text(u"<");
      ++i;
      continue;
    }
    Tag tag;
    tag.end = end;
    i = ReadTag(text, name_at, tag);
    reader.OnTag(tag);
    if (reader.Full()) return;
  }
  reader.Finish();
}


}  // namespace

ImportedBookmarks ReadNetscapeText(std::u16string_view text, std::size_t max_bytes) {
  ImportedBookmarks result;
  result.kind = ImportedBookmarks::Kind::Netscape;
  result.max_bytes = max_bytes;
  ImportedBookmarks count = result;
  count.counting = true;
  ParseNetscapeBookmarks(text, count);
  if (!count.ok()) {
    result.status = count.status;
    return result;
  }
  result.entries.reserve(count.counted);
  ParseNetscapeBookmarks(text, result);
  return result;
}

std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string text;
  OldDecodeUtf8(bytes, text);
  return text;
}

}  // namespace ostrel::reference
