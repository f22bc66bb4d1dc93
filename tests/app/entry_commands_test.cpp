/*
 * Runs the add, edit and delete commands against an in-memory address list and a fake set of
 * window services, so no real dialog or message box opens. A test queues what the user will do, as
 * a dialog script or a message answer, calls one command, and then checks the list together with
 * what the fake recorded. The queue has to be filled before the call, because the command shows
 * its dialog or question and acts on the answer before it returns. The fake and its log share one
 * record of calls, which lets a test check the order of steps as well as their outcome.
 */
#include "app/entry_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data/shown_text.hpp"
#include "core/address_list.hpp"
#include "support/fake_window_services.hpp"
#include "support/list_fixtures.hpp"
#include "support/printers.hpp"

namespace ostrel {
namespace {

using testing::CallLog;
using testing::DialogButton;
using testing::DialogScript;
using testing::FakeWindowServices;
using testing::KindOf;
using testing::ToUtf8;
using testing::Typed;

using testing::Entries;

// The names ascend from alpha to charlie, so under sort key 0 these rows hold places 1, 2 and 3,
// and the tests can predict where a new or renamed row lands. Two rows share a category.
const AddressEntry kAlpha{u"alpha", u"http://a.example/", u"仕事", u"first"};
const AddressEntry kBravo{u"bravo", u"http://b.example/", u"趣味", u"second"};
const AddressEntry kCharlie{u"charlie", u"http://c.example/", u"仕事", u"third"};

class EntryCommandsTest : public ::testing::Test {
 protected:
  // Keeps the address of the row that Add returns for bravo and then adds a third row. The tests
  // therefore rely on a row staying the same object while others are added, sorted or edited.
  void Fill() {
    list_.Add(kAlpha);
    bravo_ = &list_.Add(kBravo);
    list_.Add(kCharlie);
  }
  // Every command leaves no dialog behind, on every path.
  void TearDown() override { EXPECT_EQ(services_.LiveDialogs(), 0); }

