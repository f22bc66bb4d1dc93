// The Netscape bookmark file as browsers write it: not well-formed HTML,
// but a sequence of tags and texts that one pass reads. <DL> opens a list,
// named by the <H3> before it; <A HREF> is a link, its text the title; a
// <DD> right after a link holds its description; <HR> is a separator.
//
// The pass reads either the file's UTF-8 bytes as they are, decoding each
// text where it lands (every character of the markup is ASCII, and no byte
// of a character outside ASCII is), or a text already decoded to UTF-16.
// The entries' texts go into one buffer, side by side; the entries are made
// of it once the file is read and known to be within the import's memory.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "import/bookmark_parsers.hpp"
#include "import/text_decoding.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel {
namespace {

template <class Char>
std::uint32_t Unit(Char c) {
  return static_cast<std::make_unsigned_t<Char>>(c);
}

bool IsAsciiAlpha(std::uint32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsLineEnd(std::uint32_t c) { return c == '\r' || c == '\n'; }

// What a character is to a tag, as bits, so that each scan of a tag looks
// at one table entry a character. Only ASCII has any.
enum : std::uint8_t { kSpace = 1, kSlash = 2, kEquals = 4, kGreater = 8, kAlnum = 16 };

struct CharClasses {
  std::uint8_t of[256] = {};
  constexpr CharClasses() {
    for (const char c : {' ', '\t', '\r', '\n', '\f'}) of[static_cast<unsigned char>(c)] = kSpace;
    of[static_cast<unsigned char>('/')] = kSlash;
    of[static_cast<unsigned char>('=')] = kEquals;
    of[static_cast<unsigned char>('>')] = kGreater;
    for (int c = '0'; c <= '9'; ++c) of[c] = kAlnum;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = of[c - 0x20] = kAlnum;
  }
};
constexpr CharClasses kClasses;

inline std::uint8_t ClassOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }
inline std::uint8_t ClassOf(char16_t c) { return c < 0x100 ? kClasses.of[c] : 0; }

// Whether `text` is `ascii` (lower case) in any letter case.
template <class Char>
bool IsNoCase(std::basic_string_view<Char> text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    const std::uint32_t c = Unit(text[i]);
    if ((c >= 'A' && c <= 'Z' ? c + 0x20 : c) != static_cast<unsigned char>(ascii[i])) return false;
  }
  return true;
}

// The tags the reader acts on; any other is Other.
enum class TagName { A, H3, DL, DD, DT, HR, Other };

template <class Char>
TagName NameOf(std::basic_string_view<Char> name) {
  if (name.size() == 1) return IsNoCase(name, "a") ? TagName::A : TagName::Other;
  if (name.size() != 2) return TagName::Other;
  if (IsNoCase(name, "h3")) return TagName::H3;
  if (IsNoCase(name, "dl")) return TagName::DL;
  if (IsNoCase(name, "dd")) return TagName::DD;
  if (IsNoCase(name, "dt")) return TagName::DT;
  if (IsNoCase(name, "hr")) return TagName::HR;
  return TagName::Other;
}

// A tag as the reader needs it: its name, and the first HREF and FEEDURL
// attributes (as written, entities not yet decoded).
template <class Char>
struct Tag {
  using View = std::basic_string_view<Char>;
  TagName name = TagName::Other;
  bool end = false;
  bool has_href = false;
  bool has_feed = false;
  View href;
  View feed;

  void Attribute(View attribute, View value) {
    if (!has_href && IsNoCase(attribute, "href")) {
      has_href = true;
      href = value;
    } else if (!has_feed && IsNoCase(attribute, "feedurl")) {
      has_feed = true;
      feed = value;
    }
  }
};

// Where the attribute's name from `i` ends: at a blank, '=', '>' or '/'.
std::size_t AttributeNameEnd(std::u16string_view text, std::size_t i) {
  while (i < text.size() && (ClassOf(text[i]) & (kSpace | kEquals | kGreater | kSlash)) == 0) ++i;
  return i;
}
std::size_t AttributeNameEnd(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: the first byte of the name's end is the lowest
  // bit of the mask of the bytes that end it.
  const char* const t = text.data();
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    const auto is = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const __m128i ends = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(is(' '), is('=')), _mm_or_si128(is('>'), is('/'))),
        _mm_or_si128(_mm_or_si128(is('\t'), is('\n')), _mm_or_si128(is('\r'), is('\f'))));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  while (i < text.size() && (ClassOf(text[i]) & (kSpace | kEquals | kGreater | kSlash)) == 0) ++i;
  return i;
}

