#include "core/address_list.hpp"

#include <algorithm>
#include <stdexcept>

namespace ostrel {
namespace {

// Letter case folding for the sort: ASCII, Latin-1 and full-width Latin.
inline char16_t Fold(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
  return c;
}

void CheckPosition(std::int32_t position, std::size_t count) {
  if (position < 1 || static_cast<std::size_t>(position) > count) {
    throw std::out_of_range("no row at position " + std::to_string(position));
  }
}

Column ColumnOfSubItem(int k) {
  if (k < 1 || k > 3) throw std::out_of_range("SubItems index " + std::to_string(k));
  return static_cast<Column>(k);
}

}  // namespace

// Equivalent to comparing (folded text, text) lexicographically: a total
// order in which only identical texts are equal.
int CompareTexts(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  int tiebreak = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t ca = a[i];
    const char16_t cb = b[i];
    if (ca == cb) continue;
    const char16_t fa = Fold(ca);
    const char16_t fb = Fold(cb);
    if (fa != fb) return fa < fb ? -1 : 1;
    if (tiebreak == 0) tiebreak = ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return tiebreak;
}

// --- AddressRow -------------------------------------------------------------

void AddressRow::SetText(std::u16string text) { SetField(Column::Name, std::move(text)); }

const std::u16string& AddressRow::SubItems(int k) const { return entry_.Field(ColumnOfSubItem(k)); }

void AddressRow::SetSubItems(int k, std::u16string text) { SetField(ColumnOfSubItem(k), std::move(text)); }

std::int32_t AddressRow::Index() const { return list_->PositionOf(*this); }

void AddressRow::SetField(Column column, std::u16string text) {
  std::u16string& field = entry_.Field(column);
  if (field == text) return;
  field = std::move(text);
  list_->RowFieldChanged(*this, column);
}

// --- AddressList ------------------------------------------------------------

AddressList::AddressList() = default;
AddressList::~AddressList() = default;

AddressRow& AddressList::Item(std::int32_t position) {
  CheckPosition(position, order_.size());
  return *order_[static_cast<std::size_t>(position - 1)];
}

const AddressRow& AddressList::Item(std::int32_t position) const {
  CheckPosition(position, order_.size());
  return *order_[static_cast<std::size_t>(position - 1)];
}

std::size_t AddressList::InsertionSlot(const AddressRow& row) const {
  const Column column = static_cast<Column>(sort_key_);
  const auto it = std::upper_bound(order_.begin(), order_.end(), &row,
                                   [column](const AddressRow* r, const std::unique_ptr<AddressRow>& other) {
                                     return CompareTexts(r->Field(column), other->Field(column)) < 0;
                                   });
  return static_cast<std::size_t>(it - order_.begin());
}

AddressRow& AddressList::Add(std::u16string name) {
  std::unique_ptr<AddressRow> row(new AddressRow(this, std::move(name)));
  AddressRow& ref = *row;
  if (bulk_depth_ > 0) {
    ref.slot_ = static_cast<std::int32_t>(order_.size());
    order_.push_back(std::move(row));
    return ref;
  }
  const std::size_t slot = InsertionSlot(ref);
  const auto position = static_cast<std::int32_t>(slot + 1);
  for (auto* o : observers_) o->RowAboutToBeInserted(position);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(slot), std::move(row));
  ref.slot_ = static_cast<std::int32_t>(slot);
  valid_slots_ = std::min(valid_slots_, slot + 1);
  for (auto* o : observers_) o->RowInserted(position);
  return ref;
}

void AddressList::Remove(std::int32_t position) {
  CheckPosition(position, order_.size());
  const auto slot = static_cast<std::size_t>(position - 1);
  if (selected_ == order_[slot].get()) selected_ = nullptr;
  for (auto* o : observers_) o->RowAboutToBeRemoved(position);
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(slot));
  valid_slots_ = std::min(valid_slots_, slot);
  for (auto* o : observers_) o->RowRemoved(position);
}

void AddressList::Clear() {
  for (auto* o : observers_) o->ListAboutToBeReset();
  selected_ = nullptr;
  order_.clear();
  valid_slots_ = 0;
  for (auto* o : observers_) o->ListReset();
}

void AddressList::Select(AddressRow* row) {
  if (row != nullptr && row->list_ != this) throw std::invalid_argument("row of another list");
  selected_ = row;
}

