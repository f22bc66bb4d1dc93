#include "core/address_merge.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/prefetch.hpp"

namespace ostrel {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// One distinct entry: how often the base, ours and theirs hold it, and
// where theirs' copy of its texts is kept (when the result may need it).
struct Slot {
  EntryHash key;
  std::uint32_t base = 0;
  std::uint32_t ours = 0;
  std::uint32_t theirs = 0;  // after Decide: how many more of ours' rows to drop
  std::uint32_t kept = kNone;
  bool Used() const { return (base | ours | theirs) != 0 || kept != kNone; }
};

// How many rows ahead a walk asks for the slot it will touch.
constexpr std::size_t kAhead = 8;

}  // namespace

EntryHash MergeBase::KeyOf(const AddressTexts& texts) const {
  return codec_ != nullptr ? AddressLineKey(texts, *codec_) : HashTexts(texts);
}

MergeBase MergeBase::Of(const AddressList& list) {
  MergeBase base;
  const std::int32_t count = list.Count();
  base.keys_.reserve(static_cast<std::size_t>(count));
  std::uint32_t first = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t last = 0;
  for (std::int32_t i = 1; i <= count; ++i) {
    first = std::min(first, list.Item(i).Serial());
    last = std::max(last, list.Item(i).Serial());
  }
  if (count > 0 && last - first + 1 == static_cast<std::uint32_t>(count)) {
    // Every Serial once: the keys in their order, so that rows are known by them.
    base.keys_.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 1; i <= count; ++i) {
      const AddressRow& row = list.Item(i);
      base.keys_[row.Serial() - first] = HashTexts(row.Texts());
    }
    base.list_ = &list;
    base.first_serial_ = first;
  } else {
    for (std::int32_t i = 1; i <= count; ++i) base.keys_.push_back(HashTexts(list.Item(i).Texts()));
  }
  return base;
}

MergeBase MergeBase::OfRead(const AddressList& list, std::uint32_t first_serial, std::vector<EntryHash> line_keys,
                            const TextCodec& codec) {
  MergeBase base;
  base.keys_ = std::move(line_keys);
  base.codec_ = &codec;
  base.list_ = &list;
  base.first_serial_ = first_serial;
  return base;
}

// One of theirs' entries on its way into the table: its slot is asked for
// when it arrives and counted kAhead entries later, so that the waits for
// the table's memory overlap. What it needs waits with it, copied into
// room that the next ones reuse: a line's bytes, or an entry's texts.
struct AddressMerge::Pending {
  EntryHash hash;
  bool is_line = false;
  std::string line;
  AddressEntry entry;
};

// An open-addressing table of the distinct entries of the three sides,
// indexed by the key itself (which is already well spread).
struct AddressMerge::Table {
  const MergeBase& base;
  std::vector<Slot> slots;
  std::size_t mask = 0;
  std::size_t used = 0;
  std::vector<std::uint32_t> base_slot;  // the slot of each entry of the base
  std::vector<std::uint32_t> row_slot;   // the slot of each row of ours, by 0-based position
  std::vector<AddressEntry> kept;        // theirs' texts that the result may take, in theirs' order

  // Theirs' entries on their way into the table (see Pending).
  std::array<Pending, kAhead> pending;
  std::size_t pending_count = 0;  // entries added; the last min(count, kAhead) wait
  std::unique_ptr<AddressLineDecoder> decoder;  // for theirs' lines that are no key

  // Decided:
  std::vector<const AddressEntry*> extras;  // taken from theirs, in the list's order
  std::vector<bool> dropped_rows;           // rows of ours left out (empty: none)
  std::size_t taken = 0;
  std::size_t dropped = 0;

  explicit Table(const MergeBase& b) : base(b) {}

  static std::size_t Index(const EntryHash& h) { return static_cast<std::size_t>(h.low); }

  void Reset(std::size_t entries) {
    std::size_t capacity = 64;
    while (capacity < 2 * entries) capacity *= 2;
    slots.assign(capacity, Slot{});
    mask = capacity - 1;
    used = 0;
  }

  // Find, with room made first: the table stays at most three quarters full.
  std::uint32_t Insert(const EntryHash& h) {
    if (4 * (used + 1) > 3 * slots.size()) Grow();
    return Find(h);
  }

  std::uint32_t Find(const EntryHash& h) {
    std::size_t at = Index(h) & mask;
    while (slots[at].Used() && slots[at].key != h) at = (at + 1) & mask;
    if (!slots[at].Used()) {
      slots[at].key = h;
      ++used;
    }
    return static_cast<std::uint32_t>(at);
  }

  // The slot of a key that is there, or kNone.
  std::uint32_t Lookup(const EntryHash& h) const {
    std::size_t at = Index(h) & mask;
    while (slots[at].Used()) {
      if (slots[at].key == h) return static_cast<std::uint32_t>(at);
      at = (at + 1) & mask;
    }
    return kNone;
  }

  void Prefetch(const EntryHash& h) const { PrefetchForRead(&slots[Index(h) & mask]); }