// Where the quoted value from `i` ends: at its quote or its line's end.
std::size_t QuotedValueEnd(std::u16string_view text, std::size_t i, char16_t quote) {
  while (i < text.size() && text[i] != quote && !IsLineEnd(text[i])) ++i;
  return i;
}
std::size_t QuotedValueEnd(std::string_view text, std::size_t i, char quote) {
#if defined(__SSE2__)
  {
    const char* const t = text.data();
    const __m128i q = _mm_set1_epi8(quote);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= text.size(); i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
      const __m128i ends =
          _mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends));
      if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
#endif
  // Eight bytes at a time while none of them is the quote or a line end (a
  // byte equal to m shows as a zero byte of w ^ (m * kOnes)).
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto has_zero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHigh) != 0; };
  const std::uint64_t q = kOnes * static_cast<unsigned char>(quote);
  const std::size_t n = text.size();
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, sizeof w);
    if (has_zero(w ^ q) || has_zero(w ^ (kOnes * '\r')) || has_zero(w ^ (kOnes * '\n'))) break;
  }
  while (i < n && text[i] != quote && !IsLineEnd(Unit(text[i]))) ++i;
  return i;
}

// Reads the tag whose name starts at `i` (just after "<" or "</") and
// returns the position after it. The attributes are read as HTML reads
// them, except that a quoted value that does not end on its own line ends
// there, with its tag: one broken quote then costs one line of the file,
// not everything after it.
template <class Char>
std::size_t ReadTag(std::basic_string_view<Char> text, std::size_t i, Tag<Char>& tag) {
  const std::size_t n = text.size();
  const Char* const t = text.data();
  const std::size_t name_from = i;
  while (i < n && (ClassOf(t[i]) & kAlnum) != 0) ++i;
  tag.name = NameOf(text.substr(name_from, i - name_from));
  // Only a link's attributes are looked at.
  const bool wanted = tag.name == TagName::A;
  for (;;) {
    while (i < n && (ClassOf(t[i]) & (kSpace | kSlash)) != 0) ++i;
    if (i >= n) return n;
    if (t[i] == '>') return i + 1;
    const std::size_t attr_from = i;
    i = AttributeNameEnd(text, i);
    const auto attribute = text.substr(attr_from, i - attr_from);
    std::basic_string_view<Char> value;
    std::size_t j = i;
    while (j < n && (ClassOf(t[j]) & kSpace) != 0) ++j;
    if (j < n && t[j] == '=') {
      i = j + 1;
      while (i < n && (ClassOf(t[i]) & kSpace) != 0) ++i;
      if (i < n && (t[i] == '"' || t[i] == '\'')) {
        const Char quote = t[i++];
        const std::size_t value_from = i;
        i = QuotedValueEnd(text, i, quote);
        value = text.substr(value_from, i - value_from);
        if (i >= n) {
          if (wanted) tag.Attribute(attribute, value);
          return n;
        }
        if (t[i] != quote) {
          if (wanted) tag.Attribute(attribute, value);
          return i;  // the line ends the broken value and its tag
        }
        ++i;
      } else {
        const std::size_t value_from = i;
        while (i < n && (ClassOf(t[i]) & (kSpace | kGreater)) == 0) ++i;
        value = text.substr(value_from, i - value_from);
      }
    }
    if (attribute.empty() && i == attr_from) ++i;  // a stray character: step over it
    if (wanted) tag.Attribute(attribute, value);
  }
}

void AppendText(std::string_view raw_utf8, std::u16string& out) { AppendHtmlTextUtf8(raw_utf8, out); }
void AppendText(std::u16string_view raw, std::u16string& out) { AppendHtmlText(raw, out); }

