// An allocation that fails inside a handler: the handler stops there and
// tells it, the program goes on, and nothing partial reaches a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "app/drop_command.hpp"
#include "app/frm_main.hpp"
#include "app/list_keys.hpp"
#include "app/main_window_texts.hpp"
#include "core/address_file.hpp"
#include "export/bookmark_format.hpp"
#include "export/netscape_format.hpp"
#include "failing_allocations.hpp"
#include "reliability_support.hpp"
#include "support/fake_main_window_view.hpp"
#include "support/fake_window_services.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/list_fixtures.hpp"
#include "support/main_window_rig.hpp"
#include "support/memory_settings_store.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

using testing::FakeMainWindowView;
using testing::FakeWindowServices;
using testing::FaultyFileOps;
using testing::FileOp;
using testing::KindOf;
using testing::MainWindowRig;
using testing::MemorySettingsStore;
using testing::ReadBytes;
using testing::Sandbox;
using testing::WriteBytes;

constexpr std::string_view kOldFile = "a,http://a/,x,1\r\nb,http://b/,y,2\r\nc,http://c/,z,3\r\n";

// The system's codec, whose Encode runs out of memory while `fail` is set.
class StarvedCodec final : public TextCodec {
 public:
  bool fail = false;
  void Decode(std::string_view bytes, std::u16string& out) const override {
    SystemCodec().Decode(bytes, out);
  }
  std::size_t Encode(std::u16string_view text, std::string& out) const override {
    if (fail) throw std::bad_alloc();
    return SystemCodec().Encode(text, out);
  }
  std::string_view CharsetName() const override { return SystemCodec().CharsetName(); }
};

// The main window's handlers over the starved codec.
struct StarvedProgram {
  explicit StarvedProgram(const std::filesystem::path& file)
      : form(FrmMainContext{list, shown, view, services, settings, files, codec, file, clock}) {}
  AddressList list;
  AddressFilter shown{list};
  FakeMainWindowView view;
  FakeWindowServices services;
  MemorySettingsStore settings;
  FaultyFileOps files;
  StarvedCodec codec;
  testing::FakeClock clock;
  FrmMain form;
};

// A read that runs out of memory after some rows: the list holds none of
// the file, which counts as unread, so the close asks before replacing it.
TEST(AllocationFailureTest, AReadThatFailsPartWayLeavesTheListEmptyAndTheFileUnread) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, kOldFile);
  MainWindowRig app(path);
  app.files.CutReadsInto(20);
  app.files.Fail(FileOp::ReadPieces, {.after_pieces = 2, .out_of_memory = true});
  app.form.Form_Load();
  app.files.Heal();

  EXPECT_EQ(app.list.Count(), 0);
  ASSERT_EQ(app.services.messages.size(), 1u);
  EXPECT_EQ(app.services.messages[0].text, AddressReadFailedText(path.u16string(), kOutOfMemory));
  EXPECT_EQ(KindOf(app.services.messages[0]), "Info+Ok");

  app.list.Add(u"typed");
  app.services.message_answers = {Answer::No};
  EXPECT_TRUE(app.form.Form_Unload());
  ASSERT_EQ(app.services.messages.size(), 2u);
  EXPECT_EQ(app.services.messages[1].text, AddressUnreadOverwriteText(path.u16string()));
  EXPECT_EQ(ReadBytes(path), kOldFile);
}

