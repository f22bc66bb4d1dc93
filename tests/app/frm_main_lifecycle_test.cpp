/*
 * Drives the main window through start, resize and close, and checks what it shows, stores and
 * writes. The tests put settings into a store and text into the address file, call the form's
 * handlers, and then read the fake view, the store, the file and a shared call log that proves the
 * order of the steps. Settings have to be in the store before Form_Load, which reads them and then
 * the file; Form_Unload saves them and then writes the file. Two parameterised suites cover
 * settings that do not convert and closes that are asked for twice. Where a test needs a fresh
 * run, it builds another window over the same file or store.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/settings_values.hpp"
#include "support/main_window_rig.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"

namespace ostrel {
namespace {

using testing::FileOp;
using testing::KindOf;
using testing::MainWindowRig;
using testing::ReadBytes;
using testing::Sandbox;
using testing::ToUtf8;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return sandbox_ / "Address.adr"; }
  // Writes past the form, under the application and section names it reads; it has an effect only
  // before Form_Load.
  void PutWindow(std::u16string_view key, std::u16string_view text) {
    app_.store->Put(u"Tamsarin", u"Window", key, text);
  }

  // Must stay ahead of app_, whose initialiser calls file() and so needs the sandbox path.
  Sandbox sandbox_;
  MainWindowRig app_{file()};
};

TEST_F(LifecycleTest, FirstStartWithoutSettingsUsesTheDefaults) {
  app_.form.Form_Load();
  // Smaller than the default window of 3000 by 4000, so the list's size below can only have come
  // from the client area.
  app_.view.client_width = 2970;
  app_.view.client_height = 3960;
  app_.form.Form_Resize();

  EXPECT_EQ(app_.view.top, 100.0f);
  EXPECT_EQ(app_.view.left, 100.0f);
  EXPECT_EQ(app_.view.width, 3000.0f);
  EXPECT_EQ(app_.view.height, 4000.0f);
  EXPECT_EQ(app_.view.topmost, false) << "the stacking is set explicitly even when not on top";
  EXPECT_FALSE(app_.view.checked[MenuItem::mnuAlwaysTopWindow]);
  ASSERT_TRUE(app_.view.list_rect);
  EXPECT_EQ(app_.view.list_rect->left, 0.0f);
  EXPECT_EQ(app_.view.list_rect->top, 0.0f);
  EXPECT_EQ(app_.view.list_rect->width, 2970.0f);
  EXPECT_EQ(app_.view.list_rect->height, 3960.0f);
  EXPECT_EQ(app_.list.Count(), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(file())) << "the address file is created";
  // No entries are invented for a first start: the new file is empty.
  EXPECT_EQ(ReadBytes(file()), "");
  EXPECT_TRUE(app_.services.messages.empty());
}

TEST_F(LifecycleTest, LoadReadsTheSettingsInOrderAndThenTheFile) {
  WriteBytes(file(), "a,http://a/,c,d\r\nb,http://b/,,\r\n");
  app_.form.Form_Load();
  // Each placement value is applied right after it is read. The menu check is first set to the
  // opposite of the saved value, here 1 for False, and then the stacking and the check go to the
  // saved value together. The file comes last, when the window already has its place.
  const Strings expected{
      "settings.Get(Tamsarin,Window,Top,100)",
      "view.SetTop(100)",
      "settings.Get(Tamsarin,Window,Left,100)",
      "view.SetLeft(100)",
      "settings.Get(Tamsarin,Window,Width,3000)",
      "view.SetWidth(3000)",
      "settings.Get(Tamsarin,Window,Height,4000)",
      "view.SetHeight(4000)",
      "settings.Get(Tamsarin,Window,AlwaysTop,False)",
      "view.SetMenuChecked(mnuAlwaysTopWindow,1)",
      "view.SetAlwaysOnTop(0)",
      "view.SetMenuChecked(mnuAlwaysTopWindow,0)",
      "files.ReadPieces(Address.adr)",
  };
  // The filter leaves out other calls, such as moves of the list, but keeps the order of those it
  // picks.
  EXPECT_EQ(app_.log.Starting({"settings.", "view.Set", "files.ReadPieces"}), expected);
  ASSERT_EQ(app_.list.Count(), 2);
  EXPECT_EQ(app_.list.Item(1).Entry(), (AddressEntry{u"a", u"http://a/", u"c", u"d"}));
}

TEST_F(LifecycleTest, SavedPlacementAndAlwaysTopAreRestored) {
  // Negative and fractional values are valid; the decimal sign is a point.
  PutWindow(u"Top", u"-450");
  PutWindow(u"Left", u"12.5");
  PutWindow(u"Width", u"6000");
  PutWindow(u"Height", u"7200");
  PutWindow(u"AlwaysTop", u"True");
  app_.form.Form_Load();
  EXPECT_EQ(app_.view.top, -450.0f);
  EXPECT_EQ(app_.view.left, 12.5f);
  EXPECT_EQ(app_.view.width, 6000.0f);
  EXPECT_EQ(app_.view.height, 7200.0f);
  EXPECT_EQ(app_.view.topmost, true);
  EXPECT_TRUE(app_.view.checked[MenuItem::mnuAlwaysTopWindow]);
  // The stacking is set once, straight to the saved state, with no step through the other one.
  EXPECT_EQ(app_.log.Starting("view.SetAlwaysOnTop"), Strings{"view.SetAlwaysOnTop(1)"});

  // One click: not on top, check clear; the close then saves "False".
  app_.form.mnuAlwaysTopWindow_Click();
  EXPECT_EQ(app_.view.topmost, false);
  EXPECT_FALSE(app_.view.checked[MenuItem::mnuAlwaysTopWindow]);
  ASSERT_TRUE(app_.form.Form_Unload());
  // The store gets the word False, the same form that the load reads.
  EXPECT_EQ(app_.store->Value(u"Tamsarin", u"Window", u"AlwaysTop"), u"False");
}

// A placement saved on a screen that is gone opens on the one that is
// there, with its size; one that shows any part of the window is kept.
TEST_F(LifecycleTest, APlacementOffEveryScreenMovesOntoOne) {
  // The saved texts and the place where the window must open, all in twips.
  struct Case {
    const char* left;
    const char* top;
    float placed_left, placed_top;
  };
  // The window is 3000 wide and the screen ends at 28800, so the furthest left that fits is 25800.
  // At -2985 it reaches to 15, which is one pixel, and it stays put. 600000 twips are 40000
  // pixels, above the 32767 that a signed 16-bit position can hold, so the value must be brought
  // onto the screen before it gets that narrow.
  const Case cases[] = {
      {"-2985", "1500", -2985, 1500},   // one pixel of it on the screen
      {"40000", "1500", 25800, 1500},   // right of the screen
      {"-90000", "-90000", 0, 450},     // up and to the left, above the panel
      {"600000", "1500", 25800, 1500},  // beyond what a 16-bit position holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    // A new window for each case, so that no placement carries over from the one before.
    MainWindowRig app(file());
    // Left, top, width and height at 15 twips to the pixel: 1920 is 28800, 1050 is 15750, and the
    // panel's 30 are 450.
    app.view.work_areas = {{0, 450, 28800, 15750}};  // 1920 x 1050 pixels below a 30-pixel panel
    // Widens the text character by character, which is right because it holds nothing but ASCII.
    app.store->Put(u"Tamsarin", u"Window", u"Left", std::u16string(c.left, c.left + std::strlen(c.left)));
    app.store->Put(u"Tamsarin", u"Window", u"Top", std::u16string(c.top, c.top + std::strlen(c.top)));
    app.form.Form_Load();
    EXPECT_EQ(app.view.left, c.placed_left);
    EXPECT_EQ(app.view.top, c.placed_top);
    EXPECT_EQ(app.view.width, 3000.0f);
    EXPECT_EQ(app.view.height, 4000.0f);
  }
}

TEST_F(LifecycleTest, TwoTogglesLeaveStackingAndCheckAsTheyWere) {
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved True" : "saved False");
    MainWindowRig app(file());
    app.store->Put(u"Tamsarin", u"Window", u"AlwaysTop", saved ? u"True" : u"False");
    app.form.Form_Load();
    app.form.mnuAlwaysTopWindow_Click();
    EXPECT_NE(app.view.topmost, saved);
    app.form.mnuAlwaysTopWindow_Click();
    EXPECT_EQ(app.view.topmost, saved);
    EXPECT_EQ(app.view.checked[MenuItem::mnuAlwaysTopWindow], saved);
    // One call comes from the load and one from each click, and they alternate, so no click is
    // swallowed or doubled.
    EXPECT_EQ(app.log.Starting("view.SetAlwaysOnTop"),
              saved
                  ? (Strings{"view.SetAlwaysOnTop(1)", "view.SetAlwaysOnTop(0)", "view.SetAlwaysOnTop(1)"})
                  : (Strings{"view.SetAlwaysOnTop(0)", "view.SetAlwaysOnTop(1)", "view.SetAlwaysOnTop(0)"}));
  }
}

// A settings text that does not convert gives that key's default, and the
// other keys keep their saved values.
struct GarbageCase {
  // Used as the test's name, so it may hold only letters, digits and underscores.
  const char* what;
  std::u16string text;
  friend void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.what; }
};

// The fixture is already a GoogleTest test, so the parameter comes in through the interface class
// and not through a second test base.
class GarbageSettingTest : public LifecycleTest, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(GarbageSettingTest, EveryKeyFallsBackToItsDefault) {
  // All five keys get the same text, the Boolean one too, so each kind of conversion has to refuse
  // it.
  for (auto key : {u"Top", u"Left", u"Width", u"Height", u"AlwaysTop"}) PutWindow(key, GetParam().text);
  app_.form.Form_Load();
  EXPECT_EQ(app_.view.top, 100.0f);
  EXPECT_EQ(app_.view.left, 100.0f);
  EXPECT_EQ(app_.view.width, 3000.0f);
  EXPECT_EQ(app_.view.height, 4000.0f);
  EXPECT_EQ(app_.view.topmost, false);
  EXPECT_FALSE(app_.view.checked[MenuItem::mnuAlwaysTopWindow]);
}

// 1e39 is a valid number but above a float's largest value of about 3.4e38. "12,5" must not be
// read as 12 by stopping at the comma. The huge text is 1048576 nines and a letter, so its end
// decides that it is not a number.
INSTANTIATE_TEST_SUITE_P(Texts, GarbageSettingTest,
                         ::testing::Values(GarbageCase{"Letters", u"abc"}, GarbageCase{"Empty", u""},
                                           GarbageCase{"TooLargeForAFloat", u"1e39"},
                                           GarbageCase{"NaN", u"NaN"}, GarbageCase{"Infinity", u"inf"},
                                           GarbageCase{"CommaDecimal", u"12,5"},
                                           GarbageCase{"FullWidthDigits", u"１２"},
                                           GarbageCase{"HugeText", std::u16string(1 << 20, u'9') + u"x"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LifecycleTest, UnloadSavesTheFiveSettingsInOrderThenWritesTheFile) {
  app_.form.Form_Load();
  app_.AddRow(u"name", u"http://x/", u"cat", u"comment");
  // The values cover a negative, a fraction, a whole number, and 0.1, which a float cannot hold
  // exactly.
  app_.view.top = -15;
  app_.view.left = 1234.5f;
  app_.view.width = 4500;
  app_.view.height = 0.1f;
  // Drops the calls of the load, so that what follows is the close alone.
  app_.log.Clear();

  ASSERT_TRUE(app_.form.Form_Unload());

  // The texts are the short forms: 0.1 must not turn into the long decimal expansion of the
  // nearest float, and 4500 gets no decimal point.
  const Strings saves{
      "settings.Save(Tamsarin,Window,Top,-15)",         "settings.Save(Tamsarin,Window,Left,1234.5)",
      "settings.Save(Tamsarin,Window,Width,4500)",      "settings.Save(Tamsarin,Window,Height,0.1)",
      "settings.Save(Tamsarin,Window,AlwaysTop,False)",
  };
  const Strings log = app_.log.Starting({"settings.", "files."});
  // At least one file call must follow the settings. This also makes the slice of five below
  // valid.
  ASSERT_GT(log.size(), saves.size());
  EXPECT_EQ(Strings(log.begin(), log.begin() + 5), saves);
  // rfind from position 0 can match only at the start, so this tests the prefix: no setting is
  // saved once the file work has begun.
  for (std::size_t i = 5; i < log.size(); ++i) EXPECT_EQ(log[i].rfind("files.", 0), 0u) << log[i];
  EXPECT_EQ(ReadBytes(file()), "name,http://x/,cat,comment\r\n");
  EXPECT_TRUE(app_.services.messages.empty());
}

TEST_F(LifecycleTest, TheFileFollowsTheSortColumnAtTheClose) {
  app_.form.Form_Load();
  app_.AddRow(u"a", u"http://3/");
  app_.AddRow(u"b", u"http://1/");
  app_.AddRow(u"c", u"http://2/");
  // Column 2 holds the URLs, whose order differs from that of the names. The file must follow the
  // sorted list, not the order in which the rows were added.
  app_.form.lsvAddress_ColumnClick(2);
  ASSERT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(ReadBytes(file()), "b,http://1/,,\r\nc,http://2/,,\r\na,http://3/,,\r\n");
}

TEST_F(LifecycleTest, PlacementComesBackInTheNextRun) {
  app_.form.Form_Load();
  app_.view.top = 2345.25f;
  app_.view.left = -7000;
  app_.view.width = 3001;
  // Not exact in binary, so it comes back equal only if the saved text identifies the same float.
  app_.view.height = 0.2f;
  app_.form.mnuAlwaysTopWindow_Click();
  app_.AddRow(u"kept", u"http://k/");
  ASSERT_TRUE(app_.form.Form_Unload());

  // The same store and the same file, but a new window: this stands for the next start of the
  // program.
  MainWindowRig next(file(), app_.store);
  next.form.Form_Load();
  EXPECT_EQ(next.view.top, 2345.25f);
  EXPECT_EQ(next.view.left, -7000.0f);
  EXPECT_EQ(next.view.width, 3001.0f);
  EXPECT_EQ(next.view.height, 0.2f);
  EXPECT_EQ(next.view.topmost, true);
  ASSERT_EQ(next.list.Count(), 1);
  EXPECT_EQ(next.list.Item(1).Text(), u"kept");
}

TEST_F(LifecycleTest, ExitAndACloseByThePlatformSaveTheSameThings) {
  // Runs one whole session in a sandbox of its own and returns the log of its close, so the two
  // ways of closing can be compared step by step.
  auto run = [&](bool through_exit) {
    Sandbox box;
    MainWindowRig app(box / "Address.adr");
    app.form.Form_Load();
    app.AddRow(u"x", u"http://x/");
    app.view.top = 300;
    app.log.Clear();
    bool closed = false;
    if (through_exit) {
      // Exit does not save by itself. It asks the view to unload, and the view calls back into
      // Form_Unload, which is what this hook stands for.
      app.view.on_unload = [&] { closed = app.form.Form_Unload(); };
      app.form.MenuClick(MenuItem::mnuExit);
      // Exit must ask for the unload once; a second request would start another close.
      EXPECT_EQ(app.view.unloads, 1);
    } else {
      closed = app.form.Form_Unload();
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(ReadBytes(box / "Address.adr"), "x,http://x/,,\r\n");
    Strings log = app.log.Starting({"settings.", "files."});
    // Temporary file names differ from run to run.
    for (std::string& entry : log) entry = entry.substr(0, entry.find("Address.adr") + 11);
    return log;
  };
  EXPECT_EQ(run(true), run(false));
}

TEST_F(LifecycleTest, ResizeKeepsTheListOverTheWholeClientArea) {
  // Includes an empty client area and a fractional width, which must reach the list unchanged.
  const std::pair<float, float> sizes[] = {{2880, 3600}, {15, 15}, {0, 0}, {19200.5f, 10800}};
  for (auto [w, h] : sizes) {
    app_.view.client_width = w;
    app_.view.client_height = h;
    app_.form.Form_Resize();
    ASSERT_TRUE(app_.view.list_rect);
    EXPECT_EQ(app_.view.list_rect->left, 0.0f);
    EXPECT_EQ(app_.view.list_rect->top, 0.0f);
    EXPECT_EQ(app_.view.list_rect->width, w);
    EXPECT_EQ(app_.view.list_rect->height, h);
  }
  // One move for each resize, also for the empty size.
  EXPECT_EQ(app_.log.Starting("view.MoveList").size(), std::size(sizes));
}

TEST_F(LifecycleTest, ASettingsStoreThatCannotBeWrittenIsToldOnceAndTheFileIsStillWritten) {
  app_.form.Form_Load();
  // From here on, each save into the Window section fails with this text.
  app_.store->FailSection(u"Window", u"レジストリに書き込めません。");
  app_.AddRow(u"x");
  EXPECT_TRUE(app_.form.Form_Unload());
  // Five saves fail, but the user gets one message and not five.
  ASSERT_EQ(app_.services.messages.size(), 1u);
  // The window's own sentence, a line break, and then the reason given by the store.
  EXPECT_EQ(app_.services.messages[0].text,
            u"ウィンドウの設定を保存できませんでした。\r\nレジストリに書き込めません。");
  EXPECT_EQ(KindOf(app_.services.messages[0]), "Info+Ok");
  EXPECT_EQ(app_.log.Starting("settings.Save").size(), 5u) << "every key is still tried";
  EXPECT_EQ(ReadBytes(file()), "x,,,\r\n");
}

// --- Closing once ------------------------------------------------------------

// The window may be asked to close again and again: by Exit, by the window
// system, by the end of the desktop session, also while the first close is
// still asking. The first close that agrees is the only one that saves.
struct CloseCase {
  const char* what;
  // The save fails, so that the first close asks whether to close anyway.
  bool write_fails;
  // Used up in order, one for each question: Yes closes without a saved file, No keeps the window.
  std::vector<Answer> answers;
  bool second_close_inside_the_question;
  bool heals_before_second;  // the save works again for the second close
  bool first_closes, second_closes;
  // A close that gets as far as saving writes five settings, so 5 means one such close and 10
  // means two.
  std::size_t settings_saves;  // by both closes together
  std::size_t questions;
  // The exact bytes; an empty text means that the file is as the load created it.
  const char* file_after;
  friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.what; }
};

class CloseOnceTest : public LifecycleTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseOnceTest, OnlyTheFirstCloseThatAgreesSaves) {
  const CloseCase& c = GetParam();
  app_.form.Form_Load();
  app_.AddRow(u"x");
  // The write fails at the step that puts the new content in the place of the old, so the address
  // file itself keeps what it held.
  if (c.write_fails) app_.files.Fail(FileOp::Replace);
  app_.services.message_answers.assign(c.answers.begin(), c.answers.end());
  bool inner = false;
  bool inner_ran = false;
  if (c.second_close_inside_the_question) {
    // Runs while the question is open, so this second close is nested inside the first, on the
    // same call stack.
    app_.services.while_message_open = [&] {
      inner_ran = true;
      inner = app_.form.Form_Unload();
    };
  }
  const bool first = app_.form.Form_Unload();
  if (c.heals_before_second) app_.files.Heal();
  // The nested close has already given its answer; otherwise the second close is made now, after
  // the first has returned.
  const bool second = c.second_close_inside_the_question ? inner : app_.form.Form_Unload();
  // Without this, a case whose question was never asked would pass without testing the nested
  // close.
  EXPECT_EQ(inner_ran, c.second_close_inside_the_question);
  EXPECT_EQ(first, c.first_closes);
  EXPECT_EQ(second, c.second_closes);
  // The form counts as unloaded once either close has agreed, and not before.
  EXPECT_EQ(app_.form.Unloaded(), c.first_closes || c.second_closes);
  EXPECT_EQ(app_.log.Starting("settings.Save").size(), c.settings_saves);
  EXPECT_EQ(app_.services.messages.size(), c.questions);
  EXPECT_EQ(ReadBytes(file()), c.file_after);
}

// In the first case the second close returns true but adds no saves, so the count stays at 5. In
// the second, the nested close is refused and saves nothing, and the outer Yes then closes. In the
// third, No keeps the window and the next close saves again, 10 in all, this time with the file.
// In the last, both closes fail and ask, which gives 10 saves and 2 questions.
INSTANTIATE_TEST_SUITE_P(
    Closes, CloseOnceTest,
    ::testing::Values(
        CloseCase{"AfterTheWindowWentNothingMoreIsSaved", false, {}, false, false, true, true, 5, 0, "x,,,\r\n"},
        // Yes closes without saving: the file stays as it was.
        CloseCase{"ACloseWhileTheFirstAsksKeepsTheWindowAndTheFirstDecides",
                  true,
                  {Answer::Yes},
                  true,
                  false,
                  true,
                  false,
                  5,
                  1,
                  ""},
        CloseCase{"ACloseThatKeptTheWindowLeavesTheNextOneToSave",
                  true,
                  {Answer::No},
                  false,
                  true,
                  false,
                  true,
                  10,
                  1,
                  "x,,,\r\n"},
        CloseCase{"KeptTwiceTheFileStays",
                  true,
                  {Answer::No, Answer::No},
                  false,
                  false,
                  false,
                  false,
                  10,
                  2,
                  ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LifecycleTest, ACloseThatFailedWithAnExceptionLeavesTheNextOneToSave) {
  app_.form.Form_Load();
  app_.AddRow(u"x");
  // The failing write makes the close ask its question, which is where the hook below can throw.
  app_.files.Fail(FileOp::Replace);
  app_.services.message_answers = {Answer::Yes};
  app_.services.while_message_open = [] { throw std::runtime_error("the window system failed"); };
  // The exception comes out of the open question, so neither answer was given and the close has
  // not been agreed to.
  EXPECT_THROW(static_cast<void>(app_.form.Form_Unload()), std::runtime_error);
  // A mark that the window is closing or gone must not survive the exception, or the next close
  // would be taken for a nested or a repeated one and save nothing.
  EXPECT_FALSE(app_.form.Unloaded());
  app_.files.Heal();
  // Removed, so that it cannot throw again during the close that has to succeed.
  app_.services.while_message_open = nullptr;
  EXPECT_TRUE(app_.form.Form_Unload());
  EXPECT_EQ(ReadBytes(file()), "x,,,\r\n");
}

}  // namespace
}  // namespace ostrel
