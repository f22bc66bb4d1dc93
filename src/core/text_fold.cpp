/*
 * Folds text to one spelling for the find and matches a query's words against an entry's texts.
 * FoldInto does the folding, a table lookup for each non-ASCII unit plus the joining of sound
 * marks; AppendFolded, Folded and FindWords all go through it. EntryMatches folds the entry's
 * texts itself but takes the words as given, so they must come from FindWords.
 */
#include "core/text_fold.hpp"

#include <algorithm>
#include <iterator>

namespace ostrel {
namespace {

#include "core/text_fold_table.inc"

constexpr char16_t kVoicedMark = 0x3099;
constexpr char16_t kSemiVoicedMark = 0x309A;
static_assert(kSpacingVoicedMark == kVoicedMark + 2 && kSpacingSemiVoicedMark == kSemiVoicedMark + 2);

// Binary search, so the pairs must stand in ascending order of their first unit. Zero means that
// the base has no such form.
template <std::size_t N>
char16_t Composed(const char16_t (&pairs)[N][2], char16_t base) {
  const auto* end = std::end(pairs);
  const auto* it = std::lower_bound(std::begin(pairs), end, base,
                                    [](const char16_t(&p)[2], char16_t b) { return p[0] < b; });
  return it != end && (*it)[0] == base ? (*it)[1] : char16_t{0};
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0; }

}  // namespace

char16_t FoldForFind(char16_t c) {
  // Blocks are numbered from 1; 0 marks a page of 256 units that all fold to themselves.
  const unsigned block = kFoldBlockOf[c >> 8];
  return block == 0 ? c : kFoldBlocks[block - 1][c & 0xFF];
}

std::size_t FoldInto(std::u16string_view text, char16_t* out) {
  std::size_t n = 0;
  for (const char16_t unit : text) {
    // Most units are ASCII: only A to Z change there.
    if (unit < 0x80) {
      out[n++] = (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 0x20) : unit;
      continue;
    }
    const char16_t c = FoldForFind(unit);
    // A mark, combining (half-width ones fold to those) or spacing, after a
    // kana that has the form. The four marks stand together, voiced ones
    // at even distances from U+3099: one comparison tells a mark.
    const unsigned mark = static_cast<unsigned>(c) - kVoicedMark;
    // Units below U+3099 wrap to huge unsigned values and fail the test. U+309C gives 3, which is
    // odd, so semi-voiced.
    if (mark < 4 && n > 0) {
      const bool voiced = (mark & 1) == 0;
      // The unit before is already folded, so the pairs are looked up by folded kana.
      const char16_t composed = voiced ? Composed(kVoiced, out[n - 1]) : Composed(kSemiVoiced, out[n - 1]);
      if (composed != 0) {
        out[n - 1] = composed;
        continue;
      }
    }
    out[n++] = c;
  }
  return n;
}

void AppendFolded(std::u16string_view text, std::u16string& out) {
  const std::size_t first = out.size();
  out.resize(first + text.size());
  // Folding starts at `first`, so a leading mark never joins a kana that `out` held before.
  out.resize(first + FoldInto(text, out.data() + first));
}

std::u16string Folded(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  AppendFolded(text, out);
  return out;
}

std::vector<std::u16string> FindWords(std::u16string_view query) {
  const std::u16string folded = Folded(query);
  std::vector<std::u16string> words;
  std::size_t i = 0;
  while (i < folded.size()) {
    while (i < folded.size() && IsBlank(folded[i])) ++i;
    std::size_t end = i;
    while (end < folded.size() && !IsBlank(folded[end])) ++end;
    // Trailing blanks leave `end` equal to `i`, and no word is added.
    if (end > i) words.emplace_back(folded, i, end - i);
    i = end;
  }
  return words;
}

bool EntryMatches(const AddressTexts& texts, const std::vector<std::u16string>& words) {
  if (words.empty()) return true;
  // Kept apart, so that no word matches across two texts.
  std::u16string fields[kColumnCount];
  for (std::size_t k = 0; k < texts.size(); ++k) AppendFolded(texts[k], fields[k]);
  return std::all_of(words.begin(), words.end(), [&](const std::u16string& word) {
    return std::any_of(std::begin(fields), std::end(fields),
                       [&](const std::u16string& f) { return f.find(word) != std::u16string::npos; });
  });
}

bool NarrowsQuery(const std::vector<std::u16string>& narrower, const std::vector<std::u16string>& wider) {
  // With "abc" narrower and "ab" wider, a text holding "abc" must hold "ab". An empty `wider`
  // gives true.
  return std::all_of(wider.begin(), wider.end(), [&](const std::u16string& w) {
    return std::any_of(narrower.begin(), narrower.end(),
                       [&](const std::u16string& n) { return n.find(w) != std::u16string::npos; });
  });
}

}  // namespace ostrel
