#pragma once

#include <cstddef>
#include <vector>

#include "core/address_entry.hpp"
#include "core/address_list.hpp"
#include "core/entry_texts.hpp"

namespace ostrel {

// What one command did to the list, by the entries' texts: the entries it
// took out and the ones it put in. An add puts one in, a delete takes one
// out, an edit does both (the texts before and after), an import puts in
// all it added, in the one buffer of texts it read them into.
struct ListChange {
  EntryTexts removed;
  EntryTexts added;
  // The row the command put in or changed, when it was one row: the window
  // selects it and scrolls it into view. Not kept in the history.
  AddressRow* row = nullptr;

  bool empty() const { return removed.empty() && added.empty(); }
};

// The commands' changes since the start, to be undone and redone in turn.
// Steps name entries by their four texts, not by row, so a step stays
// right while rows come and go and the list re-sorts: rows with the same
// four texts are alike in every way the user can see. Undo and redo add
// and remove rows through the list, so each row takes its sorted place in
// the list's sort column at that time.
class UndoHistory {
 public:
  // Makes room for one more step, so that the Record after a change of the
  // list cannot fail for want of memory: a command calls it before it
  // changes the list.
  void MakeRoom();
  // A new step; the steps that were undone can no longer be redone. An
  // empty change is no step. After MakeRoom it allocates nothing.
  void Record(ListChange change);

  bool CanUndo() const { return !done_.empty(); }
  bool CanRedo() const { return !undone_.empty(); }
  std::size_t UndoSteps() const { return done_.size(); }

  // Reverts the last step on `list` and returns the row it brought back
  // (the entry a delete removed, an edited entry's old texts) when it
  // brought back one row; nullptr otherwise and when there is no step.
  // Whole or not at all: when memory runs out (std::bad_alloc) the list and
  // the history are as they were.
  AddressRow* Undo(AddressList& list);
  // Makes the last undone step again; the row it put in, as Undo.
  AddressRow* Redo(AddressList& list);

 private:
  std::vector<ListChange> done_;
  std::vector<ListChange> undone_;
};

}  // namespace ostrel
