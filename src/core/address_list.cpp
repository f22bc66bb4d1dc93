#include "core/address_list.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/prefetch.hpp"
#include "base/same_units.hpp"
#include "core/stable_text_sort.hpp"

namespace ostrel {
namespace {

inline char16_t Fold(char16_t c) { return FoldCase(c); }

void CheckPosition(std::int32_t position, std::size_t count) {
  if (position < 1 || static_cast<std::size_t>(position) > count) {
    throw std::out_of_range("no row at position " + std::to_string(position));
  }
}

Column ColumnOfSubItem(int k) {
  if (k < 1 || k > 3) throw std::out_of_range("SubItems index " + std::to_string(k));
  return static_cast<Column>(k);
}

// How many rows ahead a walk asks for the memory it will read.
constexpr std::size_t kAhead = 16;

// Four code units folded, from `depth` on, packed into one number (a unit
// past the end counts as 0). Among texts whose folded units before `depth`
// agree, different numbers order the texts as CompareTexts does: 0 is below
// every folded unit but U+0000 itself, and a text that ends first sorts
// first.
std::uint64_t PackFoldedUnits(std::u16string_view s, std::size_t depth) {
  std::uint64_t key = 0;
  for (std::size_t i = depth; i < depth + 4; ++i) key = (key << 16) | (i < s.size() ? Fold(s[i]) : 0u);
  return key;
}

// A text of the sort column on its way to its rank: its four folded units
// at the depth being sorted, and its number among the texts (below 2^31: a
// list holds fewer rows). Once sorted, `Repeat` tells that it is the same
// text as the one before it. Kept to 24 bytes, as the sort moves it often.
class TextToRank {
 public:
  TextToRank() = default;
  TextToRank(std::u16string_view text, std::uint32_t id)
      : units_(text.data()), size_(static_cast<std::uint32_t>(text.size())), id_(id) {}
  std::u16string_view Text() const { return {units_, size_}; }
  std::uint32_t Id() const { return id_ & ~kRepeat; }
  bool Repeat() const { return (id_ & kRepeat) != 0; }
  void SetRepeat(bool repeat) { id_ = repeat ? id_ | kRepeat : id_ & ~kRepeat; }

  std::uint64_t packed = 0;

 private:
  static constexpr std::uint32_t kRepeat = 0x80000000u;
  const char16_t* units_ = nullptr;
  std::uint32_t size_ = 0;  // a row's texts take fewer than 2^32 units
  std::uint32_t id_ = 0;
};
static_assert(sizeof(TextToRank) == 24);

// Sorts texts that agree in their folded units before `depth`, four
// units at a time: by the next four as a number, then each run of equal
// numbers one level deeper. URLs, which share "https://www." and more,
// are thus compared as numbers instead of unit by unit from the start. A
// run whose texts all end within those four units holds texts equal but
// for case (or for trailing U+0000), or the same texts: CompareTexts orders
// those, and each of the same text as the one before it is marked as a
// repeat (identical texts agree in every unit, so they always meet in such
// a run, or in a run of nothing but that text, which goes no deeper).
void SortByPackedUnits(TextToRank* first, TextToRank* last, std::size_t depth) {
  while (last - first > 1) {
    // The texts lie anywhere in memory: each is asked for a few texts ahead.
    bool all_alike = true;
    for (TextToRank* k = first; k != last; ++k) {
      if (last - k > static_cast<std::ptrdiff_t>(kAhead)) PrefetchForRead(k[kAhead].Text().data() + depth);
      k->packed = PackFoldedUnits(k->Text(), depth);
      all_alike = all_alike && k->packed == first->packed;
    }
    // Units that every text shares (the "https://www." of URLs) are passed
    // without a sort.
    if (!all_alike) {
      std::sort(first, last, [](const TextToRank& a, const TextToRank& b) { return a.packed < b.packed; });
    }
    TextToRank* run = first;
    TextToRank* longest_run_first = nullptr;
    TextToRank* longest_run_last = nullptr;
    while (run != last) {
      TextToRank* end = run + 1;
      while (end != last && end->packed == run->packed) ++end;
      if (end - run > 1) {
        const bool all_end =
            std::all_of(run, end, [depth](const TextToRank& k) { return k.Text().size() <= depth + 4; });
        if (std::all_of(run + 1, end, [run](const TextToRank& k) { return k.Text() == run->Text(); })) {
          // One text in every row of the run (an empty comment, a URL
          // saved many times): nothing to sort, at any depth.
          for (TextToRank* k = run + 1; k != end; ++k) k->SetRepeat(true);
        } else if (all_end) {
          std::sort(run, end, [](const TextToRank& a, const TextToRank& b) {
            return CompareTexts(a.Text(), b.Text()) < 0;
          });
          for (TextToRank* k = run + 1; k != end; ++k) k->SetRepeat(k->Text() == k[-1].Text());
        } else if (longest_run_first == nullptr || end - run > longest_run_last - longest_run_first) {
          // The longest run goes round the loop instead of deeper into the
          // stack, so the depth of recursion stays small.
          if (longest_run_first != nullptr) SortByPackedUnits(longest_run_first, longest_run_last, depth + 4);
          longest_run_first = run;
          longest_run_last = end;
        } else {
          SortByPackedUnits(run, end, depth + 4);
        }
      }
      run = end;
    }
    if (longest_run_first == nullptr) return;
    first = longest_run_first;
    last = longest_run_last;
    depth += 4;
  }
}

// A hash of all the units of a text, for the table of distinct texts. The
// first four units and the last four (overlapping when the text is shorter
// than eight) are read at once, and the units between them four at a time
// in two lanes, so a short text, as categories and names are, costs a few
// multiplications that do not wait for each other.
std::uint64_t HashText(std::u16string_view s) {
  const std::size_t n = s.size();
  const char16_t* p = s.data();
  std::uint64_t a = 0x9E3779B97F4A7C15ULL ^ n;
  std::uint64_t b = 0xC2B2AE3D27D4EB4FULL;
  const auto mix = [](std::uint64_t h, std::uint64_t w, std::uint64_t k) {
    h = (h ^ w) * k;
    return h ^ (h >> 32);
  };
  if (n < 4) {
    std::uint64_t w = 0;
    if (n > 0) std::memcpy(&w, p, n * sizeof(char16_t));
    a = mix(a, w, 0xFF51AFD7ED558CCDULL);
  } else {
    std::uint64_t first;
    std::uint64_t last;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&last, p + n - 4, sizeof last);
    a = mix(a, first, 0xFF51AFD7ED558CCDULL);
    b = mix(b, last, 0xC4CEB9FE1A85EC53ULL);
    std::size_t i = 4;
    for (; i + 8 <= n - 4; i += 8) {
      std::uint64_t x;
      std::uint64_t y;
      std::memcpy(&x, p + i, sizeof x);
      std::memcpy(&y, p + i + 4, sizeof y);
      a = mix(a, x, 0xFF51AFD7ED558CCDULL);
      b = mix(b, y, 0xC4CEB9FE1A85EC53ULL);
    }
    if (i < n - 4) {
      // Up to seven units before the last four: the four that start there
      // and the four that end there (some read twice).
      std::uint64_t x;
      std::uint64_t y;
      std::memcpy(&x, p + i, sizeof x);
      std::memcpy(&y, p + n - 8, sizeof y);
      a = mix(a, x, 0xFF51AFD7ED558CCDULL);
      b = mix(b, y, 0xC4CEB9FE1A85EC53ULL);
    }
  }
  std::uint64_t h = a ^ (b * 0xBF58476D1CE4E5B9ULL);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

// Numbers the distinct texts of a column as they come: each text is found
// through a hash table, and only the distinct texts are sorted at the end,
// so a column with few different texts (the categories) costs one pass.
// The table grows with the distinct texts, not with the rows: fifty
// categories stay in a table that fits the fastest cache.
class DistinctTexts {
 public:
  // The text's number among the distinct texts seen so far (a new text gets
  // the next one).
  std::uint32_t IdOf(std::u16string_view text) { return IdOf(text, HashText(text)); }
  // The same, with the text's HashText made before.
  std::uint32_t IdOf(std::u16string_view text, std::uint64_t h) {
    std::size_t pos = static_cast<std::size_t>(h) & mask_;
    while (table_[pos] != kEmpty && (hashes_[table_[pos]] != h || !SameUnits(distinct_[table_[pos]], text))) {
      pos = (pos + 1) & mask_;
    }
    if (table_[pos] != kEmpty) return table_[pos];
    const auto id = static_cast<std::uint32_t>(distinct_.size());
    table_[pos] = id;
    distinct_.push_back(text);
    hashes_.push_back(h);
    if (2 * distinct_.size() > table_.size()) {
      // At half full, twice the size; the stored hashes place every text again.
      table_.assign(2 * table_.size(), kEmpty);
      mask_ = table_.size() - 1;
      for (std::uint32_t d = 0; d < distinct_.size(); ++d) {
        std::size_t at = static_cast<std::size_t>(hashes_[d]) & mask_;
        while (table_[at] != kEmpty) at = (at + 1) & mask_;
        table_[at] = d;
      }
    }
    return id;
  }

