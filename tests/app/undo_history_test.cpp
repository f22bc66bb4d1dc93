/*
 * Drives undo and redo in two ways: through the main form with faked dialogs, and directly on the
 * history class with random changes. The form tests load a three-entry file, queue the answers a
 * command will need, send the key, menu click or drop, and then compare the list's entries, the
 * selection, the menu state and the number of questions asked. One parameterized test puts a
 * series of commands through the same round of undo and redo. The random test keeps full copies of
 * the list beside the history and compares the two after its undos and redos.
 */
#include "app/undo_history.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/frm_main.hpp"
#include "core/address_file.hpp"
#include "support/list_fixtures.hpp"
#include "support/main_window_rig.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::DialogButton;
using testing::Entries;
using testing::MainWindowRig;
using testing::Sandbox;
using testing::Typed;
using testing::WriteBytes;

// The names ascend while the URLs descend (z, y, x), so a sort by URL turns the order round and a
// row's position shows which column was used.
const AddressEntry kApple{u"apple", u"http://z.example/", u"果物", u"赤"};
const AddressEntry kBanana{u"banana", u"http://y.example/", u"果物", u"黄"};
const AddressEntry kCherry{u"cherry", u"http://x.example/", u"", u""};

// Three links, so an import adds several entries at once and a single undo has to take them all
// out.
const std::string kBookmarks =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
    "charset=UTF-8\">\n<DL><p>\n"
    "    <DT><A HREF=\"http://p/\">p</A>\n"
    "    <DT><A HREF=\"http://q/\">q</A>\n"
    "    <DT><A HREF=\"http://r/\">r</A>\n"
    "</DL><p>\n";

// The program over a data file of three entries, as the user meets it.
class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The escaped bytes are the file's encoding of the Japanese texts in kApple and kBanana; the
    // comparison after the load holds the two forms together.
    WriteBytes(file_, "apple,http://z.example/,\x89\xCA\x95\xA8,\x90\xD4\r\n"
                      "banana,http://y.example/,\x89\xCA\x95\xA8,\x89\xA9\r\n"
                      "cherry,http://x.example/,,\r\n");
    app_.form.Form_Load();
    ASSERT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kApple, kBanana, kCherry}));
  }
  void Press(ListKey key) {
    app_.form.lsvAddress_KeyDown(key);
  }
  void SelectName(std::u16string_view name) {
    // With no row of that name the selection stays as it was, so a misspelt name shows up only in
    // what the test checks later.
    for (std::int32_t i = 1; i <= app_.list.Count(); ++i) {
      if (app_.list.Item(i).Text() == name) app_.list.Select(&app_.list.Item(i));
    }
  }
  // Counts message boxes and dialogs together, so an equal count before and after a key proves
  // that neither was opened.
  std::size_t Asked() const { return app_.services.messages.size() + app_.services.dialogs.size(); }

  // The order of these members matters: file_ is built from dir_ and app_ from file_, and
  // destruction runs backwards, so the window rig goes before the directory it works in.
  Sandbox dir_;
  std::filesystem::path file_ = dir_ / "Address.adr";
  MainWindowRig app_{file_};
};

