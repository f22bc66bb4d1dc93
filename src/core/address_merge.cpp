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
struct Counts {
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

MergeBase MergeBase::OfRead(const AddressList& list, std::uint32_t first_serial,
                            std::vector<EntryHash> line_keys, const TextCodec& codec) {
  MergeBase base;
  base.keys_ = std::move(line_keys);
  base.codec_ = &codec;
  base.list_ = &list;
  base.first_serial_ = first_serial;
  return base;
}

// The distinct entries of the three sides, numbered: an entry of the base
// by its first line (so that, the file and theirs being in much the same
// order, the counts are mostly walked in order), any other after those. An
// open-addressing index finds an entry by its key: 8 bytes a place, part of
// the key beside the entry's number, so that it stays small enough for the
// processor's cache.
struct AddressMerge::Table {
  const MergeBase& base;
  std::size_t n = 0;                      // entries of the base
  std::vector<Counts> counts;             // by entry
  std::vector<EntryHash> extra_keys;      // the keys of the entries from n on
  std::vector<std::uint32_t> base_entry;  // the entry of each line of the base
  std::vector<std::uint32_t> row_entry;   // the entry of each row of ours, by 0-based position
  std::vector<std::uint64_t> index;       // part of the key << 32 | entry + 1; 0: free
  std::size_t mask = 0;
  std::size_t cursor = 0;                       // the line of the base that theirs' next line likely is
  std::vector<AddressEntry> kept;               // theirs' texts that the result may take, in theirs' order
  std::unique_ptr<AddressLineDecoder> decoder;  // for theirs' lines that are no key

  // Decided:
  std::vector<const AddressEntry*> extras;  // taken from theirs, in the list's order
  std::vector<bool> dropped_rows;           // rows of ours left out (empty: none)
  std::size_t taken = 0;
  std::size_t dropped = 0;

  explicit Table(const MergeBase& b) : base(b) {}

  const EntryHash& KeyAt(std::uint32_t entry) const {
    return entry < n ? base.keys()[entry] : extra_keys[entry - n];
  }
  static std::size_t Home(const EntryHash& h) { return static_cast<std::size_t>(h.low); }
  static std::uint64_t Tag(const EntryHash& h) { return (h.high & 0xFFFFFFFFULL) << 32; }

  void ResetIndex(std::size_t entries) {
    std::size_t capacity = 64;
    while (capacity < 2 * entries) capacity *= 2;
    index.assign(capacity, 0);
    mask = capacity - 1;
  }

  // The entry of the key, or kNone.
  std::uint32_t Lookup(const EntryHash& h) const {
    const std::uint64_t tag = Tag(h);
    for (std::size_t at = Home(h) & mask; index[at] != 0; at = (at + 1) & mask) {
      if ((index[at] & 0xFFFFFFFF00000000ULL) != tag) continue;
      const auto entry = static_cast<std::uint32_t>(index[at] - 1);
      if (KeyAt(entry) == h) return entry;
    }
    return kNone;
  }

  // Places an entry known not to be there.
  void Place(std::uint32_t entry) {
    std::size_t at = Home(KeyAt(entry)) & mask;
    while (index[at] != 0) at = (at + 1) & mask;
    index[at] = Tag(KeyAt(entry)) | (static_cast<std::uint64_t>(entry) + 1);
  }

  // The entry of a key, a new one after the others if it is not there.
  std::uint32_t FindOrAdd(const EntryHash& h) {
    const std::uint32_t found = Lookup(h);
    if (found != kNone) return found;
    const auto entry = static_cast<std::uint32_t>(counts.size());
    extra_keys.push_back(h);
    counts.emplace_back();
    if (4 * counts.size() > 3 * index.size()) {
      // Twice the room, every entry placed again.
      ResetIndex(index.size());
      for (std::uint32_t e = 0; e < counts.size(); ++e) {
        if (e >= n || base_entry[e] == e) Place(e);
      }
    } else {
      Place(entry);
    }
    return entry;
  }

  // The entry of the base's line k: the first line with its key, placed
  // there in one walk along the index if it is the first.
  std::uint32_t FirstLineOf(std::uint32_t k) {
    const EntryHash& h = base.keys()[k];
    const std::uint64_t tag = Tag(h);
    std::size_t at = Home(h) & mask;
    for (; index[at] != 0; at = (at + 1) & mask) {
      if ((index[at] & 0xFFFFFFFF00000000ULL) != tag) continue;
      const auto entry = static_cast<std::uint32_t>(index[at] - 1);
      if (KeyAt(entry) == h) return entry;
    }
    index[at] = tag | (static_cast<std::uint64_t>(k) + 1);
    return k;
  }

  void PrefetchPlace(const EntryHash& h) const { PrefetchForRead(&index[Home(h) & mask]); }

