// Every handler of the main window is an edge: whatever a port throws inside
// it (an allocation that fails, or any other error) ends that handler with
// one message, nothing leaves it, and the program goes on with every entry,
// so the next close saves them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/drop_command.hpp"
#include "app/frm_main.hpp"
#include "app/main_window_texts.hpp"
#include "core/address_file.hpp"
#include "core/address_filter.hpp"
#include "support/call_log.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_main_window_view.hpp"
#include "support/fake_window_services.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/list_fixtures.hpp"
#include "support/memory_settings_store.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::CallLog;
using testing::FakeMainWindowView;
using testing::FakeWindowServices;
using testing::FaultyFileOps;
using testing::MemorySettingsStore;
using testing::Record;
using testing::Sandbox;
using testing::Typed;

// The system's codec, each call logged, so that a trap can fail it.
class LoggedCodec final : public TextCodec {
 public:
  explicit LoggedCodec(CallLog* log) : log_(log) {}
  // The call is logged before any decoding, so a trap that springs here throws while the caller's
  // string is still as it was.
  void Decode(std::string_view bytes, std::u16string& out) const override {
    Record(log_, "codec.Decode");
    SystemCodec().Decode(bytes, out);
  }
  std::size_t Encode(std::u16string_view text, std::string& out) const override {
    Record(log_, "codec.Encode");
    return SystemCodec().Encode(text, out);
  }
  // Not logged, so no trap can fail it.
  std::string_view CharsetName() const override { return SystemCodec().CharsetName(); }

 private:
  // Borrowed from Program, which declares its log ahead of the codec and so destroys it later.
  CallLog* log_;
};

// The list's re-sorts, logged.
class LoggedReorders final : public AddressListObserver {
 public:
  explicit LoggedReorders(CallLog* log) : log_(log) {}
  void RowAboutToBeInserted(std::int32_t) override {}
  void RowInserted(std::int32_t) override {}
  void RowAboutToBeRemoved(std::int32_t) override {}
  void RowRemoved(std::int32_t) override {}
  void RowChanged(std::int32_t) override {}
  // This is the one notification that is logged. A trap on it throws out of the list's own
  // announcement, in the middle of a column click, and the test then expects the entries in their
  // old order.
  void RowsAboutToBeReordered() override { Record(log_, "list.RowsAboutToBeReordered"); }
  void RowsReordered() override {}
  void ListAboutToBeReset() override {}
  void ListReset() override {}

 private:
  CallLog* log_;
};

// The main window's handlers over fakes that all log into one log, the
// codec and the list's re-sorts too, so that any of their calls can fail.
struct Program {
  // Members are built in the order of their declaration, so the log exists before the fakes take
  // its address and the form comes last. The re-sort observer joins the list once all of them
  // stand.
  explicit Program(const std::filesystem::path& file)
      : dir(file.parent_path()),
        settings(store.Reopen(&log)),
        view(&log),
        services(&log),
        files(SystemFileOps(), &log),
        codec(&log),
        reorders(&log),
        clock(&log),
        form(FrmMainContext{list, shown, view, services, *settings, files, codec, file, clock}) {
    list.AddObserver(&reorders);
  }
  // The observer has to leave the list here, while both are alive: reorders is declared after list
  // and so is destroyed before it.
  ~Program() { list.RemoveObserver(&reorders); }

  // The sandbox folder that holds the address file; a case can put further files there.
  std::filesystem::path dir;
  CallLog log;
  AddressList list;
  AddressFilter shown{list};  // before form: it hears of the list's changes first
  // The cases write their settings straight into this store, while the form reads and saves
  // through the logged one reopened from it.
  MemorySettingsStore store;
  std::unique_ptr<MemorySettingsStore> settings;
  FakeMainWindowView view;
  FakeWindowServices services;
  FaultyFileOps files;
  LoggedCodec codec;
  LoggedReorders reorders;
  testing::FakeClock clock;
  // Declared last, so it is destroyed first and never outlives anything in the context it was
  // given.
  FrmMain form;
};

// One handler and the call inside it that fails. A null "before" means that the program has not
// loaded when the handler runs, which is needed to fail the load itself.
struct EdgeCase {
  // It becomes part of the test's name, so it must be unique and hold nothing but letters, digits
  // and underscores.
  const char* what;
  // The first call logged with this prefix throws.
  const char* trap;
  // What the user has done before; the program has read its file and holds
  // an entry typed since.
  std::function<void(Program&)> before;
  std::function<void(Program&)> handler;
  // Found by GoogleTest through argument-dependent lookup; a failure then names the case instead
  // of dumping the bytes of the struct.
  friend void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.what; }
};

// One entry with an empty category and comment. After a failed start the file must still hold
// exactly these bytes.
const char kOldFile[] = "kept,http://kept.example/,,\r\n";