  // Declared before services_, which is given its address: members are constructed in this order
  // and destroyed in reverse, so the log outlives its user.
  CallLog log_;
  FakeWindowServices services_{&log_};
  AddressList list_;
  // Null until Fill runs, so a test that selects bravo has to call Fill first.
  AddressRow* bravo_ = nullptr;
};

// --- Add -------------------------------------------------------------------

struct AddCase {
  // Also becomes the suffix of the generated test name, so it must be unique within the suite and
  // use only characters that GoogleTest accepts there.
  const char* what;
  // GoogleTest finds this by argument-dependent lookup and prints the short label in a failure
  // instead of the raw bytes of the struct.
  friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.what; }
  DialogScript script;
  bool adds;
  // Read only when adds is true; the cases that add nothing leave it empty.
  AddressEntry added;
};

class AddEntryTest : public EntryCommandsTest, public ::testing::WithParamInterface<AddCase> {};

// Looks for the new row anywhere in the list instead of at a fixed place, so the check doesn't
// depend on the sort order. Where the row goes is tested separately.
TEST_P(AddEntryTest, AddsOnlyWithANameAfterTheDialog) {
  const AddCase& c = GetParam();
  Fill();
  const std::vector<AddressEntry> before = Entries(list_);
  services_.dialog_scripts.push_back(c.script);

  AddEntry(list_, services_);

  // An assertion that stops the test, because the next line indexes the first dialog.
  ASSERT_EQ(services_.dialogs.size(), 1u);
  const auto& dialog = *services_.dialogs[0];
  EXPECT_EQ(dialog.caption, u"アドレス追加");
  EXPECT_TRUE(dialog.set_by_caller.empty()) << "an Add dialog starts with four empty fields";
  EXPECT_EQ(dialog.shows, 1);
  EXPECT_TRUE(services_.messages.empty());
  if (!c.adds) {
    EXPECT_EQ(Entries(list_), before);
    return;
  }
  ASSERT_EQ(list_.Count(), 4);
  std::vector<AddressEntry> rest;
  bool found = false;
  for (const AddressEntry& e : Entries(list_)) {
    // Takes out just the first match. A second copy of the added row would stay in rest and make
    // the final comparison fail, and that comparison also shows that the old rows kept their order
    // and texts.
    if (!found && e == c.added) {
      found = true;
    } else {
      rest.push_back(e);
    }
  }
  EXPECT_TRUE(found) << "added row: " << ToUtf8(c.added.Name);
  EXPECT_EQ(rest, before);
}

// The rule under test is OK plus a name that isn't empty. Three blanks count as a name and are
// stored untrimmed, while an empty name adds nothing even though the other three fields are filled
// in.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddEntryTest,
    ::testing::Values(
        AddCase{"OkWithFourFields",
                Typed(u"delta", u"http://d/", u"趣味", u"c"),
                true,
                {u"delta", u"http://d/", u"趣味", u"c"}},
        AddCase{"OkWithTheNameOnly",
                DialogScript{{{EditField::Name, u"delta"}}, DialogButton::Ok},
                true,
                {u"delta", u"", u"", u""}},
        AddCase{"BlanksOnlyNameIsAName", Typed(u"   ", u"u", u"", u""), true, {u"   ", u"u", u"", u""}},
        AddCase{"CommasAndQuotesStoredAsTyped",
                Typed(u"a,b", u"\"u\",v", u",", u" x "),
                true,
                {u"a,b", u"\"u\",v", u",", u" x "}},
        AddCase{"Cancel", Typed(u"delta", u"http://d/", u"趣味", u"c", DialogButton::Cancel), false, {}},
        AddCase{"CloseBox", Typed(u"delta", u"http://d/", u"趣味", u"c", DialogButton::CloseBox), false, {}},
        AddCase{"OkWithEmptyName", Typed(u"", u"http://d/", u"趣味", u"c"), false, {}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EntryCommandsTest, AddTakesItsSortedPlace) {
  Fill();
  list_.SetSortKey(0);
  services_.dialog_scripts.push_back(Typed(u"b", u"", u"", u""));
  AddEntry(list_, services_);
  ASSERT_EQ(list_.Count(), 4);
  // Items count from 1. "b" is a prefix of "bravo" and sorts before it, which gives alpha, b,
  // bravo, charlie and puts the new row at 2.
  EXPECT_EQ(list_.Item(2).Text(), u"b");
}

TEST_F(EntryCommandsTest, AddFollowsTheDialogProtocol) {
  services_.dialog_scripts.push_back(Typed(u"n", u"u", u"c", u"m"));
  AddEntry(list_, services_);
  // Captioned before it is shown, fields read only once it is hidden, and
  // destroyed before the command returns.
  const std::vector<std::string> expected{"services.CreateEntryDialog",
                                          "dialog.SetCaption(アドレス追加)",
                                          "dialog.Bind",
                                          "dialog.ShowModal",
                                          "dialog.Press(OK)",
                                          "dialog.Hide",
                                          "dialog.Text(txtName)",
                                          "dialog.Text(txtURL)",
                                          "dialog.Text(txtCategory)",
                                          "dialog.Text(txtComment)",
                                          "dialog.Unbind",
                                          "dialog.Destroy"};
  // The whole log is compared, so an extra call fails the test just as a missing or misplaced one
  // does.
  EXPECT_EQ(log_.entries(), expected);
}

// --- Edit ------------------------------------------------------------------

struct EditCase {
  const char* what;
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }
  // Changes only the fields it names. The others keep the text the command put in the dialog,
  // which is why a script with no fields and OK has to give back bravo unchanged.
  DialogScript script;
  AddressEntry expected;  // bravo's texts afterwards
};

class EditEntryTest : public EntryCommandsTest, public ::testing::WithParamInterface<EditCase> {};

// Checks the row through the saved pointer and not through its place, since new texts may move it.
// The count and the selection must also survive, which rules out an edit done by deleting the row
// and adding another.
TEST_P(EditEntryTest, WritesAllFourTextsBackOnlyWithAName) {
  const EditCase& c = GetParam();
  Fill();
  list_.Select(bravo_);
  services_.dialog_scripts.push_back(c.script);

  EditEntry(list_, services_);

  ASSERT_EQ(services_.dialogs.size(), 1u);
  const auto& dialog = *services_.dialogs[0];
  EXPECT_EQ(dialog.caption, u"アドレス編集");
  const std::map<EditField, std::u16string> shown{{EditField::Name, kBravo.Name},
                                                  {EditField::URL, kBravo.URL},
                                                  {EditField::Category, kBravo.Category},
                                                  {EditField::Comment, kBravo.Comment}};
  EXPECT_EQ(dialog.set_by_caller, shown) << "the dialog opens with the row's four texts";
  // The same row object, wherever its new texts put it.
  EXPECT_EQ(bravo_->Entry(), c.expected);
  EXPECT_EQ(list_.Count(), 3);
  EXPECT_EQ(list_.SelectedItem(), bravo_);
}

// Clearing the name discards the whole edit: with the name empty and the URL, category and comment
// all set to something new, the row still has bravo's four original texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditEntryTest,
    ::testing::Values(
        EditCase{"OkUnchanged", DialogScript{{}, DialogButton::Ok}, kBravo},
        EditCase{"OkChangedEverything",
                 Typed(u"zulu", u"http://z/", u"旅行", u"new"),
                 {u"zulu", u"http://z/", u"旅行", u"new"}},
        EditCase{"OkChangedTheUrlOnly",
                 DialogScript{{{EditField::URL, u"http://b2/"}}, DialogButton::Ok},
                 {kBravo.Name, u"http://b2/", kBravo.Category, kBravo.Comment}},
        EditCase{"BlanksOnlyNameIsAName",
                 DialogScript{{{EditField::Name, u" "}}, DialogButton::Ok},
                 {u" ", kBravo.URL, kBravo.Category, kBravo.Comment}},
        EditCase{"NameClearedKeepsTheRowEvenIfOthersChanged", Typed(u"", u"http://x/", u"x", u"x"), kBravo},
        EditCase{"CancelKeepsTheRow", Typed(u"zulu", u"http://z/", u"z", u"z", DialogButton::Cancel), kBravo},
        EditCase{"CloseBoxKeepsTheRow", Typed(u"zulu", u"http://z/", u"z", u"z", DialogButton::CloseBox),
                 kBravo}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EntryCommandsTest, AnEditedRowTakesItsNewSortedPlace) {
  Fill();
  list_.SetSortKey(0);
  list_.Select(bravo_);
  services_.dialog_scripts.push_back(DialogScript{{{EditField::Name, u"zulu"}}, DialogButton::Ok});
  EditEntry(list_, services_);
  // Renaming bravo to zulu moves it from place 2 to place 3, after charlie, and the saved pointer
  // must report the new place.
  EXPECT_EQ(bravo_->Index(), 3);
  EXPECT_EQ(list_.Item(3).Text(), u"zulu");
}

TEST_F(EntryCommandsTest, EditAndDeleteWithoutASelectionDoNothing) {
  // The fixture is shared by both passes, so the first sees an empty list and the second three
  // rows. No script or answer is queued, as neither command should ask for one.
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "rows, none selected" : "empty list");
    if (filled) Fill();
    const std::vector<AddressEntry> before = Entries(list_);
    EditEntry(list_, services_);
    DeleteEntry(list_, services_);
    EXPECT_TRUE(services_.dialogs.empty());
    EXPECT_TRUE(services_.messages.empty());
    EXPECT_EQ(Entries(list_), before);
  }
}

