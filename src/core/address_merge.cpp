#include "core/address_merge.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <new>
#include <string>
#include <system_error>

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

// A line of theirs kept before the table is made: its number in the early
// lines has this bit when the line was kept with its bytes.
constexpr std::uint32_t kKeptBytes = 0x80000000U;
// How many of the base's lines after the next one a line kept early is
// compared with: theirs may lack a few lines or have others between.
constexpr std::size_t kEarlyLookAhead = 4;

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
  // Theirs' texts that the result may take, in theirs' order; `missing`
  // while they are still to come (the line was counted by its number
  // alone: `pending` has those lines).
  struct Kept {
    AddressEntry entry;
    bool missing = false;
  };
  std::vector<Kept> kept;
  struct Pending {
    std::uint32_t entry;
    std::uint32_t slot;
    std::size_t line;
  };
  std::vector<Pending> pending;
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

  // The entries of the base numbered and indexed (each line's entry in
  // base_entry); everything of a former build dropped but the counts.
  void IndexTheBase(std::size_t rows) {
    const std::vector<EntryHash>& keys = base.keys();
    // Mostly the same entries on the three sides: room for the larger side
    // at half load, grown if the distinct entries need more.
    ResetIndex(std::max(n, rows));
    extra_keys.clear();
    base_entry.assign(n, 0);
    row_entry.clear();
    kept.clear();
    pending.clear();
    cursor = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (k + kAhead < n) PrefetchPlace(keys[k + kAhead]);
      base_entry[k] = FirstLineOf(static_cast<std::uint32_t>(k));
    }
  }

  void Build(const AddressList& ours) {
    const std::size_t rows = static_cast<std::size_t>(ours.Count());
    n = base.keys().size();
    // Rows known by their Serial: the base's entries count for ours too
    // where their rows are still there.
    const bool by_serial = base.list_ == &ours;
    const auto row = [&ours](std::size_t i) -> const AddressRow& {
      return ours.Item(static_cast<std::int32_t>(i + 1));
    };
    if (by_serial) {
      // One walk over the rows, reading only their Serials, on a thread of
      // its own beside the index (it touches nothing the index does), with
      // the counts made there: for each row the base's line its Serial
      // names, or kNone; the texts of a row added or changed since the read
      // are keyed (few, as a rule).
      std::vector<std::uint32_t> row_line;
      std::vector<bool> present;
      std::vector<EntryHash> new_keys;
      std::exception_ptr walk_failed;
      const auto walk = [&] {
        try {
          counts.assign(n, Counts{});
          row_line.assign(rows, kNone);
          present.assign(n, false);
          for (std::size_t i = 0; i < rows; ++i) {
            if (i + 4 * kAhead < rows) {
              // Both ends of the row: its Serial may lie in the next cache line.
              const auto* ahead = reinterpret_cast<const char*>(&row(i + 4 * kAhead));
              PrefetchForRead(ahead);
              PrefetchForRead(ahead + sizeof(AddressRow) - 1);
            }
            const std::uint32_t k = row(i).Serial() - base.first_serial_;
            if (k < n) {
              present[k] = true;
              row_line[i] = k;
            } else {
              new_keys.push_back(base.KeyOf(row(i).Texts()));
            }
          }
        } catch (...) {
          walk_failed = std::current_exception();
        }
      };
      std::thread walker;
      try {
        walker = std::thread(walk);
      } catch (const std::system_error&) {
        // No thread to be had: the walk follows the index.
      }
      try {
        IndexTheBase(rows);
      } catch (...) {
        if (walker.joinable()) walker.join();
        throw;
      }
      if (walker.joinable()) {
        walker.join();
      } else {
        walk();
      }
      if (walk_failed) std::rethrow_exception(walk_failed);
      for (std::size_t k = 0; k < n; ++k) {
        Counts& c = counts[base_entry[k]];
        ++c.base;
        if (present[k]) ++c.ours;
      }
      // The other rows' keys found or added, in the rows' order.
      row_entry = std::move(row_line);
      auto new_key = new_keys.begin();
      for (std::size_t i = 0; i < rows; ++i) {
        if (row_entry[i] != kNone) {
          row_entry[i] = base_entry[row_entry[i]];
          continue;
        }
        const std::uint32_t entry = FindOrAdd(*new_key++);
        ++counts[entry].ours;
        row_entry[i] = entry;
      }
      return;
    }
    counts.assign(n, Counts{});
    IndexTheBase(rows);
    for (std::size_t k = 0; k < n; ++k) ++counts[base_entry[k]].base;
    row_entry.reserve(rows);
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

  // One more of theirs for the entry. The result can take from theirs only
  // what theirs has more of than ours: the first time that happens, a slot
  // for the texts is made at the end of `kept` and true returned, and the
  // caller fills it (Keep) or notes where its texts are to come from.
  bool CountTheirs(std::uint32_t entry) {
    Counts& c = counts[entry];
    ++c.theirs;
    if (c.theirs <= c.ours || c.kept != kNone) return false;
    kept.emplace_back();
    c.kept = static_cast<std::uint32_t>(kept.size() - 1);
    return true;
  }
  void Keep(std::uint32_t slot, const EntryFields& fields) {
    kept[slot].entry = AddressEntry{std::u16string(fields[0]), std::u16string(fields[1]), std::u16string(fields[2]),
                              std::u16string(fields[3])};
  }
};

