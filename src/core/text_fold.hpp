#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/address_entry.hpp"

namespace ostrel {

// The find compares texts folded, so that what a Japanese user types finds
// what the entry holds however it was typed: letter case, full-width and
// half-width forms, hiragana and katakana, and the long vowel and wave dash
// look-alikes that input methods make. The table comes from the Unicode
// data (scripts/gen_fold_table.py says how).

// One code unit folded; surrogates and units the table leaves alone are
// returned unchanged.
char16_t FoldForFind(char16_t c);

// Appends the folded text: each unit folded, and a voiced or semi-voiced
// sound mark (half-width ﾞ, ﾟ, the combining marks or the spacing ゛, ゜)
// composed with the kana before it when the kana has that form, so that
// ｶﾞ, か + U+3099, か゛ and ガ all fold to ガ. Elsewhere a mark stays.
void AppendFolded(std::u16string_view text, std::u16string& out);
// The same into `out`, which has room for text.size() units (a folded text
// is never longer); returns the folded length.
std::size_t FoldInto(std::u16string_view text, char16_t* out);
std::u16string Folded(std::u16string_view text);

// The folded words of a query: the query folded, then split at blanks
// (U+0020, the ideographic blank U+3000, which folds to it, TAB and
// U+0000); empty words dropped.
std::vector<std::u16string> FindWords(std::u16string_view query);

// Whether each word occurs in at least one of the entry's four texts,
// folded. No words matches every entry.
bool EntryMatches(const AddressTexts& texts, const std::vector<std::u16string>& words);

// Whether every entry that matches `narrower` also matches `wider`: each
// word of `wider` occurs within a word of `narrower`.
bool NarrowsQuery(const std::vector<std::u16string>& narrower, const std::vector<std::u16string>& wider);

}  // namespace ostrel
