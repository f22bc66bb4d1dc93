/*
 * Runs a table of texts through ShownText and compares each result with the cut expected, the
 * limit being counted in UTF-16 units and the ellipsis counting as one of them.
 */
#include "app/data/shown_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

struct ShownCase {
  const char* what;
  std::u16string text;
  std::u16string shown;
};

TEST(ShownTextTest, ALongFieldIsCutToTheLimitAndEndsInAnEllipsis) {
  const std::size_t n = kShownTextLimit;
  const std::u16string pair = u"\U0001F600";  // D83D DE00
  // A cut keeps n - 1 units and the ellipsis fills the last. A pair starting at unit n - 2 would
  // lose its second half, so it goes whole and the result is n - 1 long.
  const ShownCase cases[] = {
      {"empty", u"", u""},
      {"short", u"名前", u"名前"},
      {"exactly the limit", std::u16string(n, u'a'), std::u16string(n, u'a')},
      {"one over", std::u16string(n + 1, u'a'), std::u16string(n - 1, u'a') + u"…"},
      {"megabytes", std::u16string(4'000'000, u'x'), std::u16string(n - 1, u'x') + u"…"},
      {"a pair across the cut", std::u16string(n - 2, u'a') + pair + u"tail",
       std::u16string(n - 2, u'a') + u"…"},
      {"a pair just before the cut", std::u16string(n - 3, u'a') + pair + u"tail",
       std::u16string(n - 3, u'a') + pair + u"…"},
      {"a pair at the limit", std::u16string(n - 2, u'a') + pair, std::u16string(n - 2, u'a') + pair},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string shown = ShownText(c.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(shown.size(), n);
  }
}

}  // namespace
}  // namespace ostrel