  std::size_t Count() const { return distinct_.size(); }

  // Asks for the slot where a text of this hash is looked for first.
  void Prefetch(std::uint64_t h) const { PrefetchForRead(&table_[static_cast<std::size_t>(h) & mask_]); }

  // The rank of each number: the place of its text among the distinct
  // texts, in the order of CompareTexts.
  std::vector<std::uint32_t> RankOfIds() {
    table_ = {};
    hashes_ = {};
    std::vector<TextToRank> keys;
    keys.reserve(distinct_.size());
    for (std::size_t d = 0; d < distinct_.size(); ++d)
      keys.emplace_back(distinct_[d], static_cast<std::uint32_t>(d));
    distinct_ = {};
    // Distinct texts never compare equal, so an unstable sort is exact.
    SortByPackedUnits(keys.data(), keys.data() + keys.size(), 0);
    std::vector<std::uint32_t> rank_of(keys.size());
    for (std::size_t r = 0; r < keys.size(); ++r) rank_of[keys[r].Id()] = static_cast<std::uint32_t>(r);
    return rank_of;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<std::uint32_t> table_ = std::vector<std::uint32_t>(64, kEmpty);
  std::size_t mask_ = 63;
  std::vector<std::u16string_view> distinct_;
  std::vector<std::uint64_t> hashes_;
};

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

// --- Where rows live --------------------------------------------------------

// The head of every block: a block either lays rows down one after the
// other (a bulk fill), each with its texts inline, or holds slots of one
// size that removed rows give back.
struct AddressList::Block {
  AddressList* list;
  Block* previous_with_free_slot;
  Block* next_with_free_slot;
  std::uint32_t index;  // in blocks_
  std::uint32_t used;   // bytes given out from the start, this head included
  std::uint32_t live_rows;
  std::uint32_t free_slot;  // slots: distance of the first free one in units of 2 bytes, 0 for none
  bool slots;
  bool linked;  // slots: in the list's chain of blocks with a free slot
};

namespace {

constexpr std::size_t kHead = sizeof(AddressRow);
static_assert(kHead == 20, "a row's head is five words");
static_assert(alignof(AddressRow) == 2);
constexpr std::uint32_t kBlockHead = 48;  // sizeof(Block), rounded up
// A slot: the head and room for four units or one pointer to the texts apart.
constexpr std::uint32_t kMinRoom = 4;
constexpr std::size_t kSlotBytes = kHead + 2 * kMinRoom;
// A row laid down in a fill keeps its texts inline up to this many units;
// longer ones go apart, so that a block's unused end stays small.
constexpr std::size_t kInlineMax = 2048;

// The units of room for texts after the head of a row laid down with
// `total` units: at least what a pointer to texts apart takes.
std::uint32_t RoomFor(std::size_t total) {
  return std::max<std::uint32_t>(kMinRoom, static_cast<std::uint32_t>(total));
}

std::size_t TotalUnits(const AddressTexts& texts) {
  std::size_t total = 0;
  for (const std::u16string_view text : texts) total += text.size();
  if (total > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("row texts too long");
  return total;
}

// Copies `n` units. The texts of a row are short, mostly: copied in place
// with a few loads and stores of fixed sizes, the last ones overlapping,
// rather than by a call to the library for each.
inline void CopyUnits(char16_t* to, const char16_t* from, std::size_t n) {
  if (n >= 8) {
    if (n > 64) {
      std::memcpy(to, from, n * sizeof(char16_t));
      return;
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(to + i, from + i, 16);
    if (i < n) std::memcpy(to + n - 8, from + n - 8, 16);
  } else if (n >= 4) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 4, from + n - 4, 8);
  } else if (n >= 2) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 2, from + n - 2, 4);
  } else if (n == 1) {
    to[0] = from[0];
  }
}

// Copies the texts one after the other to `to`; `ends` gets where each ends.
// A text already in its place (decoded there, AddressList::BulkRoom) is
// left as it is.
template <typename End>
void LayTexts(const AddressTexts& texts, char16_t* to, std::array<End, kColumnCount>& ends) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (texts[k].data() != to + at) CopyUnits(to + at, texts[k].data(), texts[k].size());
    at += texts[k].size();
    ends[k] = static_cast<End>(at);
  }
}

