/*
 * Presents the address list to Qt's views: cells are read from the list on request, and the list's
 * change reports are passed on as model signals. List positions start at 1 and model rows at 0, so
 * each crossing between the two adds or subtracts one. Apart from RowChanged, the reports come in
 * pairs around a change; the first half opens a Qt operation that the second must close.
 */
#include "gui/qt/address_table_model.hpp"

#include "app/data/main_window_data.hpp"
#include "app/data/shown_text.hpp"
#include "app/type_ahead.hpp"
#include "gui/qt/common/qt_text.hpp"

namespace ostrel {

AddressTableModel::AddressTableModel(AddressList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
  list_.AddObserver(this);
}

// The list is held by reference and called once more here, so it must outlive the model.
AddressTableModel::~AddressTableModel() { list_.RemoveObserver(this); }

AddressRow* AddressTableModel::RowAt(const QModelIndex& index) const {
  // An index of another model, such as a proxy, counts rows in its own order, so it is refused
  // along with rows past the end.
  if (!index.isValid() || index.model() != this || index.row() >= list_.Count()) return nullptr;
  return &list_.Item(index.row() + 1);
}

QModelIndex AddressTableModel::IndexOf(const AddressRow& row, int column) const {
  // A row whose Index() is 0 asks for model row -1, for which index() gives an invalid index.
  return index(row.Index() - 1, column);
}

int AddressTableModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children; a count under a valid parent would make it a tree.
  return parent.isValid() ? 0 : list_.Count();
}

int AddressTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kListColumns.size());
}

QVariant AddressTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole) return {};
  const AddressRow* row = RowAt(index);
  if (row == nullptr || index.column() >= kColumnCount) return {};
  // Only the start of a very long field: the view measures and draws all
  // of what it gets, on every repaint.
  return ToQString(ShownText(row->Field(static_cast<Column>(index.column()))));
}

QVariant AddressTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= static_cast<int>(kListColumns.size())) return {};
  return ToQString(kListColumns[static_cast<std::size_t>(section)].caption);
}

Qt::ItemFlags AddressTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QModelIndexList AddressTableModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                         Qt::MatchFlags flags) const {
  const bool type_ahead = role == Qt::DisplayRole && hits == 1 &&
                          flags == Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap) && start.isValid() &&
                          start.model() == this && !start.parent().isValid();
  if (!type_ahead) return QAbstractTableModel::match(start, role, value, hits, flags);
  const std::int32_t row = FindRowByName(list_, ToU16(value.toString()), start.row() + 1);
  if (row == 0) return {};
  return {index(row - 1, start.column())};
}

void AddressTableModel::RowAboutToBeInserted(std::int32_t position) {
  // Qt takes the first and last new row, both inclusive: position 3 announces rows 2 to 2.
  beginInsertRows(QModelIndex(), position - 1, position - 1);
}

void AddressTableModel::RowInserted(std::int32_t) { endInsertRows(); }

void AddressTableModel::RowAboutToBeRemoved(std::int32_t position) {
  beginRemoveRows(QModelIndex(), position - 1, position - 1);
}

void AddressTableModel::RowRemoved(std::int32_t) { endRemoveRows(); }

void AddressTableModel::RowChanged(std::int32_t position) {
  emit dataChanged(index(position - 1, 0), index(position - 1, columnCount() - 1), {Qt::DisplayRole});
}

void AddressTableModel::RowsAboutToBeReordered() {
  // Emitted before the indexes are collected, because a listener may create persistent indexes in
  // response and those must be followed too.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Only the few persistent indexes (selection, current row, hover) are
  // followed, by the entry they stand on, never the whole list.
  moving_ = persistentIndexList();
  moving_rows_.clear();
  moving_rows_.reserve(static_cast<std::size_t>(moving_.size()));
  // Rows are remembered by address, so the reorder must leave the row objects where they are and
  // change only their positions.
  for (const QModelIndex& index : moving_) moving_rows_.emplace_back(RowAt(index), index.column());
}

void AddressTableModel::RowsReordered() {
  QModelIndexList moved;
  moved.reserve(moving_.size());
  // Both lists must match entry by entry, so a lost row still adds an invalid index. An entry
  // going from position 5 to 2 takes its index from row 4 to row 1.
  for (const auto& [row, column] : moving_rows_)
    moved.append(row != nullptr ? IndexOf(*row, column) : QModelIndex());
  // Must precede layoutChanged, on which views look at their indexes again.
  changePersistentIndexList(moving_, moved);
  moving_.clear();
  moving_rows_.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void AddressTableModel::ListAboutToBeReset() { beginResetModel(); }

void AddressTableModel::ListReset() { endResetModel(); }

}  // namespace ostrel