// One command of the user's, run as the user runs it.
struct CommandCase {
  const char* name;
  // Must change the list and leave exactly one step behind, because the test expects a single undo
  // to restore the old entries and grey the menu item.
  std::function<void(UndoTest&, MainWindowRig&, const Sandbox&)> run;
  // The entry that an undo brings back and selects (none: an undo only
  // takes entries out).
  std::optional<AddressEntry> brought_back;
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

// Makes the protected helpers public, since the lambdas of the cases are not members. They receive
// an UndoTest& and cast it down to this class, which is valid because the test passes its own
// *this.
class UndoEachCommandTest : public UndoTest, public ::testing::WithParamInterface<CommandCase> {
 public:
  using UndoTest::Press;
  using UndoTest::SelectName;
};

TEST_P(UndoEachCommandTest, CtrlZUndoesItWithoutAskingAndCtrlYOrCtrlShiftZRedoesIt) {
  const CommandCase& c = GetParam();
  const std::vector<AddressEntry> before = Entries(app_.list);
  EXPECT_FALSE(app_.view.MenuEnabled(MenuItem::mnuUndo)) << "nothing to undo at the start";
  c.run(*this, app_, dir_);
  const std::vector<AddressEntry> after = Entries(app_.list);
  ASSERT_NE(after, before) << "the command changed the list";
  EXPECT_TRUE(app_.view.MenuEnabled(MenuItem::mnuUndo));

  // Both counters are read after the command, whose own questions and scrolling must not count
  // against the undo.
  const std::size_t asked = Asked();
  const int shown = app_.view.selected_rows_shown;
  Press(ListKey::CtrlZ);
  EXPECT_EQ(Entries(app_.list), before);
  EXPECT_EQ(Asked(), asked) << "an undo asks nothing";
  EXPECT_FALSE(app_.view.MenuEnabled(MenuItem::mnuUndo)) << "greyed again: nothing left to undo";
  if (c.brought_back) {
    ASSERT_NE(app_.list.SelectedItem(), nullptr);
    EXPECT_EQ(app_.list.SelectedItem()->Entry(), *c.brought_back);
    EXPECT_EQ(app_.view.selected_rows_shown, shown + 1) << "scrolled into view";
  }

  Press(ListKey::CtrlY);
  EXPECT_EQ(Entries(app_.list), after);
  Press(ListKey::CtrlZ);
  EXPECT_EQ(Entries(app_.list), before);
  // This takes the only redo step again, so the Ctrl+Y after it finds nothing and must leave the
  // list alone.
  Press(ListKey::CtrlShiftZ);
  EXPECT_EQ(Entries(app_.list), after);
  Press(ListKey::CtrlY);
  EXPECT_EQ(Entries(app_.list), after) << "nothing left to redo";
  EXPECT_EQ(Asked(), asked);

  // The menu item undoes as Ctrl+Z does.
  app_.form.MenuClick(MenuItem::mnuUndo);
  EXPECT_EQ(Entries(app_.list), before);
  app_.form.MenuClick(MenuItem::mnuUndo);
  EXPECT_EQ(Entries(app_.list), before) << "with nothing to undo the item does nothing";
}

const AddressEntry kDate{u"date", u"http://d/", u"", u""};
const AddressEntry kBananaEdited{u"bananas", u"http://y.example/", u"", u"二本"};

INSTANTIATE_TEST_SUITE_P(
    Commands, UndoEachCommandTest,
    ::testing::Values(
        CommandCase{"AddByInsert",
                    [](UndoTest& t, MainWindowRig& app, const Sandbox&) {
                      // The dialog's answer is queued before the key is pressed, because the
                      // command asks for it while Press is still running.
                      app.services.dialog_scripts.push_back(Typed(u"date", u"http://d/", u"", u""));
                      static_cast<UndoEachCommandTest&>(t).Press(ListKey::Insert);
                    },
                    std::nullopt},
        CommandCase{"EditByF2",
                    [](UndoTest& t, MainWindowRig& app, const Sandbox&) {
                      static_cast<UndoEachCommandTest&>(t).SelectName(u"banana");
                      app.services.dialog_scripts.push_back(
                          Typed(u"bananas", u"http://y.example/", u"", u"二本"));
                      static_cast<UndoEachCommandTest&>(t).Press(ListKey::F2);
                    },
                    kBanana},
        CommandCase{"DeleteByTheKey",
                    [](UndoTest& t, MainWindowRig& app, const Sandbox&) {
                      static_cast<UndoEachCommandTest&>(t).SelectName(u"banana");
                      app.services.message_answers.push_back(Answer::Yes);
                      static_cast<UndoEachCommandTest&>(t).Press(ListKey::Delete);
                    },
                    kBanana},
        CommandCase{"DeleteFromTheMenu",
                    [](UndoTest& t, MainWindowRig& app, const Sandbox&) {
                      static_cast<UndoEachCommandTest&>(t).SelectName(u"apple");
                      app.services.message_answers.push_back(Answer::Yes);
                      app.form.MenuClick(MenuItem::mnuDelete);
                    },
                    kApple},
        CommandCase{"ImportOfADroppedBookmarkFileIsOneStep",
                    [](UndoTest&, MainWindowRig& app, const Sandbox& dir) {
                      WriteBytes(dir / "bookmarks.html", kBookmarks);
                      app.services.message_answers.push_back(Answer::Yes);
                      app.form.lsvAddress_OLEDragDrop(DropPayload{{dir / "bookmarks.html"}, {}});
                      // Three loaded entries and three links make six; the test's single Ctrl+Z
                      // must then bring the list back to three.
                      ASSERT_EQ(app.list.Count(), 6);
                    },
                    std::nullopt},
        CommandCase{"ADroppedLink",
                    [](UndoTest&, MainWindowRig& app, const Sandbox&) {
                      // An empty script accepts the dialog with the texts it already shows, here
                      // those taken from the dropped link.
                      app.services.dialog_scripts.push_back(testing::DialogScript{});
                      app.form.lsvAddress_OLEDragDrop(
                          DropPayload{{}, {DropFormat{"text/uri-list", "http://e.example/\r\n"}}});
                      ASSERT_EQ(app.list.Count(), 4);
                    },
                    std::nullopt},
        CommandCase{"ABackupChosenInTheMenu",
                    [](UndoTest&, MainWindowRig& app, const Sandbox& dir) {
                      // This apple shares its name and URL with kApple but has no category or
                      // comment, so as entries the two differ.
                      WriteBytes(dir / "old.adr", "elder,http://o/,,\r\napple,http://z.example/,,\r\n");
                      app.services.open_answers.push_back((dir / "old.adr").u16string());
                      app.services.message_answers.push_back(Answer::Yes);
                      app.form.MenuClick(MenuItem::mnuBackupImport);
                    },
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoTest, AnAddedOrDroppedEntryIsSelectedAndScrolledIntoView) {
  app_.services.dialog_scripts.push_back(Typed(u"date", u"http://d/", u"", u""));
  Press(ListKey::Insert);
  ASSERT_NE(app_.list.SelectedItem(), nullptr);
  EXPECT_EQ(app_.list.SelectedItem()->Entry(), kDate);
  EXPECT_EQ(app_.view.selected_rows_shown, 1);

  app_.services.dialog_scripts.push_back(testing::DialogScript{});
  app_.form.lsvAddress_OLEDragDrop(DropPayload{{}, {DropFormat{"text/uri-list", "http://e.example/\r\n"}}});
  ASSERT_NE(app_.list.SelectedItem(), nullptr);
  EXPECT_EQ(app_.list.SelectedItem()->SubItems(1), u"http://e.example/");
  // The counter runs on through the test: one showing for the insert, one for the drop and one for
  // the edit below.
  EXPECT_EQ(app_.view.selected_rows_shown, 2);

  // An edit that moves its row shows it where it went.
  SelectName(u"apple");
  app_.services.dialog_scripts.push_back(Typed(u"zebra", u"http://z.example/", u"", u""));
  Press(ListKey::F2);
  // Rows count from 1, so an index equal to Count() is the last row; the selection has to follow
  // the entry there from its old place at the top.
  EXPECT_EQ(app_.list.SelectedItem()->Index(), app_.list.Count());
  EXPECT_EQ(app_.view.selected_rows_shown, 3);
}

TEST_F(UndoTest, CommandsThatChangeNothingAreNoSteps) {
  // Cancel, an empty name, No to the question, an edit that keeps every text.
  app_.services.dialog_scripts.push_back(testing::DialogScript{{}, DialogButton::Cancel});
  Press(ListKey::Insert);
  SelectName(u"banana");
  app_.services.message_answers.push_back(Answer::No);
  Press(ListKey::Delete);
  // Accepting the dialog unchanged gives an edit with the same four texts, which must not become a
  // step.
  app_.services.dialog_scripts.push_back(testing::DialogScript{});
  Press(ListKey::F2);
  EXPECT_FALSE(app_.view.MenuEnabled(MenuItem::mnuUndo));
  Press(ListKey::CtrlZ);
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kApple, kBanana, kCherry}));
}