// CompareTexts of two texts that mostly share a beginning, as neighbours
// in order do: the units they share are passed four at a time, and only the
// rest is compared (units that are identical change neither the folded
// comparison nor the tie-break).
int CompareNeighbours(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) {
      // The first unit that differs, from the bits that do (units lie
      // in memory in the order of the word's bytes on this processor).
      if constexpr (std::endian::native == std::endian::little) {
        i += static_cast<std::size_t>(std::countr_zero(x ^ y)) / 16;
        return CompareTexts(a.substr(i), b.substr(i));
      }
      break;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  return CompareTexts(a.substr(i), b.substr(i));
}

}  // namespace

AddressList::Block& AddressList::BlockOf(const AddressRow& row) {
  const char* at = reinterpret_cast<const char*>(&row);
  return *reinterpret_cast<Block*>(const_cast<char*>(at) -
                                   static_cast<std::size_t>(row.where_ & kOffsetMask) * 2);
}

AddressList::Block& AddressList::NewBlock(bool slots) {
  static_assert(sizeof(Block) <= kBlockHead);
  while (first_free_block_ < blocks_.size() && blocks_[first_free_block_] != nullptr) ++first_free_block_;
  if (first_free_block_ == blocks_.size()) {
    if (blocks_.size() >= (std::size_t{1} << (32 - kOffsetBits))) throw std::bad_alloc();
    blocks_.push_back(nullptr);
  }
  const std::size_t index = first_free_block_;
  char* memory = static_cast<char*>(memory_.Allocate());
  Block* block = new (memory)
      Block{this, nullptr, nullptr, static_cast<std::uint32_t>(index), kBlockHead, 0, 0, slots, false};
  blocks_[index] = memory;
  if (slots) {
    block->next_with_free_slot = with_free_slots_;
    if (with_free_slots_ != nullptr) with_free_slots_->previous_with_free_slot = block;
    with_free_slots_ = block;
    block->linked = true;
  }
  return *block;
}

void AddressList::FreeBlock(Block& block) noexcept {
  if (block.linked) {
    if (block.previous_with_free_slot != nullptr) {
      block.previous_with_free_slot->next_with_free_slot = block.next_with_free_slot;
    } else {
      with_free_slots_ = block.next_with_free_slot;
    }
    if (block.next_with_free_slot != nullptr)
      block.next_with_free_slot->previous_with_free_slot = block.previous_with_free_slot;
  }
  if (&block == filling_) filling_ = nullptr;
  blocks_[block.index] = nullptr;
  first_free_block_ = std::min<std::size_t>(first_free_block_, block.index);
  memory_.Free(&block);
}

void* AddressList::NewApart(std::size_t units) {
  const std::size_t bytes = sizeof(AddressRow::ApartTexts) + units * sizeof(char16_t);
  void* apart = ::operator new(bytes);
  ++apart_count_;
  apart_bytes_ += bytes;
  return apart;
}

void AddressList::FreeApart(void* apart, std::size_t units) noexcept {
  --apart_count_;
  apart_bytes_ -= sizeof(AddressRow::ApartTexts) + units * sizeof(char16_t);
  ::operator delete(apart);
}

char16_t* AddressList::BulkRoom(std::size_t most) {
  if (bulk_depth_ == 0 || filling_ == nullptr || most > kInlineMax) return nullptr;
  // As MakeRow lays a row down: texts of at most `most` units fit there.
  if (filling_->used + kHead + 2 * RoomFor(most) > kBlockBytes) return nullptr;
  return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(filling_) + filling_->used + kHead);
}

std::uint32_t AddressList::MakeRow(const AddressTexts& texts, bool in_bulk) {
  const std::size_t total = TotalUnits(texts);
  AddressRow* row;
  std::uint32_t id;
  if (in_bulk && total <= kInlineMax) {
    const std::uint32_t room = RoomFor(total);
    const std::uint32_t bytes = static_cast<std::uint32_t>(kHead + 2 * room);
    if (filling_ == nullptr || filling_->used + bytes > kBlockBytes) {
      Block& fresh = NewBlock(false);
      if (filling_ != nullptr && filling_->live_rows == 0) FreeBlock(*filling_);
      filling_ = &fresh;
    }
    const std::uint32_t offset = filling_->used;
    filling_->used += bytes;
    ++filling_->live_rows;
    live_bytes_ += bytes;
    row = new (reinterpret_cast<char*>(filling_) + offset) AddressRow();
    row->where_ = (room << AddressRow::kRoomShift) | (offset / 2);
    LayTexts(texts, row->InlineTexts(), row->ends_);
    id = (filling_->index << kOffsetBits) | (offset / 2);
  } else {
    AddressRow::ApartTexts* apart = nullptr;
    if (total > kMinRoom) {
      apart = static_cast<AddressRow::ApartTexts*>(NewApart(total));
      LayTexts(texts, apart->Units(), apart->ends);
    }
    Block* block = with_free_slots_;
    if (block == nullptr) {
      try {
        block = &NewBlock(true);
      } catch (...) {
        if (apart != nullptr) FreeApart(apart, total);
        throw;
      }
    }
    std::uint32_t offset;
    char* const base = reinterpret_cast<char*>(block);
    if (block->free_slot != 0) {
      offset = block->free_slot * 2;
      std::memcpy(&block->free_slot, base + offset, sizeof block->free_slot);
    } else {
      offset = block->used;
      block->used += static_cast<std::uint32_t>(kSlotBytes);
    }
    if (block->free_slot == 0 && block->used + kSlotBytes > kBlockBytes) {
      // Full: out of the chain until a row gives its slot back.
      with_free_slots_ = block->next_with_free_slot;
      if (with_free_slots_ != nullptr) with_free_slots_->previous_with_free_slot = nullptr;
      block->next_with_free_slot = nullptr;
      block->linked = false;
    }
    ++block->live_rows;
    live_bytes_ += kSlotBytes;
    row = new (base + offset) AddressRow();
    row->where_ = (kMinRoom << AddressRow::kRoomShift) | (offset / 2);
    if (apart != nullptr) {
      row->where_ = row->where_ | AddressRow::kApart;
      std::memcpy(row->InlineTexts(), &apart, sizeof apart);
    } else {
      LayTexts(texts, row->InlineTexts(), row->ends_);
    }
    id = (block->index << kOffsetBits) | (offset / 2);
  }
  row->serial_ = next_serial_++;
  return id;
}

