#include "core/address_filter.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/prefetch.hpp"
#include "core/text_fold.hpp"

namespace ostrel {
namespace {

// Four code units at a time, as one 64-bit word (the little-endian layout
// of both platforms): whether they are all ASCII, and A to Z made a to z.
constexpr std::uint64_t kHighBits = 0xFF80FF80FF80FF80ULL;

std::uint64_t LowerAscii4(std::uint64_t w) {
  // Per unit below 0x80: bit 7 of x + 0x3F is set from 'A' on, bit 7 of
  // x + 0x25 from '[' on; no sum carries into the next unit.
  const std::uint64_t from_a = w + 0x003F003F003F003FULL;
  const std::uint64_t past_z = w + 0x0025002500250025ULL;
  return w | (((from_a & ~past_z) & 0x0080008000800080ULL) >> 2);
}

bool AllAscii(std::u16string_view text) {
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, sizeof w);
    bits |= w;
  }
  for (; i < text.size(); ++i) bits |= text[i];
  return (bits & kHighBits) == 0;
}

// An ASCII text folded (A to Z lowered) into bytes.
void AppendAsciiFolded(std::u16string_view text, char* out) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 4 <= text.size(); i += 4) {
      std::uint64_t w;
      std::memcpy(&w, text.data() + i, sizeof w);
      w = LowerAscii4(w);
      const auto packed = static_cast<std::uint32_t>((w & 0xFF) | ((w >> 8) & 0xFF00) |
                                                     ((w >> 16) & 0xFF0000) | ((w >> 24) & 0xFF000000));
      std::memcpy(out + i, &packed, sizeof packed);
    }
  }
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    out[i] = static_cast<char>((c >= u'A' && c <= u'Z') ? c + 0x20 : c);
  }
}

}  // namespace

// A word of the query as the index searches it: in code units, and in bytes
// too when every unit is below U+0100.
struct IndexWord {
  std::u16string wide;
  std::string narrow;
  bool is_narrow = true;
};

// The rows' four texts folded, made once for a run of queries. Folded texts
// whose units are all below U+0100 (URLs, Latin names) are kept as bytes,
// the others as code units, so the copy is smaller than the texts. Each
// row's texts stand together in each buffer, every text ended by a 0 unit,
// so that a word (which holds no 0) never runs from one text into another.
class FoldedIndex {
 public:
  // Fails (returns nullptr) when the texts are too long for 32-bit offsets.
  static std::unique_ptr<FoldedIndex> Build(const AddressList& list) {
    auto index = std::unique_ptr<FoldedIndex>(new FoldedIndex);
    const std::int32_t n = list.Count();
    index->rows_.reserve(static_cast<std::size_t>(n));
    // Room for every text as bytes and as units, so that the buffers never
    // move while they fill; the unused part goes at the end.
    std::size_t units = 0;
    for (std::int32_t p = 1; p <= n; ++p) {
      for (const std::u16string_view text : list.Item(p).Texts()) units += text.size() + 1;
    }
    // Filled through plain pointers, then copied once into buffers of the
    // size used.
    const std::unique_ptr<char[]> narrow(new char[units]);
    const std::unique_ptr<char16_t[]> wide(new char16_t[units]);
    std::size_t narrow_size = 0;
    std::size_t wide_size = 0;
    index->narrow_end_.reserve(static_cast<std::size_t>(n));
    index->wide_end_.reserve(static_cast<std::size_t>(n));
    for (std::int32_t p = 1; p <= n; ++p) {
      AddressRow& row = const_cast<AddressList&>(list).Item(p);
      // The rows and their texts lie apart in memory: the row eight ahead
      // is asked for, and the texts of the row four ahead, whose row came
      // four rows ago.
      if (p + 8 <= n) PrefetchForRead(&list.Item(p + 8));
      if (p + 4 <= n) PrefetchForRead(list.Item(p + 4).Field(Column::Name).data());
      for (int k = 0; k < kColumnCount; ++k) {
        const std::u16string_view text = row.Field(static_cast<Column>(k));
        if (AllAscii(text)) {
          // Most texts (every URL): folded straight into bytes.
          AppendAsciiFolded(text, narrow.get() + narrow_size);
          narrow_size += text.size();
          narrow[narrow_size++] = '\0';
          continue;
        }
        char16_t* folded = wide.get() + wide_size;
        const std::size_t m = FoldInto(text, folded);
        char16_t high = 0;
        for (std::size_t i = 0; i < m; ++i) high |= folded[i];
        if (high < 0x100) {
          for (std::size_t i = 0; i < m; ++i) narrow[narrow_size + i] = static_cast<char>(folded[i]);
          narrow_size += m;
          narrow[narrow_size++] = '\0';
        } else {
          wide_size += m;
          wide[wide_size++] = u'\0';
        }
      }
      constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
      if (narrow_size > kMax || wide_size > kMax) return nullptr;
      index->rows_.push_back(&row);
      index->narrow_end_.push_back(static_cast<std::uint32_t>(narrow_size));
      index->wide_end_.push_back(static_cast<std::uint32_t>(wide_size));
    }
    index->narrow_.assign(narrow.get(), narrow_size);
    index->wide_.assign(wide.get(), wide_size);
    return index;
  }