TEST_F(UndoTest, ANewChangeAfterAnUndoDropsTheRedoSteps) {
  SelectName(u"banana");
  app_.services.message_answers.push_back(Answer::Yes);
  Press(ListKey::Delete);
  Press(ListKey::CtrlZ);
  ASSERT_EQ(app_.list.Count(), 3);
  app_.services.dialog_scripts.push_back(Typed(u"date", u"http://d/", u"", u""));
  Press(ListKey::Insert);
  const std::vector<AddressEntry> with_date = Entries(app_.list);
  // The insert has emptied the redo side, so this finds nothing. The undo side holds only the
  // insert: the first Ctrl+Z takes date out and the second has no step left.
  Press(ListKey::CtrlY);
  EXPECT_EQ(Entries(app_.list), with_date) << "the undone delete is not made again";
  Press(ListKey::CtrlZ);
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kApple, kBanana, kCherry}));
  Press(ListKey::CtrlZ);
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kApple, kBanana, kCherry}))
      << "the delete was undone before: nothing older is left";
}

TEST_F(UndoTest, AnUndoAfterASortKeepsTheSortColumnAndShowsTheEntryWhereItSorts) {
  SelectName(u"banana");
  app_.services.message_answers.push_back(Answer::Yes);
  Press(ListKey::Delete);
  // The click counts columns from 1 and SortKey() from 0, so column 2 gives key 1. Cherry (x) and
  // apple (z) remain, and the undo must put banana (y) between them at row 2, not at its old place
  // by name.
  app_.form.lsvAddress_ColumnClick(2);  // URL: x, z
  Press(ListKey::CtrlZ);
  EXPECT_EQ(app_.list.SortKey(), 1);
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kCherry, kBanana, kApple}));
  ASSERT_NE(app_.list.SelectedItem(), nullptr);
  EXPECT_EQ(app_.list.SelectedItem()->Index(), 2);
  // An edit undone after a sort by its column takes its old place again.
  SelectName(u"cherry");
  // The new URL sorts after z.example, which moves cherry from row 1 to row 3; the undo has to
  // move it back as well as restore the text.
  app_.services.dialog_scripts.push_back(Typed(u"cherry", u"http://zz.example/", u"", u""));
  Press(ListKey::F2);
  EXPECT_EQ(app_.list.Item(3).Text(), u"cherry");
  Press(ListKey::CtrlZ);
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kCherry, kBanana, kApple}));
  EXPECT_EQ(app_.list.SelectedItem()->Index(), 1);
}

