// The find field's handlers: opening and closing, what typing shows and
// counts, Enter and Down from the field, and the commands while filtered
// acting on the entry under the selection, with the file and the exports
// still holding every entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data/main_window_data.hpp"
#include "support/main_window_rig.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"

namespace ostrel {
namespace {

using testing::MainWindowRig;
using testing::ReadBytes;
using testing::Sandbox;

// A window with three entries and a browser path, on which the tests press keys and type queries.
// The list in app_.list holds all the entries, app_.shown those in sight, and both count from 1.
class FindTest : public ::testing::Test {
 protected:
  FindTest() {
    // In name order: 1 ガイド, 2 ニュース, 3 天気予報.
    guide_ = &app_.AddRow(u"ガイド", u"https://guide.example/", u"旅行", u"");
    // The category is the row's own name in half-width katakana, while the weather row has the
    // same word in full width, so one query can test that the width makes no difference.
    news_ = &app_.AddRow(u"ニュース", u"https://news.example/", u"ﾆｭｰｽ", u"毎朝");
    weather_ = &app_.AddRow(u"天気予報", u"https://tenki.example/", u"ニュース", u"");
    // Enter needs a browser path before it can launch anything. The result is dropped on purpose,
    // hence the cast.
    static_cast<void>(app_.store->Save(u"Tamsarin", u"Browse", u"Path", u"/usr/bin/browser"));
  }

  // Goes through the key handler of the list, as a user would, rather than through a shortcut into
  // the form.
  void Open() { app_.form.lsvAddress_KeyDown(ListKey::CtrlF); }

  std::vector<std::u16string> ShownNames() const {
    std::vector<std::u16string> names;
    for (std::int32_t p = 1; p <= app_.shown.Count(); ++p) names.emplace_back(app_.shown.Item(p).Text());
    return names;
  }