// A close that cannot encode the whole list writes nothing and asks, with
// No (Enter) keeping the window and every entry; the next close saves.
TEST(AllocationFailureTest, ACloseThatCannotEncodeTheListKeepsTheWindowAndTheFile) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, kOldFile);
  StarvedProgram app(path);
  app.form.Form_Load();
  ASSERT_TRUE(app.services.messages.empty());
  app.list.Add(u"d");

  app.codec.fail = true;
  app.services.message_answers = {Answer::No};
  EXPECT_FALSE(app.form.Form_Unload());
  ASSERT_EQ(app.services.messages.size(), 1u);
  EXPECT_EQ(app.services.messages[0].text, AddressWriteFailedText(path.u16string(), kOutOfMemory));
  EXPECT_EQ(KindOf(app.services.messages[0]), "Info+YesNo(No)");
  EXPECT_EQ(ReadBytes(path), kOldFile);
  // The save streams into a temporary file; the encode failing part way
  // removes it, and nothing replaces the file.
  // The one rename is the day's backup of the old file, made before the save.
  EXPECT_EQ(app.files.Calls(FileOp::Replace), 1) << "no partial list replaces the file";
  EXPECT_EQ(ReadBytes(dir / "backups" / "Address-2026-12-20.adr"), kOldFile);
  EXPECT_EQ(testing::DirectoryNames(dir.path()).size(), 1u) << "no temporary file is left";
  EXPECT_EQ(app.list.Count(), 4);

  app.codec.fail = false;
  EXPECT_TRUE(app.form.Form_Unload());
  EXPECT_EQ(ReadBytes(path), std::string(kOldFile) + "d,,,\r\n");
}

// An export whose encoding runs out of memory: the old target stays, the
// sort column comes back, and the user is told.
TEST(AllocationFailureTest, AnExportThatRunsOutOfMemoryKeepsTheOldFileAndTells) {
  Sandbox dir;
  const auto path = dir / "Address.adr";
  WriteBytes(path, kOldFile);
  const auto target = dir / "bookmarks.htm";
  WriteBytes(target, "old bookmarks");
  StarvedProgram app(path);
  app.form.Form_Load();
  app.list.SetSortKey(1);

  app.codec.fail = true;
  app.services.save_answers.push_back(target.u16string());
  app.form.mnuNetscapeConv_Click();
  ASSERT_EQ(app.services.messages.size(), 1u);
  EXPECT_EQ(app.services.messages[0].text, ExportFailedText(target.u16string(), kOutOfMemory));
  EXPECT_EQ(ReadBytes(target), "old bookmarks");
  EXPECT_EQ(app.list.SortKey(), 1);
  EXPECT_EQ(testing::DirectoryNames(dir.path()).size(), 2u) << "no temporary file is left";
}

// Any other handler: it stops where the allocation failed, tells it, and
// the program goes on with the list as it was.
TEST(AllocationFailureTest, AnyOtherHandlerTellsItAndTheProgramGoesOn) {
  Sandbox dir;
  MainWindowRig app(dir / "Address.adr");
  app.form.Form_Load();
  app.list.Select(&app.AddRow(u"row"));
  app.services.message_answers = {Answer::Yes};
  app.services.while_message_open = [] { throw std::bad_alloc(); };
  app.form.MenuClick(MenuItem::mnuDelete);
  ASSERT_EQ(app.services.messages.size(), 2u);
  EXPECT_EQ(app.services.messages[1].text, kOutOfMemoryInHandler);
  EXPECT_EQ(app.list.Count(), 1);
  EXPECT_TRUE(app.form.Form_Unload());
  EXPECT_EQ(ReadBytes(dir / "Address.adr"), "row,,,\r\n");
}