// The entries' texts side by side. Its room starts at half the markup's
// length, which a browser's export does not fill (its tags and attributes
// take more than half of it), and doubles if a file of little markup needs
// more, up to the markup's whole length, which no text decodes past.
// Nothing is written before a text lands.
class TextBuffer {
 public:
  explicit TextBuffer(std::size_t most) : most_(most), room_(most / 2 + 64) {
    units_ = NewUnits(room_);
  }
  // The texts decoded into the buffer that holds the input's bytes, from its
  // start (room for `room` units, at least half the input's length and 64
  // more): a text is written there only where it ends before the first byte
  // still to be read (Unread), which the output of a browser's export, less
  // than the markup read before it, never reaches. Otherwise the texts so
  // far move to a buffer of their own, and the input is kept until the
  // reader is through with it (DropInput).
  TextBuffer(std::size_t most, UnitBuffer input, std::size_t room)
      : most_(most), room_(room), units_(std::move(input)), in_place_(true) {}

  // Where the bytes still to be read start, in the input's buffer.
  void Unread(const char* at) { unread_ = reinterpret_cast<std::uintptr_t>(at); }
  // The input's buffer, when the texts left it, is freed.
  void DropInput() { input_.reset(); }

  std::size_t size() const { return size_; }
  const char16_t* data() const { return units_.get(); }
  std::u16string_view View(std::size_t from, std::size_t length) const {
    return {units_.get() + from, length};
  }
  char16_t& operator[](std::size_t i) { return units_[i]; }

  template <class Char>
  void Append(std::basic_string_view<Char> raw) {
    if (in_place_ && !FitsBeforeUnread(raw.size())) LeaveInput(raw.size());
    if (raw.size() > room_ - size_) Grow(size_ + raw.size());
    char16_t* const at = units_.get() + size_;
    if constexpr (std::is_same_v<Char, char>) {
      size_ += static_cast<std::size_t>(WriteHtmlTextUtf8(raw, at) - at);
    } else {
      size_ += static_cast<std::size_t>(WriteHtmlText(raw, at) - at);
    }
  }
  // The units of a text already decoded.
  void AppendUnits(std::u16string_view units) {
    if (in_place_ && !FitsBeforeUnread(units.size())) LeaveInput(units.size());
    if (units.size() > room_ - size_) Grow(size_ + units.size());
    std::copy(units.begin(), units.end(), units_.get() + size_);
    size_ += units.size();
  }
  void Cut(std::size_t size) { size_ = size; }
  // The units themselves, handed on: the buffer is empty afterwards.
  UnitBuffer Release() {
    size_ = 0;
    room_ = 0;
    return std::move(units_);
  }
  // Removes `count` units from `from`, moving the rest there.
  void Erase(std::size_t from, std::size_t count) {
    if (count == 0) return;
    std::copy(units_.get() + from + count, units_.get() + size_, units_.get() + from);
    size_ -= count;
  }

 private:
  // Whether `units` more units written now end before the bytes unread.
  bool FitsBeforeUnread(std::size_t units) const {
    const auto end = reinterpret_cast<std::uintptr_t>(units_.get()) + 2 * (size_ + units);
    return end <= unread_ && size_ + units <= room_;
  }
  void LeaveInput(std::size_t needed) {
    const std::size_t room = std::max(most_ / 2 + 64, size_ + needed);
    UnitBuffer units = NewUnits(room);
    std::copy(units_.get(), units_.get() + size_, units.get());
    input_ = std::move(units_);
    units_ = std::move(units);
    room_ = room;
    in_place_ = false;
  }
  void Grow(std::size_t needed) {
    const std::size_t room = std::max(needed, std::min(2 * room_, std::max(most_, needed)));
    UnitBuffer units = NewUnits(room);
    std::copy(units_.get(), units_.get() + size_, units.get());
    units_ = std::move(units);
    room_ = room;
  }

  std::size_t most_;  // the markup's length
  std::size_t room_;
  UnitBuffer units_;  // uninitialised beyond size_
  std::size_t size_ = 0;
  bool in_place_ = false;    // units_ holds the input, from unread_ on
  std::uintptr_t unread_ = 0;
  UnitBuffer input_;  // the input's buffer, once the texts left it
};

