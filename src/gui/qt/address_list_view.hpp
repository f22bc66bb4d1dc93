#pragma once

#include <QHeaderView>
#include <QPoint>
#include <QTableView>
#include <cstdint>

#include "app/list_keys.hpp"
#include "core/address_list.hpp"
#include "gui/qt/address_table_model.hpp"

namespace ostrel {

// lsvAddress: a report view of the AddressList with the four columns and
// widths of the shared data. It tells its window what the pointer does and
// decides nothing itself:
// - MouseDown for every press in the rows area (1 left, 2 right, 4 middle);
//   left and right presses first select the row under the pointer, as the
//   native list views do;
// - DblClick for a double click of the left button;
// - ColumnClick with the 1-based index of a clicked header;
// - KeyDown for the list keys (list_keys.hpp); every other key keeps the
//   report view's meaning (moveCursor), typed letters finding rows by name
//   (AddressTableModel::match).
// The selection is kept in step with the list's SelectedItem both ways.
// It is a table view, which keeps nothing per row, so that sorting a
// million rows lays out nothing; it draws and answers as a report view:
// whole rows, the focus around the whole row, the top row shown whole.
class AddressListView final : public QTableView {
  Q_OBJECT

 public:
  explicit AddressListView(AddressFilter& shown, QWidget* parent = nullptr);

  AddressTableModel& address_model() { return model_; }
  // The column headers.
  QHeaderView* header() const { return horizontalHeader(); }

  // Shows the list's SelectedItem as the view's selection.
  void ShowListSelection();
  // True when the view shows a selected row (the list's SelectedItem).
  bool SelectedRowShown() const;

  // Where the popup menu opened from the keyboard appears, in global
  // coordinates: below the shown row at the 1-based position `row` (scrolled
  // into sight first), or at the list's top-left corner for 0.
  QPoint KeyboardPopupPosition(std::int32_t row);

  // Type-ahead: without a selected row it looks from the top, as the native
  // list views do, not from the focus a view gives itself.
  void keyboardSearch(const QString& search) override;
  // Scrolls to where the row is after the latest change of the rows.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  // The row under the pointer (-1 for none): every cell of it is drawn as
  // under the pointer.
  int HoveredRow() const;

 signals:
  void MouseDown(int button, QPoint global_position);
  void DblClick();
  void ColumnClick(int header_index);
  void KeyDown(ListKey key);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Home and End go to the first and the last row, Page Up and Page Down
  // a page of whole rows, Left and Right scroll the columns sideways.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void changeEvent(QEvent* event) override;
  // The pointer over a row is over all of its cells.
  bool viewportEvent(QEvent* event) override;
  // Draws the focus around the current row.
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;

 private:
  void TakeViewSelection();
  // Every row as high as a line of text (in the view's font and style).
  void FitRowHeight();
  // The top row shown starts at the top of the rows area, at the end too.
  void KeepTopRowWhole();
  void Press(QMouseEvent* event);

  AddressFilter& shown_;
  AddressList& list_;
  AddressTableModel model_;
  bool syncing_ = false;
  int hovered_row_ = -1;
  // Middle presses stay away from the view's own handling.
  bool middle_down_ = false;
  // The Menu key was answered as a key press; the window system's own
  // keyboard context menu event for the same press is then passed over.
  bool menu_key_answered_ = false;
};

}  // namespace ostrel
