#include "app/frm_main.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/browser_launch.hpp"
#include "app/data/settings_keys.hpp"
#include "app/data/twips.hpp"
#include "app/decimal_text.hpp"
#include "app/edge_guard.hpp"
#include "app/entry_commands.hpp"
#include "app/export_driver.hpp"
#include "app/import_command.hpp"
#include "app/main_window_texts.hpp"
#include "app/path_text.hpp"
#include "app/settings_values.hpp"
#include "app/version.hpp"
#include "app/window_placement.hpp"
#include "core/address_file.hpp"
#include "core/backups.hpp"
#include "core/merged_save.hpp"
#include "export/netscape_format.hpp"
#include "export/opera_format.hpp"

namespace ostrel {

namespace {

struct PlacementKey {
  std::u16string_view key;
  std::u16string_view fallback;
  float default_value;
  void (MainWindowView::*set)(float);
  float (MainWindowView::*get)() const;
};

// Read at start and saved at close in this order.
const std::array<PlacementKey, 4> kPlacementKeys{{
    {kKeyTop, u"100", 100.0f, &MainWindowView::SetTop, &MainWindowView::Top},
    {kKeyLeft, u"100", 100.0f, &MainWindowView::SetLeft, &MainWindowView::Left},
    {kKeyWidth, u"3000", 3000.0f, &MainWindowView::SetWidth, &MainWindowView::Width},
    {kKeyHeight, u"4000", 4000.0f, &MainWindowView::SetHeight, &MainWindowView::Height},
}};

// The edge of every handler: what fails inside one ends it there, with a
// message, and the program goes on. The file is written only by a close
// that completes, so nothing partial reaches it.
template <class Handler>
void AtEdge(WindowServices& services, Handler&& handler) {
  RunAtEdge(std::forward<Handler>(handler),
            [&](std::u16string_view text) { services.MessageBox(Notice(text)); });
}

}  // namespace

// Follows the list for the find: the row selected when the find opened,
// forgotten when it leaves the list, and the count, told after every change
// (the filter, heard first, has taken the change by then). It throws
// nothing back into the list's change: a count that cannot be shown for
// want of memory is left stale, and the command shows it once the change
// is recorded.
class FindWatch final : public AddressListObserver {
 public:
  FindWatch(AddressList& list, std::function<void()> changed) : list_(list), changed_(std::move(changed)) {
    list_.AddObserver(this);
  }
  ~FindWatch() override { list_.RemoveObserver(this); }
  FindWatch(const FindWatch&) = delete;
  FindWatch& operator=(const FindWatch&) = delete;

  AddressRow* kept = nullptr;
  bool count_stale = false;

  void RowAboutToBeInserted(std::int32_t) override {}
  void RowInserted(std::int32_t) override { Changed(); }
  void RowAboutToBeRemoved(std::int32_t position) override {
    if (kept == &list_.Item(position)) kept = nullptr;
  }
  void RowRemoved(std::int32_t) override { Changed(); }
  void RowChanged(std::int32_t) override { Changed(); }
  void RowsAboutToBeReordered() override {}
  void RowsReordered() override { Changed(); }
  void ListAboutToBeReset() override {}
  void ListReset() override {
    bool there = false;
    for (std::int32_t p = 1; p <= list_.Count() && kept != nullptr && !there; ++p)
      there = &list_.Item(p) == kept;
    if (!there) kept = nullptr;
    Changed();
  }

 private:
  void Changed() {
    try {
      changed_();
    } catch (...) {
      count_stale = true;
    }
  }