  // Declared before app_, so the folder is there when the window is built and goes away after it.
  Sandbox sandbox_;
  MainWindowRig app_{sandbox_ / "Address.adr"};
  // These point at rows owned by the list and must not be read once a test has deleted the row.
  AddressRow* guide_;
  AddressRow* news_;
  AddressRow* weather_;
};

TEST_F(FindTest, CtrlFShowsTheFieldAlongTheBottomWithTheCount) {
  Open();
  EXPECT_TRUE(app_.form.FindOpen());
  EXPECT_TRUE(app_.view.find_shown);
  const float h = app_.view.client_height;
  // Both rectangles are optional and are dereferenced below, so a missing one has to end the test
  // here.
  ASSERT_TRUE(app_.view.find_rect && app_.view.list_rect);
  EXPECT_EQ(app_.view.find_rect->top, h - kFindFieldHeightTwips);
  EXPECT_EQ(app_.view.find_rect->height, kFindFieldHeightTwips);
  // The list's height equals the top of the find field, so the two meet without a gap or an
  // overlap.
  EXPECT_EQ(app_.view.list_rect->height, h - kFindFieldHeightTwips);
  // Shown entries, a slash, then all entries.
  EXPECT_EQ(app_.view.find_count, u"3/3");
  // A resize keeps the split while the field is open.
  app_.view.client_height = 6000;
  app_.form.Form_Resize();
  EXPECT_EQ(app_.view.find_rect->top, 6000 - kFindFieldHeightTwips);
}

TEST_F(FindTest, TypingShowsTheMatchesOfEveryWordAndCountsThem) {
  Open();
  // The query is in hiragana and the entries are in katakana, so this also checks that the two
  // scripts match each other.
  app_.form.txtFind_Change(u"にゅーす");  // the name of one, the category of two
  EXPECT_EQ(ShownNames(), (std::vector<std::u16string>{u"ニュース", u"天気予報"}));
  EXPECT_EQ(app_.view.find_count, u"2/3");
  // The words are parted by a full-width space. The second one stands in the comment of the news
  // row alone, so words may match in different fields but all of them must match.
  app_.form.txtFind_Change(u"にゅーす　毎朝");
  EXPECT_EQ(ShownNames(), (std::vector<std::u16string>{u"ニュース"}));
  EXPECT_EQ(app_.view.find_count, u"1/3");
}

TEST_F(FindTest, ASelectedRowThatIsHiddenIsNoLongerSelected) {
  app_.list.Select(guide_);
  Open();
  // Found in the weather row's URL alone, so the selected guide row drops out of sight.
  app_.form.txtFind_Change(u"tenki");
  EXPECT_EQ(app_.list.SelectedItem(), nullptr);
  // Delete now has nothing to act on: the hidden entry stays.
  app_.form.lsvAddress_KeyDown(ListKey::Delete);
  EXPECT_EQ(app_.list.Count(), 3);
}

TEST_F(FindTest, EnterOpensTheFirstShownRowsUrl) {
  Open();
  // "example" is in all three URLs and the second word in two rows, so the news row comes first
  // among two matches.
  app_.form.txtFind_Change(u"example ﾆｭｰｽ");
  app_.form.txtFind_KeyDown(FindKey::Enter);
  ASSERT_EQ(app_.services.launches.size(), 1u);
  const LaunchCommand& launch = app_.services.launches[0];
  // The URL is the last argument; the test for an empty list guards the call of back().
  EXPECT_TRUE(!launch.argv.empty() && launch.argv.back() == u"https://news.example/");
  // Enter also selects the row it opened.
  EXPECT_EQ(app_.list.SelectedItem(), news_);
  // With nothing shown, Enter opens nothing.
  app_.form.txtFind_Change(u"nothing-like-it");
  app_.form.txtFind_KeyDown(FindKey::Enter);
  EXPECT_EQ(app_.services.launches.size(), 1u);
}

TEST_F(FindTest, DownSelectsTheFirstShownRowInTheList) {
  Open();
  app_.form.txtFind_Change(u"ニュース");
  app_.form.txtFind_KeyDown(FindKey::Down);
  EXPECT_EQ(app_.list.SelectedItem(), news_);
  // Down hands the keyboard over to the list, so the next keys go to its handler.
  EXPECT_TRUE(app_.view.list_focused);
}

TEST_F(FindTest, CommandsActOnTheEntryUnderTheSelection) {
  Open();
  app_.form.txtFind_Change(u"tenki");  // shown row 1 is row 3 of the list
  app_.form.txtFind_KeyDown(FindKey::Down);
  ASSERT_EQ(app_.list.SelectedItem(), weather_);
  // The keyboard's popup opens at the row where it is shown.
  app_.form.lsvAddress_KeyDown(ListKey::MenuKey);
  // The position among the shown rows, 1, and not the row's place in the whole list, 3: the popup
  // must open where the user sees the row.
  EXPECT_EQ(app_.view.keyboard_popup_rows, (std::vector<std::int32_t>{1}));
  // F2 edits it.
  app_.services.dialog_scripts.push_back(
      testing::Typed(u"天気", u"https://tenki.example/", u"ニュース", u"", testing::DialogButton::Ok));
  // The new name drops nothing that the query needs: "tenki" is still in the URL, so the row stays
  // shown and selected for the deletion below.
  app_.form.lsvAddress_KeyDown(ListKey::F2);
  // The edit changes the row in place, so the pointer taken at the start still reaches it.
  EXPECT_EQ(weather_->Text(), u"天気");
  EXPECT_EQ(guide_->Text(), u"ガイド");
  // Delete deletes it, after its question, and only it.
  app_.services.message_answers.push_back(Answer::Yes);
  // The row behind weather_ is gone after this; the checks below go through the list instead.
  app_.form.lsvAddress_KeyDown(ListKey::Delete);
  ASSERT_EQ(app_.list.Count(), 2);
  EXPECT_EQ(app_.list.Item(1).Text(), u"ガイド");
  EXPECT_EQ(app_.list.Item(2).Text(), u"ニュース");
  // Nothing matches "tenki" any more, and two entries are left in all.
  EXPECT_EQ(app_.view.find_count, u"0/2");
}

TEST_F(FindTest, AnAddedEntryThatDoesNotMatchStaysInSightUntilTheQueryChanges) {
  Open();
  app_.form.txtFind_Change(u"guide");
  app_.services.dialog_scripts.push_back(
      testing::Typed(u"地図", u"https://map.example/", u"", u"", testing::DialogButton::Ok));
  app_.form.mnuAdd_Click();
  // The new row has "guide" in none of its fields, yet a user who has just added it must see it.
  EXPECT_EQ(ShownNames(), (std::vector<std::u16string>{u"ガイド", u"地図"}));
  EXPECT_EQ(app_.view.find_count, u"2/4");
  // The longer query still matches the guide row's URL, so what disappears is just the row that
  // had been kept in sight.
  app_.form.txtFind_Change(u"guide.");
  EXPECT_EQ(ShownNames(), (std::vector<std::u16string>{u"ガイド"}));
}

TEST_F(FindTest, EscapeShowsEveryRowAndKeepsTheSelection) {
  app_.list.Select(guide_);
  Open();
  app_.form.txtFind_Change(u"ニュース");
  app_.form.txtFind_KeyDown(FindKey::Escape);
  EXPECT_FALSE(app_.form.FindOpen());
  EXPECT_FALSE(app_.view.find_shown);
  EXPECT_EQ(app_.shown.Count(), 3);
  EXPECT_EQ(app_.list.SelectedItem(), guide_) << "the row selected before the find, hidden by it";
  // With the field closed, the list takes back the strip at the bottom.
  EXPECT_EQ(app_.view.list_rect->height, app_.view.client_height);

  // A row picked among the matches stays selected.
  Open();
  app_.form.txtFind_Change(u"ニュース");
  app_.form.txtFind_KeyDown(FindKey::Down);
  // Escape pressed in the list closes the find as it does in the field. The row picked during the
  // find now wins over guide_, which was selected before it.
  app_.form.lsvAddress_KeyDown(ListKey::Escape);
  EXPECT_FALSE(app_.form.FindOpen());
  EXPECT_EQ(app_.list.SelectedItem(), news_);
}

TEST_F(FindTest, EscapeSelectsNothingWhenTheRowSelectedBeforeIsGone) {
  app_.list.Select(guide_);
  Open();
  app_.form.txtFind_Change(u"ガイド");
  app_.form.txtFind_KeyDown(FindKey::Down);
  app_.services.message_answers.push_back(Answer::Yes);
  // Deletes the very row that was selected when the find opened, so closing it has no row to
  // return to and must not reach for the deleted one.
  app_.form.mnuDelete_Click();
  app_.form.txtFind_KeyDown(FindKey::Escape);
  EXPECT_EQ(app_.list.SelectedItem(), nullptr);
  EXPECT_EQ(app_.list.Count(), 2);
}

TEST_F(FindTest, AnUndoneChangeToAHiddenRowShowsItSelected) {
  app_.list.Select(guide_);
  app_.services.dialog_scripts.push_back(
      testing::Typed(u"ガイドブック", u"https://guide.example/", u"旅行", u"", testing::DialogButton::Ok));
  // The edit is made before the find opens, so the later undo touches a row that the query hides.
  app_.form.mnuEdit_Click();
  Open();
  app_.form.txtFind_Change(u"tenki");  // the edited row is hidden
  ASSERT_EQ(ShownNames(), (std::vector<std::u16string>{u"天気予報"}));
  app_.form.lsvAddress_KeyDown(ListKey::CtrlZ);
  EXPECT_EQ(guide_->Text(), u"ガイド");
  EXPECT_EQ(app_.list.SelectedItem(), guide_);
  // Positions count from 1, and 0 means that the row is not shown.
  EXPECT_NE(app_.shown.PositionOf(*guide_), 0) << "the selected row is in sight";
  // The weather row matches, and the restored row is shown beside it without matching.
  EXPECT_EQ(app_.view.find_count, u"2/3");
}

TEST_F(FindTest, TheFileAndTheExportsHoldEveryEntryWhileFiltered) {
  Open();
  app_.form.txtFind_Change(u"tenki");
  ASSERT_EQ(app_.shown.Count(), 1);
  app_.services.save_answers.push_back((sandbox_ / "out.htm").u16string());
  // The export walks the whole list and also sorts; neither may depend on or disturb the one row
  // that is shown.
  app_.form.mnuNetscapeConv_Click();
  const std::string exported = ReadBytes(sandbox_ / "out.htm");
  for (const char* url : {"https://guide.example/", "https://news.example/", "https://tenki.example/"})
    EXPECT_NE(exported.find(url), std::string::npos) << url;
  EXPECT_EQ(app_.shown.Count(), 1) << "the export's sort leaves the find as it was";
  // The close writes the address file while the find is still open.
  ASSERT_TRUE(app_.form.Form_Unload());
  const std::string file = ReadBytes(sandbox_ / "Address.adr");
  for (const char* url : {"https://guide.example/", "https://news.example/", "https://tenki.example/"})
    EXPECT_NE(file.find(url), std::string::npos) << url;
}

}  // namespace
}  // namespace ostrel
