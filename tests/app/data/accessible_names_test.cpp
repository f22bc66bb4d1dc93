/*
 * Checks the accessible names of the entry dialog's controls, first the rule that takes the marks
 * out of a caption, then the table of controls, where a box must be named like its label.
 */
#include "app/data/accessible_names.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/call_log.hpp"

namespace ostrel {
namespace {

using testing::ToUtf8;

TEST(AccessibleNamesTest, CaptionsLoseTheirAccessKeyMarks) {
  struct Case {
    std::u16string_view caption;
    std::u16string_view name;
  };
  // A pair gives one ampersand and a single one is dropped: in &&&x the first two leave &, the
  // third marks x, and &x remains.
  const Case cases[] = {
      {u"登録名(&N)", u"登録名(N)"},
      {u"&OK", u"OK"},
      {u"キャンセル", u"キャンセル"},
      {u"A && B", u"A & B"},
      {u"&&&x", u"&x"},
      {u"末尾&", u"末尾"},  // a mark with nothing after it
      {u"&", u""},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToUtf8(AccessibleName(c.caption)), ToUtf8(c.name)) << ToUtf8(c.caption);
}

TEST(AccessibleNamesTest, EveryControlOfTheEntryDialogHasANameAndEachBoxItsLabels) {
  const std::map<std::string_view, std::string> expected{
      {"lblName", "登録名(N)"},      {"txtName", "登録名(N)"},       {"lblURL", "URL(U)"},
      {"txtURL", "URL(U)"},          {"lblCategory", "カテゴリ(C)"}, {"txtCategory", "カテゴリ(C)"},
      {"lblComment", "コメント(O)"}, {"txtComment", "コメント(O)"},  {"Command1", "OK"},
      {"Command2", "キャンセル"},
  };
  // With equal sizes, a control that replaces another makes at() throw.
  ASSERT_EQ(expected.size(), kEditControls.size());
  for (const EditControlSpec& control : kEditControls) {
    EXPECT_EQ(ToUtf8(AccessibleName(control)), expected.at(control.name)) << control.name;
  }
}

}  // namespace
}  // namespace ostrel
