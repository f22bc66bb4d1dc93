#pragma once

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/address_filter.hpp"
#include "core/address_list.hpp"

namespace ostrel {

// lsvAddress's rows as a Qt model: a window onto the rows shown of the
// AddressList (every row, or a find's), not a copy. Row r of the model is
// the shown row at position r + 1; column c is the list's column c. Every cell is read from the list when the
// view asks for it, and nothing is kept per row, so a million rows cost no more than ten. The list's change
// reports become the model's signals; a re-sort keeps every persistent index (selection, current row) on the
// same entry.
class AddressTableModel final : public QAbstractTableModel, private AddressListObserver {
  Q_OBJECT

 public:
  explicit AddressTableModel(AddressFilter& shown, QObject* parent = nullptr);
  ~AddressTableModel() override;

  AddressList& list() const { return shown_.list(); }
  AddressFilter& shown() const { return shown_; }
  // The list's row shown at `index`, or nullptr.
  AddressRow* RowAt(const QModelIndex& index) const;
  // The model row of a list row (its shown position - 1); invalid for a
  // row that is hidden.
  QModelIndex IndexOf(const AddressRow& row, int column = 0) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The view's type-ahead (a prefix, from `start` on, wrapping round, one
  // hit) finds rows by Name as FindRowByName does, whatever the column of
  // `start`, and answers in that column; every other search is Qt's own.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                        Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                              Qt::MatchWrap)) const override;

 private:
  void RowAboutToBeInserted(std::int32_t position) override;
  void RowInserted(std::int32_t position) override;
  void RowAboutToBeRemoved(std::int32_t position) override;
  void RowRemoved(std::int32_t position) override;
  void RowChanged(std::int32_t position) override;
  void RowsAboutToBeReordered() override;
  void RowsReordered() override;
  void ListAboutToBeReset() override;
  void ListReset() override;

  AddressFilter& shown_;
  // Between RowsAboutToBeReordered and RowsReordered: the persistent indexes
  // and the entries they stood on.
  QModelIndexList moving_;
  std::vector<std::pair<const AddressRow*, int>> moving_rows_;
};

}  // namespace ostrel