  void Build(const AddressList& ours) {
    const std::size_t rows = static_cast<std::size_t>(ours.Count());
    const std::vector<EntryHash>& keys = base.keys();
    n = keys.size();
    // Mostly the same entries on the three sides: room for the larger side
    // at half load, grown if the distinct entries need more.
    ResetIndex(std::max(n, rows));
    counts.assign(n, Counts{});
    extra_keys.clear();
    base_entry.assign(n, 0);
    row_entry.clear();
    kept.clear();
    cursor = 0;
    // Rows known by their Serial: the base's entries count for ours too,
    // and those whose rows are gone or changed are taken off below.
    const bool by_serial = base.list_ == &ours;
    for (std::size_t k = 0; k < n; ++k) {
      if (k + kAhead < n) PrefetchPlace(keys[k + kAhead]);
      const std::uint32_t entry = FirstLineOf(static_cast<std::uint32_t>(k));
      base_entry[k] = entry;
      ++counts[entry].base;
      if (by_serial) ++counts[entry].ours;
    }
    const auto row = [&ours](std::size_t i) -> const AddressRow& {
      return ours.Item(static_cast<std::int32_t>(i + 1));
    };
    row_entry.reserve(rows);
    if (by_serial) {
      // One walk over the rows, reading only their Serials; the texts of a
      // row added or changed since the read are keyed (few, as a rule).
      std::vector<bool> present(n, false);
      for (std::size_t i = 0; i < rows; ++i) {
        if (i + 4 * kAhead < rows) {
          // Both ends of the row: its Serial may lie in the next cache line.
          const auto* ahead = reinterpret_cast<const char*>(&row(i + 4 * kAhead));
          PrefetchForRead(ahead);
          PrefetchForRead(ahead + sizeof(AddressRow) - 1);
        }
        const AddressRow& r = row(i);
        const std::uint32_t k = r.Serial() - base.first_serial_;
        if (k < n) {
          present[k] = true;
          row_entry.push_back(base_entry[k]);
        } else {
          const std::uint32_t entry = FindOrAdd(base.KeyOf(r.Texts()));
          ++counts[entry].ours;
          row_entry.push_back(entry);
        }
      }
      for (std::size_t k = 0; k < n; ++k) {
        if (!present[k]) --counts[base_entry[k]].ours;
      }
      return;
    }
    // Each row's texts keyed. The rows lie anywhere in memory: each row is
    // asked for a few rows ahead, and its texts a few rows after that.
    for (std::size_t i = 0; i < rows; ++i) {
      if (i + 2 * kAhead < rows) PrefetchForRead(&row(i + 2 * kAhead));
      if (i + kAhead < rows) PrefetchForRead(row(i + kAhead).Field(Column::Name).data());
      const std::uint32_t entry = FindOrAdd(base.KeyOf(row(i).Texts()));
      ++counts[entry].ours;
      row_entry.push_back(entry);
    }
  }

  // The entry of one of theirs' keys: the base's next line when theirs
  // follows the base there, else looked up.
  std::uint32_t Known(const EntryHash& h) {
    if (cursor < n && base.keys()[cursor] == h) return base_entry[cursor++];
    const std::uint32_t entry = Lookup(h);
    if (entry != kNone && entry < n) cursor = entry + 1;
    return entry;
  }

  // One more of theirs for the entry; `texts` gives its texts when the
  // result may take them.
  template <class Texts>
  void CountTheirs(std::uint32_t entry, Texts texts) {
    Counts& c = counts[entry];
    ++c.theirs;
    // The result can take from theirs only what theirs has more of than
    // ours: one copy of the texts is kept the first time that happens.
    if (c.theirs > c.ours && c.kept == kNone) {
      c.kept = static_cast<std::uint32_t>(kept.size());
      const EntryFields fields = texts();
      kept.push_back(AddressEntry{std::u16string(fields[0]), std::u16string(fields[1]),
                                  std::u16string(fields[2]), std::u16string(fields[3])});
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
  const EntryHash key = base_.KeyOf(fields);
  std::uint32_t entry = t.Known(key);
  if (entry == kNone) entry = t.FindOrAdd(key);
  t.CountTheirs(entry, [&] { return fields; });
}

void AddressMerge::AddTheirsLine(std::string_view line) {
  if (base_.codec() == nullptr) throw std::logic_error("AddTheirsLine needs a base of line keys");
  Table& t = *table_;
  if (t.decoder == nullptr) t.decoder = std::make_unique<AddressLineDecoder>(*base_.codec());
  // The bytes of a key's line are that entry; any other line may still be
  // an entry of the table written otherwise: it is decoded and keyed.
  std::uint32_t entry = t.Known(HashBytes(line));
  if (entry == kNone) {
    entry = t.FindOrAdd(base_.KeyOf(t.decoder->Decode(line)));
  }
  t.CountTheirs(entry, [&] { return t.decoder->Decode(line); });
}

void AddressMerge::ClearTheirs() {
  decided_ = false;
  table_->extras.clear();
  table_->dropped_rows.clear();
  table_->taken = table_->dropped = 0;
  table_->Build(ours_);
}

void AddressMerge::Decide() {
  if (decided_) return;
  Table& t = *table_;
  t.extras.clear();
  t.taken = t.dropped = 0;
  for (Counts& c : t.counts) {
    if (!c.Used()) continue;
    const std::uint32_t result = MergedCount(c.base, c.ours, c.theirs);
    c.theirs = c.ours > result ? c.ours - result : 0;
    t.dropped += c.theirs;
    // More than ours has only where theirs has more (MergedCount gives
    // ours, theirs or the larger), so its texts were kept.
    for (std::uint32_t k = c.ours; k < result; ++k) t.extras.push_back(&t.kept[c.kept]);
    if (result > c.ours) t.taken += result - c.ours;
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
    t.dropped_rows.assign(t.row_entry.size(), false);
    for (std::size_t i = 0; i < t.row_entry.size(); ++i) {
      if (i + kAhead < t.row_entry.size()) PrefetchForRead(&t.counts[t.row_entry[i + kAhead]]);
      Counts& c = t.counts[t.row_entry[i]];
      if (c.theirs > 0) {
        --c.theirs;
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