// --- Delete ----------------------------------------------------------------

TEST_F(EntryCommandsTest, DeleteAsksWithTheNameBetweenFullWidthPieces) {
  Fill();
  list_.Select(bravo_);
  services_.message_answers.push_back(Answer::No);
  DeleteEntry(list_, services_);
  ASSERT_EQ(services_.messages.size(), 1u);
  // U+FF1A full-width colon, U+3000 ideographic space.
  EXPECT_EQ(services_.messages[0].text, u"データ\uFF1Abravo\u3000を削除してよろしいですか？");
  EXPECT_EQ(KindOf(services_.messages[0]), "Info+YesNo(Yes)");
  // The command passes no title at all, which differs from passing an empty one.
  EXPECT_EQ(services_.messages[0].title, std::nullopt);
}

TEST_F(EntryCommandsTest, DeleteNamesAHugeNameByItsStartAndRemovesTheWholeRow) {
  AddressRow& huge = list_.Add(AddressEntry{std::u16string(10'000'000, u'n'), u"", u"", u""});
  list_.Select(&huge);
  services_.message_answers.push_back(Answer::Yes);
  DeleteEntry(list_, services_);
  ASSERT_EQ(services_.messages.size(), 1u);
  // The expected text is built with the same ShownText call, so this test doesn't depend on where
  // a long name is cut, only on the question using the shortened form.
  EXPECT_EQ(services_.messages[0].text, u"データ\uFF1A" + ShownText(std::u16string(10'000'000, u'n')) +
                                            u"\u3000を削除してよろしいですか？");
  EXPECT_EQ(list_.Count(), 0);
}