  // Twice the room, every slot placed again, the base's and the rows' slots with them.
  void Grow() {
    std::vector<Slot> old = std::move(slots);
    Reset(old.size());
    std::vector<std::uint32_t> moved(old.size(), kNone);
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (!old[i].Used()) continue;
      const std::uint32_t at = Find(old[i].key);
      slots[at] = old[i];
      moved[i] = at;
    }
    for (std::uint32_t& s : base_slot) s = moved[s];
    for (std::uint32_t& s : row_slot) s = moved[s];
  }

  void Build(const AddressList& ours) {
    const std::size_t rows = static_cast<std::size_t>(ours.Count());
    // Mostly the same entries on the three sides: room for the larger side
    // at half load, grown if the distinct entries need more.
    Reset(std::max(base.size(), rows));
    base_slot.clear();
    row_slot.clear();
    kept.clear();
    const std::vector<EntryHash>& keys = base.keys();
    // Rows known by their Serial: the base's entries count for ours too,
    // and those whose rows are gone or changed are taken off below.
    const bool by_serial = base.list_ == &ours;
    base_slot.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i + kAhead < keys.size()) Prefetch(keys[i + kAhead]);
      const std::uint32_t at = Insert(keys[i]);
      ++slots[at].base;
      if (by_serial) ++slots[at].ours;
      base_slot.push_back(at);
    }
    const auto row = [&ours](std::size_t i) -> const AddressRow& {
      return ours.Item(static_cast<std::int32_t>(i + 1));
    };
    row_slot.reserve(rows);
    if (by_serial) {
      // One walk over the rows, reading only their Serials; the texts of a
      // row added or changed since the read are keyed (few, as a rule).
      std::vector<bool> present(keys.size(), false);
      for (std::size_t i = 0; i < rows; ++i) {
        if (i + 2 * kAhead < rows) PrefetchForRead(&row(i + 2 * kAhead));
        const AddressRow& r = row(i);
        const std::uint32_t k = r.Serial() - base.first_serial_;
        if (k < keys.size()) {
          present[k] = true;
          row_slot.push_back(base_slot[k]);
        } else {
          const std::uint32_t at = Insert(base.KeyOf(r.Texts()));
          ++slots[at].ours;
          row_slot.push_back(at);
        }
      }
      for (std::size_t k = 0; k < keys.size(); ++k) {
        if (!present[k]) --slots[base_slot[k]].ours;
      }
      return;
    }
    // The keys first, in one walk over the rows, then the slots, each
    // asked for a few rows ahead. The rows lie anywhere in memory: each row
    // is asked for a few rows ahead, and its texts a few rows after that.
    std::vector<EntryHash> hashes(rows);
    for (std::size_t i = 0; i < rows; ++i) {
      if (i + 2 * kAhead < rows) PrefetchForRead(&row(i + 2 * kAhead));
      if (i + kAhead < rows) PrefetchForRead(row(i + kAhead).Field(Column::Name).data());
      hashes[i] = base.KeyOf(row(i).Texts());
    }
    for (std::size_t i = 0; i < rows; ++i) {
      if (i + kAhead < rows) Prefetch(hashes[i + kAhead]);
      const std::uint32_t at = Insert(hashes[i]);
      ++slots[at].ours;
      row_slot.push_back(at);
    }
  }
};

AddressMerge::AddressMerge(const MergeBase& base, const AddressList& ours)
    : base_(base), ours_(ours), table_(std::make_unique<Table>(base)) {
  table_->Build(ours_);
}

AddressMerge::~AddressMerge() = default;

void AddressMerge::AddTheirs(const EntryFields& fields) {
  Table& t = *table_;
  Pending& p = t.pending[t.pending_count % kAhead];
  if (t.pending_count >= kAhead) CountTheirs(p);
  p.hash = base_.KeyOf(fields);
  p.is_line = false;
  p.entry.Name.assign(fields[0]);
  p.entry.URL.assign(fields[1]);
  p.entry.Category.assign(fields[2]);
  p.entry.Comment.assign(fields[3]);
  t.Prefetch(p.hash);
  ++t.pending_count;
}

void AddressMerge::AddTheirsLine(std::string_view line) {
  if (base_.codec() == nullptr) throw std::logic_error("AddTheirsLine needs a base of line keys");
  Table& t = *table_;
  Pending& p = t.pending[t.pending_count % kAhead];
  if (t.pending_count >= kAhead) CountTheirs(p);
  p.hash = HashBytes(line);
  p.is_line = true;
  p.line.assign(line);
  t.Prefetch(p.hash);
  ++t.pending_count;
}

