#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/browser_launch.hpp"
#include "app/data/main_window_data.hpp"
#include "app/drop_command.hpp"
#include "app/list_keys.hpp"
#include "app/ports/main_window_view.hpp"
#include "app/ports/settings_store.hpp"
#include "app/ports/window_services.hpp"
#include "app/undo_history.hpp"
#include "core/address_file.hpp"
#include "core/address_filter.hpp"
#include "core/address_list.hpp"
#include "core/ports/clock.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"

namespace ostrel {

// What frmMain's handlers work with. The composition root (each frontend's
// main) owns all of it; FrmMain only refers to it.
struct FrmMainContext {
  AddressList& list;  // every entry: what the file and the exports hold
  // What lsvAddress shows of the list: every row, or a find's. Made before
  // FrmMain over the same list (it must hear of the list's changes first).
  AddressFilter& shown;
  MainWindowView& view;
  WindowServices& services;
  SettingsStore& settings;
  FileOps& files;
  const TextCodec& codec;
  std::filesystem::path address_file;  // Address.adr beside the executable
  Clock& clock;                        // dates the backup; waits between tries to read the file at the close
  // The largest data file the start reads: kAddressFileMaxBytes, or less
  // when the memory the program may use holds less (the program decides).
  std::uint64_t address_file_limit = kAddressFileMaxBytes;
  // The launch rules to follow: this platform's, or the other's in a test.
  LaunchPlatform launch_platform = ThisPlatform();
};

// Every handler of the main window, named form/control_Event. The toolkit
// adapters call these and nothing else decides anything.
//
// Each public handler is an edge (RunAtEdge of edge_guard.hpp): whatever
// fails inside it, an allocation or anything else, ends it there with a
// message, and the program goes on with every entry it holds; a close that
// fails so keeps the window. A handler that runs another one (the popup
// menu, the keys) leaves that one's failure to its own edge, so a failure
// is told once.
class FrmMain {
 public:
  explicit FrmMain(FrmMainContext context);
  ~FrmMain();

  void Form_Load();
  void Form_Resize();
  // Runs whenever the window is asked to close: by Exit, by the window
  // system, or because the desktop session ends (its answer then decides
  // whether the session may end). Returns false when the window must stay
  // open (the user chose to keep it so that nothing is lost).
  //
  // The first close that agrees is the only one that saves: a close asked
  // for while this one still asks its questions keeps the window (the
  // running one decides), and a close after the window was let go agrees
  // at once and does nothing.
  [[nodiscard]] bool Form_Unload();
  // True once Form_Unload has let the window go.
  bool Unloaded() const;
  // The program is ending without its window system (the X server is gone):
  // no window can be shown and no question asked. Saves the list as the
  // close writes it (the day's backup, a change by another writer merged)
  // but tells nothing. A file unread at the start, which the close replaces
  // only after a question whose default keeps it, is not written. Does
  // nothing once the window was let go. Returns whether the list was written.
  bool SaveWithoutAsking();

  void mnuAdd_Click();
  void mnuEdit_Click();
  void mnuDelete_Click();
  void mnuOption_Click();
  void mnuAlwaysTopWindow_Click();
  void mnuOperaConv_Click();
  void mnuNetscapeConv_Click();
  void mnuVersion_Click();
  void mnuExit_Click();
  // Undoes the last add, edit, delete, import or drop, without a question;
  // the entry it brings back is selected and scrolled into view.
  void mnuUndo_Click();
  // Makes the last undone change again (Ctrl+Y, Ctrl+Shift+Z).
  void Redo();
  // Imports a file chosen in the open dialog, which opens in the backups
  // folder, as a dropped bookmark file is imported.
  void mnuBackupImport_Click();
  // Opens the find field txtFind (or, open, gives it the focus again).
  void mnuFind_Click();
  // Runs the Click handler of a menu item.
  void MenuClick(MenuItem item);

  // button: 1 left, 2 right, 4 middle.
  void lsvAddress_MouseDown(int button);
  // header_index: the clicked header, counted from 1.
  void lsvAddress_ColumnClick(int header_index);
  void lsvAddress_DblClick();
  // A key pressed in the list (list_keys.hpp): Menu and Shift+F10 open the
  // popup menu at the selected row (the view's PopupMenuAt) and run the chosen
  // item; Enter does what a double click does; Delete, Insert and F2 run
  // delete, add and edit; Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo.
  void lsvAddress_KeyDown(ListKey key);
  // The find field's text changed by typing: the list shows the rows that
  // match it, and the count says how many. A selected row that is hidden
  // is no longer selected, so that no command reaches a row out of sight.
  void txtFind_Change(std::u16string_view text);
  // Enter opens the first shown row's URL as a double click does, Down
  // selects it in the list and gives the list the focus, Escape hides the
  // field (CloseFind).
  void txtFind_KeyDown(FindKey key);
  bool FindOpen() const;

  // Something dragged over the list: whether a drop would be taken
  // (MayAcceptDrop). The frontend shows the drag as refused otherwise, and
  // when the drag cannot be looked at.
  bool lsvAddress_OLEDragOver(const DropPayload& drop) const;
  // Something dropped onto the list (DropOnList).
  void lsvAddress_OLEDragDrop(const DropPayload& drop);

 private:
  void LoadWindowAndFile();
  void KeepOnScreen();
  bool SaveAtClose();
  // Keeps the day's copy of the file that the save is about to replace
  // (core/backups.hpp); the save goes on whatever becomes of it.
  void KeepBackup();
  // Runs a command that changes the list, at the edge: its change becomes
  // one step of the history, and its row is shown.
  void RunCommand(const std::function<ListChange()>& command);
  void ShowBroughtBack(AddressRow* row);
  void ShowUndoState();
  void RememberWhatWasRead(const FileStamp& stamp);
  IoStatus WriteAddressFileAtClose();
  void AskBrowserPath();
  void ToggleAlwaysTop();
  void LaunchSelected();
  // Hides the field and shows every row, the selection on the row selected
  // now, or without one on the row selected when the find opened if it is
  // still there.
  void CloseFind();
  void ShowFindCount();
  void SelectFirstShown();

  struct State;
  FrmMainContext ctx_;
  std::unique_ptr<State> state_;
};

}  // namespace ostrel