void AddressList::FreeRow(std::uint32_t id) noexcept {
  AddressRow& row = RowAt(id);
  Block& block = BlockOf(row);
  const bool apart = (row.where_ & AddressRow::kApart) != 0;
  if (apart) {
    AddressRow::ApartTexts* texts = row.Apart();
    FreeApart(texts, texts->ends[3]);
  }
  live_bytes_ -= kHead + 2 * std::size_t{(row.where_ & ~AddressRow::kApart) >> AddressRow::kRoomShift};
  if (block.slots) {
    // The slot goes to the front of its block's free ones.
    const std::uint32_t offset = id & kOffsetMask;
    std::memcpy(reinterpret_cast<char*>(&row), &block.free_slot, sizeof block.free_slot);
    block.free_slot = offset;
    if (!block.linked) {
      block.previous_with_free_slot = nullptr;
      block.next_with_free_slot = with_free_slots_;
      if (with_free_slots_ != nullptr) with_free_slots_->previous_with_free_slot = &block;
      with_free_slots_ = &block;
      block.linked = true;
    }
  }
  if (--block.live_rows == 0) FreeBlock(block);
}

void AddressList::FreeAllRows() noexcept {
  if (apart_count_ > 0) {
    for (const std::uint32_t id : order_) {
      AddressRow& row = RowAt(id);
      if ((row.where_ & AddressRow::kApart) != 0) FreeApart(row.Apart(), row.Apart()->ends[3]);
    }
  }
  for (char* block : blocks_) {
    if (block != nullptr) memory_.Free(block);
  }
  blocks_.clear();
  first_free_block_ = 0;
  filling_ = nullptr;
  with_free_slots_ = nullptr;
  live_bytes_ = 0;
}

AddressList::Storage AddressList::StorageUse() const {
  return {memory_.HeldBytes() + apart_bytes_, live_bytes_ + apart_bytes_, memory_.RegionBytesHeld()};
}

// --- AddressRow -------------------------------------------------------------

AddressEntry AddressRow::Entry() const {
  return {std::u16string(Field(Column::Name)), std::u16string(Field(Column::URL)),
          std::u16string(Field(Column::Category)), std::u16string(Field(Column::Comment))};
}

void AddressRow::SetText(std::u16string_view text) { SetField(Column::Name, text); }

std::u16string_view AddressRow::SubItems(int k) const { return Field(ColumnOfSubItem(k)); }

void AddressRow::SetSubItems(int k, std::u16string_view text) { SetField(ColumnOfSubItem(k), text); }

void AddressRow::SetTexts(const AddressTexts& texts) {
  std::array<bool, kColumnCount> changed{};
  for (std::size_t k = 0; k < kColumnCount; ++k) changed[k] = Field(static_cast<Column>(k)) != texts[k];
  if (std::find(changed.begin(), changed.end(), true) == changed.end()) return;
  Store(texts);  // the one allocation: past it nothing fails
  AddressList& list = *AddressList::BlockOf(*this).list;
  // Numbered as if set one by one: Store numbered it once, and each further
  // text that changed numbers it again.
  const auto texts_changed = std::count(changed.begin(), changed.end(), true);
  for (auto k = texts_changed; k > 1; --k) serial_ = list.next_serial_++;
  // Every changed column's ranks go before any observer is told.
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    if (changed[k]) list.ranks_[k].clear();
  }
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    if (changed[k]) list.RowFieldChanged(*this, static_cast<Column>(k));
  }
}

std::int32_t AddressRow::Index() const { return AddressList::BlockOf(*this).list->PositionOf(*this); }

void AddressRow::SetField(Column column, std::u16string_view text) {
  if (Field(column) == text) return;
  AddressTexts texts = Texts();
  texts[static_cast<std::size_t>(column)] = text;
  Store(texts);
  AddressList::BlockOf(*this).list->RowFieldChanged(*this, column);
}

// The new texts where the old ones stood when they fit the row's room, else
// in a block of their own; either way the texts may be views of the old
// ones, which are read before anything is overwritten or freed. Throws
// (std::bad_alloc, std::length_error) with the row as it was.
void AddressRow::Store(const AddressTexts& texts) {
  const std::size_t total = TotalUnits(texts);
  AddressList& list = *AddressList::BlockOf(*this).list;
  const bool was_apart = (where_ & kApart) != 0;
  ApartTexts* const old_apart = was_apart ? Apart() : nullptr;
  const std::uint32_t room = (where_ & ~kApart) >> kRoomShift;
  if (total <= room) {
    std::array<char16_t, kInlineMax> joined;
    std::array<std::uint16_t, kColumnCount> ends{};
    LayTexts(texts, joined.data(), ends);
    std::memcpy(InlineTexts(), joined.data(), total * sizeof(char16_t));
    ends_ = ends;
    where_ = where_ & ~kApart;
  } else {
    auto* apart = static_cast<ApartTexts*>(list.NewApart(total));
    LayTexts(texts, apart->Units(), apart->ends);
    std::memcpy(InlineTexts(), &apart, sizeof apart);
    where_ = where_ | kApart;
  }
  if (old_apart != nullptr) list.FreeApart(old_apart, old_apart->ends[3]);
  // A row whose texts change is numbered anew: a Serial names one row with
  // the texts it had when it got that number (what the merge at close
  // relies on). Every change of a row's texts passes here; a new row is
  // numbered by the list that makes it.
  serial_ = list.next_serial_++;
}

// --- AddressList ------------------------------------------------------------

AddressList::AddressList(LargePages* large_pages) : memory_(large_pages) {}
AddressList::~AddressList() { FreeAllRows(); }

AddressRow& AddressList::Item(std::int32_t position) {
  CheckPosition(position, order_.size());
  return RowAt(order_[static_cast<std::size_t>(position - 1)]);
}

const AddressRow& AddressList::Item(std::int32_t position) const {
  CheckPosition(position, order_.size());
  return RowAt(order_[static_cast<std::size_t>(position - 1)]);
}

std::size_t AddressList::InsertionSlot(const AddressRow& row) const {
  const Column column = static_cast<Column>(sort_key_);
  const std::u16string_view text = row.Field(column);
  const auto it = std::upper_bound(order_.begin(), order_.end(), text,
                                   [this, column](std::u16string_view t, std::uint32_t other) {
                                     return CompareTexts(t, RowAt(other).Field(column)) < 0;
                                   });
  return static_cast<std::size_t>(it - order_.begin());
}

AddressRow& AddressList::Add(std::u16string_view name) { return AddTexts({name, {}, {}, {}}); }

AddressRow& AddressList::Add(const AddressEntry& entry) { return AddTexts(TextsOf(entry)); }