// An import in which any one allocation fails, each in turn, from reading
// the file to taking the entries into the list: the list is as before and
// the failure is told, or the import is whole; the close saves every entry
// either way.
TEST(AllocationFailureTest, AnImportThatFailsAtAnyAllocationIsWholeOrNothing) {
  if (!testing::kFailingAllocations) GTEST_SKIP() << "AddressSanitizer brings its own operator new";
  Sandbox dir;
  const auto path = dir / "Address.adr";
  const auto dropped = dir / "bookmarks.html";
  std::string links = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>仕事</H3>\n<DL><p>\n";
  for (int i = 0; i < 30; ++i) {
    links += "<DT><A HREF=\"http://example.com/" + std::to_string(i % 25) + "\">リンク " +
             std::to_string(i % 25) + "</A>\n<DD>説明\n";
  }
  links += "</DL><p>\n<DT><A HREF=\"http://a/\">a</A>\n</DL><p>\n";
  WriteBytes(dropped, links);
  constexpr int kHeld = 4;  // the file's three and the typed one
  constexpr int kAdded = 26;
  long nth = 1;
  int refused = 0;
  for (;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    WriteBytes(path, kOldFile);
    MainWindowRig app(path);
    app.form.Form_Load();
    app.list.Add(u"typed");
    const std::vector<AddressEntry> before = testing::Entries(app.list);
    app.services.message_answers = {Answer::Yes};

    const DropPayload drop{{dropped}, {}};

    testing::FailAllocation(nth);
    app.form.lsvAddress_OLEDragDrop(drop);
    const bool failed = testing::AllocationFailed();

    // A failure that the code gets round (a path shown by its bytes) may
    // still end in the whole import.
    if (app.list.Count() != kHeld + kAdded) {
      ++refused;
      EXPECT_TRUE(failed);
      EXPECT_EQ(testing::Entries(app.list), before);
      ASSERT_FALSE(app.services.messages.empty());
      EXPECT_EQ(app.services.messages.back().text, kOutOfMemoryInHandler);
    }
    app.services.message_answers.clear();
    EXPECT_TRUE(app.form.Form_Unload());
    AddressList saved;
    ASSERT_TRUE(ReadAddressFile(path, saved, SystemCodec(), SystemFileOps()).ok());
    EXPECT_EQ(testing::Entries(saved), testing::Entries(app.list));
    if (!failed || ::testing::Test::HasFailure()) break;
  }
  // The rows of the import are laid down in a few blocks, not one
  // allocation or two each, and its entries stay in the buffer the reader
  // decoded them into: some 57 allocations in all.
  EXPECT_GT(nth, 45) << "the import made fewer allocations than a sweep should see";
  EXPECT_GT(refused, nth / 2);
}

// Counts the resets a view is told of.
struct ResetCounter final : AddressListObserver {
  int about_to_reset = 0;
  int reset = 0;
  void RowAboutToBeInserted(std::int32_t) override {}
  void RowInserted(std::int32_t) override {}
  void RowAboutToBeRemoved(std::int32_t) override {}
  void RowRemoved(std::int32_t) override {}
  void RowChanged(std::int32_t) override {}
  void RowsAboutToBeReordered() override {}
  void RowsReordered() override {}
  void ListAboutToBeReset() override { ++about_to_reset; }
  void ListReset() override { ++reset; }
};

// The end of a bulk fill whose sort runs out of memory at any of its
// allocations, each in turn: the views are still told of the reset they
// were promised, and the list still stands in order.
TEST(AllocationFailureTest, TheEndOfABulkFillTellsTheViewsAndSortsWhateverFails) {
  if (!testing::kFailingAllocations) GTEST_SKIP() << "AddressSanitizer brings its own operator new";
  std::vector<AddressEntry> entries;
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string((i * 7919) % 200);
    entries.push_back({std::u16string(n.begin(), n.end()), u"http://x/", i % 3 == 0 ? u"b" : u"a", u""});
  }
  std::vector<AddressEntry> sorted = entries;
  std::stable_sort(sorted.begin(), sorted.end(), [](const AddressEntry& a, const AddressEntry& b) {
    return CompareTexts(a.Name, b.Name) < 0;
  });
  for (long nth = 1;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    AddressList list;
    ResetCounter views;
    list.AddObserver(&views);
    list.BeginBulk();
    for (const auto& e : entries) list.Add(e);
    testing::FailAllocation(nth);
    try {
      list.EndBulk();
    } catch (const std::bad_alloc&) {
    }
    const bool failed = testing::AllocationFailed();
    EXPECT_EQ(views.about_to_reset, 1);
    EXPECT_EQ(views.reset, 1);
    EXPECT_EQ(testing::Entries(list), sorted);
    // The list goes on as ever: a row added now takes its sorted place,
    // after "0", "1", "10" and the "100" of the fill.
    EXPECT_EQ(list.Add(AddressEntry{u"100", u"", u"", u""}).Index(), 5);
    list.RemoveObserver(&views);
    if (!failed || ::testing::Test::HasFailure()) break;
  }
}

