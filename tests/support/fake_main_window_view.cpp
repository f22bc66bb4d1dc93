/*
 * Plays the main window for tests without showing one. The program's calls are logged in order and
 * then answered from plain fields, which a test sets beforehand and reads afterwards. Both popup
 * calls take their answers from one queue, front first, so a test lines up the user's choices
 * before it runs the code. With no log given, the fields work just the same.
 */
#include "support/fake_main_window_view.hpp"

#include <charconv>

namespace ostrel::testing {

namespace {

// The shortest text that reads back as the same float, whatever the locale: 100 gives "100" and
// 0.5 gives "0.5". to_chars adds no terminator, so the end comes from result.ptr.
std::string Number(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

// Separators are passed over, so their id cannot lend a name to an item. An item that the menu
// table lacks is logged by its number.
std::string MenuItemName(MenuItem item) {
  for (const MenuEntry& entry : kPopupMenu) {
    if (!entry.IsSeparator() && entry.id == item) return std::string(entry.name);
  }
  return item == MenuItem::None ? "None" : "MenuItem(" + std::to_string(static_cast<int>(item)) + ")";
}

std::vector<TwipsRect> FakeMainWindowView::ScreenWorkAreas() const {
  Record(log_, "view.ScreenWorkAreas");
  return work_areas;
}
// Reads are logged too, so a test that compares the whole log also fixes which values are asked
// for and when.
float FakeMainWindowView::Top() const {
  Record(log_, "view.Top");
  return top;
}
float FakeMainWindowView::Left() const {
  Record(log_, "view.Left");
  return left;
}
float FakeMainWindowView::Width() const {
  Record(log_, "view.Width");
  return width;
}
float FakeMainWindowView::Height() const {
  Record(log_, "view.Height");
  return height;
}
// As in the other setters, the log comes before the change: a trap that throws at this call leaves
// the old value in place.
void FakeMainWindowView::SetTop(float twips) {
  Record(log_, "view.SetTop(" + Number(twips) + ")");
  top = twips;
}
void FakeMainWindowView::SetLeft(float twips) {
  Record(log_, "view.SetLeft(" + Number(twips) + ")");
  left = twips;
}
void FakeMainWindowView::SetWidth(float twips) {
  Record(log_, "view.SetWidth(" + Number(twips) + ")");
  width = twips;
}
void FakeMainWindowView::SetHeight(float twips) {
  Record(log_, "view.SetHeight(" + Number(twips) + ")");
  height = twips;
}
float FakeMainWindowView::ClientWidth() const {
  Record(log_, "view.ClientWidth");
  return client_width;
}
float FakeMainWindowView::ClientHeight() const {
  Record(log_, "view.ClientHeight");
  return client_height;
}
void FakeMainWindowView::MoveList(float l, float t, float w, float h) {
  Record(log_, "view.MoveList(" + Number(l) + "," + Number(t) + "," + Number(w) + "," + Number(h) + ")");
  list_rect = Rect{l, t, w, h};
}
bool FakeMainWindowView::MenuChecked(MenuItem item) const {
  Record(log_, "view.MenuChecked(" + MenuItemName(item) + ")");
  const auto it = checked.find(item);
  // An item never set counts as unchecked, and asking does not add it to the map.
  return it != checked.end() && it->second;
}
void FakeMainWindowView::SetMenuChecked(MenuItem item, bool value) {
  Record(log_, "view.SetMenuChecked(" + MenuItemName(item) + "," + (value ? "1" : "0") + ")");
  checked[item] = value;
}
void FakeMainWindowView::SetMenuEnabled(MenuItem item, bool value) {
  Record(log_, "view.SetMenuEnabled(" + MenuItemName(item) + "," + (value ? "1" : "0") + ")");
  enabled[item] = value;
}
// Not logged, so a test can ask without disturbing the record. An item never set falls back to its
// starting state in the menu table, and one not in the table counts as disabled.
bool FakeMainWindowView::MenuEnabled(MenuItem item) const {
  const auto it = enabled.find(item);
  if (it != enabled.end()) return it->second;
  for (const MenuEntry& entry : kPopupMenu) {
    if (entry.id == item) return !entry.greyed_at_start;
  }
  return false;
}
void FakeMainWindowView::ShowSelectedRow() {
  Record(log_, "view.ShowSelectedRow");
  ++selected_rows_shown;
}
void FakeMainWindowView::SetAlwaysOnTop(bool on_top) {
  Record(log_, std::string("view.SetAlwaysOnTop(") + (on_top ? "1" : "0") + ")");
  topmost = on_top;
}
MenuItem FakeMainWindowView::PopupMenuAt(std::int32_t row) {
  Record(log_, "view.PopupMenuAt(" + std::to_string(row) + ")");
  keyboard_popup_rows.push_back(row);
  // An empty queue answers like a menu closed without a choice.
  if (popup_answers.empty()) return MenuItem::None;
  const MenuItem item = popup_answers.front();
  popup_answers.pop_front();
  return item;
}

// Counted in popups_shown, while PopupMenuAt keeps its rows instead, so a test can tell the two
// ways of opening apart.
MenuItem FakeMainWindowView::PopupMenu() {
  Record(log_, "view.PopupMenu");
  ++popups_shown;
  if (popup_answers.empty()) return MenuItem::None;
  const MenuItem item = popup_answers.front();
  popup_answers.pop_front();
  return item;
}
void FakeMainWindowView::BeginMoveDrag() { Record(log_, "view.BeginMoveDrag"); }
void FakeMainWindowView::Unload() {
  Record(log_, "view.Unload");
  ++unloads;
  // Runs after the count, so the callback already sees this unload included.
  if (on_unload) on_unload();
}

}  // namespace ostrel::testing