  std::size_t Size() const { return rows_.size(); }
  AddressRow* Row(std::uint32_t item) const { return rows_[item]; }

  // A removed row stays in the index, never found again.
  void Forget(const AddressRow& row) {
    const auto it = std::find(rows_.begin(), rows_.end(), &row);
    if (it != rows_.end()) *it = nullptr;
  }

  std::size_t Bytes() const {
    return narrow_.capacity() + wide_.capacity() * sizeof(char16_t) + rows_.capacity() * sizeof(AddressRow*) +
           (narrow_end_.capacity() + wide_end_.capacity()) * sizeof(std::uint32_t);
  }

  // The items whose texts hold `word`, in order: one pass over each buffer,
  // then the two runs merged.
  std::vector<std::uint32_t> ItemsHolding(const IndexWord& word) const {
    std::vector<std::uint32_t> narrow_hits;
    if (word.is_narrow)
      narrow_hits = Hits(std::string_view(narrow_), std::string_view(word.narrow), narrow_end_);
    const std::vector<std::uint32_t> wide_hits =
        Hits(std::u16string_view(wide_), std::u16string_view(word.wide), wide_end_);
    std::vector<std::uint32_t> items;
    items.reserve(narrow_hits.size() + wide_hits.size());
    std::set_union(narrow_hits.begin(), narrow_hits.end(), wide_hits.begin(), wide_hits.end(),
                   std::back_inserter(items));
    items.erase(
        std::remove_if(items.begin(), items.end(), [this](std::uint32_t i) { return rows_[i] == nullptr; }),
        items.end());
    return items;
  }

  bool Holds(std::uint32_t item, const IndexWord& word) const {
    const std::uint32_t wide_begin = item == 0 ? 0 : wide_end_[item - 1];
    const std::u16string_view wide(wide_.data() + wide_begin, wide_end_[item] - wide_begin);
    if (wide.find(word.wide) != std::u16string_view::npos) return true;
    if (!word.is_narrow) return false;
    const std::uint32_t narrow_begin = item == 0 ? 0 : narrow_end_[item - 1];
    const std::string_view narrow(narrow_.data() + narrow_begin, narrow_end_[item] - narrow_begin);
    return narrow.find(word.narrow) != std::string_view::npos;
  }

 private:
  FoldedIndex() = default;

  template <class View>
  static std::vector<std::uint32_t> Hits(View buffer, View word, const std::vector<std::uint32_t>& ends) {
    std::vector<std::uint32_t> hits;
    std::size_t at = buffer.find(word);
    auto item = ends.begin();
    while (at != View::npos) {
      // The first item that ends after the hit holds it; the search goes on
      // after that item's texts.
      item = std::upper_bound(item, ends.end(), static_cast<std::uint32_t>(at));
      hits.push_back(static_cast<std::uint32_t>(item - ends.begin()));
      at = buffer.find(word, *item);
    }
    return hits;
  }

  std::vector<AddressRow*> rows_;  // in the list's order when built; nullptr once removed
  std::string narrow_;
  std::u16string wide_;
  std::vector<std::uint32_t> narrow_end_;  // where each item's texts end in narrow_
  std::vector<std::uint32_t> wide_end_;
};

namespace {

std::vector<IndexWord> IndexWords(const std::vector<std::u16string>& words) {
  std::vector<IndexWord> out;
  for (const std::u16string& w : words) {
    IndexWord word;
    word.wide = w;
    word.is_narrow = std::all_of(w.begin(), w.end(), [](char16_t c) { return c < 0x100; });
    if (word.is_narrow) {
      for (const char16_t c : w) word.narrow.push_back(static_cast<char>(c));
    }
    out.push_back(std::move(word));
  }
  // The longest word first: it is likely to match the fewest rows.
  std::stable_sort(out.begin(), out.end(),
                   [](const IndexWord& a, const IndexWord& b) { return a.wide.size() > b.wide.size(); });
  return out;
}

}  // namespace

AddressFilter::AddressFilter(AddressList& list) : list_(list) { list_.AddObserver(this); }

AddressFilter::~AddressFilter() { list_.RemoveObserver(this); }

