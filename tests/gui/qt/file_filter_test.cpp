/*
 * Feeds filter strings of the form description|pattern|description|pattern to QtNameFilters and
 * compares the resulting list of Qt name filters.
 */
#include "gui/qt/file_filter.hpp"

#include <gtest/gtest.h>

#include <QStringList>

#include "qt_test_support.hpp"

namespace ostrel::testing {
namespace {

struct FilterCase {
  const char* filter;
  QStringList expected;
};

TEST(QtNameFilters, MapsEachDescriptionAndPatternPair) {
  // A pattern is added in brackets unless the description already carries it: "(*.htm)" is not
  // repeated for *.htm, but gets "(*.html)" after it for *.html.
  const FilterCase cases[] = {
      {"Netscape Bookmark(*.htm)|*.htm", {"Netscape Bookmark(*.htm)"}},
      {"Opera Address(*.adr)|*.adr", {"Opera Address(*.adr)"}},
      {"Netscape Bookmark|*.htm", {"Netscape Bookmark (*.htm)"}},
      {"Pages (*.htm)|*.html", {"Pages (*.htm) (*.html)"}},
      {"Web pages|*.htm;*.html|All files|*.*", {"Web pages (*.htm *.html)", "All files (*.*)"}},
      {"Spaced| *.txt ; *.log ", {"Spaced (*.txt *.log)"}},
      {"Only a description", {"Only a description (*)"}},
      {"", {}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(QtNameFilters(QString::fromUtf8(c.filter)), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::testing
