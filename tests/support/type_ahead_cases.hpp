#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ostrel::testing {

// The cases of type-ahead in the list, shared by the portable find and the
// frontends' own find (each frontend runs them against its list view). The
// names are given in the order the list shows them when sorted by name;
// `start` and `found` are 1-based positions, `found` 0 for no row.
struct TypeAheadCase {
  const char* what;
  std::vector<std::u16string> names;
  std::u16string typed;
  std::int32_t start;
  std::int32_t found;
  friend void PrintTo(const TypeAheadCase& c, std::ostream* os) { *os << c.what; }
};

inline const std::vector<std::u16string> kTypeAheadNames = {
    u"Alpha", u"apple",  u"Banana", u"banana split", u"Cherry",
    u"Émile", u"あいう", u"アイウ", u"日本",         u"ＦＵＬＬ",
};

inline std::vector<TypeAheadCase> TypeAheadCases() {
  const auto& n = kTypeAheadNames;
  return {
      {"FirstLetterFromTheTop", n, u"a", 1, 1},
      {"TheStartRowItselfCounts", n, u"a", 2, 2},
      {"TheNextMatchBelowTheStart", n, u"b", 2, 3},
      {"WrapsRoundPastTheLastRow", n, u"a", 3, 1},
      {"UpperCaseTypedMatchesLowerCase", n, u"BANANA S", 1, 4},
      {"SeveralLettersNarrowTheMatch", n, u"app", 1, 2},
      {"LatinOneLettersFoldToo", n, u"é", 1, 6},
      {"FullWidthLettersFoldToo", n, u"ｆｕｌ", 1, 10},
      {"KatakanaDoesNotMatchHiragana", n, u"ア", 1, 8},
      {"JapaneseName", n, u"日", 5, 9},
      {"TypedLongerThanAnyName", n, u"alphabet", 1, 0},
      {"NothingMatches", n, u"z", 1, 0},
      {"NothingTyped", n, u"", 1, 0},
      {"AStartOutsideTheListStartsAtTheTop", n, u"c", 99, 5},
      {"AStartOfNoneStartsAtTheTop", n, u"a", 0, 1},
      {"AnEmptyList", {}, u"a", 1, 0},
  };
}

}  // namespace ostrel::testing