// A sort by category and an export, each running out of memory at any of
// its allocations in turn: the list stands as before, in order (the export
// moves no row; the sort's ranks are made whole before they are kept), and
// the next sort and export give what they give without the failure.
TEST(AllocationFailureTest, ASortOrAnExportThatFailsKeepsNoHalfMadeRanks) {
  if (!testing::kFailingAllocations) GTEST_SKIP() << "AddressSanitizer brings its own operator new";
  std::vector<AddressEntry> entries;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string((i * 7919) % 300);
    const std::string c = std::to_string((i * 31) % 7);
    entries.push_back(
        {std::u16string(n.begin(), n.end()), u"http://x/", std::u16string(c.begin(), c.end()), u""});
  }
  const NetscapeFormat format(SystemCodec());
  AddressList reference;
  testing::Fill(reference, entries);
  const std::vector<AddressEntry> by_name = testing::Entries(reference);
  const std::string exported = ExportBytes(reference, format);
  reference.SetSortKey(static_cast<std::int16_t>(Column::Category));
  const std::vector<AddressEntry> by_category = testing::Entries(reference);
  for (const bool export_first : {false, true}) {
    int failures_seen = 0;
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(export_first ? "export" : "sort") + ", allocation " + std::to_string(nth));
      AddressList list;
      testing::Fill(list, entries);
      testing::FailAllocation(nth);
      try {
        if (export_first) {
          (void)ExportBytes(list, format);
        } else {
          list.SetSortKey(static_cast<std::int16_t>(Column::Category));
        }
      } catch (const std::bad_alloc&) {
      }
      const bool failed = testing::AllocationFailed();
      if (failed) {
        ++failures_seen;
        EXPECT_EQ(testing::Entries(list), by_name);
      }
      EXPECT_TRUE(ExportBytes(list, format) == exported);
      list.SetSortKey(static_cast<std::int16_t>(Column::Category));
      EXPECT_EQ(testing::Entries(list), by_category);
      if (!failed || ::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(failures_seen, 0);
  }
}

// A click whose sort runs out of memory at any of its allocations, each in
// turn, on columns of many distinct texts and of few: whatever the click
// left, the next clicks equal a stable sort of the order before them, so
// nothing half made (a column's ranks) is kept as if it were whole.
TEST(AllocationFailureTest, AClickThatRunsOutOfMemoryAnywhereLeavesTheNextClicksRight) {
  if (!testing::kFailingAllocations) GTEST_SKIP() << "AddressSanitizer brings its own operator new";
  const auto order = [](const AddressList& list) {
    std::vector<const AddressRow*> rows;
    for (std::int32_t i = 1; i <= list.Count(); ++i) rows.push_back(&list.Item(i));
    return rows;
  };
  const auto click = [&](AddressList& list, std::int16_t k) {
    std::vector<const AddressRow*> expected = order(list);
    const auto column = static_cast<Column>(k);
    std::stable_sort(expected.begin(), expected.end(), [column](const AddressRow* a, const AddressRow* b) {
      return CompareTexts(a->Field(column), b->Field(column)) < 0;
    });
    list.SetSortKey(k);
    EXPECT_EQ(order(list), expected) << "click on column " << k;
  };
  constexpr int kRows = 6000;
  for (const std::int16_t failing : {3, 2}) {
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE("column " + std::to_string(failing) + ", allocation " + std::to_string(nth));
      AddressList list;
      list.BeginBulk();
      for (int i = 0; i < kRows; ++i) {
        const std::u16string n = u"n" + std::u16string(1, static_cast<char16_t>(0x4E00 + (i * 7919) % kRows));
        list.AddTexts({n, u"http://x/", i % 3 == 0 ? u"b" : u"a",
                       std::u16string(1, static_cast<char16_t>(0x3000 + (i * 4099) % kRows))});
      }
      list.EndBulk();
      click(list, 1);
      testing::FailAllocation(nth);
      try {
        list.SetSortKey(failing);
      } catch (const std::bad_alloc&) {
      }
      const bool failed = testing::AllocationFailed();
      for (const std::int16_t k : {failing, std::int16_t{0}, failing, std::int16_t{1}}) click(list, k);
      if (!failed || ::testing::Test::HasFailure()) break;
    }
  }
}

struct SweepProgram;