// Where `c` next occurs in text[from, n), or n.
std::size_t Next(std::string_view text, std::size_t from, char c) {
  if (from >= text.size()) return text.size();
  const void* at = std::memchr(text.data() + from, c, text.size() - from);
  return at == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
}
std::size_t Next(std::u16string_view text, std::size_t from, char c) {
  return std::min(text.find(static_cast<char16_t>(c), from), text.size());
}

// What the reader has taken so far: the entries' texts in one buffer, each
// entry's URL, title and description one after the other, and each entry's
// lengths and folder. A folder's name lies in the same buffer, once, where
// its list opened.
struct TakenEntries {
  struct Entry {
    std::uint32_t url = 0;
    std::uint32_t name = 0;
    std::uint32_t comment = 0;
    std::uint32_t folder = 0;  // in `names`
  };
  explicit TakenEntries(std::size_t room) : units(room) {}
  TakenEntries(std::size_t most, UnitBuffer input, std::size_t room)
      : units(most, std::move(input), room) {}
  TextBuffer units;
  std::vector<Entry> entries;
  // Where the names of the folders met so far lie in `units` (the first:
  // no folder).
  struct Name {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  std::vector<Name> names{Name{}};
  std::u16string_view NameOf(std::uint32_t folder) const {
    return units.View(names[folder].at, names[folder].size);
  }
};

template <class Char>
class NetscapeReader {
 public:
  using View = std::basic_string_view<Char>;

  NetscapeReader(ImportedBookmarks& result, TakenEntries& taken) : result_(result), taken_(taken) {}

  void Text(View raw) {
    switch (capture_) {
      case Capture::None:
        return;
      case Capture::FolderName:
        return AppendText(raw, folder_name_);
      case Capture::LinkTitle:
      case Capture::Comment:
        return taken_.units.Append(raw);
    }
  }

  void OnTag(const Tag<Char>& tag) {
    switch (tag.name) {
      case TagName::A:
        if (tag.end) return EndLink();
        EndLink();
        EndCapture();
        return StartLink(tag);
      case TagName::H3:
        EndLink();
        EndCapture();
        has_last_link_ = false;
        if (!tag.end) {
          folder_name_.clear();
          capture_ = Capture::FolderName;
        }
        return;
      case TagName::DL:
        EndLink();
        EndCapture();
        has_last_link_ = false;
        if (tag.end) {
          if (!folders_.empty()) folders_.pop_back();
        } else if (has_pending_folder_) {
          // Nothing is being taken: the name goes to the end of the buffer.
          const std::size_t at = taken_.units.size();
          taken_.units.AppendUnits(pending_folder_);
          taken_.names.push_back({at, pending_folder_.size()});
          folders_.push_back(static_cast<std::uint32_t>(taken_.names.size() - 1));
        } else {
          // A list without a heading (the outermost one) belongs to the
          // folder around it, if any.
          folders_.push_back(folders_.empty() ? 0 : folders_.back());
        }
        has_pending_folder_ = false;
        pending_folder_.clear();
        return;
      case TagName::DD:
        EndLink();
        EndCapture();
        // A description belongs to the link just before it, once.
        if (!tag.end && has_last_link_) {
          capture_ = Capture::Comment;
          comment_from_ = taken_.units.size();
        }
        return;
      case TagName::DT:
      case TagName::HR:
        EndLink();
        EndCapture();
        has_last_link_ = false;
        if (tag.name == TagName::HR) ++result_.skipped;
        return;
      case TagName::Other:
        // Any other tag ends a description; inside a title or a folder name
        // it is markup around the text and ignored.
        if (capture_ == Capture::Comment) EndCapture();
        return;
    }
  }

  bool Full() const { return !result_.ok(); }

  // Where the bytes still to be read start: the texts may be decoded into
  // the input's own buffer up to there.
  void Unread(const Char* at) {
    if constexpr (std::is_same_v<Char, char>) taken_.units.Unread(at);
  }

  void Finish() {
    EndLink();
    EndCapture();
  }

 private:
  enum class Capture { None, FolderName, LinkTitle, Comment };