void AddressMerge::CountTheirs(Pending& p) {
  Table& t = *table_;
  std::uint32_t at = kNone;
  if (p.is_line) {
    // The bytes of a key's line are that entry; any other line may still
    // be an entry of the table written otherwise: it is decoded and keyed.
    at = t.Lookup(p.hash);
    if (at == kNone) {
      if (t.decoder == nullptr) t.decoder = std::make_unique<AddressLineDecoder>(*base_.codec());
      const EntryFields fields = t.decoder->Decode(p.line);
      at = t.Insert(base_.KeyOf(fields));
    }
  } else {
    at = t.Insert(p.hash);
  }
  Slot& slot = t.slots[at];
  ++slot.theirs;
  // The result can take from theirs only what theirs has more of than ours:
  // one copy of the texts is kept the first time that happens.
  if (slot.theirs > slot.ours && slot.kept == kNone) {
    slot.kept = static_cast<std::uint32_t>(t.kept.size());
    if (p.is_line) {
      if (t.decoder == nullptr) t.decoder = std::make_unique<AddressLineDecoder>(*base_.codec());
      const EntryFields fields = t.decoder->Decode(p.line);
      t.kept.push_back(AddressEntry{std::u16string(fields[0]), std::u16string(fields[1]),
                                    std::u16string(fields[2]), std::u16string(fields[3])});
    } else {
      t.kept.push_back(std::move(p.entry));
    }
  }
}

void AddressMerge::CountPendingTheirs() {
  Table& t = *table_;
  const std::size_t waiting = std::min(t.pending_count, kAhead);
  for (std::size_t k = t.pending_count - waiting; k < t.pending_count; ++k) CountTheirs(t.pending[k % kAhead]);
  t.pending_count = 0;
}

void AddressMerge::ClearTheirs() {
  decided_ = false;
  table_->pending_count = 0;
  table_->extras.clear();
  table_->dropped_rows.clear();
  table_->taken = table_->dropped = 0;
  table_->Build(ours_);
}

void AddressMerge::Decide() {
  if (decided_) return;
  CountPendingTheirs();
  Table& t = *table_;
  t.extras.clear();
  t.taken = t.dropped = 0;
  for (Slot& slot : t.slots) {
    if (!slot.Used()) continue;
    const std::uint32_t result = MergedCount(slot.base, slot.ours, slot.theirs);
    slot.theirs = slot.ours > result ? slot.ours - result : 0;
    t.dropped += slot.theirs;
    // More than ours has only where theirs has more (MergedCount gives
    // ours, theirs or the larger), so its texts were kept.
    for (std::uint32_t k = slot.ours; k < result; ++k) t.extras.push_back(&t.kept[slot.kept]);
    if (result > slot.ours) t.taken += result - slot.ours;
  }
  // In theirs' order first (the kept texts are), so that entries equal in
  // the sort column keep it.
  std::sort(t.extras.begin(), t.extras.end());
  const Column key = static_cast<Column>(ours_.SortKey());
  std::stable_sort(t.extras.begin(), t.extras.end(), [key](const AddressEntry* a, const AddressEntry* b) {
    return CompareTexts(a->Field(key), b->Field(key)) < 0;
  });
  t.dropped_rows.clear();
  if (t.dropped > 0) {
    // The first rows of each entry in the list's order are the ones left out.
    t.dropped_rows.assign(t.row_slot.size(), false);
    for (std::size_t i = 0; i < t.row_slot.size(); ++i) {
      if (i + kAhead < t.row_slot.size()) PrefetchForRead(&t.slots[t.row_slot[i + kAhead]]);
      Slot& slot = t.slots[t.row_slot[i]];
      if (slot.theirs > 0) {
        --slot.theirs;
        t.dropped_rows[i] = true;
      }
    }
  }
  decided_ = true;
}

std::function<bool(AddressTexts&)> AddressMerge::Result() {
  Decide();
  const Table& t = *table_;
  const AddressList& list = ours_;
  const Column key = static_cast<Column>(list.SortKey());
  const std::size_t rows = static_cast<std::size_t>(list.Count());
  std::size_t row = 0;
  std::size_t extra = 0;
  return [&t, &list, key, rows, row, extra](AddressTexts& texts) mutable {
    while (row < rows && !t.dropped_rows.empty() && t.dropped_rows[row]) ++row;
    const AddressRow* mine = row < rows ? &list.Item(static_cast<std::int32_t>(row + 1)) : nullptr;
    if (extra < t.extras.size()) {
      const AddressEntry* theirs = t.extras[extra];
      // Before a row of ours only when it sorts before it: an added row
      // takes its place after the rows equal to it.
      if (mine == nullptr || CompareTexts(theirs->Field(key), mine->Field(key)) < 0) {
        ++extra;
        texts = TextsOf(*theirs);
        return true;
      }
    }
    if (mine == nullptr) return false;
    ++row;
    texts = mine->Texts();
    return true;
  };
}

std::size_t AddressMerge::ResultCount() {
  Decide();
  return static_cast<std::size_t>(ours_.Count()) - table_->dropped + table_->taken;
}

std::size_t AddressMerge::TakenFromTheirs() {
  Decide();
  return table_->taken;
}

std::size_t AddressMerge::DroppedFromOurs() {
  Decide();
  return table_->dropped;
}

}  // namespace ostrel