std::int32_t AddressFilter::Count() const {
  return Filtering() ? static_cast<std::int32_t>(shown_.size()) : list_.Count();
}

AddressRow& AddressFilter::Item(std::int32_t position) const {
  if (!Filtering()) return list_.Item(position);
  if (position < 1 || static_cast<std::size_t>(position) > shown_.size())
    throw std::out_of_range("no shown row at position " + std::to_string(position));
  return *shown_[static_cast<std::size_t>(position - 1)];
}

std::size_t AddressFilter::ShownSlot(const AddressRow& row) const {
  const std::int32_t index = row.Index();
  const auto it = std::lower_bound(shown_.begin(), shown_.end(), index,
                                   [](const AddressRow* r, std::int32_t i) { return r->Index() < i; });
  return static_cast<std::size_t>(it - shown_.begin());
}

std::int32_t AddressFilter::PositionOf(const AddressRow& row) const {
  if (!Filtering()) return row.Index();
  const std::size_t slot = ShownSlot(row);
  return slot < shown_.size() && shown_[slot] == &row ? static_cast<std::int32_t>(slot + 1) : 0;
}

void AddressFilter::SetQuery(std::u16string_view query) {
  std::vector<std::u16string> words = FindWords(query);
  if (words == words_) return;
  const bool narrowed = Filtering() && complete_ && !words.empty() && NarrowsQuery(words, words_);
  std::vector<AddressRow*> rows;
  std::vector<std::uint32_t> items;
  if (!words.empty()) Search(words, narrowed, rows, items);
  for (auto* o : observers_) o->ListAboutToBeReset();
  words_ = std::move(words);
  shown_ = std::move(rows);
  shown_items_ = std::move(items);
  complete_ = true;
  for (auto* o : observers_) o->ListReset();
}

void AddressFilter::Search(const std::vector<std::u16string>& query, bool narrowed,
                           std::vector<AddressRow*>& rows, std::vector<std::uint32_t>& items) {
  const std::vector<IndexWord> words = IndexWords(query);
  if (!index_ && !narrowed) index_ = FoldedIndex::Build(list_);
  if (index_ && (!narrowed || shown_items_.size() == shown_.size())) {
    if (narrowed) {
      for (const std::uint32_t item : shown_items_) {
        if (std::all_of(words.begin(), words.end(),
                        [&](const IndexWord& w) { return index_->Holds(item, w); }))
          items.push_back(item);
      }
    } else {
      for (const std::uint32_t item : index_->ItemsHolding(words.front())) {
        if (std::all_of(words.begin() + 1, words.end(),
                        [&](const IndexWord& w) { return index_->Holds(item, w); }))
          items.push_back(item);
      }
    }
    rows.reserve(items.size());
    for (const std::uint32_t item : items) rows.push_back(index_->Row(item));
  } else {
    // The texts changed since the index was made: the rows themselves are
    // folded, the shown ones only for a narrower query.
    const auto test = [&](AddressRow& row) {
      if (EntryMatches(row.Texts(), query)) rows.push_back(&row);
    };
    if (narrowed) {
      for (AddressRow* row : shown_) test(*row);
    } else {
      for (std::int32_t p = 1; p <= list_.Count(); ++p) test(list_.Item(p));
    }
  }
}

void AddressFilter::Reveal(AddressRow& row) {
  if (!Filtering() || PositionOf(row) != 0) return;
  shown_items_.clear();  // shown_ no longer comes from the index alone
  Show(row);
}

void AddressFilter::BuildIndex() {
  if (!index_) index_ = FoldedIndex::Build(list_);
}

void AddressFilter::DropIndex() {
  index_.reset();
  shown_items_.clear();
}

std::size_t AddressFilter::IndexBytes() const { return index_ ? index_->Bytes() : 0; }

void AddressFilter::AddObserver(AddressListObserver* observer) { observers_.push_back(observer); }

void AddressFilter::RemoveObserver(AddressListObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// --- The list's changes, in shown positions ------------------------------------

void AddressFilter::RowAboutToBeInserted(std::int32_t position) {
  if (Filtering()) return;  // told in RowInserted, once the row is there
  for (auto* o : observers_) o->RowAboutToBeInserted(position);
}

// The index is kept through a removal only: any other change of the list,
// with or without a query, leaves it behind the texts.

void AddressFilter::RowInserted(std::int32_t position) {
  DropIndex();
  if (!Filtering()) {
    for (auto* o : observers_) o->RowInserted(position);
    return;
  }
  // A new row is shown, matching or not, until the query changes.
  Show(list_.Item(position));
}

void AddressFilter::Show(AddressRow& row) {
  // The room first, so that nothing fails once the observers are told.
  try {
    shown_.reserve(shown_.size() + 1);
  } catch (const std::bad_alloc&) {
    return ShowEveryRow();
  }
  const std::size_t slot = ShownSlot(row);
  const auto shown_position = static_cast<std::int32_t>(slot + 1);
  for (auto* o : observers_) o->RowAboutToBeInserted(shown_position);
  shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(slot), &row);
  for (auto* o : observers_) o->RowInserted(shown_position);
}