// The table is built at the first call and lives until the program ends. The helper lambdas
// capture nothing, so the copies kept in the cases stay valid after the function returns.
const std::vector<EdgeCase>& Cases() {
  // Unlike a null "before", this still has the test load the file and add the typed entry.
  const auto nothing = [](Program&) {};
  // Rows count from 1, and the entry read from the file comes ahead of the typed one.
  const auto select_kept = [](Program& p) { p.list.Select(&p.list.Item(1)); };
  // The scripted dialog fills in the fields, so the failure can strike as late as the press of OK,
  // when a new entry is about to be taken over.
  const auto typed_new = [](Program& p) {
    p.services.dialog_scripts.push_back(Typed(u"new", u"", u"", u""));
  };
  // A double click needs a selected row and a browser path to get as far as starting a process;
  // without them the trap might not be reached.
  const auto browser = [](Program& p) {
    p.list.Select(&p.list.Item(1));
    p.store.Put(u"Tamsarin", u"Browse", u"Path", u"/usr/bin/true");
  };
  // The drop must find a real file with a bookmark header and one link. It is written next to the
  // address file.
  const auto bookmark_file = [](Program& p) {
    testing::WriteBytes(p.dir / "bookmarks.html",
                        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><A HREF=\"http://x/\">x</A>\n");
  };
  // A trap matches by prefix, so the arguments in a logged call do not matter; "view.PopupMenu"
  // would also match "view.PopupMenuAt". Where a handler has several stages, as adding an entry
  // does, separate cases fail it early and late.
  static const std::vector<EdgeCase> cases{
      {"Form_Load", "settings.Get", nullptr, [](Program& p) { p.form.Form_Load(); }},
      {"Form_Resize", "view.MoveList", nothing, [](Program& p) { p.form.Form_Resize(); }},
      {"Form_Unload", "settings.Save", nothing, [](Program& p) { EXPECT_FALSE(p.form.Form_Unload()); }},
      {"mnuAdd_Click", "services.CreateEntryDialog", nothing, [](Program& p) { p.form.mnuAdd_Click(); }},
      {"mnuAdd_ClickAtTheDialogsOk", "dialog.Press(OK)", typed_new,
       [](Program& p) { p.form.mnuAdd_Click(); }},
      {"mnuEdit_Click", "dialog.SetText", select_kept, [](Program& p) { p.form.mnuEdit_Click(); }},
      {"mnuDelete_Click", "services.MessageBox", select_kept, [](Program& p) { p.form.mnuDelete_Click(); }},
      {"mnuOption_Click", "services.InputBox", nothing, [](Program& p) { p.form.mnuOption_Click(); }},
      {"mnuAlwaysTopWindow_Click", "view.SetAlwaysOnTop", nothing,
       [](Program& p) { p.form.mnuAlwaysTopWindow_Click(); }},
      {"mnuOperaConv_Click", "services.ShowSave", nothing, [](Program& p) { p.form.mnuOperaConv_Click(); }},
      {"mnuNetscapeConv_Click", "services.ShowSave", nothing,
       [](Program& p) { p.form.mnuNetscapeConv_Click(); }},
      {"mnuVersion_Click", "services.MessageBox", nothing, [](Program& p) { p.form.mnuVersion_Click(); }},
      {"mnuExit_Click", "view.Unload", nothing, [](Program& p) { p.form.mnuExit_Click(); }},
      {"mnuBackupImport_Click", "services.ShowOpen", nothing,
       [](Program& p) { p.form.mnuBackupImport_Click(); }},
      {"MenuClick", "services.InputBox", nothing, [](Program& p) { p.form.MenuClick(MenuItem::mnuOption); }},
      {"lsvAddress_MouseDownLeft", "view.BeginMoveDrag", nothing,
       [](Program& p) { p.form.lsvAddress_MouseDown(1); }},
      {"lsvAddress_MouseDownRight", "view.PopupMenu", nothing,
       [](Program& p) { p.form.lsvAddress_MouseDown(2); }},
      {"lsvAddress_ColumnClick", "list.RowsAboutToBeReordered", nothing,
       [](Program& p) { p.form.lsvAddress_ColumnClick(2); }},
      {"lsvAddress_DblClick", "services.StartProcess", browser,
       [](Program& p) { p.form.lsvAddress_DblClick(); }},
      {"lsvAddress_KeyDownMenu", "view.PopupMenuAt", nothing,
       [](Program& p) { p.form.lsvAddress_KeyDown(ListKey::MenuKey); }},
      {"lsvAddress_KeyDownInsert", "services.CreateEntryDialog", nothing,
       [](Program& p) { p.form.lsvAddress_KeyDown(ListKey::Insert); }},
      {"lsvAddress_OLEDragOver", "codec.Decode", nothing,
       [](Program& p) {
         // When the offered bytes cannot be decoded, the answer must be a refusal of the drop, not
         // an exception into the drag.
         EXPECT_FALSE(
             p.form.lsvAddress_OLEDragOver(DropPayload{{}, {{"UniformResourceLocator", "http://x/"}}}));
       }},
      {"lsvAddress_OLEDragDropOfAFile", "files.ReadPieces", bookmark_file,
       [](Program& p) {
         // The address file was read by the same kind of call during the load, but the trap is
         // armed after that, so it is the reading of the dropped file that fails.
         p.form.lsvAddress_OLEDragDrop(DropPayload{{p.dir / "bookmarks.html"}, {}});
       }},
      {"lsvAddress_OLEDragDropOfALink", "services.CreateEntryDialog", nothing,
       [](Program& p) {
         // A dropped link goes through the entry dialog, so the failure to create that dialog
         // stands for this path.
         p.form.lsvAddress_OLEDragDrop(DropPayload{{}, {{"text/plain", "http://x.example/"}}});
       }},
  };
  return cases;
}