TEST_F(UndoTest, EveryStepSinceTheStartUndoesAndTheCloseWritesTheListAfterTheUndos) {
  for (int i = 0; i < 60; ++i) {
    // The two letters come from the remainder and the quotient by 26, so the 60 names differ: i =
    // 0 gives nAa, i = 27 gives nBb and i = 59 gives nHc.
    const std::u16string name = u"n" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
    app_.services.dialog_scripts.push_back(Typed(name, u"http://n/", u"", u""));
    Press(ListKey::Insert);
  }
  ASSERT_EQ(app_.list.Count(), 63);
  // 63 entries less 58 undone inserts leave 5. The two undos after that reach the loaded 3, and
  // the single redo makes 4, the count the saved file must have.
  for (int i = 0; i < 58; ++i) Press(ListKey::CtrlZ);
  EXPECT_EQ(app_.list.Count(), 5);
  EXPECT_TRUE(app_.view.MenuEnabled(MenuItem::mnuUndo));
  Press(ListKey::CtrlZ);
  Press(ListKey::CtrlZ);
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kApple, kBanana, kCherry}));
  EXPECT_FALSE(app_.view.MenuEnabled(MenuItem::mnuUndo));
  Press(ListKey::CtrlY);

  // The file is read only after the unload has succeeded, since the close is what writes it, and
  // into a separate list so that the comparison tests the bytes on disk.
  ASSERT_TRUE(app_.form.Form_Unload());
  AddressList read;
  ASSERT_TRUE(ReadAddressFile(file_, read, SystemCodec(), SystemFileOps()).ok());
  EXPECT_EQ(Entries(read), Entries(app_.list));
  EXPECT_EQ(read.Count(), 4);
}

