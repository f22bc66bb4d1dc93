#include "data_generator.hpp"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"
#include "core/safe_file.hpp"
#include "support/list_fixtures.hpp"
#include "support/random.hpp"
#include "system/system_services.hpp"

namespace ostrel::bench {
namespace {

using testing::Random;

constexpr std::uint64_t kSeed = 0x05757E1ULL;

// Common kanji of the JIS level 1 set, all in code page 932.
constexpr std::u16string_view kKanji =
    u"日本人大年中出子生長時行見月後前分田手力間上下東京高円学会社名地国市都小山川所新場業方事自者発理"
    u"動同現機電話海外食料品店駅前写真旅行音楽映画天気予報情報通信技術研究開発設計部品価格安全健康医療"
    u"病院薬局銀行証券保険不動産住宅家具車自転鉄道空港温泉神社寺城公園図書館美術博物教育大学高校中学";

constexpr std::array<std::u16string_view, 24> kAsciiWords = {
    u"web",    u"news",  u"daily", u"tech",   u"shop",  u"online", u"travel", u"music",
    u"photo",  u"cloud", u"data",  u"guide",  u"forum", u"blog",   u"market", u"city",
    u"health", u"money", u"games", u"sports", u"books", u"food",   u"home",   u"review"};

constexpr std::array<std::u16string_view, 12> kTlds = {u".jp",    u".co.jp", u".ne.jp", u".or.jp",
                                                       u".com",   u".net",   u".org",   u".ac.jp",
                                                       u".go.jp", u".info",  u".io",    u".tokyo"};

char16_t Hiragana(Random& r) { return static_cast<char16_t>(r.Between(0x3041, 0x3093)); }
char16_t Katakana(Random& r) { return static_cast<char16_t>(r.Between(0x30A1, 0x30F3)); }
char16_t Kanji(Random& r) {
  return kKanji[static_cast<std::size_t>(r.Between(0, static_cast<int>(kKanji.size()) - 1))];
}

// Japanese text of exactly `length` characters: runs of kanji, hiragana and
// katakana, now and then a long vowel mark, a middle dot or a full-width digit.
std::u16string JapaneseText(Random& r, int length) {
  std::u16string s;
  while (static_cast<int>(s.size()) < length) {
    const int run = r.Between(1, 4);
    const int kind = r.Between(0, 9);
    for (int i = 0; i < run && static_cast<int>(s.size()) < length; ++i) {
      if (kind < 4)
        s += Kanji(r);
      else if (kind < 7)
        s += Hiragana(r);
      else if (kind < 9)
        s += Katakana(r);
      else
        s += r.Percent(50) ? u'ー' : static_cast<char16_t>(r.Between(0xFF10, 0xFF19));
    }
    if (r.Percent(5) && static_cast<int>(s.size()) < length) s += u'・';
  }
  return s;
}

// ASCII words with blanks between them, capitalised now and then, cut to
// exactly `length` characters.
std::u16string AsciiText(Random& r, int length) {
  std::u16string s;
  while (static_cast<int>(s.size()) < length) {
    if (!s.empty()) s += r.Percent(10) ? u'-' : u' ';
    std::u16string word(r.Pick(kAsciiWords));
    if (r.Percent(40)) word[0] = static_cast<char16_t>(word[0] - 0x20);
    if (r.Percent(10)) word += static_cast<char16_t>(u'0' + r.Between(0, 9));
    s += word;
  }
  s.resize(static_cast<std::size_t>(length));
  if (s.back() == u' ') s.back() = u'x';  // no trailing blank
  return s;
}

std::u16string Name(Random& r) {
  const int length = r.Between(5, 30);
  return r.Percent(55) ? JapaneseText(r, length) : AsciiText(r, length);
}

// A URL of exactly `length` characters: scheme, host, then path segments
// and perhaps a query, padded or cut to the length.
std::u16string Url(Random& r) {
  const int length = r.Between(20, 120);
  std::u16string s = r.Percent(80) ? u"https://" : u"http://";
  if (r.Percent(60)) s += u"www.";
  s += r.Pick(kAsciiWords);
  if (r.Percent(50)) s += r.Pick(kAsciiWords);
  s += r.Pick(kTlds);
  while (static_cast<int>(s.size()) < length) {
    if (r.Percent(85)) {
      s += u'/';
      s += r.Pick(kAsciiWords);
      if (r.Percent(30)) s += std::u16string(1, static_cast<char16_t>(u'0' + r.Between(0, 9)));
    } else {
      s += u"?id=";
      for (int i = 0; i < 6; ++i) s += static_cast<char16_t>(u'0' + r.Between(0, 9));
    }
  }
  s.resize(static_cast<std::size_t>(length));
  return s;
}

// About 50 categories, half Japanese and half ASCII, the first ones far more
// used than the last (as in a real address book).
std::vector<std::u16string> Categories() {
  Random r(kSeed ^ 0xCA7ULL);
  std::vector<std::u16string> out;
  for (int i = 0; i < 50; ++i) {
    const int length = r.Between(2, 12);
    out.push_back(i % 2 == 0 ? JapaneseText(r, length) : AsciiText(r, length));
  }
  return out;
}

std::u16string Comment(Random& r) {
  const int length = r.Between(0, 60);
  if (length == 0) return {};
  std::u16string s = r.Percent(60) ? JapaneseText(r, length) : AsciiText(r, length);
  if (r.Percent(1)) s[static_cast<std::size_t>(r.Between(0, length - 1))] = u',';
  return s;
}

// A short entry's texts: a name of a few words, a host with at most one
// path segment, and a comment only now and then.
std::u16string ShortName(Random& r) {
  return r.Percent(55) ? JapaneseText(r, r.Between(3, 8)) : AsciiText(r, r.Between(4, 14));
}

std::u16string ShortUrl(Random& r) {
  std::u16string s = u"https://";
  s += r.Pick(kAsciiWords);
  s += r.Pick(kTlds);
  s += u'/';
  if (r.Percent(40)) s += r.Pick(kAsciiWords);
  return s;
}

std::u16string ShortComment(Random& r) {
  if (!r.Percent(15)) return {};
  return r.Percent(60) ? JapaneseText(r, r.Between(2, 10)) : AsciiText(r, r.Between(3, 16));
}

// HTML's escapes for the texts of a bookmark file, in UTF-8.
void AppendHtml(std::string& out, std::u16string_view text) {
  for (const char16_t c : text) {
    switch (c) {
      case u'&': out += "&amp;"; break;
      case u'<': out += "&lt;"; break;
      case u'>': out += "&gt;"; break;
      case u'"': out += "&quot;"; break;
      default:
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else if (c < 0x800) {
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (c >> 12));
          out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
  }
}

}  // namespace

const char* ShapeSuffix(EntryShape shape) { return shape == EntryShape::Short ? ".short" : ""; }

std::vector<AddressEntry> GenerateEntries(std::int32_t count, EntryShape shape) {
  const bool short_entries = shape == EntryShape::Short;
  Random r(short_entries ? kSeed ^ 0x5407ULL : kSeed);
  const std::vector<std::u16string> categories = Categories();
  std::vector<AddressEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    AddressEntry e;
    e.Name = short_entries ? ShortName(r) : Name(r);
    e.URL = short_entries ? ShortUrl(r) : Url(r);
    // Squaring a uniform number skews the choice towards the first categories.
    const double u = static_cast<double>(r.Next() >> 11) / static_cast<double>(1ULL << 53);
    e.Category = categories[static_cast<std::size_t>(u * u * static_cast<double>(categories.size()))];
    e.Comment = short_entries ? ShortComment(r) : Comment(r);
    entries.push_back(std::move(e));
  }
  return entries;
}

IoStatus WriteBenchFile(const std::filesystem::path& path, const std::vector<AddressEntry>& entries) {
  AddressList list;
  testing::Fill(list, entries);
  return WriteAddressFile(path, list, SystemCodec(), SystemFileOps());
}

std::filesystem::path BenchFilePath(const std::filesystem::path& dir, std::int32_t count, EntryShape shape) {
  // The version in the name changes with the generator, so a stale file is
  // never taken for a fresh one.
  return dir / ("Address-v1-" + std::to_string(count) + ShapeSuffix(shape) + ".adr");
}

IoStatus EnsureBenchFile(const std::filesystem::path& dir, std::int32_t count, std::filesystem::path& path,
                         EntryShape shape) {
  path = BenchFilePath(dir, count, shape);
  if (SystemFileOps().IsRegularFile(path)) return IoStatus::Ok();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return WriteBenchFile(path, GenerateEntries(count, shape));
}

std::string BrowserExportBytes(const std::vector<AddressEntry>& entries) {
  // Grouped by category, in the order each category first appears.
  std::vector<std::u16string> order;
  std::vector<std::vector<const AddressEntry*>> groups;
  for (const AddressEntry& e : entries) {
    std::size_t k = 0;
    while (k < order.size() && order[k] != e.Category) ++k;
    if (k == order.size()) {
      order.push_back(e.Category);
      groups.emplace_back();
    }
    groups[k].push_back(&e);
  }
  std::string out =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<!-- This is an automatically generated file.\n"
      "     It will be read and overwritten.\n"
      "     DO NOT EDIT! -->\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; script-src 'none'\">\n"
      "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n\n<DL><p>\n";
  std::uint64_t date = 1700000000;
  for (std::size_t k = 0; k < order.size(); ++k) {
    out += "    <DT><H3 ADD_DATE=\"" + std::to_string(date) + "\" LAST_MODIFIED=\"" + std::to_string(date + 7) +
           "\">";
    AppendHtml(out, order[k]);
    out += "</H3>\n    <DL><p>\n";
    for (const AddressEntry* e : groups[k]) {
      ++date;
      out += "        <DT><A HREF=\"";
      AppendHtml(out, e->URL);
      out += "\" ADD_DATE=\"" + std::to_string(date) + "\" LAST_MODIFIED=\"" + std::to_string(date) + "\"";
      if (date % 5 == 0) out += " ICON_URI=\"https://example.com/favicon.ico\"";
      out += ">";
      AppendHtml(out, e->Name);
      out += "</A>\n";
      if (!e->Comment.empty()) {
        out += "        <DD>";
        AppendHtml(out, e->Comment);
        out += "\n";
      }
    }
    out += "    </DL><p>\n";
  }
  out += "</DL>\n";
  return out;
}

IoStatus EnsureBrowserExport(const std::filesystem::path& dir, std::int32_t count, std::filesystem::path& path,
                             EntryShape shape) {
  path = dir / ("bookmarks-v1-" + std::to_string(count) + ShapeSuffix(shape) + ".html");
  if (SystemFileOps().IsRegularFile(path)) return IoStatus::Ok();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return SaveFileSafely(path, BrowserExportBytes(GenerateEntries(count, shape)), SystemFileOps());
}

}  // namespace ostrel::bench
