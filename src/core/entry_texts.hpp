#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/address_entry.hpp"

namespace ostrel {

// A buffer of code units from the C heap: a buffer whose end went unused
// gives that end back where it lies (ShrinkUnits), without a copy of what
// it keeps.
struct FreeUnits {
  void operator()(char16_t* units) const noexcept { std::free(units); }
};
using UnitBuffer = std::unique_ptr<char16_t[], FreeUnits>;

// Room for `count` units, uninitialised. Throws std::bad_alloc.
inline UnitBuffer NewUnits(std::size_t count) {
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(char16_t)) throw std::bad_alloc();
  void* units = std::malloc(std::max<std::size_t>(count, 1) * sizeof(char16_t));
  if (units == nullptr) throw std::bad_alloc();
  return UnitBuffer(static_cast<char16_t*>(units));
}

// Keeps the first `count` units of `units` and gives the rest of its room
// back; when the heap cannot, the buffer stays as it was.
inline void ShrinkUnits(UnitBuffer& units, std::size_t count) noexcept {
  if (void* kept = std::realloc(units.get(), std::max<std::size_t>(count, 1) * sizeof(char16_t))) {
    static_cast<void>(units.release());
    units.reset(static_cast<char16_t*>(kept));
  }
}

// The texts of many entries in one buffer, each entry naming where its
// four texts lie in it: what an import reads, adds to the list and keeps
// for its undo, without an object and four strings an entry. Entries may
// share a text (a folder's name) and texts need not lie in entry order;
// the buffer may hold units no entry names (an entry left out).
class EntryTexts {
 public:
  // Where an entry's texts lie: the first unit and the length of each, in
  // column order.
  struct Spot {
    std::array<std::uint32_t, kColumnCount> at{};
    std::array<std::uint32_t, kColumnCount> size{};
  };

  EntryTexts() = default;
  // The buffer of `units` units (room for `room`) and the entries in it.
  EntryTexts(UnitBuffer units, std::size_t units_size, std::size_t room, std::vector<Spot> spots)
      : units_(std::move(units)), size_(units_size), room_(room), spots_(std::move(spots)) {}
  EntryTexts(EntryTexts&&) noexcept = default;
  EntryTexts& operator=(EntryTexts&&) noexcept = default;
  // A copy holds the units in use, not the room.
  EntryTexts(const EntryTexts& other)
      : units_(other.size_ > 0 ? NewUnits(other.size_) : nullptr),
        size_(other.size_),
        room_(other.size_),
        spots_(other.spots_) {
    std::copy(other.units_.get(), other.units_.get() + size_, units_.get());
  }
  EntryTexts& operator=(const EntryTexts& other) {
    if (this != &other) *this = EntryTexts(other);
    return *this;
  }

  std::size_t size() const { return spots_.size(); }
  bool empty() const { return spots_.empty(); }

  AddressTexts operator[](std::size_t i) const {
    const Spot& s = spots_[i];
    const char16_t* const u = units_.get();
    return {std::u16string_view(u + s.at[0], s.size[0]), std::u16string_view(u + s.at[1], s.size[1]),
            std::u16string_view(u + s.at[2], s.size[2]), std::u16string_view(u + s.at[3], s.size[3])};
  }
  AddressTexts front() const { return (*this)[0]; }
  AddressTexts back() const { return (*this)[size() - 1]; }
  AddressEntry Entry(std::size_t i) const {
    const AddressTexts t = (*this)[i];
    return {std::u16string(t[0]), std::u16string(t[1]), std::u16string(t[2]), std::u16string(t[3])};
  }
  std::vector<AddressEntry> Entries() const {
    std::vector<AddressEntry> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back(Entry(i));
    return out;
  }

  // Room for `entries` more entries of `units` more units in all.
  void reserve(std::size_t entries, std::size_t units) {
    spots_.reserve(spots_.size() + entries);
    if (units > room_ - size_) Grow(size_ + units);
  }
  // A copy of the texts as one more entry. Throws (std::bad_alloc,
  // std::length_error) with the entries as they were.
  void push_back(const AddressTexts& texts) {
    std::size_t total = 0;
    for (const std::u16string_view t : texts) total += t.size();
    if (total > kMostUnits || size_ > kMostUnits - total) throw std::length_error("entry texts too long");
    if (spots_.size() == spots_.capacity()) spots_.reserve(std::max<std::size_t>(4, 2 * spots_.size()));
    if (total > room_ - size_) Grow(std::max(size_ + total, 2 * room_));
    Spot spot;
    for (std::size_t k = 0; k < kColumnCount; ++k) {
      std::copy(texts[k].begin(), texts[k].end(), units_.get() + size_);
      spot.at[k] = static_cast<std::uint32_t>(size_);
      spot.size[k] = static_cast<std::uint32_t>(texts[k].size());
      size_ += texts[k].size();
    }
    spots_.push_back(spot);
  }
  void push_back(const AddressEntry& entry) { push_back(TextsOf(entry)); }

  // The entry at `from` takes the place `to` (to < from); what stood at
  // `to` is no entry any more. With Truncate, keeps some entries in order.
  void MoveEntry(std::size_t from, std::size_t to) { spots_[to] = spots_[from]; }
  // Keeps the first `count` entries.
  void Truncate(std::size_t count) { spots_.resize(std::min(count, spots_.size())); }

  friend bool operator==(const EntryTexts& a, const EntryTexts& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  // Every place in the buffer is a 32-bit number.
  static constexpr std::size_t kMostUnits = std::numeric_limits<std::uint32_t>::max();

  void Grow(std::size_t needed) {
    const std::size_t room = std::max<std::size_t>(needed, 64);
    UnitBuffer units = NewUnits(room);
    if (size_ > 0) std::copy(units_.get(), units_.get() + size_, units.get());
    units_ = std::move(units);
    room_ = room;
  }

  UnitBuffer units_;  // uninitialised beyond size_
  std::size_t size_ = 0;
  std::size_t room_ = 0;
  std::vector<Spot> spots_;
};

}  // namespace ostrel