  void StartLink(const Tag<Char>& tag) {
    link_from_ = taken_.units.size();
    if (tag.has_href) taken_.units.Append(tag.href);
    link_url_ = taken_.units.size() - link_from_;
    const std::u16string_view url = taken_.units.View(link_from_, link_url_);
    // A link needs its address. An empty one is kept as written (the list
    // may hold entries without a URL, and exports them so), except for a
    // feed, whose address is its FEEDURL.
    link_usable_ = tag.has_href && !(tag.has_feed && url.empty()) && !IsNonAddressLink(url);
    link_open_ = true;
    capture_ = Capture::LinkTitle;
    has_last_link_ = false;
  }

  void EndLink() {
    if (!link_open_) return;
    link_open_ = false;
    if (capture_ == Capture::LinkTitle) capture_ = Capture::None;
    if (!link_usable_) {
      taken_.units.Cut(link_from_);
      ++result_.skipped;
      return;
    }
    TakenEntries::Entry entry;
    entry.url = static_cast<std::uint32_t>(link_url_);
    entry.name = static_cast<std::uint32_t>(taken_.units.size() - link_from_ - link_url_);
    entry.folder = folders_.empty() ? 0 : folders_.back();
    // What the entry costs (ImportedCost), its folder's name included: every
    // entry holds a copy of it. Its description, read later, comes from the
    // file itself and is not counted.
    cost_ +=
        kImportedEntryBytes + 2 * (std::size_t{entry.url} + entry.name + taken_.names[entry.folder].size);
    if (cost_ > result_.max_bytes) {
      result_.status = ImportedBookmarks::Status::TooLarge;
      taken_.units.Cut(0);
      taken_.entries = {};
      return;
    }
    taken_.entries.push_back(entry);
    has_last_link_ = true;
  }

  void EndCapture() {
    if (capture_ == Capture::FolderName) {
      pending_folder_ = std::move(folder_name_);
      folder_name_.clear();
      has_pending_folder_ = true;
    }
    if (capture_ == Capture::Comment) {
      // The description without the blanks around it, at the end of the
      // buffer: nothing was taken after it.
      TextBuffer& units = taken_.units;
      std::size_t first = comment_from_;
      while (first < units.size() && units[first] == u' ') ++first;
      std::size_t last = units.size();
      while (last > first && units[last - 1] == u' ') --last;
      units.Cut(last);
      units.Erase(comment_from_, first - comment_from_);
      taken_.entries.back().comment = static_cast<std::uint32_t>(last - first);
      has_last_link_ = false;
    }
    capture_ = Capture::None;
  }

  ImportedBookmarks& result_;
  TakenEntries& taken_;
  // For each open list the folder it belongs to, innermost last: a list
  // without a heading shares its folder's name instead of holding a copy.
  std::vector<std::uint32_t> folders_;
  std::size_t cost_ = 0;  // what the entries so far take (ImportedCost)
  bool has_pending_folder_ = false;
  std::u16string pending_folder_;
  std::u16string folder_name_;
  std::size_t link_from_ = 0;  // where the open link's texts start in the buffer
  std::size_t link_url_ = 0;   // the length of its URL there
  std::size_t comment_from_ = 0;
  bool link_open_ = false;
  bool link_usable_ = false;
  bool has_last_link_ = false;  // the last entry is the one a <DD> would describe
  Capture capture_ = Capture::None;
};

template <class Char>
void Parse(std::basic_string_view<Char> text, ImportedBookmarks& result, TakenEntries& taken) {
  static constexpr Char kLessThan[] = {'<', 0};
  NetscapeReader<Char> reader(result, taken);
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    reader.Unread(text.data() + i);
    if (text[i] != '<') {
      const std::size_t next = Next(text, i, '<');
      reader.Text(text.substr(i, next - i));
      i = next;
      continue;
    }
    if (i + 3 < n && text[i + 1] == '!' && text[i + 2] == '-' && text[i + 3] == '-') {
      std::size_t close = i + 4;
      for (;;) {
        close = Next(text, close, '-');
        if (close + 2 >= n) {
          close = n;
          break;
        }
        if (text[close + 1] == '-' && text[close + 2] == '>') break;
        ++close;
      }
      i = close >= n ? n : close + 3;
      continue;
    }
    if (i + 1 < n && (text[i + 1] == '!' || text[i + 1] == '?')) {
      const std::size_t close = Next(text, i, '>');
      i = close >= n ? n : close + 1;
      continue;
    }
    const bool end = i + 1 < n && text[i + 1] == '/';
    const std::size_t name_at = i + (end ? 2 : 1);
    if (name_at >= n || !IsAsciiAlpha(Unit(text[name_at]))) {
      reader.Text(std::basic_string_view<Char>(kLessThan, 1));
      ++i;
      continue;
    }
    Tag<Char> tag;
    tag.end = end;
    i = ReadTag(text, name_at, tag);
    reader.OnTag(tag);
    if (reader.Full()) return;
  }
  reader.Finish();
}