// Theirs' lines that arrive before the table is made, in their order. A
// line that is one of the base's next lines is kept as that line's number
// (4 bytes): it is that entry, and its texts are needed only where the
// result takes it from theirs, which is rare (LinesWanted). Any other line
// is kept with its bytes and its hash.
struct AddressMerge::Early {
  struct Line {
    std::size_t at;
    std::size_t size;
    EntryHash hash;
  };
  std::vector<std::uint32_t> lines;  // a line of the base, or kKeptBytes | a kept line
  std::vector<Line> kept;
  std::string bytes;
  std::size_t cursor = 0;  // the line of the base that theirs' next line likely is

  std::size_t Bytes() const {
    return lines.capacity() * sizeof(std::uint32_t) + kept.size() * sizeof(Line) + bytes.size();
  }
};

AddressMerge::AddressMerge(const MergeBase& base, const AddressList& ours, Making making, std::size_t early_bytes)
    : base_(base),
      ours_(ours),
      making_(making),
      early_bytes_(early_bytes),
      table_(std::make_unique<Table>(base)),
      early_(std::make_unique<Early>()) {
  StartTable();
}

AddressMerge::~AddressMerge() {
  if (maker_.joinable()) maker_.join();
}

void AddressMerge::StartTable() {
  if (making_ == Making::Alongside) {
    try {
      maker_ = std::thread([this] {
        try {
          table_->Build(ours_);
        } catch (...) {
          making_failed_ = std::current_exception();
        }
        made_.store(true, std::memory_order_release);
      });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the table is made at once.
    }
  }
  if (making_ == Making::AfterTheLines) return;
  table_->Build(ours_);
  made_.store(true, std::memory_order_release);
  ready_ = true;
}

void AddressMerge::WaitForTable() {
  if (ready_) return;
  if (maker_.joinable()) maker_.join();
  if (making_failed_) {
    // Made again at the next wait, should the caller go on.
    const std::exception_ptr failed = making_failed_;
    making_failed_ = nullptr;
    made_.store(false, std::memory_order_relaxed);
    std::rethrow_exception(failed);
  }
  if (!made_.load(std::memory_order_acquire)) {
    table_->Build(ours_);
    made_.store(true, std::memory_order_relaxed);
  }
  // The lines kept meanwhile, counted in their order as if they came now.
  Table& t = *table_;
  Early& e = *early_;
  try {
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
      const std::uint32_t line = e.lines[i];
      if ((line & kKeptBytes) != 0) {
        const Early::Line& kept = e.kept[line & ~kKeptBytes];
        CountLine(std::string_view(e.bytes).substr(kept.at, kept.size), kept.hash);
        continue;
      }
      // The base's line `line`: the entry of its key (Known would find the same).
      const std::uint32_t entry = t.base_entry[line];
      t.cursor = static_cast<std::size_t>(line) + 1;
      if (t.CountTheirs(entry)) {
        const auto slot = static_cast<std::uint32_t>(t.kept.size() - 1);
        t.kept[slot].missing = true;
        t.pending.push_back({entry, slot, i});
      }
    }
  } catch (...) {
    // Counted again, from a table made again, at the next wait.
    made_.store(false, std::memory_order_relaxed);
    throw;
  }
  early_ = std::make_unique<Early>();
  ready_ = true;
}

bool AddressMerge::KeepEarly(std::string_view line, const EntryHash& hash) {
  Early& e = *early_;
  const std::vector<EntryHash>& keys = base_.keys();
  if (keys.size() >= kKeptBytes || e.kept.size() >= kKeptBytes) return false;
  if (e.Bytes() + sizeof(std::uint32_t) + sizeof(Early::Line) + line.size() > early_bytes_) return false;
  try {
    // Room for a line each of the base at once, within half the bound
    // (grown by doubling, the lines' numbers would be copied and touched
    // anew).
    if (e.lines.empty()) e.lines.reserve(std::min(keys.size(), early_bytes_ / (2 * sizeof(std::uint32_t))));
    const std::size_t end = std::min(keys.size(), e.cursor + kEarlyLookAhead);
    for (std::size_t k = e.cursor; k < end; ++k) {
      if (keys[k] == hash) {
        e.lines.push_back(static_cast<std::uint32_t>(k));
        e.cursor = k + 1;
        return true;
      }
    }
    // Appended in this order, a failure leaves at most bytes or a kept
    // line that no line refers to.
    const std::size_t at = e.bytes.size();
    e.bytes.append(line);
    e.kept.push_back({at, line.size(), hash});
    e.lines.push_back(kKeptBytes | static_cast<std::uint32_t>(e.kept.size() - 1));
  } catch (const std::bad_alloc&) {
    return false;  // no room to keep it: the line waits for the table
  }
  return true;
}

