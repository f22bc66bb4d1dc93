#include "app/undo_history.hpp"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ostrel {
namespace {

struct TextsHash {
  std::size_t operator()(const AddressTexts& texts) const {
    const std::hash<std::u16string_view> h;
    std::size_t seed = 0;
    for (const std::u16string_view f : texts) seed ^= h(f) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
    return seed;
  }
};

// The last row holding the entry's texts: of rows alike, an added one
// stands after the others. Compared where the texts lie, copying none.
AddressRow* FindRow(AddressList& list, const AddressTexts& wanted) {
  for (std::int32_t i = list.Count(); i >= 1; --i) {
    if (list.Item(i).Texts() == wanted) return &list.Item(i);
  }
  return nullptr;
}

void RemoveEntries(AddressList& list, const EntryTexts& entries) {
  if (entries.size() == 1) {
    if (AddressRow* row = FindRow(list, entries.front())) list.Remove(row->Index());
    return;
  }
  // Many at once (an import) in one pass, each entry taking one row.
  std::unordered_map<AddressTexts, std::size_t, TextsHash> wanted;
  for (std::size_t i = 0; i < entries.size(); ++i) ++wanted[entries[i]];
  list.RemoveIf([&](const AddressRow& row) {
    const auto it = wanted.find(row.Texts());
    if (it == wanted.end() || it->second == 0) return false;
    --it->second;
    return true;
  });
}

// Takes `take_out` out of the list and puts `put_in` in; the row put in
// when that was one row.
AddressRow* Apply(AddressList& list, const EntryTexts& take_out, const EntryTexts& put_in) {
  // Each way changes the list in one step that either happens whole or,
  // out of memory, not at all: an edit, an add or a removal.
  if (take_out.size() == 1 && put_in.size() == 1) {
    // An edit: the same row takes its other texts, as the edit did.
    if (AddressRow* row = FindRow(list, take_out.front())) {
      row->SetTexts(put_in.front());
      return row;
    }
  } else {
    RemoveEntries(list, take_out);
  }
  if (put_in.size() == 1) return &list.AddTexts(put_in.front());
  // Many (an import) each in its sorted place after the rows equal to it,
  // as a bulk fill of them would put them.
  if (!put_in.empty()) list.AddAll(put_in);
  return nullptr;
}

// Room for one more step in `steps`, before the list changes.
void MakeRoomIn(std::vector<ListChange>& steps) {
  if (steps.size() == steps.capacity()) steps.reserve(steps.size() * 2 + 1);
}

// Makes the last step of `from` again, backwards or forwards, and moves it
// to `to`. The room in `to` comes first, so that the step moves whenever
// the list changed.
AddressRow* Replay(AddressList& list, std::vector<ListChange>& from, std::vector<ListChange>& to, bool backwards) {
  if (from.empty()) return nullptr;
  MakeRoomIn(to);
  const ListChange& step = from.back();
  AddressRow* row = backwards ? Apply(list, step.added, step.removed) : Apply(list, step.removed, step.added);
  to.push_back(std::move(from.back()));
  from.pop_back();
  return row;
}

}  // namespace

void UndoHistory::MakeRoom() { MakeRoomIn(done_); }

void UndoHistory::Record(ListChange change) {
  if (change.empty()) return;
  change.row = nullptr;
  undone_.clear();
  done_.push_back(std::move(change));
}

AddressRow* UndoHistory::Undo(AddressList& list) { return Replay(list, done_, undone_, /*backwards=*/true); }

AddressRow* UndoHistory::Redo(AddressList& list) { return Replay(list, undone_, done_, /*backwards=*/false); }

}  // namespace ostrel
