// Getting entries back: the day's backup of the data file, dropped onto the
// panel or chosen in the menu, adds what the list no longer holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frm_main.hpp"
#include "app/import_texts.hpp"
#include "app/main_window_texts.hpp"
#include "core/backups.hpp"
#include "support/list_fixtures.hpp"
#include "support/main_window_rig.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"

namespace ostrel {
namespace {

using testing::Entries;
using testing::MainWindowRig;
using testing::ReadBytes;
using testing::Sandbox;
using testing::WriteBytes;

const AddressEntry kA{u"a", u"http://a/", u"", u""};
const AddressEntry kB{u"b", u"http://b/", u"cat", u"note"};
const AddressEntry kC{u"c", u"http://c/", u"", u""};
// Written as an escaped line: a comma and a line break in its texts.
const AddressEntry kD{u"d, the fourth", u"http://d/", u"", u"two\r\nlines"};
const AddressEntry kE{u"e", u"http://e/", u"", u""};

class BackupImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Yesterday: the file held a to d; the close added e and kept the file
    // it replaced as yesterday's backup.
    MainWindowRig yesterday(file_);
    yesterday.clock.day = {2026, 12, 19};
    yesterday.form.Form_Load();
    testing::Fill(yesterday.list, {kA, kB, kC, kD});
    ASSERT_TRUE(yesterday.form.Form_Unload());
    MainWindowRig closed_again(file_);
    closed_again.clock.day = {2026, 12, 19};
    closed_again.form.Form_Load();
    closed_again.list.Add(kE);
    ASSERT_TRUE(closed_again.form.Form_Unload());
    ASSERT_TRUE(std::filesystem::exists(backup_));

    app_.form.Form_Load();
    ASSERT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kA, kB, kC, kD, kE}));
  }
  void Delete(const AddressEntry& entry) {
    for (std::int32_t i = 1; i <= app_.list.Count(); ++i) {
      if (app_.list.Item(i).Entry() == entry) app_.list.Select(&app_.list.Item(i));
    }
    app_.services.message_answers.push_back(Answer::Yes);
    app_.form.mnuDelete_Click();
  }

  Sandbox dir_;
  std::filesystem::path file_ = dir_ / "Address.adr";
  std::filesystem::path backup_ = dir_ / "backups" / "Address-2026-12-19.adr";
  MainWindowRig app_{file_};
};

TEST_F(BackupImportTest, ABackupDroppedBackRestoresTheDeletedEntriesAndNothingElse) {
  Delete(kB);
  Delete(kD);
  app_.services.message_answers.push_back(Answer::Yes);
  app_.form.lsvAddress_OLEDragDrop(DropPayload{{backup_}, {}});
  ASSERT_EQ(app_.services.messages.size(), 3u) << "one question, after the two of the deletes";
  EXPECT_EQ(app_.services.messages[2].text, ImportQuestionText(2, 2)) << "b and d added, a and c held";
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kA, kB, kC, kD, kE}));

  // The import is one step: one undo takes both out again.
  app_.form.lsvAddress_KeyDown(ListKey::CtrlZ);
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kA, kC, kE}));
}

TEST_F(BackupImportTest, TheMenuItemOpensTheBackupsFolderAndImportsTheChosenFile) {
  Delete(kC);
  app_.services.open_answers.push_back(backup_.u16string());
  app_.services.message_answers.push_back(Answer::Yes);
  app_.form.MenuClick(MenuItem::mnuBackupImport);
  ASSERT_EQ(app_.services.opens.size(), 1u);
  EXPECT_EQ(app_.services.opens[0].filter, kBackupFilter);
  EXPECT_EQ(app_.services.opens[0].file_name, (dir_ / "backups").u16string());
  EXPECT_EQ(app_.services.messages.back().text, ImportQuestionText(1, 3));
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kA, kB, kC, kD, kE}));

  // Cancel imports nothing; before any backup the dialog opens beside the file.
  app_.services.open_answers.push_back(std::nullopt);
  app_.form.MenuClick(MenuItem::mnuBackupImport);
  EXPECT_EQ(Entries(app_.list), (std::vector<AddressEntry>{kA, kB, kC, kD, kE}));
  Sandbox other;
  MainWindowRig first_start(other / "Address.adr");
  first_start.form.Form_Load();
  first_start.services.open_answers.push_back(std::nullopt);
  first_start.form.MenuClick(MenuItem::mnuBackupImport);
  ASSERT_EQ(first_start.services.opens.size(), 1u);
  EXPECT_EQ(first_start.services.opens[0].file_name, other.path().u16string());
}

TEST_F(BackupImportTest, AnOperaHotlistNamedLikeABackupIsReadAsAHotlist) {
  const std::filesystem::path hotlist = dir_ / "backups" / "Address-2026-12-18.adr";
  WriteBytes(hotlist,
             "Opera Hotlist version 2.0\r\nOptions:encoding=utf8,version=3\r\n\r\n"
             "#URL\r\n\tNAME=opera,one,two,three\r\n\tURL=http://o/\r\n\r\n");
  app_.services.message_answers.push_back(Answer::Yes);
  app_.form.lsvAddress_OLEDragDrop(DropPayload{{hotlist}, {}});
  EXPECT_EQ(app_.list.Count(), 6);
  EXPECT_EQ(app_.list.Item(6).Entry(), (AddressEntry{u"opera,one,two,three", u"http://o/", u"", u""}));
}

}  // namespace
}  // namespace ostrel
