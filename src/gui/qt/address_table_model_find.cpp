// The model's find for the view's type-ahead.
#include "app/type_ahead.hpp"
#include "gui/qt/address_table_model.hpp"
#include "gui/qt/common/qt_text.hpp"

namespace ostrel {

// Answers the view's type-ahead through FindRowByName and leaves other searches to Qt. The flags
// must match exactly, so adding Qt::MatchCaseSensitive already selects Qt's search. A start in
// model row 4 is passed as position 5; a hit at position 8 returns row 7, and 0 means none.
QModelIndexList AddressTableModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                         Qt::MatchFlags flags) const {
  const bool type_ahead = role == Qt::DisplayRole && hits == 1 &&
                          flags == Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap) && start.isValid() &&
                          start.model() == this && !start.parent().isValid();
  if (!type_ahead) return QAbstractTableModel::match(start, role, value, hits, flags);
  const std::int32_t row = FindRowByName(shown_, ToU16(value.toString()), start.row() + 1);
  if (row == 0) return {};
  return {index(row - 1, start.column())};
}

}  // namespace ostrel