AddressRow& AddressList::AddTexts(const AddressTexts& texts) {
  if (order_.size() == order_.capacity()) order_.reserve(std::max<std::size_t>(64, 2 * order_.size()));
  if (bulk_depth_ > 0) return AddInBulk(texts);
  const std::uint32_t id = MakeRow(texts, false);
  AddressRow& ref = RowAt(id);
  DropRanks();  // the new row's texts have no rank yet
  const std::size_t slot = InsertionSlot(ref);
  const auto position = static_cast<std::int32_t>(slot + 1);
  for (auto* o : observers_) o->RowAboutToBeInserted(position);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(slot), id);
  ref.slot_ = static_cast<std::int32_t>(slot);
  valid_slots_ = std::min(valid_slots_, slot + 1);
  for (auto* o : observers_) o->RowInserted(position);
  return ref;
}

// A row of a fill goes to the end. While the rows arrive in order of the
// sort column, as they do from a file saved in that order, each is ranked
// against the row before it, whose text was read just now: the ranks of
// the sort column stay whole, and EndBulk finds the fill in order without
// reading any row again.
AddressRow& AddressList::AddInBulk(const AddressTexts& texts) {
  const std::size_t key = static_cast<std::size_t>(sort_key_);
  std::vector<std::uint32_t>& ranks = ranks_[key];
  const bool ranked = ranks.size() == order_.size();
  if (ranked && ranks.size() == ranks.capacity()) ranks.reserve(order_.capacity());
  const std::uint32_t id = MakeRow(texts, true);
  AddressRow& ref = RowAt(id);
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    if (k != key && !ranks_[k].empty()) ranks_[k].clear();
  }
  if (ranked) {
    if (order_.empty()) {
      ranks.push_back(0);
    } else {
      const int order = CompareNeighbours(RowAt(order_.back()).Field(static_cast<Column>(key)), texts[key]);
      if (order == 0) {
        ranks.push_back(ranks.back());
      } else if (order < 0) {
        ranks.push_back(ranks.back() + 1);
      } else {
        ranks.clear();  // out of order: EndBulk ranks and sorts the whole list
      }
    }
  }
  ref.slot_ = static_cast<std::int32_t>(order_.size());
  order_.push_back(id);
  return ref;
}

void AddressList::Remove(std::int32_t position) {
  CheckPosition(position, order_.size());
  const auto slot = static_cast<std::size_t>(position - 1);
  const std::uint32_t id = order_[slot];
  if (selected_ == &RowAt(id)) selected_ = nullptr;
  for (auto* o : observers_) o->RowAboutToBeRemoved(position);
  // The other rows' ranks still order them: only the removed row leaves.
  for (auto& ranks : ranks_) {
    if (ranks.size() == order_.size()) ranks.erase(ranks.begin() + static_cast<std::ptrdiff_t>(slot));
  }
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(slot));
  FreeRow(id);
  valid_slots_ = std::min(valid_slots_, slot);
  for (auto* o : observers_) o->RowRemoved(position);
}

std::size_t AddressList::RemoveIf(const std::function<bool(const AddressRow&)>& remove) {
  std::vector<bool> gone(order_.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    gone[i] = remove(RowAt(order_[i]));
    if (gone[i]) ++count;
  }
  if (count == 0) return 0;
  for (auto* o : observers_) o->ListAboutToBeReset();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (gone[i]) {
      if (selected_ == &RowAt(order_[i])) selected_ = nullptr;
      FreeRow(order_[i]);
      continue;
    }
    // The other rows' ranks still order them: only the removed rows leave.
    for (auto& ranks : ranks_) {
      if (ranks.size() == order_.size()) ranks[kept] = ranks[i];
    }
    order_[kept++] = order_[i];
  }
  for (auto& ranks : ranks_) {
    if (ranks.size() == order_.size()) ranks.resize(kept);
  }
  order_.resize(kept);
  valid_slots_ = 0;
  for (auto* o : observers_) o->ListReset();
  return count;
}

void AddressList::Clear() {
  for (auto* o : observers_) o->ListAboutToBeReset();
  selected_ = nullptr;
  FreeAllRows();
  order_.clear();
  DropRanks();
  sort_map_ = {};
  sort_spare_ = {};
  valid_slots_ = 0;
  for (auto* o : observers_) o->ListReset();
}

void AddressList::TruncateTo(std::size_t count) {
  if (count >= order_.size()) return;
  for (std::size_t i = count; i < order_.size(); ++i) {
    if (selected_ == &RowAt(order_[i])) selected_ = nullptr;
    FreeRow(order_[i]);
  }
  order_.resize(count);
  DropRanks();
  valid_slots_ = std::min(valid_slots_, count);
}

void AddressList::Select(AddressRow* row) {
  if (row != nullptr && BlockOf(*row).list != this) throw std::invalid_argument("row of another list");
  selected_ = row;
}

void AddressList::SetSortKey(std::int16_t key) {
  if (key < 0 || key >= kColumnCount) throw std::out_of_range("sort key " + std::to_string(key));
  sort_key_ = key;
  if (bulk_depth_ > 0) return;  // EndBulk sorts
  for (auto* o : observers_) o->RowsAboutToBeReordered();
  SortBy(static_cast<Column>(key));
  for (auto* o : observers_) o->RowsReordered();
}

