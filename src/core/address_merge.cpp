#include "core/address_merge.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "base/prefetch.hpp"

namespace ostrel {
namespace {

// The hash is MurmurHash3's 128-bit x64 round, over the code units of each
// field in turn, each field closed by a block of its length and its number,
// so that "ab","c" and "a","bc" differ. Hashes live only while the program
// runs and are never written anywhere, so the byte order of the machine
// does not matter.
constexpr std::uint64_t kC1 = 0x87C37B91114253D5ULL;
constexpr std::uint64_t kC2 = 0x4CF5AD432745937FULL;

constexpr std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

constexpr std::uint64_t FinalMix(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xFF51AFD7ED558CCDULL;
  k ^= k >> 33;
  k *= 0xC4CEB9FE1A85EC53ULL;
  k ^= k >> 33;
  return k;
}

struct HashState {
  std::uint64_t h1 = 0x9E3779B97F4A7C15ULL;
  std::uint64_t h2 = 0xD1B54A32D192ED03ULL;

  void Block(std::uint64_t k1, std::uint64_t k2) {
    k1 *= kC1;
    k1 = Rotl(k1, 31);
    k1 *= kC2;
    h1 ^= k1;
    h1 = Rotl(h1, 27);
    h1 += h2;
    h1 = h1 * 5 + 0x52DCE729;
    k2 *= kC2;
    k2 = Rotl(k2, 33);
    k2 *= kC1;
    h2 ^= k2;
    h2 = Rotl(h2, 31);
    h2 += h1;
    h2 = h2 * 5 + 0x38495AB5;
  }

  void Field(std::u16string_view text, std::uint64_t number) {
    const char* data = reinterpret_cast<const char*>(text.data());
    const std::size_t size = text.size() * sizeof(char16_t);
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
      std::uint64_t k1;
      std::uint64_t k2;
      std::memcpy(&k1, data + i, 8);
      std::memcpy(&k2, data + i + 8, 8);
      Block(k1, k2);
    }
    unsigned char tail[16] = {};
    if (size > i) std::memcpy(tail, data + i, size - i);
    std::uint64_t k1;
    std::uint64_t k2;
    std::memcpy(&k1, tail, 8);
    std::memcpy(&k2, tail + 8, 8);
    Block(k1, k2);
    Block(static_cast<std::uint64_t>(text.size()), number);
  }

  EntryHash Finish() {
    h1 += h2;
    h2 += h1;
    h1 = FinalMix(h1);
    h2 = FinalMix(h2);
    h1 += h2;
    h2 += h1;
    return EntryHash{h1, h2};
  }
};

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

EntryHash HashEntry(const EntryFields& fields) {
  HashState state;
  for (std::size_t f = 0; f < fields.size(); ++f) state.Field(fields[f], f);
  return state.Finish();
}

EntryHash HashEntry(const AddressEntry& entry) {
  return HashEntry(TextsOf(entry));
}

MergeBase MergeBase::Of(const AddressList& list) {
  MergeBase base;
  const std::int32_t count = list.Count();
  base.hashes_.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 1; i <= count; ++i) base.hashes_.push_back(HashEntry(list.Item(i).Texts()));
  return base;
}

// One of theirs' entries on its way into the table: its slot is asked for
// when it arrives and counted kAhead entries later, so that the waits for
// the table's memory overlap. The texts wait with it, copied into room that
// the next ones reuse.
struct AddressMerge::Pending {
  EntryHash hash;
  AddressEntry entry;
};

// An open-addressing table of the distinct entries of the three sides,
// indexed by the hash itself (which is already well spread).
struct AddressMerge::Table {
  const MergeBase& base;
  std::vector<Slot> slots;
  std::size_t mask = 0;
  std::size_t used = 0;
  std::vector<std::uint32_t> row_slot;  // the slot of each row of ours, by 0-based position
  std::vector<AddressEntry> kept;       // theirs' texts that the result may take

  // Theirs' entries on their way into the table (see Pending).
  std::array<Pending, kAhead> pending;
  std::size_t pending_count = 0;  // entries added; the last min(count, kAhead) wait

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

  void Prefetch(const EntryHash& h) const { PrefetchForRead(&slots[Index(h) & mask]); }

  // Twice the room, every slot placed again, the rows' slots with them.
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
    for (std::uint32_t& s : row_slot) s = moved[s];
  }

  void Build(const AddressList& ours) {
    const std::size_t rows = static_cast<std::size_t>(ours.Count());
    // Mostly the same entries on the three sides: room for the larger side
    // at half load, grown if the distinct entries need more.
    Reset(std::max(base.size(), rows));
    row_slot.clear();
    kept.clear();
    const std::vector<EntryHash>& b = base.hashes();
    for (std::size_t i = 0; i < b.size(); ++i) {
      if (i + kAhead < b.size()) Prefetch(b[i + kAhead]);
      ++slots[Insert(b[i])].base;
    }
    // The hashes first, in one walk over the rows, then the slots, each
    // asked for a few rows ahead.
    std::vector<EntryHash> hashes(rows);
    // The rows lie anywhere in memory: each row is asked for a few rows
    // ahead, and its texts a few rows after that.
    const auto row = [&ours](std::size_t i) -> const AddressRow& {
      return ours.Item(static_cast<std::int32_t>(i + 1));
    };
    for (std::size_t i = 0; i < rows; ++i) {
      if (i + 2 * kAhead < rows) PrefetchForRead(&row(i + 2 * kAhead));
      if (i + kAhead < rows) PrefetchForRead(row(i + kAhead).Field(Column::Name).data());
      hashes[i] = HashEntry(row(i).Texts());
    }
    row_slot.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
      if (i + kAhead < rows) Prefetch(hashes[i + kAhead]);
      const std::uint32_t at = Insert(hashes[i]);
      ++slots[at].ours;
      row_slot.push_back(at);
    }
  }
};

AddressMerge::AddressMerge(const MergeBase& base, const AddressList& ours)
    : ours_(ours), table_(std::make_unique<Table>(base)) {
  table_->Build(ours_);
}

AddressMerge::~AddressMerge() = default;

void AddressMerge::AddTheirs(const EntryFields& fields) {
  Table& t = *table_;
  Pending& p = t.pending[t.pending_count % kAhead];
  if (t.pending_count >= kAhead) CountTheirs(p);
  p.hash = HashEntry(fields);
  p.entry.Name.assign(fields[0]);
  p.entry.URL.assign(fields[1]);
  p.entry.Category.assign(fields[2]);
  p.entry.Comment.assign(fields[3]);
  t.Prefetch(p.hash);
  ++t.pending_count;
}

void AddressMerge::CountTheirs(Pending& p) {
  Table& t = *table_;
  Slot& slot = t.slots[t.Insert(p.hash)];
  ++slot.theirs;
  // The result can take from theirs only what theirs has more of than ours:
  // one copy of the texts is kept the first time that happens.
  if (slot.theirs > slot.ours && slot.kept == kNone) {
    slot.kept = static_cast<std::uint32_t>(t.kept.size());
    t.kept.push_back(std::move(p.entry));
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
  const Column key = static_cast<Column>(ours_.SortKey());
  // Equal texts keep the order in which theirs held them.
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