// Two kinds, because the handlers tell a lack of memory with a text of its own and other errors
// with a general one.
enum class Thrown { OutOfMemory, RuntimeError };
void PrintTo(Thrown t, std::ostream* os) {
  *os << (t == Thrown::OutOfMemory ? "bad_alloc" : "runtime_error");
}

// The parameter pairs a case with the kind of exception its trap throws.
class FrmMainEdgeTest : public ::testing::TestWithParam<std::tuple<EdgeCase, Thrown>> {};

TEST_P(FrmMainEdgeTest, AFailureInsideAHandlerIsToldOnceAndNoEntryIsLost) {
  const EdgeCase& c = std::get<0>(GetParam());
  const Thrown thrown = std::get<1>(GetParam());
  Sandbox dir;
  const auto file = dir / "Address.adr";
  testing::WriteBytes(file, kOldFile);
  Program p(file);
  if (c.before) {
    // The load runs with no trap set and must be silent, so that a message counted later belongs
    // to the handler under test.
    p.form.Form_Load();
    ASSERT_TRUE(p.services.messages.empty());
    // This entry exists in memory alone, so the saved file at the end shows whether unsaved work
    // survived the failure.
    p.list.Add(AddressEntry{u"typed", u"http://typed.example/", u"", u""});
    c.before(p);
  }
  // Taken after the preparation and before the trap is armed: this is the state that the failed
  // handler has to leave behind.
  const std::vector<AddressEntry> held = testing::Entries(p.list);
  const std::size_t boxes_before = p.services.messages.size();
  p.services.message_answers = {Answer::Yes};  // a question the handler asks before its failure
  // Armed last, so that the preparation cannot spring it. It throws once: for mnuDelete_Click and
  // mnuVersion_Click the trapped call is the message box itself, and the message about the failure
  // needs that same call to work a moment later.
  p.log.Trap(c.trap, [thrown] {
    if (thrown == Thrown::OutOfMemory) throw std::bad_alloc();
    throw std::runtime_error("a port failed");
  });

  EXPECT_NO_THROW(c.handler(p));

  // Without this check, a handler that returned early would pass although nothing in it had
  // failed.
  ASSERT_TRUE(p.log.Sprung()) << "the handler never made the call " << c.trap;
  const std::u16string_view told = thrown == Thrown::OutOfMemory ? kOutOfMemoryInHandler : kFailedInHandler;
  // The trapped message box is not counted, as it throws instead of being shown, so one more
  // message is right for the cases that trap it too.
  ASSERT_EQ(p.services.messages.size(), boxes_before + 1) << "one message, told once";
  EXPECT_EQ(p.services.messages.back().text, told);
  EXPECT_EQ(testing::KindOf(p.services.messages.back()), "Info+Ok");
  EXPECT_EQ(testing::Entries(p.list), held) << "the list is as before the handler";
  // A dialog that was open when the exception passed, as in the mnuEdit_Click case, must have been
  // destroyed on the way out.
  EXPECT_EQ(p.services.LiveDialogs(), 0);

  // The program goes on: the next close saves every entry (a start that
  // failed has read nothing, so that close asks first and keeps the file).
  p.services.message_answers = {Answer::No};
  // This also shows that a Form_Unload that failed before does not count as a close: the window
  // can still be closed, and this time it saves.
  EXPECT_TRUE(p.form.Form_Unload());
  if (c.before) {
    AddressList saved;
    // Read back with the system's own codec and file operations, past the logged ones, into a
    // separate list.
    ASSERT_TRUE(ReadAddressFile(file, saved, SystemCodec(), SystemFileOps()).ok());
    EXPECT_EQ(testing::Entries(saved), held);
  } else {
    EXPECT_EQ(testing::ReadBytes(file), kOldFile);
  }
}

// The 24 cases each run with both exceptions, which makes 48 tests.
INSTANTIATE_TEST_SUITE_P(EveryEntryPoint, FrmMainEdgeTest,
                         ::testing::Combine(::testing::ValuesIn(Cases()),
                                            ::testing::Values(Thrown::OutOfMemory, Thrown::RuntimeError)),
                         [](const auto& info) {
                           // Gives names such as Form_Load_OutOfMemory; the suffix keeps the two
                           // runs of a case apart.
                           return std::string(std::get<0>(info.param).what) +
                                  (std::get<1>(info.param) == Thrown::OutOfMemory ? "_OutOfMemory"
                                                                                  : "_RuntimeError");
                         });

}  // namespace
}  // namespace ostrel