void AddressFilter::ClearQuery() {
  words_.clear();
  shown_.clear();
  shown_items_.clear();
  complete_ = true;
}

void AddressFilter::ShowEveryRow() {
  for (auto* o : observers_) o->ListAboutToBeReset();
  ClearQuery();
  for (auto* o : observers_) o->ListReset();
}

void AddressFilter::RowAboutToBeRemoved(std::int32_t position) {
  if (index_) index_->Forget(list_.Item(position));
  if (!Filtering()) {
    for (auto* o : observers_) o->RowAboutToBeRemoved(position);
    return;
  }
  const AddressRow& row = list_.Item(position);
  const std::int32_t shown_position = PositionOf(row);
  if (shown_position == 0) return;
  const auto slot = static_cast<std::size_t>(shown_position - 1);
  for (auto* o : observers_) o->RowAboutToBeRemoved(shown_position);
  shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(slot));
  if (shown_items_.size() > slot)
    shown_items_.erase(shown_items_.begin() + static_cast<std::ptrdiff_t>(slot));
  for (auto* o : observers_) o->RowRemoved(shown_position);
}

void AddressFilter::RowRemoved(std::int32_t position) {
  if (!Filtering()) {
    for (auto* o : observers_) o->RowRemoved(position);
  }
}

void AddressFilter::RowChanged(std::int32_t position) {
  DropIndex();
  if (!Filtering()) {
    for (auto* o : observers_) o->RowChanged(position);
    return;
  }
  AddressRow& row = list_.Item(position);
  const std::int32_t shown_position = PositionOf(row);
  if (shown_position != 0) {
    for (auto* o : observers_) o->RowChanged(shown_position);
  } else {
    bool matches = false;
    try {
      matches = EntryMatches(row.Texts(), words_);
    } catch (const std::bad_alloc&) {
      return ShowEveryRow();
    }
    if (matches) Show(row);
  }
}

void AddressFilter::RowsAboutToBeReordered() {
  for (auto* o : observers_) o->RowsAboutToBeReordered();
}

void AddressFilter::RowsReordered() {
  DropIndex();
  if (Filtering()) {
    // A row that moved because its texts changed may now match unseen: the
    // next query looks at every row again.
    complete_ = false;
    try {
      std::vector<std::pair<std::int32_t, AddressRow*>> by_index;
      by_index.reserve(shown_.size());
      for (AddressRow* row : shown_) by_index.emplace_back(row->Index(), row);
      std::sort(by_index.begin(), by_index.end());
      for (std::size_t i = 0; i < by_index.size(); ++i) shown_[i] = by_index[i].second;
    } catch (const std::bad_alloc&) {
      // Without the room for the numbers: sorted where they lie, slower.
      std::sort(shown_.begin(), shown_.end(),
                [](const AddressRow* a, const AddressRow* b) { return a->Index() < b->Index(); });
    }
  }
  for (auto* o : observers_) o->RowsReordered();
}

void AddressFilter::ListAboutToBeReset() {
  serial_at_reset_ = list_.NextSerial();
  for (auto* o : observers_) o->ListAboutToBeReset();
}

void AddressFilter::ListReset() {
  DropIndex();
  if (Filtering()) {
    // A fill (an import) adds rows: they are shown as every added row is.
    std::vector<AddressRow*> shown;
    try {
      std::vector<AddressRow*> matches;
      std::vector<std::uint32_t> items;
      Search(words_, false, matches, items);
      // The rows that match, and the new ones.
      shown.reserve(matches.size());
      std::size_t next = 0;
      for (std::int32_t p = 1; p <= list_.Count(); ++p) {
        AddressRow& row = list_.Item(p);
        const bool matched = next < matches.size() && matches[next] == &row;
        if (matched) ++next;
        if (matched || row.Serial() >= serial_at_reset_) shown.push_back(&row);
      }
    } catch (const std::bad_alloc&) {
      // Inside the list's own change: every row is shown rather than a
      // wrong set, and the observers still hear of the end of the fill.
      ClearQuery();
      for (auto* o : observers_) o->ListReset();
      return;
    }
    shown_ = std::move(shown);
    shown_items_.clear();  // the index stays: it was made after the fill
    complete_ = true;
  }
  for (auto* o : observers_) o->ListReset();
}

}  // namespace ostrel