// One command of the list, for the sweep below: what comes before it
// (selecting, answering, earlier steps) and the command itself.
struct SweptCommand {
  const char* name;
  std::function<void(SweepProgram&)> before;
  std::function<void(SweepProgram&)> run;
  // Takes the command back once it went through: Undo, or Redo for an undo.
  std::function<void(MainWindowRig&)> back;
};

void PrintTo(const SweptCommand& command, std::ostream* os) { *os << command.name; }

// The program at the point where the swept command runs: the file read,
// one entry added by the add command (an earlier step of the history),
// the find open with a query that every row matches when `find` is set,
// and what the command needs before it, so that the command's own
// allocations are the only ones swept.
struct SweepProgram {
  SweepProgram(const SweptCommand& command, bool find) : app(dir / "Address.adr") {
    WriteBytes(dir / "Address.adr", kOldFile);
    app.form.Form_Load();
    app.services.dialog_scripts.push_back(testing::Typed(u"typed", u"http://t/", u"", u""));
    app.form.MenuClick(MenuItem::mnuAdd);
    if (find) {
      app.form.MenuClick(MenuItem::mnuFind);
      app.form.txtFind_Change(u"http");
    }
    command.before(*this);
    app.services.messages.clear();
  }
  Sandbox dir;
  MainWindowRig app;
  DropPayload drop;
};

void Undo(MainWindowRig& app) { app.form.MenuClick(MenuItem::mnuUndo); }
void Redo(MainWindowRig& app) { app.form.Redo(); }
void SelectName(MainWindowRig& app, std::u16string_view name) {
  for (std::int32_t p = 1; p <= app.list.Count(); ++p) {
    if (app.list.Item(p).Text() == name) return app.list.Select(&app.list.Item(p));
  }
  FAIL() << "no row of that name";
}
void ScriptEditOfB(SweepProgram& p) {
  SelectName(p.app, u"b");
  // A new name that moves the row to the end.
  p.app.services.dialog_scripts.push_back(testing::Typed(u"zz", u"http://zz/", u"y2", u"二"));
}
void ScriptDeleteOfC(SweepProgram& p) {
  SelectName(p.app, u"c");
  p.app.services.message_answers = {Answer::Yes};
}
void ScriptAdd(SweepProgram& p) {
  p.app.services.dialog_scripts.push_back(testing::Typed(u"d", u"http://d/", u"w", u"4"));
}
void RunAdd(SweepProgram& p) { p.app.form.MenuClick(MenuItem::mnuAdd); }
void RunEdit(SweepProgram& p) { p.app.form.MenuClick(MenuItem::mnuEdit); }
void RunDelete(SweepProgram& p) { p.app.form.MenuClick(MenuItem::mnuDelete); }
void RunDrop(SweepProgram& p) { p.app.form.lsvAddress_OLEDragDrop(p.drop); }
void RunUndo(SweepProgram& p) { Undo(p.app); }
void RunRedo(SweepProgram& p) { Redo(p.app); }

const SweptCommand kSweptCommands[] = {
    {"Add", ScriptAdd, RunAdd, Undo},
    {"EditThatMovesTheRow", ScriptEditOfB, RunEdit, Undo},
    {"EditOfTheCommentOnly",
     [](SweepProgram& p) {
       SelectName(p.app, u"a");
       p.app.services.dialog_scripts.push_back(testing::Typed(u"a", u"http://a/", u"x", u"一つ目"));
     },
     [](SweepProgram& p) { p.app.form.lsvAddress_KeyDown(ListKey::F2); }, Undo},
    {"Delete", ScriptDeleteOfC, RunDelete, Undo},
    {"DropOfALink",
     [](SweepProgram& p) {
       p.app.services.dialog_scripts.push_back(testing::DialogScript{});
       p.drop = DropPayload{{}, {DropFormat{"text/uri-list", "http://e.example/\r\n"}}};
     },
     RunDrop, Undo},
    {"DropOfABookmarkFile",
     [](SweepProgram& p) {
       WriteBytes(p.dir / "bookmarks.html",
                  "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://f/\">f</A>\n"
                  "<DT><A HREF=\"http://a/\">b</A>\n</DL><p>\n");
       p.app.services.message_answers = {Answer::Yes};
       p.drop = DropPayload{{p.dir / "bookmarks.html"}, {}};
     },
     RunDrop, Undo},
    {"UndoOfAnEdit",
     [](SweepProgram& p) {
       ScriptEditOfB(p);
       RunEdit(p);
     },
     RunUndo, Redo},
    {"RedoOfAnEdit",
     [](SweepProgram& p) {
       ScriptEditOfB(p);
       RunEdit(p);
       Undo(p.app);
     },
     RunRedo, Undo},
    {"UndoOfADelete",
     [](SweepProgram& p) {
       ScriptDeleteOfC(p);
       RunDelete(p);
     },
     RunUndo, Redo},
    {"UndoOfAnAdd",
     [](SweepProgram& p) {
       ScriptAdd(p);
       RunAdd(p);
     },
     RunUndo, Redo},
};