// The history against the plainest correct one: a copy of the whole list
// kept after every change. Random changes, undos and redos, on a list with
// rows alike in all four texts, must give the copy's entries each time.
TEST(UndoHistoryDifferentialTest, MatchesKeepingACopyOfTheListAfterEveryChange) {
  // The fixed seed makes a run repeatable, and the traced step number tells where a failure
  // happened.
  std::mt19937 random(20);
  AddressList list;
  UndoHistory history;
  // Starts with one copy, of the empty list, so an undo is possible only while done holds more
  // than one copy. The last copy in undone is the next to redo.
  std::vector<std::vector<AddressEntry>> done{{}};  // done.back(): the list now
  std::vector<std::vector<AddressEntry>> undone;
  // Compares the entries without their order: the sort column may have changed since a copy was
  // taken, and undoing restores entries, not the column.
  const auto sorted = [](std::vector<AddressEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const AddressEntry& a, const AddressEntry& b) {
      return std::tie(a.Name, a.URL, a.Category, a.Comment) < std::tie(b.Name, b.URL, b.Category, b.Comment);
    });
    return entries;
  };
  const auto entry = [&] {
    // With 4 names, 2 URLs, 2 categories and an empty comment there are only 16 different entries,
    // so a longer list is bound to hold equal rows.
    const auto pick = [&](int n) { return std::u16string(1, static_cast<char16_t>(u'a' + random() % n)); };
    return AddressEntry{pick(4), pick(2), pick(2), u""};
  };
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const int what = static_cast<int>(random() % 7);
    ListChange change;
    // On an empty list a remove, an edit or a bulk fill becomes a plain add; the first two would
    // otherwise take a remainder by zero when they choose a row.
    if (what == 0 || (what <= 3 && list.Count() == 0)) {
      change.added.push_back(entry());
      list.AddTexts(change.added.back());
    } else if (what == 1) {
      AddressRow& row = list.Item(1 + static_cast<std::int32_t>(random() % list.Count()));
      // The entry is copied into the change before Remove takes its row out of the list.
      change.removed.push_back(row.Entry());
      list.Remove(row.Index());
    } else if (what == 2) {
      AddressRow& row = list.Item(1 + static_cast<std::int32_t>(random() % list.Count()));
      const AddressEntry now = entry();
      // An edit to the same texts is skipped before anything is recorded, so neither the history
      // nor the copies gain a step without effect.
      if (now == row.Entry()) continue;
      // An edit is recorded as one entry removed and one added in the same change. The old entry
      // has to be read before the setters below overwrite the row.
      change.removed.push_back(row.Entry());
      change.added.push_back(now);
      row.SetText(now.Name);
      row.SetSubItems(1, now.URL);
      row.SetSubItems(2, now.Category);
      row.SetSubItems(3, now.Comment);
    } else if (what == 3) {
      list.BeginBulk();
      // Adds 2 to 6 entries, recorded as a single change, so one undo must take out the whole
      // group.
      for (int i = static_cast<int>(random() % 5) + 2; i > 0; --i) {
        change.added.push_back(entry());
        list.AddTexts(change.added.back());
      }
      list.EndBulk();
    } else if (what == 4) {
      // Sorting is not recorded and does not clear the redo side, so undos and redos also run
      // under a sort column other than the one their change was made in.
      list.SetSortKey(static_cast<std::int16_t>(random() % 3));
      continue;
    } else if (what == 5) {
      EXPECT_EQ(history.CanUndo(), done.size() > 1);
      // Called even when there is nothing to undo; the comparison below then checks that the list
      // stayed as it was.
      history.Undo(list);
      if (done.size() > 1) {
        undone.push_back(done.back());
        done.pop_back();
      }
      ASSERT_EQ(sorted(Entries(list)), sorted(done.back()));
      continue;
    } else {
      EXPECT_EQ(history.CanRedo(), !undone.empty());
      history.Redo(list);
      if (!undone.empty()) {
        done.push_back(undone.back());
        undone.pop_back();
      }
      ASSERT_EQ(sorted(Entries(list)), sorted(done.back()));
      continue;
    }
    history.Record(std::move(change));
    // A new change drops what could be redone, on the copies' side as in the history; otherwise
    // the next CanRedo() check would disagree.
    undone.clear();
    done.push_back(Entries(list));
  }
  // Guards against a run that proves little: changes come up about four times as often as undos,
  // so many steps must remain at the end.
  EXPECT_GT(history.UndoSteps(), 10u);
}

}  // namespace
}  // namespace ostrel
