// The Netscape bookmark file as browsers write it: not well-formed HTML,
// but a sequence of tags and texts that one pass reads. <DL> opens a list,
// named by the <H3> before it; <A HREF> is a link, its text the title; a
// <DD> right after a link holds its description; <HR> is a separator.

#include <optional>
#include <string>
#include <vector>

#include "import/bookmark_parsers.hpp"
#include "import/text_decoding.hpp"

namespace ostrel {
namespace {

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiAlnum(char16_t c) { return IsAsciiAlpha(c) || (c >= u'0' && c <= u'9'); }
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
  AppendHtmlText(raw, out);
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
        return AppendHtmlText(raw, folder_name_);
      case Capture::LinkTitle:
        return AppendHtmlText(raw, link_.Name);
      case Capture::Comment:
        return AppendHtmlText(raw, result_.entries[*last_link_].Comment);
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
    if (AppendImported(result_, std::move(link_), cost_)) last_link_ = result_.entries.size() - 1;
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

}  // namespace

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

}  // namespace ostrel
