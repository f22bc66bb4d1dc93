/*
 * Checks the remover, which deletes the two settings sections of the main program and then shows
 * one message. The tests give it a store in memory or a failing one, and read the result from its
 * return code, the logged deletions, the values left and the message. Success returns 0 with a
 * completion text; a failure returns another value and names the sections that could not be
 * deleted. The last test starts the main form on the cleared store.
 */
#include "app/unreg/unreg_main.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frm_main.hpp"
#include "support/call_log.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_main_window_view.hpp"
#include "support/fake_window_services.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/memory_settings_store.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::CallLog;
using testing::FailingSettingsStore;
using testing::FakeWindowServices;
using testing::KindOf;
using testing::MemorySettingsStore;
using Strings = std::vector<std::string>;

// The order counts: the log is compared as a sequence, and the failure message lists Browse before
// Window too.
const Strings kDeletes{"settings.DeleteSection(Tamsarin,Browse)", "settings.DeleteSection(Tamsarin,Window)"};

class UnRegTest : public ::testing::Test {
 protected:
  void PutWindow() {
    for (auto key : {u"Top", u"Left", u"Width", u"Height"}) store_.Put(u"Tamsarin", u"Window", key, u"500");
    store_.Put(u"Tamsarin", u"Window", u"AlwaysTop", u"True");
  }
  void PutBrowse() { store_.Put(u"Tamsarin", u"Browse", u"Path", u"/usr/bin/browser"); }
  // Expects exactly one message, so a test that runs the remover twice has to clear the messages
  // in between.
  void ExpectCompletion() {
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].text, u"レジストリの削除が完了しました。");
    EXPECT_EQ(KindOf(messages_.messages[0]), "Info+Ok");
    EXPECT_EQ(messages_.messages[0].title, std::nullopt) << "the remover's own title shows";
  }

  // Declared before store_, which is given its address and so needs the log to be built first and
  // destroyed last.
  CallLog log_;
  MemorySettingsStore store_{&log_};
  FakeWindowServices messages_;
};

TEST_F(UnRegTest, AStoreTheMainProgramNeverWroteStillGetsTheCompletionMessage) {
  EXPECT_EQ(UnRegMain(store_, messages_), 0);
  EXPECT_EQ(log_.entries(), kDeletes);
  ExpectCompletion();
}

TEST_F(UnRegTest, DeletesWhicheverSectionsExistAndNothingElse) {
  const struct {
    const char* what;
    bool window, browse;
  } cases[] = {{"Window only", true, false}, {"Browse only", false, true}, {"both", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySettingsStore store;
    if (c.window) {
      for (auto key : {u"Top", u"AlwaysTop"}) store.Put(u"Tamsarin", u"Window", key, u"1");
    }
    if (c.browse) store.Put(u"Tamsarin", u"Browse", u"Path", u"/b");
    // Another section of the same program and a section of the same name under another program:
    // both must survive, so a deletion has to match both names.
    store.Put(u"Tamsarin", u"Other", u"Key", u"kept");
    store.Put(u"AnotherApp", u"Window", u"Top", u"kept");
    FakeWindowServices messages;
    EXPECT_EQ(UnRegMain(store, messages), 0);
    EXPECT_FALSE(store.HasSection(u"Tamsarin", u"Window"));
    EXPECT_FALSE(store.HasSection(u"Tamsarin", u"Browse"));
    EXPECT_EQ(store.Value(u"Tamsarin", u"Other", u"Key"), u"kept");
    EXPECT_EQ(store.Value(u"AnotherApp", u"Window", u"Top"), u"kept");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, u"レジストリの削除が完了しました。");
  }
}

TEST_F(UnRegTest, ASecondRunDeletesNothingAndShowsTheSameMessage) {
  PutWindow();
  PutBrowse();
  EXPECT_EQ(UnRegMain(store_, messages_), 0);
  // Drops the first run's message and log entries, so the checks below see the second run alone,
  // on a store that is already empty.
  messages_.messages.clear();
  log_.Clear();
  EXPECT_EQ(UnRegMain(store_, messages_), 0);
  EXPECT_EQ(log_.entries(), kDeletes);
  ExpectCompletion();
}

TEST_F(UnRegTest, AStoreThatFailsIsReportedSectionBySectionInsteadOfSuccess) {
  FailingSettingsStore failing(u"アクセスが拒否されました。", &log_);
  EXPECT_NE(UnRegMain(failing, messages_), 0);
  EXPECT_EQ(log_.entries(), kDeletes) << "both deletions are tried";
  ASSERT_EQ(messages_.messages.size(), 1u);
  // Each failure gives a line naming the section and a line with the store's reason; line breaks
  // stand between the failures but not after the last.
  EXPECT_EQ(messages_.messages[0].text,
            u"セクション「Browse」を削除できませんでした。\r\nアクセスが拒否されました。\r\n"
            u"セクション「Window」を削除できませんでした。\r\nアクセスが拒否されました。");
  EXPECT_EQ(KindOf(messages_.messages[0]), "Info+Ok");
  EXPECT_EQ(messages_.messages[0].title, std::nullopt);
}

TEST_F(UnRegTest, OneFailingSectionDoesNotStopTheOther) {
  PutWindow();
  PutBrowse();
  // Browse is tried first, so its failure would leave Window in place if the remover stopped
  // there.
  store_.FailSection(u"Browse", u"I/O error");
  EXPECT_NE(UnRegMain(store_, messages_), 0);
  EXPECT_FALSE(store_.HasSection(u"Tamsarin", u"Window"));
  EXPECT_EQ(store_.Value(u"Tamsarin", u"Browse", u"Path"), u"/usr/bin/browser");
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].text, u"セクション「Browse」を削除できませんでした。\r\nI/O error");
}

TEST_F(UnRegTest, TheMainProgramStartsWithEveryDefaultAfterARun) {
  PutWindow();
  PutBrowse();
  EXPECT_EQ(UnRegMain(store_, messages_), 0);

  testing::Sandbox sandbox;
  AddressList list;
  testing::FakeMainWindowView view;
  FakeWindowServices services;
  testing::FaultyFileOps files;
  testing::FakeClock clock;
  // The form reads the same store_ that the remover has just cleared. The saved 500s would show in
  // the sizes below if the Window section were still there.
  FrmMain form(FrmMainContext{list, view, services, store_, files, SystemCodec(), sandbox / "Address.adr", clock});
  form.Form_Load();
  EXPECT_EQ(view.top, 100.0f);
  EXPECT_EQ(view.left, 100.0f);
  EXPECT_EQ(view.width, 3000.0f);
  EXPECT_EQ(view.height, 4000.0f);
  EXPECT_EQ(view.topmost, false);
  // The double click needs a selected row to act on; the message then shows that the browser path
  // has gone.
  list.Select(&list.Add(u"row"));
  form.lsvAddress_DblClick();
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, u"ブラウザが指定されていません。");
}

}  // namespace
}  // namespace ostrel