void AddressMerge::CountLine(std::string_view line, const EntryHash& hash) {
  Table& t = *table_;
  if (t.decoder == nullptr) t.decoder = std::make_unique<AddressLineDecoder>(*base_.codec());
  // The bytes of a key's line are that entry; any other line may still be
  // an entry of the table written otherwise: it is decoded and keyed.
  std::uint32_t entry = t.Known(hash);
  if (entry == kNone) entry = t.FindOrAdd(base_.KeyOf(t.decoder->Decode(line)));
  if (t.CountTheirs(entry)) t.Keep(t.counts[entry].kept, t.decoder->Decode(line));
}

void AddressMerge::AddTheirs(const EntryFields& fields) {
  WaitForTable();
  Table& t = *table_;
  const EntryHash key = base_.KeyOf(fields);
  std::uint32_t entry = t.Known(key);
  if (entry == kNone) entry = t.FindOrAdd(key);
  if (t.CountTheirs(entry)) t.Keep(t.counts[entry].kept, fields);
}

void AddressMerge::AddTheirsLine(std::string_view line) {
  if (base_.codec() == nullptr) throw std::logic_error("AddTheirsLine needs a base of line keys");
  const EntryHash hash = HashBytes(line);
  if (!ready_) {
    if (!made_.load(std::memory_order_acquire) && KeepEarly(line, hash)) return;
    WaitForTable();
  }
  CountLine(line, hash);
}

void AddressMerge::TheirsDone() { WaitForTable(); }

std::vector<std::size_t> AddressMerge::LinesWanted() {
  WaitForTable();
  if (decided_) throw std::logic_error("LinesWanted after the result");
  const Table& t = *table_;
  std::vector<std::size_t> lines;
  for (const Table::Pending& p : t.pending) {
    const Counts& c = t.counts[p.entry];
    if (MergedCount(c.base, c.ours, c.theirs) > c.ours) lines.push_back(p.line);
  }
  return lines;
}

bool AddressMerge::TheirsLineAgain(std::size_t number, std::string_view line) {
  Table& t = *table_;
  const auto p = std::lower_bound(t.pending.begin(), t.pending.end(), number,
                                  [](const Table::Pending& a, std::size_t n) { return a.line < n; });
  if (p == t.pending.end() || p->line != number) return true;  // not one whose texts are wanted
  if (HashBytes(line) != t.KeyAt(p->entry)) return false;
  if (t.decoder == nullptr) t.decoder = std::make_unique<AddressLineDecoder>(*base_.codec());
  t.Keep(p->slot, t.decoder->Decode(line));
  t.kept[p->slot].missing = false;
  return true;
}

void AddressMerge::ClearTheirs() {
  if (maker_.joinable()) maker_.join();
  making_failed_ = nullptr;
  made_.store(false, std::memory_order_relaxed);
  ready_ = false;
  decided_ = false;
  early_ = std::make_unique<Early>();
  table_->extras.clear();
  table_->dropped_rows.clear();
  table_->taken = table_->dropped = 0;
  StartTable();
}

void AddressMerge::Decide() {
  if (decided_) return;
  WaitForTable();
  Table& t = *table_;
  // Never a merge with an entry of theirs whose texts it does not have.
  for (const Table::Pending& p : t.pending) {
    const Counts& c = t.counts[p.entry];
    if (t.kept[p.slot].missing && MergedCount(c.base, c.ours, c.theirs) > c.ours) {
      throw std::logic_error("texts of theirs wanted but not read again");
    }
  }
  t.extras.clear();
  t.taken = t.dropped = 0;
  for (Counts& c : t.counts) {
    if (!c.Used()) continue;
    const std::uint32_t result = MergedCount(c.base, c.ours, c.theirs);
    c.theirs = c.ours > result ? c.ours - result : 0;
    t.dropped += c.theirs;
    // More than ours has only where theirs has more (MergedCount gives
    // ours, theirs or the larger), so its texts were kept.
    for (std::uint32_t k = c.ours; k < result; ++k) t.extras.push_back(&t.kept[c.kept].entry);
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