// A stable sort by the column's texts: rows whose texts are identical keep
// their order. Sorting by the ranks gives exactly that order, since ranks
// follow CompareTexts and only identical texts share one: a counting sort
// of the ranks, whose counts alone give the column's own ranks in the new
// order; the order and the other columns' ranks are moved by the map it
// makes, each row written to its new place: with few distinct texts (the
// categories) that fills a few runs of memory one after the other, the
// counters in the fastest cache; with many, the writes land anywhere but
// never wait for each other (at a million rows that beats reading each new
// place's row from wherever it stood by a third). The map and the buffer
// every move writes into (which takes turns with the arrays moved, and
// holds the counters of many ranks before) are kept from one sort to the
// next: a buffer fresh from the system costs a page fault for every 4 KB,
// about as much as a move of the whole array.
void AddressList::SortBy(Column column) {
  const auto key = static_cast<std::size_t>(column);
  auto& ranks = ranks_[key];
  if (ranks.size() != order_.size()) BuildRanks(column);
  const std::size_t n = order_.size();
  // Runs of memory written at once that stay in the cache.
  constexpr std::size_t kMaxRuns = 2048;
  if (std::is_sorted(ranks.begin(), ranks.end())) return;
  // One pass finds the largest rank and counts the ranks as if all were
  // below kMaxRuns (the counts are used only when they are). Four sets of
  // counters take turns, so that rows of one rank in a row do not wait for
  // each other's count.
  std::array<std::array<std::uint32_t, kMaxRuns>, 4> few{};
  std::uint32_t max_rank = 0;
  {
    const std::uint32_t* const r = ranks.data();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      for (std::size_t j = 0; j < 4; ++j) {
        max_rank = std::max(max_rank, r[i + j]);
        ++few[j][r[i + j] & (kMaxRuns - 1)];
      }
    }
    for (; i < n; ++i) {
      max_rank = std::max(max_rank, r[i]);
      ++few[0][r[i] & (kMaxRuns - 1)];
    }
  }
  const std::size_t rank_count = static_cast<std::size_t>(max_rank) + 1;
  const bool few_ranks = rank_count <= kMaxRuns;
  // Everything is allocated before anything changes.
  sort_spare_.resize(few_ranks ? n : std::max(rank_count, n));
  sort_map_.resize(n);  // each slot's new place
  std::uint32_t* const map = sort_map_.data();
  std::uint32_t* const next = few_ranks ? few[0].data() : sort_spare_.data();
  if (few_ranks) {
    for (std::size_t r = 0; r < rank_count; ++r) few[0][r] += few[1][r] + few[2][r] + few[3][r];
  } else {
    std::fill(next, next + rank_count, 0);
    for (const std::uint32_t r : ranks) ++next[r];
  }
  {
    std::uint32_t at = 0;
    for (std::size_t r = 0; r < rank_count; ++r) {
      const std::uint32_t count = next[r];
      next[r] = at;
      at += count;
    }
  }
  for (std::size_t i = 0; i < n; ++i) map[i] = next[ranks[i]]++;
  // Now next[r] is where the rows of rank r end.
  {
    std::size_t at = 0;
    for (std::size_t r = 0; r < rank_count; ++r) {
      const std::size_t end = next[r];
      std::fill(ranks.begin() + static_cast<std::ptrdiff_t>(at), ranks.begin() + static_cast<std::ptrdiff_t>(end),
                static_cast<std::uint32_t>(r));
      at = end;
    }
  }
  sort_spare_.resize(n);
  const auto move = [&](std::vector<std::uint32_t>& v) {
    const std::uint32_t* const from = v.data();
    std::uint32_t* const to = sort_spare_.data();
    for (std::size_t i = 0; i < n; ++i) to[map[i]] = from[i];
    v.swap(sort_spare_);
  };
  move(order_);
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    if (k != key && ranks_[k].size() == n) move(ranks_[k]);
  }
  valid_slots_ = 0;
  scans_since_renumber_ = 0;
}

// Each row's text is read once, in one pass: the rows that already stand
// in order, as they do after reading a file that was saved in this order,
// are ranked by comparing neighbours; from the first row out of order on,
// each text is numbered through DistinctTexts instead, and the rows before
// it are numbered afterwards (their texts were read just now), unless the
// first of those rows show texts nearly all distinct: then every row's text
// is sorted at once. Rows that
// were not filled together lie anywhere in memory, so the pass asks for
// each row two strides ahead and for its text one stride ahead.
std::vector<std::uint32_t> AddressList::MakeRanks(Column column) const {
  const std::size_t n = order_.size();
  std::vector<std::uint32_t> ranks(n, 0);
  const auto text_at = [&](std::size_t i) {
    if (i + 2 * kAhead < n) PrefetchForRead(&RowAt(order_[i + 2 * kAhead]));
    if (i + kAhead < n) {
      const std::u16string_view ahead = RowAt(order_[i + kAhead]).Field(column);
      PrefetchForRead(ahead.data());
      PrefetchForRead(ahead.data() + ahead.size());
    }
    return RowAt(order_[i]).Field(column);
  };
  std::size_t i = 0;
  {
    std::uint32_t rank = 0;
    std::u16string_view previous;
    for (; i < n; ++i) {
      const std::u16string_view text = text_at(i);
      if (i > 0 && text != previous) {
        if (CompareTexts(previous, text) > 0) break;
        ++rank;
      }
      ranks[i] = rank;
      previous = text;
    }
  }
  if (i == n) return ranks;
  DistinctTexts ids;
  const std::size_t first_out_of_order = i;
  // Each text's hash is made a few rows ahead, and its slot in the table
  // asked for, so that the look-ups of distinct texts (a table of several
  // MB for a million names) overlap.
  constexpr std::size_t kHashAhead = 8;
  std::array<std::uint64_t, kHashAhead> hashes{};
  const auto hash_ahead = [&](std::size_t j) {
    const std::uint64_t h = HashText(RowAt(order_[j]).Field(column));
    hashes[j % kHashAhead] = h;
    ids.Prefetch(h);
  };
  for (std::size_t j = i; j < std::min(n, i + kHashAhead); ++j) hash_ahead(j);
  // A column of texts nearly all distinct (names, the URLs and comments of
  // most lists) is told from its first rows out of order: a sixteenth of
  // them, and at least a few thousand.
  const std::size_t sample = std::max<std::size_t>(4096, (n - first_out_of_order) / 16);
  const std::size_t sample_end = first_out_of_order + sample;
  for (; i < n; ++i) {
    if (i == sample_end && 4 * ids.Count() > 3 * sample) break;
    const std::u16string_view text = text_at(i);
    const std::uint64_t h = hashes[i % kHashAhead];
    if (i + kHashAhead < n) hash_ahead(i + kHashAhead);
    ranks[i] = ids.IdOf(text, h);
  }
  if (i == n) {
    for (std::size_t j = 0; j < first_out_of_order; ++j) ranks[j] = ids.IdOf(RowAt(order_[j]).Field(column));
    const std::vector<std::uint32_t> rank_of = ids.RankOfIds();
    for (auto& r : ranks) r = rank_of[r];
    return ranks;
  }
  // Many distinct texts: a table of them would be about as large as the
  // rows and be met at random for every row, and the distinct texts would
  // be sorted after all. So every row's text is sorted at once instead
  // (four folded units at a time, SortByPackedUnits), and the ranks follow
  // from the sorted texts, a new rank wherever a text is not a repeat.
  ids = {};
  std::vector<TextToRank> keys(n);
  for (std::size_t j = 0; j < n; ++j) {
    if (j + kAhead < n) PrefetchForRead(&RowAt(order_[j + kAhead]));
    keys[j] = TextToRank(RowAt(order_[j]).Field(column), static_cast<std::uint32_t>(j));
  }
  SortByPackedUnits(keys.data(), keys.data() + n, 0);
  std::uint32_t rank = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0 && !keys[k].Repeat()) ++rank;
    ranks[keys[k].Id()] = rank;
  }
  return ranks;
}

// Made whole before they are kept: ranks that an allocation stopped half
// way would be taken for the column's, and a later sort would trust them.
void AddressList::BuildRanks(Column column) { ranks_[static_cast<std::size_t>(column)] = MakeRanks(column); }

RowSequence AddressList::Rows() const { return RowSequence(*this, order_.data(), order_.size()); }