struct DeleteCase {
  const char* what;
  friend void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.what; }
  Answer answer;
  bool removes;
};

class DeleteEntryTest : public EntryCommandsTest, public ::testing::WithParamInterface<DeleteCase> {};

// Any answer other than Yes has to keep the row. Ok is included although a yes/no question doesn't
// offer it, so a check written as "not No" would fail here.
TEST_P(DeleteEntryTest, OnlyYesRemovesTheSelectedRow) {
  Fill();
  list_.Select(bravo_);
  services_.message_answers.push_back(GetParam().answer);
  DeleteEntry(list_, services_);
  if (GetParam().removes) {
    // The extra parentheses are needed because braces don't shield the comma between the two
    // entries from the macro's argument splitting.
    EXPECT_EQ(Entries(list_), (std::vector<AddressEntry>{kAlpha, kCharlie}));
  } else {
    EXPECT_EQ(Entries(list_), (std::vector<AddressEntry>{kAlpha, kBravo, kCharlie}));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteEntryTest,
                         ::testing::Values(DeleteCase{"Yes", Answer::Yes, true},
                                           DeleteCase{"No", Answer::No, false},
                                           DeleteCase{"Ok", Answer::Ok, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The two bravo rows have equal texts and can be told apart only by address. A delete that
// searched for the first row with matching texts would remove the wrong one.
TEST_F(EntryCommandsTest, DeleteOfOneOfTwoIdenticalRowsRemovesTheSelectedOne) {
  AddressRow& first = list_.Add(kBravo);
  AddressRow& second = list_.Add(kBravo);
  list_.Add(kAlpha);
  // Makes sure the selected row is the later of the twins; otherwise a search by text could pick
  // the right one by luck.
  ASSERT_LT(first.Index(), second.Index());
  list_.Select(&second);
  services_.message_answers.push_back(Answer::Yes);
  DeleteEntry(list_, services_);
  ASSERT_EQ(list_.Count(), 2);
  EXPECT_EQ(Entries(list_), (std::vector<AddressEntry>{kAlpha, kBravo}));
  // The remaining bravo is the one that was not selected.
  EXPECT_EQ(&list_.Item(2), &first);
}

TEST_F(EntryCommandsTest, ManyCommandsLeaveNoDialogBehind) {
  Fill();
  for (int i = 0; i < 20; ++i) {
    // Names run from "na" to "nt" over the 20 rounds. Every third round, starting with the first,
    // closes the dialog and adds nothing.
    services_.dialog_scripts.push_back(Typed(u"n" + std::u16string(1, static_cast<char16_t>(u'a' + i)), u"",
                                             u"", u"",
                                             i % 3 == 0 ? DialogButton::CloseBox : DialogButton::Ok));
    AddEntry(list_, services_);
    // Item 1 exists even when the add was discarded, because Fill made three rows and neither
    // command in this loop removes any.
    list_.Select(&list_.Item(1));
    services_.dialog_scripts.push_back(DialogScript{{}, i % 2 ? DialogButton::Cancel : DialogButton::Ok});
    EditEntry(list_, services_);
    EXPECT_EQ(services_.LiveDialogs(), 0) << "after round " << i;
  }
  // Two dialogs per round, one to add and one to edit, over 20 rounds.
  EXPECT_EQ(services_.dialogs.size(), 40u);
}

}  // namespace
}  // namespace ostrel
