#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ports/main_window_view.hpp"
#include "support/call_log.hpp"

namespace ostrel::testing {

// The main window without a screen. Placement and check marks are plain
// fields; every call is logged as "view.Name(args)" in order.
class FakeMainWindowView final : public MainWindowView {
 public:
  explicit FakeMainWindowView(CallLog* log = nullptr) : log_(log) {}

  float Top() const override;
  float Left() const override;
  float Width() const override;
  float Height() const override;
  void SetTop(float twips) override;
  void SetLeft(float twips) override;
  void SetWidth(float twips) override;
  void SetHeight(float twips) override;
  std::vector<TwipsRect> ScreenWorkAreas() const override;
  float ClientWidth() const override;
  float ClientHeight() const override;
  void MoveList(float left, float top, float width, float height) override;
  bool MenuChecked(MenuItem item) const override;
  void SetMenuChecked(MenuItem item, bool checked) override;
  void SetMenuEnabled(MenuItem item, bool enabled) override;
  void ShowSelectedRow() override;
  void SetAlwaysOnTop(bool on_top) override;
  // Whether the item may be chosen now: as the menu data starts it, until
  // SetMenuEnabled says otherwise.
  bool MenuEnabled(MenuItem item) const;
  MenuItem PopupMenu() override;
  MenuItem PopupMenuAt(std::int32_t row) override;
  void BeginMoveDrag() override;
  void Unload() override;

  // The window's state as a test sets and reads it.
  float top = 0, left = 0, width = 0, height = 0;
  float client_width = 2880, client_height = 3600;
  // The screens' work areas; none known unless a test gives them.
  std::vector<TwipsRect> work_areas;
  std::map<MenuItem, bool> checked;
  std::map<MenuItem, bool> enabled;  // as SetMenuEnabled left them
  int selected_rows_shown = 0;       // calls of ShowSelectedRow
  // The stacking the last SetAlwaysOnTop asked for; nullopt before any call.
  std::optional<bool> topmost;
  struct Rect {
    float left, top, width, height;
  };
  std::optional<Rect> list_rect;
  // The items the user picks from successive popup menus; None when empty.
  std::deque<MenuItem> popup_answers;
  int popups_shown = 0;
  // The rows the keyboard's popups opened at, answered from popup_answers.
  std::vector<std::int32_t> keyboard_popup_rows;
  int unloads = 0;
  // Runs inside Unload, as the toolkit then calls the Unload handler.
  std::function<void()> on_unload;

 private:
  CallLog* log_;
};

// The name of a menu item, as in the menu data ("mnuAdd"), for logs.
std::string MenuItemName(MenuItem item);

}  // namespace ostrel::testing