void AddressList::SetSortKey(std::int16_t key) {
  if (key < 0 || key >= kColumnCount) throw std::out_of_range("sort key " + std::to_string(key));
  sort_key_ = key;
  if (bulk_depth_ > 0) return;  // EndBulk sorts
  for (auto* o : observers_) o->RowsAboutToBeReordered();
  const Column column = static_cast<Column>(key);
  std::stable_sort(order_.begin(), order_.end(),
                   [column](const std::unique_ptr<AddressRow>& a, const std::unique_ptr<AddressRow>& b) {
                     return CompareTexts(a->Field(column), b->Field(column)) < 0;
                   });
  valid_slots_ = 0;
  for (auto* o : observers_) o->RowsReordered();
}

void AddressList::BeginBulk() {
  if (bulk_depth_++ == 0) {
    for (auto* o : observers_) o->ListAboutToBeReset();
  }
}

void AddressList::EndBulk() {
  if (bulk_depth_ == 0 || --bulk_depth_ > 0) return;
  const Column column = static_cast<Column>(sort_key_);
  std::stable_sort(order_.begin(), order_.end(),
                   [column](const std::unique_ptr<AddressRow>& a, const std::unique_ptr<AddressRow>& b) {
                     return CompareTexts(a->Field(column), b->Field(column)) < 0;
                   });
  valid_slots_ = 0;
  for (auto* o : observers_) o->ListReset();
}

void AddressList::AddObserver(AddressListObserver* observer) { observers_.push_back(observer); }

void AddressList::RemoveObserver(AddressListObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::int32_t AddressList::PositionOf(const AddressRow& row) const {
  const auto slot = static_cast<std::size_t>(row.slot_);
  if (slot < order_.size() && order_[slot].get() == &row) return row.slot_ + 1;
  // Only rows at or after valid_slots_ can have moved since they were numbered.
  RenumberFrom(valid_slots_);
  return row.slot_ + 1;
}

void AddressList::RenumberFrom(std::size_t slot) const {
  for (std::size_t i = slot; i < order_.size(); ++i) order_[i]->slot_ = static_cast<std::int32_t>(i);
  valid_slots_ = order_.size();
}

// A changed row takes its sorted place at once. It stays where it is while it
// is still in order with its neighbours, so editing a row without changing
// its sort text never moves it past rows equal to it.
void AddressList::RowFieldChanged(AddressRow& row, Column column) {
  if (bulk_depth_ > 0) return;
  const std::int32_t position = PositionOf(row);
  const auto slot = static_cast<std::size_t>(position - 1);
  if (column != static_cast<Column>(sort_key_)) {
    for (auto* o : observers_) o->RowChanged(position);
    return;
  }
  const auto less = [column](const AddressRow& a, const AddressRow& b) {
    return CompareTexts(a.Field(column), b.Field(column)) < 0;
  };
  std::size_t target = slot;
  if (slot > 0 && less(row, *order_[slot - 1])) {
    // Belongs further up: after the last row before it that is not greater.
    const auto it = std::upper_bound(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(slot), &row,
                                     [&less](const AddressRow* r, const std::unique_ptr<AddressRow>& o) {
                                       return less(*r, *o);
                                     });
    target = static_cast<std::size_t>(it - order_.begin());
  } else if (slot + 1 < order_.size() && less(*order_[slot + 1], row)) {
    // Belongs further down: after the rows behind it that are not greater.
    const auto it = std::upper_bound(order_.begin() + static_cast<std::ptrdiff_t>(slot + 1), order_.end(), &row,
                                     [&less](const AddressRow* r, const std::unique_ptr<AddressRow>& o) {
                                       return less(*r, *o);
                                     });
    target = static_cast<std::size_t>(it - order_.begin()) - 1;
  }
  if (target == slot) {
    for (auto* o : observers_) o->RowChanged(position);
    return;
  }
  for (auto* o : observers_) o->RowsAboutToBeReordered();
  const auto base = order_.begin();
  if (target < slot) {
    std::rotate(base + static_cast<std::ptrdiff_t>(target), base + static_cast<std::ptrdiff_t>(slot),
                base + static_cast<std::ptrdiff_t>(slot + 1));
  } else {
    std::rotate(base + static_cast<std::ptrdiff_t>(slot), base + static_cast<std::ptrdiff_t>(slot + 1),
                base + static_cast<std::ptrdiff_t>(target + 1));
  }
  valid_slots_ = std::min({valid_slots_, slot, target});
  for (auto* o : observers_) o->RowsReordered();
}

}  // namespace ostrel