// The counting sort of SortBy, with the rows' numbers written to a sequence
// of their own instead of moving the order and the ranks.
RowSequence AddressList::RowsBy(Column column) {
  const auto key = static_cast<std::size_t>(column);
  // Inside a bulk fill the rows are not in order yet, and a fill ranks the
  // rows it adds by their neighbours: ranks made now are not kept.
  std::vector<std::uint32_t> unkept;
  if (ranks_[key].size() != order_.size()) {
    if (bulk_depth_ > 0) {
      unkept = MakeRanks(column);
    } else {
      BuildRanks(column);
    }
  }
  const std::vector<std::uint32_t>& ranks = bulk_depth_ > 0 && !unkept.empty() ? unkept : ranks_[key];
  const std::size_t n = order_.size();
  std::uint32_t max_rank = 0;
  bool sorted = true;
  for (std::size_t i = 0; i < n; ++i) {
    sorted = sorted && (i == 0 || ranks[i - 1] <= ranks[i]);
    max_rank = std::max(max_rank, ranks[i]);
  }
  // Everything is allocated before the sequence is made.
  std::vector<std::uint32_t> next(n == 0 ? 0 : static_cast<std::size_t>(max_rank) + 1, 0);
  std::vector<std::uint32_t> ids(sorted ? 0 : n);
  for (const std::uint32_t r : ranks) ++next[r];
  std::vector<std::uint32_t> run_ends;
  run_ends.reserve(static_cast<std::size_t>(
      std::count_if(next.begin(), next.end(), [](std::uint32_t c) { return c != 0; })));
  std::uint32_t at = 0;
  for (std::uint32_t& count : next) {
    const std::uint32_t c = count;
    count = at;
    at += c;
    if (c != 0) run_ends.push_back(at);
  }
  RowSequence rows = sorted ? Rows() : RowSequence(*this, std::move(ids));
  if (!sorted) {
    for (std::size_t i = 0; i < n; ++i) rows.own_[next[ranks[i]]++] = order_[i];
  }
  rows.SetRuns(column, std::move(run_ends));
  return rows;
}

void AddressList::DropRanks() {
  for (auto& ranks : ranks_) ranks.clear();
}

void AddressList::BeginBulk() {
  if (bulk_depth_++ == 0) {
    for (auto* o : observers_) o->ListAboutToBeReset();
  }
}

void AddressList::ReserveBulk(std::size_t rows, std::size_t units) {
  if (bulk_depth_ == 0) return;
  const std::size_t n = order_.size() + rows;
  auto& ranks = ranks_[static_cast<std::size_t>(sort_key_)];
  const bool ranked = ranks.size() == order_.size();
  order_.reserve(n);
  if (ranked) ranks.reserve(n);
  memory_.ExpectBlocks((rows * kHead + 2 * units) / kBlockBytes);
}

void AddressList::EndBulk() {
  if (bulk_depth_ == 0 || --bulk_depth_ > 0) return;
  try {
    SortBy(static_cast<Column>(sort_key_));
  } catch (const std::bad_alloc&) {
    // No room for the ranks: the order is made by a sort that works in
    // place when it gets no memory, so the views are told of a list that
    // is whole and in order.
    DropRanks();
    const Column column = static_cast<Column>(sort_key_);
    std::stable_sort(order_.begin(), order_.end(), [this, column](std::uint32_t a, std::uint32_t b) {
      return CompareTexts(RowAt(a).Field(column), RowAt(b).Field(column)) < 0;
    });
  }
  // A fill grows the order by doubling; what it did not use goes back.
  if (order_.capacity() - order_.size() > order_.size() / 16) order_.shrink_to_fit();
  memory_.Trim();  // and so do the blocks it did not fill (and its estimate ends)
  valid_slots_ = 0;
  for (auto* o : observers_) o->ListReset();
}

template <typename TextsAt>
void AddressList::AddAllOf(std::size_t count, const TextsAt& texts_at) {
  if (count == 0) return;
  const std::size_t held = order_.size();
  const std::size_t n = held + count;
  // The rows are numbered when they are made, and again, from here, once the
  // observers have seen the list as it was (an import in one step is
  // numbered as rows added one by one are).
  const std::uint32_t first_serial = next_serial_;
  std::vector<std::uint32_t> added;
  added.reserve(count);
  std::vector<std::uint32_t> merged;
  try {
    if (bulk_depth_ > 0) {
      for (std::size_t i = 0; i < count; ++i) added.push_back(MakeRow(texts_at(i), true));
      // EndBulk sorts; the rows only need their room.
      order_.reserve(n);
    } else {
      // The order of the held rows followed by the new ones, sorted stably
      // by the sort column, as EndBulk would sort them: the held rows stand
      // in that order already, so only the new ones are sorted, and then
      // merged in, each after the held rows equal to it. Each new row's
      // first four folded units are taken as it is laid down, its texts
      // still in the cache.
      const Column column = static_cast<Column>(sort_key_);
      std::vector<TextSortKey> sorted;
      sorted.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = MakeRow(texts_at(i), true);
        added.push_back(id);
        sorted.push_back({PackFoldedFour(RowAt(id).Field(column), 0), static_cast<std::uint32_t>(i), id});
      }
      const auto text_of = [this, column](const TextSortKey& k) { return RowAt(k.id).Field(column); };
      StableSortByTexts(sorted, text_of, true);
      merged.resize(n);
      const auto held_text = [&](std::size_t i) { return RowAt(order_[i]).Field(column); };
      std::size_t from_held = 0;
      std::size_t to = 0;
      for (const TextSortKey& k : sorted) {
        if (from_held == held) {
          // Past the last held row: the rest follow in their order, their
          // texts not read again.
          merged[to++] = k.id;
          continue;
        }
        const std::u16string_view text = text_of(k);
        // The held rows up to the first greater one, found by steps that
        // double, then halve: a few new rows in a long list cost a few
        // comparisons each, as many cost one each.
        std::size_t below = from_held;  // held rows before it are not greater
        std::size_t step = 1;
        std::size_t above = held;  // the first held row known greater, or the end
        while (below + step <= held) {
          if (CompareTexts(held_text(below + step - 1), text) > 0) {
            above = below + step - 1;
            break;
          }
          below += step;
          step *= 2;
        }
        while (below < above) {
          const std::size_t middle = below + (above - below) / 2;
          if (CompareTexts(held_text(middle), text) > 0) {
            above = middle;
          } else {
            below = middle + 1;
          }
        }
        while (from_held < below) merged[to++] = order_[from_held++];
        merged[to++] = k.id;
      }
      while (from_held < held) merged[to++] = order_[from_held++];
    }
  } catch (...) {
    for (const std::uint32_t id : added) FreeRow(id);
    throw;
  }

  // From here on nothing allocates.
  if (bulk_depth_ > 0) {
    DropRanks();
    for (const std::uint32_t id : added) {
      RowAt(id).slot_ = static_cast<std::int32_t>(order_.size());
      order_.push_back(id);
    }
    return;
  }
  next_serial_ = first_serial;
  for (auto* o : observers_) o->ListAboutToBeReset();
  for (const std::uint32_t id : added) RowAt(id).serial_ = next_serial_++;
  memory_.Trim();  // the blocks the new rows did not fill
  order_.swap(merged);
  DropRanks();
  valid_slots_ = 0;
  for (auto* o : observers_) o->ListReset();
}