// The rows the view shows, each once and in the list's order.
void ExpectShownInListOrder(const AddressFilter& shown) {
  std::int32_t last = 0;
  for (std::int32_t p = 1; p <= shown.Count(); ++p) {
    const AddressRow& row = shown.Item(p);
    EXPECT_GT(row.Index(), last) << "shown row " << p;
    EXPECT_EQ(shown.PositionOf(row), p);
    last = row.Index();
  }
}

class CommandSweepTest : public ::testing::TestWithParam<std::tuple<SweptCommand, bool>> {};

// Each allocation of the command fails in turn. The list is as it was
// (and the failure is told) or as the command leaves it, never between:
// an edited row holds all its old texts or all its new ones. The history
// agrees with the list: after a command that went through, taking it back
// gives the list before; after one that failed, undo takes back the step
// before it. The close saves what the list holds.
TEST_P(CommandSweepTest, EachAllocationThatFailsLeavesTheCommandWholeOrUndone) {
  if (!testing::kFailingAllocations) GTEST_SKIP() << "AddressSanitizer brings its own operator new";
  const auto& [command, find] = GetParam();
  std::vector<AddressEntry> before, after, undone_before;
  {
    SweepProgram reference(command, find);
    before = testing::Entries(reference.app.list);
    command.run(reference);
    after = testing::Entries(reference.app.list);
    ASSERT_NE(after, before);
    SweepProgram unchanged(command, find);
    Undo(unchanged.app);
    undone_before = testing::Entries(unchanged.app.list);
  }
  long nth = 1;
  int failures_seen = 0;
  for (;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    SweepProgram program(command, find);
    MainWindowRig& app = program.app;
    testing::FailAllocation(nth);
    command.run(program);
    const bool failed = testing::AllocationFailed();
    const std::vector<AddressEntry> now = testing::Entries(app.list);
    ExpectShownInListOrder(app.shown);
    if (now == after) {
      command.back(app);
      EXPECT_EQ(testing::Entries(app.list), before) << "taking the command back";
    } else {
      ++failures_seen;
      EXPECT_TRUE(failed);
      ASSERT_EQ(now, before) << "the command half done";
      ASSERT_FALSE(app.services.messages.empty());
      EXPECT_EQ(app.services.messages.back().text, kOutOfMemoryInHandler);
      Undo(app);
      EXPECT_EQ(testing::Entries(app.list), undone_before) << "the history holds a step the list does not";
    }
    ExpectShownInListOrder(app.shown);
    if (find) {
      // The step taken back changed the list again: the count is true.
      EXPECT_EQ(app.view.find_count, FindCountText(app.shown.Count(), app.list.Count()));
    }
    app.services.message_answers.clear();
    EXPECT_TRUE(app.form.Form_Unload());
    AddressList saved;
    ASSERT_TRUE(ReadAddressFile(program.dir / "Address.adr", saved, SystemCodec(), SystemFileOps()).ok());
    EXPECT_EQ(testing::Entries(saved), testing::Entries(app.list));
    if (!failed || ::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(failures_seen, 0) << "no allocation of the command failed it";
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandSweepTest,
                         ::testing::Combine(::testing::ValuesIn(kSweptCommands), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "WithTheFindOpen" : "");
                         });
}  // namespace
}  // namespace ostrel
