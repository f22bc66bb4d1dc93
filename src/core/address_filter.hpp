#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_list.hpp"

namespace ostrel {

class FoldedIndex;

// The rows that the list view shows: every row of the AddressList, or while
// a query is set only the rows that match it (each word of the query in one
// of the four texts, folded: text_fold.hpp), in the list's order. It holds
// no entries, only references to the list's rows, and tells its observers
// of every change in its own 1-based positions, as the list tells its own.
//
// Rows stay shown while the query stays: a row added to the list (by the
// add command, a drop or an import) is shown whether it matches or not, and
// a shown row whose texts change stays shown, so nothing the user just did
// vanishes from sight. The next change of the query decides afresh.
//
// A query that narrows the last one (each old word within a new word)
// searches only the rows shown. The first query builds a folded copy of the
// texts (an index of about the size of the texts), kept until DropIndex.
//
// What the list tells it never fails: memory that runs out while it follows
// a change of the list shows every row, as a query of no words does.
class AddressFilter final : private AddressListObserver {
 public:
  explicit AddressFilter(AddressList& list);
  ~AddressFilter() override;
  AddressFilter(const AddressFilter&) = delete;
  AddressFilter& operator=(const AddressFilter&) = delete;

  AddressList& list() const { return list_; }

  // The shown rows. Item takes a 1-based position among them; outside 1 to
  // Count it throws std::out_of_range.
  std::int32_t Count() const;
  AddressRow& Item(std::int32_t position) const;
  // The row's 1-based position among the shown rows, 0 when it is hidden.
  std::int32_t PositionOf(const AddressRow& row) const;

  // Shows the rows that match `query` (blank-separated words); a query of
  // no words shows every row. Observers see one reset when the shown rows
  // may change.
  void SetQuery(std::u16string_view query);
  bool Filtering() const { return !words_.empty(); }
  // Shows a hidden row until the query changes (a row that an undo brings
  // back or changes, to be selected).
  void Reveal(AddressRow& row);

  // Makes the folded copy now (when the find opens), so that the first
  // query is as quick as the rest.
  void BuildIndex();
  // Frees the folded copy; the next query builds it again.
  void DropIndex();
  // The bytes the folded copy holds, 0 without one.
  std::size_t IndexBytes() const;

  void AddObserver(AddressListObserver* observer);
  void RemoveObserver(AddressListObserver* observer);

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

  // Out of memory inside a change of the list, where nothing may fail:
  // every row is shown (the query is dropped) rather than a wrong set, and
  // the observers hear of it as a reset.
  void ShowEveryRow();
  void ClearQuery();
  // Where a row of the list stands, or would stand, among shown_.
  std::size_t ShownSlot(const AddressRow& row) const;
  void Show(AddressRow& row);
  // The rows that match `words` (and, from the index, their numbers there),
  // in the list's order. Changes nothing but the index, so that a failure
  // (out of memory) leaves the rows shown as they were.
  void Search(const std::vector<std::u16string>& words, bool narrowed, std::vector<AddressRow*>& rows,
              std::vector<std::uint32_t>& items);

  AddressList& list_;
  std::vector<AddressListObserver*> observers_;
  std::vector<std::u16string> words_;
  std::vector<AddressRow*> shown_;  // while filtering, in the list's order
  // While the index is valid and shown_ came from it alone: the index's
  // number of each shown row.
  std::vector<std::uint32_t> shown_items_;
  std::unique_ptr<FoldedIndex> index_;
  // shown_ holds every row that matches words_, so that a narrower query
  // need look at shown_ only.
  bool complete_ = true;
  std::uint32_t serial_at_reset_ = 0;
};

}  // namespace ostrel
