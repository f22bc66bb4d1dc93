// The Opera hotlist: blocks that start with a line "#FOLDER", "#URL",
// "#SEPERATOR" (so spelt) or "#NOTE", each followed by its indented
// KEY=value lines; a line "-" closes the innermost folder.

#include <string>
#include <vector>

#include "bookmarks/opera_hotlist.hpp"
#include "import/bookmark_parsers.hpp"
#include "import/text_decoding.hpp"

namespace ostrel {
namespace {

namespace names = opera_hotlist;

struct Folder {
  std::u16string name;
  bool trash = false;  // Opera's trash, or a folder inside it
};

class OperaReader {
 public:
  explicit OperaReader(ImportedBookmarks& result) : result_(result) {}

  void Line(std::u16string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && (line[indent] == u'\t' || line[indent] == u' ')) ++indent;
    const std::u16string_view content = line.substr(indent);
    if (content.empty()) return;
    if (content[0] == names::kBlockMark) {
      EndBlock();
      StartBlock(content.substr(1));
      return;
    }
    if (EqualsAsciiNoCase(content, names::kFolderClose)) {
      EndBlock();
      if (!folders_.empty()) folders_.pop_back();
      return;
    }
    const std::size_t equals = content.find(u'=');
    if (equals == std::u16string_view::npos || block_ == Block::None) return;
    Field(content.substr(0, equals), content.substr(equals + 1));
  }

  bool Full() const { return !result_.ok(); }
  void Finish() { EndBlock(); }

 private:
  enum class Block { None, Folder, Url, Separator, Other };

  void StartBlock(std::u16string_view type) {
    if (EqualsAsciiNoCase(type, names::kFolderBlock)) {
      block_ = Block::Folder;
    } else if (EqualsAsciiNoCase(type, names::kUrlBlock)) {
      block_ = Block::Url;
    } else if (EqualsAsciiNoCase(type, names::kSeparatorBlock) || EqualsAsciiNoCase(type, u"SEPARATOR")) {
      block_ = Block::Separator;
    } else {
      block_ = Block::Other;  // notes and whatever else a hotlist holds
    }
    entry_ = AddressEntry{};
    has_url_ = false;
    trash_ = false;
  }

  void Field(std::u16string_view key, std::u16string_view value) {
    if (EqualsAsciiNoCase(key, names::kNameKey)) {
      entry_.Name.assign(value);
    } else if (EqualsAsciiNoCase(key, names::kUrlKey)) {
      entry_.URL.assign(value);
      has_url_ = true;
    } else if (EqualsAsciiNoCase(key, names::kDescriptionKey)) {
      // Opera writes a line break inside a description as two U+0002.
      entry_.Comment.clear();
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == 0x02 && i + 1 < value.size() && value[i + 1] == 0x02) {
          entry_.Comment += u' ';
          ++i;
        } else {
          entry_.Comment += value[i];
        }
      }
    } else if (EqualsAsciiNoCase(key, names::kTrashFolderKey)) {
      trash_ = EqualsAsciiNoCase(value, u"YES");
    }
  }

  void EndBlock() {
    const bool in_trash = !folders_.empty() && folders_.back().trash;
    switch (block_) {
      case Block::None:
      case Block::Other:
        break;
      case Block::Folder:
        folders_.push_back({std::move(entry_.Name), trash_ || in_trash});
        break;
      case Block::Separator:
        ++result_.skipped;
        break;
      case Block::Url:
        // A URL block without a URL line is no link; an empty URL is kept
        // as written (the list may hold entries without one).
        if (!has_url_ || in_trash || IsNonAddressLink(entry_.URL)) {
          ++result_.skipped;
          break;
        }
        entry_.Category = folders_.empty() ? std::u16string() : folders_.back().name;
        AppendImported(result_, std::move(entry_), units_);
        break;
    }
    block_ = Block::None;
  }

  ImportedBookmarks& result_;
  std::vector<Folder> folders_;
  Block block_ = Block::None;
  AddressEntry entry_;
  bool has_url_ = false;
  bool trash_ = false;
  std::size_t units_ = 0;
};

}  // namespace

void ParseOperaHotlist(std::u16string_view text, ImportedBookmarks& result) {
  OperaReader reader(result);
  // The first line is the hotlist's header; "Options:" and the rest follow.
  std::size_t i = text.find_first_of(u"\r\n");
  while (i < text.size()) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(text.find_first_of(u"\r\n", i), text.size());
    reader.Line(text.substr(i, end - i));
    if (reader.Full()) return;
    i = end;
  }
  reader.Finish();
}

}  // namespace ostrel
