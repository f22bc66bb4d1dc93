#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string>

#include "gui/qt/common/qt_settings_store.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "support/call_log.hpp"
#include "support/sandbox.hpp"
#include "support/settings_store_contract.hpp"

namespace ostrel::testing {
namespace {

QString QtPath(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

// Each backing is a directory of its own, removed with the test.
class QtSettingsBackend final : public SettingsBackend {
 public:
  std::unique_ptr<SettingsStore> Open() override {
    return std::make_unique<QtSettingsStore>(QtPath(dir_.path()));
  }

 private:
  Sandbox dir_;
};

INSTANTIATE_TEST_SUITE_P(Qt, SettingsStoreContract,
                         ::testing::Values(SettingsContractParam{
                             "QSettings", [] { return std::make_unique<QtSettingsBackend>(); }}),
                         SettingsContractName);

class QtSettingsStoreTest : public ::testing::Test {
 protected:
  QString Dir() const { return QtPath(dir_.path()); }
  std::filesystem::path Ini() const { return dir_ / "Tamsarin.ini"; }

  Sandbox dir_;
  QtSettingsStore store_{Dir()};
};

TEST_F(QtSettingsStoreTest, KeepsEachApplicationInOneIniFileWithASectionPerGroup) {
  ASSERT_TRUE(store_.Save(u"Tamsarin", u"Window", u"Top", u"1500").ok());
  ASSERT_TRUE(store_.Save(u"Tamsarin", u"Browse", u"Path", u"/usr/bin/firefox").ok());
  EXPECT_EQ(store_.FileFor(u"Tamsarin"), QtPath(Ini()));
  const std::string text = ReadBytes(Ini());
  EXPECT_NE(text.find("[Window]"), std::string::npos) << text;
  EXPECT_NE(text.find("Top=1500"), std::string::npos) << text;
  EXPECT_NE(text.find("[Browse]"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/usr/bin/firefox"), std::string::npos) << text;
}

TEST_F(QtSettingsStoreTest, TheUsersFileIsInTheXdgConfigDirectory) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  QtSettingsStore user_store;
  EXPECT_EQ(user_store.FileFor(u"Tamsarin"), QtPath(Ini()));
  if (old != nullptr) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

TEST_F(QtSettingsStoreTest, EveryGetSeesWhatAnotherProgramWroteMeanwhile) {
  EXPECT_EQ(store_.Get(u"Tamsarin", u"Browse", u"Path", u"none"), u"none");
  WriteBytes(Ini(), "[Browse]\nPath=/opt/browser\n");
  EXPECT_EQ(store_.Get(u"Tamsarin", u"Browse", u"Path", u"none"), u"/opt/browser");
  WriteBytes(Ini(), "[Browse]\nPath=/opt/another/browser\n");
  EXPECT_EQ(store_.Get(u"Tamsarin", u"Browse", u"Path", u"none"), u"/opt/another/browser");
  // The remover deletes through another store object: this one sees it.
  QtSettingsStore remover(Dir());
  ASSERT_EQ(remover.DeleteSection(u"Tamsarin", u"Browse").outcome, SettingsOutcome::Ok);
  EXPECT_EQ(store_.Get(u"Tamsarin", u"Browse", u"Path", u"none"), u"none");
}

TEST_F(QtSettingsStoreTest, AHandWrittenValueWithCommasComesBackWhole) {
  WriteBytes(Ini(), "[Browse]\nPath=/usr/bin/browser,--new-window\n");
  EXPECT_EQ(store_.Get(u"Tamsarin", u"Browse", u"Path", u""), u"/usr/bin/browser,--new-window");
}

TEST_F(QtSettingsStoreTest, AFileThatCannotBeWrittenIsReportedWithItsCause) {
  // A regular file where the directory should be: no user, not even root,
  // can create the settings file below it.
  WriteBytes(dir_ / "blocker", "x");
  QtSettingsStore blocked(QtPath(dir_ / "blocker" / "config"));
  const SettingsStatus saved = blocked.Save(u"Tamsarin", u"Window", u"Top", u"1");
  EXPECT_EQ(saved.outcome, SettingsOutcome::Failed);
  // The file and the cause in Japanese, as the file layer tells causes.
  EXPECT_EQ(saved.cause, (dir_ / "blocker" / "config" / "Tamsarin.ini").u16string() +
                             u": パスの途中にフォルダーでないものがあります。")
      << ToUtf8(saved.cause);
  EXPECT_EQ(blocked.Get(u"Tamsarin", u"Window", u"Top", u"100"), u"100");
  EXPECT_EQ(blocked.DeleteSection(u"Tamsarin", u"Window").outcome, SettingsOutcome::Missing);
}

// A hand-edited file with a line that does not parse: a save that writes
// is a success, and the values around the line are kept.
TEST_F(QtSettingsStoreTest, ASaveOverAMalformedLineReportsTheWriteItself) {
  WriteBytes(Ini(), "[Browse]\nPath=/usr/bin/browser\n[Window\nTop=1\n");
  const SettingsStatus saved = store_.Save(u"Tamsarin", u"Window", u"Left", u"1500");
  EXPECT_TRUE(saved.ok()) << ToUtf8(saved.cause);
  EXPECT_EQ(store_.Get(u"Tamsarin", u"Window", u"Left", u""), u"1500");
  EXPECT_EQ(store_.Get(u"Tamsarin", u"Browse", u"Path", u""), u"/usr/bin/browser");
}

// A file that Qt cannot read as settings is told so in Japanese, with its
// name, as every cause is.
TEST_F(QtSettingsStoreTest, AMalformedFileIsToldInJapanese) {
  WriteBytes(Ini(), "[Browse]\nPath=/usr/bin/browser\n[Window\nTop=1\n");
  const SettingsStatus deleted = store_.DeleteSection(u"Tamsarin", u"Browse");
  ASSERT_EQ(deleted.outcome, SettingsOutcome::Failed) << ToUtf8(deleted.cause);
  EXPECT_EQ(deleted.cause, Ini().u16string() + u": 設定ファイルの形式が正しくありません。")
      << ToUtf8(deleted.cause);
}

// A FIFO in the place of the settings file would block the start on its
// first read: it counts as no file (the defaults), and a save tells why it
// cannot write. Nothing here may block.
TEST_F(QtSettingsStoreTest, ASettingsFileThatIsNoRegularFileCountsAsAbsent) {
  ASSERT_EQ(::mkfifo(Ini().c_str(), 0600), 0);
  EXPECT_EQ(store_.Get(u"Tamsarin", u"Window", u"Top", u"100"), u"100");
  const SettingsStatus saved = store_.Save(u"Tamsarin", u"Window", u"Top", u"1");
  EXPECT_EQ(saved.outcome, SettingsOutcome::Failed);
  EXPECT_NE(saved.cause.find(u"通常のファイルではありません"), std::u16string::npos) << ToUtf8(saved.cause);
  EXPECT_EQ(store_.DeleteSection(u"Tamsarin", u"Window").outcome, SettingsOutcome::Missing);
  EXPECT_TRUE(std::filesystem::is_fifo(Ini()));
}

TEST_F(QtSettingsStoreTest, DeletingTheLastSectionLeavesNoFileBehind) {
  ASSERT_TRUE(store_.Save(u"Tamsarin", u"Window", u"Top", u"1").ok());
  ASSERT_TRUE(store_.Save(u"Tamsarin", u"Browse", u"Path", u"").ok());
  ASSERT_EQ(store_.DeleteSection(u"Tamsarin", u"Browse").outcome, SettingsOutcome::Ok);
  EXPECT_TRUE(std::filesystem::exists(Ini())) << "Window is still in it";
  ASSERT_EQ(store_.DeleteSection(u"Tamsarin", u"Window").outcome, SettingsOutcome::Ok);
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

}  // namespace
}  // namespace ostrel::testing