  AddressList& list_;
  std::function<void()> changed_;
};

struct FrmMain::State {
  ExportDriver exports;  // cmdConv, with the path chosen last
  // The address file existed but could not be read at start: the list does
  // not hold its entries, so it is replaced only if the user agrees.
  bool file_unread = false;
  // What the file held when it was read: its stamp, to notice a change by
  // someone else, and its entries' hashes, to merge that change at the close.
  std::optional<WhatWasRead> read;
  bool unloading = false;  // Form_Unload runs (and may be asking a question)
  bool unloaded = false;   // Form_Unload has let the window go
  UndoHistory history;     // the commands' changes since the start
  bool undo_shown = false;  // mnuUndo may be chosen (it starts greyed)
  bool find_open = false;  // txtFind is shown
  std::unique_ptr<FindWatch> find_watch;
};

FrmMain::FrmMain(FrmMainContext context) : ctx_(std::move(context)), state_(std::make_unique<State>()) {
  state_->find_watch = std::make_unique<FindWatch>(ctx_.list, [this] {
    if (state_->find_open) ShowFindCount();
  });
}

FrmMain::~FrmMain() = default;

void FrmMain::Form_Load() {
  AtEdge(ctx_.services, [&] { LoadWindowAndFile(); });
}

void FrmMain::LoadWindowAndFile() {
  // Unread until the read completes: a start that ends early never lets
  // the close replace the file without asking.
  state_->file_unread = true;
  for (const PlacementKey& k : kPlacementKeys) {
    const std::u16string text = ctx_.settings.Get(kSettingsApp, kSectionWindow, k.key, k.fallback);
    (ctx_.view.*k.set)(ParseTwips(text).value_or(k.default_value));
  }
  KeepOnScreen();
  const std::u16string always_top =
      ctx_.settings.Get(kSettingsApp, kSectionWindow, kKeyAlwaysTop, FormatTruth(false));
  const bool saved_on_top = ParseTruth(always_top).value_or(false);
  // The toggle flips the mark back to the saved value and sets the stacking
  // explicitly either way.
  ctx_.view.SetMenuChecked(MenuItem::mnuAlwaysTopWindow, !saved_on_top);
  ToggleAlwaysTop();

  FileStamp stamp;
  IoStatus read;
  // Rows up to a failure may be in the list: it holds all of the file or
  // none of it.
  const auto unread = [&](std::u16string_view cause) {
    ctx_.list.Clear();
    IoError error;
    error.cause = cause;
    read = error;
  };
  try {
    read = ReadAddressFile(ctx_.address_file, ctx_.list, ctx_.codec, ctx_.files, &stamp, ctx_.address_file_limit);
  } catch (const std::bad_alloc&) {
    unread(kOutOfMemory);
  } catch (...) {
    unread(kUnexpectedError);
  }
  if (read.ok()) {
    RememberWhatWasRead(stamp);
  } else {
    const std::u16string cause = read.error().kind == IoError::Kind::TooLarge
                                     ? AddressFileTooLargeCause(read.error().size, ctx_.address_file_limit)
                                     : read.error().cause;
    ctx_.services.MessageBox(Notice(AddressReadFailedText(PathText(ctx_.address_file), cause)));
  }
}

void FrmMain::RememberWhatWasRead(const FileStamp& stamp) {
  state_->file_unread = false;
  state_->read.emplace();
  state_->read->stamp = stamp;
  try {
    state_->read->base = MergeBase::Of(ctx_.list);
  } catch (const std::bad_alloc&) {
    // Without the hashes the merge takes every entry either side has (an
    // entry of neither base can have been deleted): no delete of the other
    // copy is carried out, and nothing is lost.
    state_->read->base = MergeBase();
  }
}

void FrmMain::KeepOnScreen() {
  // A placement saved on a screen that is gone (or beyond what the window
  // system can hold) would open the window where no one can reach it.
  const auto pixels = [](const TwipsRect& r) {
    return PixelRect{PixelsFromTwips(r.left), PixelsFromTwips(r.top), PixelsFromTwips(r.width),
                     PixelsFromTwips(r.height)};
  };
  std::vector<PixelRect> areas;
  for (const TwipsRect& area : ctx_.view.ScreenWorkAreas()) areas.push_back(pixels(area));
  if (areas.empty()) return;
  const PixelRect window =
      pixels(TwipsRect{ctx_.view.Left(), ctx_.view.Top(), ctx_.view.Width(), ctx_.view.Height()});
  const PixelRect placed = PlaceOnScreens(window, areas);
  // Only a window that moves is touched: any other keeps its saved place.
  if (placed.left != window.left) ctx_.view.SetLeft(TwipsFromPixels(placed.left));
  if (placed.top != window.top) ctx_.view.SetTop(TwipsFromPixels(placed.top));
}

void FrmMain::Form_Resize() {
  AtEdge(ctx_.services, [&] {
    const float width = ctx_.view.ClientWidth();
    const float height = ctx_.view.ClientHeight();
    if (!state_->find_open) {
      ctx_.view.MoveList(0, 0, width, height);
      return;
    }
    // The field along the bottom; the list keeps the rest.
    const float field = std::min(static_cast<float>(kFindFieldHeightTwips), height);
    ctx_.view.MoveList(0, 0, width, height - field);
    ctx_.view.MoveFindField(0, height - field, width, field);
  });
}

bool FrmMain::Form_Unload() {
  if (state_->unloaded) return true;
  if (state_->unloading) return false;
  state_->unloading = true;
  // Cleared on every way out, an exception too, so that a later close can
  // still save.
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{state_->unloading};
  // A close that runs out of memory keeps the window, with every entry.
  bool closes = false;
  AtEdge(ctx_.services, [&] { closes = SaveAtClose(); });
  state_->unloaded = closes;
  return state_->unloaded;
}

bool FrmMain::Unloaded() const { return state_->unloaded; }

bool FrmMain::SaveWithoutAsking() {
  // A file unread at the start is replaced only after a question, whose
  // default keeps it.
  if (state_->unloaded || state_->file_unread) return false;
  try {
    KeepBackup();
    // As the close writes, a change by another writer merged; only the
    // notice of a conflict copy is left out (its copy is written all the same).
    const IoStatus written =
        state_->read ? SaveAddressFileAtClose(ctx_.address_file, ctx_.list, *state_->read, ctx_.codec, ctx_.files,
                                              ctx_.clock)
                           .written
                     : WriteAddressFile(ctx_.address_file, ctx_.list, ctx_.codec, ctx_.files);
    if (!written.ok()) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  state_->unloaded = true;
  return true;
}

bool FrmMain::SaveAtClose() {
  // Every value is saved, whether or not it changed; a failure is told once.
  std::optional<SettingsStatus> failed;
  auto save = [&](std::u16string_view key, std::u16string_view text) {
    SettingsStatus status = ctx_.settings.Save(kSettingsApp, kSectionWindow, key, text);
    if (!status.ok() && !failed) failed = std::move(status);
  };
  for (const PlacementKey& k : kPlacementKeys) save(k.key, FormatTwips((ctx_.view.*k.get)()));
  save(kKeyAlwaysTop, FormatTruth(ctx_.view.MenuChecked(MenuItem::mnuAlwaysTopWindow)));
  if (failed) {
    ctx_.services.MessageBox(Notice(SettingsSaveFailedText(kWindowSettingsSaveFailed, failed->cause)));
  }

  const std::u16string file = PathText(ctx_.address_file);
  if (state_->file_unread) {
    // No means: leave the file as it is, and close. Enter answers No: Yes
    // throws away what the file holds.
    if (ctx_.services.MessageBox(Question(AddressUnreadOverwriteText(file), Answer::No)) != Answer::Yes) {
      return true;
    }
  }

  KeepBackup();

  // A written file ends the window: no later close compares against it.
  // A list that cannot be encoded whole is a failed write: nothing of it
  // reaches the file.
  IoStatus written;
  try {
    written = WriteAddressFileAtClose();
  } catch (const std::bad_alloc&) {
    IoError error;
    error.path = ctx_.address_file;
    error.cause = kOutOfMemory;
    written = error;
  }
  if (written.ok()) return true;
  const IoError& error = written.error();
  const bool folder = error.kind == IoError::Kind::NoTemporaryFile;
  // Enter keeps the window open: Yes ends it with the changes unsaved.
  return ctx_.services.MessageBox(Question(
             AddressWriteFailedText(file, error.cause, folder ? PathText(error.path) : u""), Answer::No)) ==
         Answer::Yes;
}

void FrmMain::KeepBackup() {
  // A backup that fails is not told, not even with a failed save: it only
  // guards the old file against the save that replaces it, and a save
  // that fails leaves that file where it is; one that succeeds has the
  // list, which is newer still. Nothing of its failure stops the save.
  try {
    (void)KeepDailyBackup(ctx_.address_file, ctx_.clock.Today(), ctx_.files);
  } catch (const std::bad_alloc&) {
    // Too large a file to copy now: the save goes on without its backup.
  }
}

void FrmMain::RunCommand(const std::function<ListChange()>& command) {
  AtEdge(ctx_.services, [&] {
    // Room for the step first: once the list has changed, recording the
    // change cannot fail, so the history always holds what the list did.
    state_->history.MakeRoom();
    ListChange change = command();
    if (change.empty()) return;
    AddressRow* row = change.row;
    state_->history.Record(std::move(change));
    ShowBroughtBack(row);
    ShowUndoState();
  });
}

void FrmMain::ShowBroughtBack(AddressRow* row) {
  if (state_->find_watch->count_stale && state_->find_open) ShowFindCount();
  if (row == nullptr) return;
  // A row the find hides is shown, so that the selection is never out of sight.
  ctx_.shown.Reveal(*row);
  if (state_->find_open) ShowFindCount();
  ctx_.list.Select(row);
  ctx_.view.ShowSelectedRow();
}

void FrmMain::ShowUndoState() {
  const bool can_undo = state_->history.CanUndo();
  if (can_undo == state_->undo_shown) return;
  ctx_.view.SetMenuEnabled(MenuItem::mnuUndo, can_undo);
  state_->undo_shown = can_undo;
}

IoStatus FrmMain::WriteAddressFileAtClose() {
  // A file that was not read (the user agreed to replace it) is replaced.
  if (!state_->read) return WriteAddressFile(ctx_.address_file, ctx_.list, ctx_.codec, ctx_.files);
  // Another copy of the program, or another PC through a synced folder, may
  // have written the file since: its changes and the list's are merged, and
  // the window closes without a question.
  const SaveAtCloseResult saved =
      SaveAddressFileAtClose(ctx_.address_file, ctx_.list, *state_->read, ctx_.codec, ctx_.files, ctx_.clock);
  if (saved.outcome == SaveAtCloseResult::Outcome::ConflictCopy && saved.written.ok()) {
    std::u16string_view cause = saved.unreadable.cause;
    if (saved.why == SaveAtCloseResult::NotMerged::KeptChanging) cause = kAddressChangingWhileRead;
    if (saved.why == SaveAtCloseResult::NotMerged::Emptied) cause = kAddressEmptiedElsewhere;
    ctx_.services.MessageBox(
        Notice(AddressNotMergedText(PathText(ctx_.address_file), cause, PathText(saved.copy))));
  }
  return saved.written;
}

void FrmMain::mnuAdd_Click() {
  RunCommand([&] { return AddEntry(ctx_.list, ctx_.services); });
}

void FrmMain::mnuEdit_Click() {
  RunCommand([&] { return EditEntry(ctx_.list, ctx_.services); });
}

void FrmMain::mnuDelete_Click() {
  RunCommand([&] { return DeleteEntry(ctx_.list, ctx_.services); });
}

void FrmMain::mnuUndo_Click() {
  AtEdge(ctx_.services, [&] {
    ShowBroughtBack(state_->history.Undo(ctx_.list));
    ShowUndoState();
  });
}

void FrmMain::Redo() {
  AtEdge(ctx_.services, [&] {
    ShowBroughtBack(state_->history.Redo(ctx_.list));
    ShowUndoState();
  });
}

void FrmMain::mnuBackupImport_Click() {
  RunCommand([&] {
    // The backups folder once a close has made it; the data file's folder
    // before that.
    const std::filesystem::path backups = BackupFolder(ctx_.address_file);
    const std::filesystem::path folder =
        ctx_.files.List(backups).empty() ? ctx_.address_file.parent_path() : backups;
    const std::optional<std::u16string> chosen = ctx_.services.ShowOpen(kBackupFilter, PathText(folder));
    if (!chosen) return ListChange{};
    return ImportBookmarkFile(std::filesystem::path(*chosen), ctx_.list, ctx_.services, ctx_.files, ctx_.codec,
                              ctx_.address_file_limit);
  });
}

void FrmMain::mnuOption_Click() {
  AtEdge(ctx_.services, [&] { AskBrowserPath(); });
}

void FrmMain::AskBrowserPath() {
  const std::u16string current = ctx_.settings.Get(kSettingsApp, kSectionBrowse, kKeyPath, u"");
  const std::optional<std::u16string> answer = ctx_.services.InputBox(kBrowserPrompt, current);
  // Cancel keeps the path; OK saves what the field holds, even nothing.
  if (!answer) return;
  const SettingsStatus saved = ctx_.settings.Save(kSettingsApp, kSectionBrowse, kKeyPath, *answer);
  if (!saved.ok()) {
    ctx_.services.MessageBox(Notice(SettingsSaveFailedText(kBrowserPathSaveFailed, saved.cause)));
  }
}

void FrmMain::mnuAlwaysTopWindow_Click() {
  AtEdge(ctx_.services, [&] { ToggleAlwaysTop(); });
}

void FrmMain::ToggleAlwaysTop() {
  // The check mark is the state: the toggle flips it and stacks the window
  // to match, whatever the stacking was before.
  const bool on_top = !ctx_.view.MenuChecked(MenuItem::mnuAlwaysTopWindow);
  ctx_.view.SetAlwaysOnTop(on_top);
  ctx_.view.SetMenuChecked(MenuItem::mnuAlwaysTopWindow, on_top);
}

void FrmMain::mnuOperaConv_Click() {
  AtEdge(ctx_.services, [&] {
    const OperaFormat format;
    state_->exports.Run(ctx_.list, format, ctx_.services, ctx_.files, ctx_.address_file);
  });
}

void FrmMain::mnuNetscapeConv_Click() {
  AtEdge(ctx_.services, [&] {
    const NetscapeFormat format(ctx_.codec);
    state_->exports.Run(ctx_.list, format, ctx_.services, ctx_.files, ctx_.address_file);
  });
}

void FrmMain::mnuVersion_Click() {
  AtEdge(ctx_.services, [&] {
    std::u16string text(kVersionPrefix);
    text += DecimalText(version::kMajor) + u"." + DecimalText(version::kMinor) + u"." +
            DecimalText(version::kRevision);
    text += u"\r\n";
    text += kVersionCredit;
    ctx_.services.MessageBox(Notice(text));
  });
}

void FrmMain::mnuExit_Click() {
  AtEdge(ctx_.services, [&] { ctx_.view.Unload(); });
}

void FrmMain::mnuFind_Click() {
  AtEdge(ctx_.services, [&] {
    if (!state_->find_open) {
      ctx_.shown.BuildIndex();  // first: running out of memory here leaves the find closed
      state_->find_open = true;
      state_->find_watch->kept = ctx_.list.SelectedItem();
      Form_Resize();
      ShowFindCount();
    }
    ctx_.view.ShowFindField(true);
  });
}

bool FrmMain::FindOpen() const { return state_->find_open; }

void FrmMain::txtFind_Change(std::u16string_view text) {
  if (!state_->find_open) return;
  AtEdge(ctx_.services, [&] {
    ctx_.shown.SetQuery(text);
    const AddressRow* selected = ctx_.list.SelectedItem();
    if (selected != nullptr && ctx_.shown.PositionOf(*selected) == 0) ctx_.list.Select(nullptr);
    ShowFindCount();
  });
}

void FrmMain::txtFind_KeyDown(FindKey key) {
  if (!state_->find_open) return;
  switch (key) {
    case FindKey::Enter:
      if (ctx_.shown.Count() == 0) return;
      AtEdge(ctx_.services, [&] {
        SelectFirstShown();
        ctx_.view.ShowSelectedRow();
      });
      return lsvAddress_DblClick();
    case FindKey::Down:
      return AtEdge(ctx_.services, [&] {
        SelectFirstShown();
        ctx_.view.ShowSelectedRow();
        ctx_.view.FocusList();
      });
    case FindKey::Escape:
      return CloseFind();
  }
}

void FrmMain::SelectFirstShown() { ctx_.list.Select(ctx_.shown.Count() > 0 ? &ctx_.shown.Item(1) : nullptr); }

void FrmMain::CloseFind() {
  if (!state_->find_open) return;
  AtEdge(ctx_.services, [&] {
    AddressRow* keep = ctx_.list.SelectedItem();
    if (keep == nullptr) keep = state_->find_watch->kept;
    state_->find_open = false;
    state_->find_watch->kept = nullptr;
    ctx_.shown.SetQuery(u"");
    ctx_.shown.DropIndex();
    ctx_.list.Select(keep);
    ctx_.view.ShowFindField(false);
    Form_Resize();
    ctx_.view.ShowSelectedRow();
    ctx_.view.FocusList();
  });
}

void FrmMain::ShowFindCount() {
  ctx_.view.SetFindCount(FindCountText(ctx_.shown.Count(), ctx_.list.Count()));
  state_->find_watch->count_stale = false;
}

// Each item's handler is an edge of its own, which tells its failure.
void FrmMain::MenuClick(MenuItem item) {
  switch (item) {
    case MenuItem::None:
      return;
    case MenuItem::mnuAdd:
      return mnuAdd_Click();
    case MenuItem::mnuEdit:
      return mnuEdit_Click();
    case MenuItem::mnuDelete:
      return mnuDelete_Click();
    case MenuItem::mnuOption:
      return mnuOption_Click();
    case MenuItem::mnuAlwaysTopWindow:
      return mnuAlwaysTopWindow_Click();
    case MenuItem::mnuOperaConv:
      return mnuOperaConv_Click();
    case MenuItem::mnuNetscapeConv:
      return mnuNetscapeConv_Click();
    case MenuItem::mnuVersion:
      return mnuVersion_Click();
    case MenuItem::mnuExit:
      return mnuExit_Click();
    case MenuItem::mnuUndo:
      return mnuUndo_Click();
    case MenuItem::mnuBackupImport:
      return mnuBackupImport_Click();
    case MenuItem::mnuFind:
      return mnuFind_Click();
  }
}

void FrmMain::lsvAddress_MouseDown(int button) {
  AtEdge(ctx_.services, [&] {
    if (button == kRightButton) {
      MenuClick(ctx_.view.PopupMenu());
      return;
    }
    // Any other button moves the window, as a drag of a title bar would.
    ctx_.view.BeginMoveDrag();
  });
}

void FrmMain::lsvAddress_ColumnClick(int header_index) {
  // Headers count from 1, sort keys from 0; a header the list does not have
  // sorts nothing.
  if (header_index < 1 || header_index > kColumnCount) return;
  AtEdge(ctx_.services, [&] { ctx_.list.SetSortKey(static_cast<std::int16_t>(header_index - 1)); });
}

void FrmMain::lsvAddress_DblClick() {
  AtEdge(ctx_.services, [&] { LaunchSelected(); });
}

void FrmMain::LaunchSelected() {
  const AddressRow* row = ctx_.list.SelectedItem();
  if (row == nullptr) return;
  // Read afresh at each launch, as every use of a setting is, and once.
  const std::u16string path = ctx_.settings.Get(kSettingsApp, kSectionBrowse, kKeyPath, u"");
  if (path.empty()) {
    ctx_.services.MessageBox(Notice(kNoBrowser));
    return;
  }
  const std::u16string url(row->SubItems(1));
  if (const char16_t sign = OptionSign(url, ctx_.launch_platform)) {
    ctx_.services.MessageBox(Notice(sign == u'-' ? kUrlLooksLikeOption : kUrlLooksLikeSwitch));
    return;
  }
  std::u16string error;
  const std::optional<LaunchCommand> command =
      BuildLaunchCommand(path, url, ctx_.files, error, ctx_.launch_platform);
  if (!command || !ctx_.services.StartProcess(*command, error)) {
    ctx_.services.MessageBox(Notice(BrowserStartFailedText(path, error)));
  }
}

void FrmMain::lsvAddress_KeyDown(ListKey key) {
  // The popup menu is asked for inside this edge; every command runs
  // through its own handler's edge.
  AtEdge(ctx_.services, [&] {
    switch (CommandForKey(key)) {
      case ListKeyCommand::PopupMenu: {
        // At the row where the list shows it.
        const AddressRow* row = ctx_.list.SelectedItem();
        return MenuClick(ctx_.view.PopupMenuAt(row == nullptr ? 0 : ctx_.shown.PositionOf(*row)));
      }
      case ListKeyCommand::Open:
        return lsvAddress_DblClick();
      case ListKeyCommand::Delete:
        return mnuDelete_Click();
      case ListKeyCommand::Add:
        return mnuAdd_Click();
      case ListKeyCommand::Edit:
        return mnuEdit_Click();
      case ListKeyCommand::Undo:
        return mnuUndo_Click();
      case ListKeyCommand::Redo:
        return Redo();
      case ListKeyCommand::Find:
        return mnuFind_Click();
      case ListKeyCommand::CloseFind:
        return CloseFind();
    }
  });
}

bool FrmMain::lsvAddress_OLEDragOver(const DropPayload& drop) const {
  // A drag that cannot be looked at is refused.
  bool accepted = false;
  AtEdge(ctx_.services, [&] { accepted = MayAcceptDrop(drop, ctx_.codec); });
  return accepted;
}

void FrmMain::lsvAddress_OLEDragDrop(const DropPayload& drop) {
  RunCommand([&] {
    return DropOnList(drop, ctx_.list, ctx_.services, ctx_.files, ctx_.codec, ctx_.address_file_limit);
  });
}

}  // namespace ostrel
