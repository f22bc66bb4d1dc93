#pragma once

#include <QPoint>
#include <QTreeView>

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
// - ColumnClick with the 1-based index of a clicked header.
// The selection is kept in step with the list's SelectedItem both ways.
class AddressListView final : public QTreeView {
  Q_OBJECT

 public:
  explicit AddressListView(AddressList& list, QWidget* parent = nullptr);

  AddressTableModel& address_model() { return model_; }

  // Shows the list's SelectedItem as the view's selection.
  void ShowListSelection();

 signals:
  void MouseDown(int button, QPoint global_position);
  void DblClick();
  void ColumnClick(int header_index);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void TakeViewSelection();
  void Press(QMouseEvent* event);

  AddressList& list_;
  AddressTableModel model_;
  bool syncing_ = false;
  // Middle presses stay away from the tree view's own handling.
  bool middle_down_ = false;
};

}  // namespace ostrel
