#pragma once

#include <cstdint>
#include <vector>

#include "app/data/main_window_data.hpp"

namespace ostrel {

// A rectangle on the desktop in twips, as the window's placement is given.
struct TwipsRect {
  float left = 0, top = 0, width = 0, height = 0;
};

// The toolkit's side of frmMain: a frameless, sizable window without a
// taskbar button, filled by lsvAddress, with the hidden popup menu. It owns
// no logic; the FrmMain handlers decide everything.
class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  // The window's outer rectangle in twips. Each setter takes effect at once.
  virtual float Top() const = 0;
  virtual float Left() const = 0;
  virtual float Width() const = 0;
  virtual float Height() const = 0;
  virtual void SetTop(float twips) = 0;
  virtual void SetLeft(float twips) = 0;
  virtual void SetWidth(float twips) = 0;
  virtual void SetHeight(float twips) = 0;

  // The work area of each screen (the screen without the task bars and
  // docks that the desktop keeps there), in twips as the placement is: so
  // that a saved placement off every screen can be moved back onto one.
  virtual std::vector<TwipsRect> ScreenWorkAreas() const = 0;

  // The client area's size in twips, and the list view's rectangle in it.
  virtual float ClientWidth() const = 0;
  virtual float ClientHeight() const = 0;
  virtual void MoveList(float left, float top, float width, float height) = 0;

  // The check mark of a menu item (the always-on-top state lives here).
  virtual bool MenuChecked(MenuItem item) const = 0;
  virtual void SetMenuChecked(MenuItem item, bool checked) = 0;

  // Greys a menu item (false) or lets it be chosen (true). The items start
  // as the menu data says (MenuEntry::greyed_at_start).
  virtual void SetMenuEnabled(MenuItem item, bool enabled) = 0;

  // Shows the list's selected row as the selected one, scrolled into view:
  // after a command put it in, moved it or brought it back.
  virtual void ShowSelectedRow() = 0;

  // Keeps the window above all others (true) or stacks it as usual (false).
  // Only the stacking changes, never place or size.
  virtual void SetAlwaysOnTop(bool on_top) = 0;

  // Opens mnuPopup at the pointer; returns the chosen item, or None.
  virtual MenuItem PopupMenu() = 0;
  // Opens mnuPopup from the keyboard: beside the row at the 1-based
  // position `row`, or at the list's top-left corner when `row` is 0.
  // Returns the chosen item, or None. Shown as the pointer's popup is,
  // access keys included.
  virtual MenuItem PopupMenuAt(std::int32_t row) = 0;

  // Hands the window to a move that follows the pointer while the button
  // that went down is held, as a drag of a title bar would.
  virtual void BeginMoveDrag() = 0;

  // Closes the window: the toolkit then calls FrmMain::Form_Unload.
  virtual void Unload() = 0;
};

}  // namespace ostrel