void AddressList::AddAll(const std::vector<AddressEntry>& entries) {
  AddAllOf(entries.size(), [&entries](std::size_t i) { return TextsOf(entries[i]); });
}

void AddressList::AddAll(std::initializer_list<AddressEntry> entries) {
  AddAllOf(entries.size(), [&entries](std::size_t i) { return TextsOf(entries.begin()[i]); });
}

void AddressList::AddAll(const EntryTexts& entries) {
  AddAllOf(entries.size(), [&entries](std::size_t i) { return entries[i]; });
}

void AddressList::AddObserver(AddressListObserver* observer) { observers_.push_back(observer); }

void AddressList::RemoveObserver(AddressListObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

namespace {

// The first place from `from` on where `ids` holds `id`, or `n`. Sixteen
// numbers are compared at a time without a branch each, which the
// compiler does in a few vector instructions.
std::size_t FindId(const std::uint32_t* ids, std::size_t from, std::size_t n, std::uint32_t id) {
  constexpr std::size_t kStep = 16;
  std::size_t i = from;
  for (; i + kStep <= n; i += kStep) {
    unsigned hit = 0;
    for (std::size_t j = 0; j < kStep; ++j) hit |= static_cast<unsigned>(ids[i + j] == id);
    if (hit != 0) break;
  }
  for (; i < n; ++i) {
    if (ids[i] == id) return i;
  }
  return n;
}

}  // namespace

// A row's slot_ is right when order_ holds the row there: then it is the
// answer whatever else moved. After a sort (or a row put in or taken out
// before it) it is found by a scan of order_, 4 bytes a row read in order,
// and keeps the place found; renumbering every row instead writes into
// each row's head, one cache line a row wherever it lies (10 ms for a
// million rows, beside well under 1 ms for a scan), which pays only when
// many rows are asked for. So the first few rows asked for after a
// renumber are scanned for, and the next one renumbers the rest.
std::int32_t AddressList::PositionOf(const AddressRow& row) const {
  const auto slot = static_cast<std::size_t>(row.slot_);
  const std::size_t n = order_.size();
  if (slot < n && &RowAt(order_[slot]) == &row) return row.slot_ + 1;
  // One row put in or taken out before it moves it by one.
  if (slot + 1 < n && &RowAt(order_[slot + 1]) == &row) {
    row.slot_ = static_cast<std::int32_t>(slot + 1);
    return row.slot_ + 1;
  }
  if (slot >= 1 && slot - 1 < n && &RowAt(order_[slot - 1]) == &row) {
    row.slot_ = static_cast<std::int32_t>(slot - 1);
    return row.slot_ + 1;
  }
  // Only rows at or after valid_slots_ can have moved since they were numbered.
  if (scans_since_renumber_ < kScansBeforeRenumber) {
    ++scans_since_renumber_;
    const std::uint32_t id =
        (BlockOf(row).index << kOffsetBits) | (static_cast<std::uint32_t>(row.where_) & kOffsetMask);
    const std::size_t found = FindId(order_.data(), valid_slots_, n, id);
    if (found < n) {
      row.slot_ = static_cast<std::int32_t>(found);
      return row.slot_ + 1;
    }
  }
  RenumberFrom(valid_slots_);
  return row.slot_ + 1;
}

void AddressList::RenumberFrom(std::size_t slot) const {
  for (std::size_t i = slot; i < order_.size(); ++i) RowAt(order_[i]).slot_ = static_cast<std::int32_t>(i);
  valid_slots_ = order_.size();
  scans_since_renumber_ = 0;
}

// A changed row takes its sorted place at once. It stays where it is while it
// is still in order with its neighbours, so editing a row without changing
// its sort text never moves it past rows equal to it.
void AddressList::RowFieldChanged(AddressRow& row, Column column) {
  ranks_[static_cast<std::size_t>(column)].clear();  // the text has no rank any more
  if (bulk_depth_ > 0) return;
  const std::int32_t position = PositionOf(row);
  const auto slot = static_cast<std::size_t>(position - 1);
  if (column != static_cast<Column>(sort_key_)) {
    for (auto* o : observers_) o->RowChanged(position);
    return;
  }
  const std::u16string_view text = row.Field(column);
  const auto less_than = [this, column](std::u16string_view t, std::uint32_t other) {
    return CompareTexts(t, RowAt(other).Field(column)) < 0;
  };
  std::size_t target = slot;
  if (slot > 0 && less_than(text, order_[slot - 1])) {
    // Belongs further up: after the last row before it that is not greater.
    const auto it =
        std::upper_bound(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(slot), text, less_than);
    target = static_cast<std::size_t>(it - order_.begin());
  } else if (slot + 1 < order_.size() && CompareTexts(RowAt(order_[slot + 1]).Field(column), text) < 0) {
    // Belongs further down: after the rows behind it that are not greater.
    const auto it = std::upper_bound(order_.begin() + static_cast<std::ptrdiff_t>(slot + 1), order_.end(),
                                     text, less_than);
    target = static_cast<std::size_t>(it - order_.begin()) - 1;
  }
  if (target == slot) {
    for (auto* o : observers_) o->RowChanged(position);
    return;
  }
  for (auto* o : observers_) o->RowsAboutToBeReordered();
  // The row moves, and so do the ranks that the other columns keep for it.
  const auto move_row = [slot, target](auto& v) {
    const auto base = v.begin();
    if (target < slot) {
      std::rotate(base + static_cast<std::ptrdiff_t>(target), base + static_cast<std::ptrdiff_t>(slot),
                  base + static_cast<std::ptrdiff_t>(slot + 1));
    } else {
      std::rotate(base + static_cast<std::ptrdiff_t>(slot), base + static_cast<std::ptrdiff_t>(slot + 1),
                  base + static_cast<std::ptrdiff_t>(target + 1));
    }
  };
  for (auto& ranks : ranks_) {
    if (ranks.size() == order_.size()) move_row(ranks);
  }
  move_row(order_);
  valid_slots_ = std::min({valid_slots_, slot, target});
  for (auto* o : observers_) o->RowsReordered();
}

}  // namespace ostrel