template <class Char>
void ReadNetscape(std::basic_string_view<Char> text, ImportedBookmarks& result,
                  const std::function<void()>& read_through, TakenEntries& taken) {
  Parse(text, result, taken);
  taken.units.DropInput();
  if (read_through) read_through();  // `text` is not looked at again
  if (!result.ok()) {
    result.skipped = 0;  // a refused file gives nothing, not even a count
    return;
  }
  // Each entry's texts follow the last one's, but for the folder names
  // that lie between them, where their lists opened.
  std::size_t at = 0;
  std::size_t next_name = 1;
  const auto entry_from = [&](const TakenEntries::Entry& e) {
    while (next_name < taken.names.size() && taken.names[next_name].at == at) at += taken.names[next_name++].size;
    const std::size_t from = at;
    at += std::size_t{e.url} + e.name + e.comment;
    return from;
  };
  if (result.as_texts && taken.units.size() <= std::numeric_limits<std::uint32_t>::max()) {
    // The buffer itself, each entry naming where its texts lie in it.
    std::vector<EntryTexts::Spot> spots(taken.entries.size());
    for (std::size_t i = 0; i < spots.size(); ++i) {
      const TakenEntries::Entry& e = taken.entries[i];
      const auto from = static_cast<std::uint32_t>(entry_from(e));
      const TakenEntries::Name& folder = taken.names[e.folder];
      const auto folder_at = static_cast<std::uint32_t>(folder.at);
      const auto folder_size = static_cast<std::uint32_t>(folder.size);
      spots[i].at = {from + e.url, from, folder_at, from + e.url + e.name};
      spots[i].size = {e.name, e.url, folder_size, e.comment};
    }
    taken.entries = {};
    // The buffer is held as long as the import's undo: the room the texts
    // did not take (in the file's own buffer, the rest of the file's
    // bytes) goes back.
    const std::size_t size = taken.units.size();
    UnitBuffer units = taken.units.Release();
    ShrinkUnits(units, size);
    result.texts = EntryTexts(std::move(units), size, size, std::move(spots));
    return;
  }
  // The entries, each text with exactly its room.
  result.entries.reserve(taken.entries.size());
  const char16_t* const units = taken.units.data();
  for (const TakenEntries::Entry& e : taken.entries) {
    const char16_t* const from = units + entry_from(e);
    const std::u16string_view url(from, e.url);
    const std::u16string_view name(from + e.url, e.name);
    const std::u16string_view comment(from + e.url + e.name, e.comment);
    result.entries.push_back(AddressEntry{std::u16string(name), std::u16string(url),
                                          std::u16string(taken.NameOf(e.folder)), std::u16string(comment)});
  }
}

}  // namespace

void ParseNetscapeBookmarks(std::u16string_view text, ImportedBookmarks& result,
                            const std::function<void()>& read_through) {
  TakenEntries taken(text.size());
  ReadNetscape(text, result, read_through, taken);
}

void ParseNetscapeBookmarksUtf8(std::string_view bytes, ImportedBookmarks& result,
                                const std::function<void()>& read_through) {
  TakenEntries taken(bytes.size());
  ReadNetscape(bytes, result, read_through, taken);
}

void ParseNetscapeBookmarksUtf8InPlace(std::string_view bytes, UnitBuffer units,
                                       std::size_t room, ImportedBookmarks& result,
                                       const std::function<void()>& read_through) {
  TakenEntries taken(bytes.size(), std::move(units), room);
  ReadNetscape(bytes, result, read_through, taken);
}

}  // namespace ostrel
