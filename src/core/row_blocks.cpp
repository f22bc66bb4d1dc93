#include "core/row_blocks.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <new>

namespace ostrel {

RowBlocks::RowBlocks(LargePages* pages) noexcept : pages_(pages) {
  if (pages_ == nullptr) return;
  const std::size_t bytes = pages_->RegionBytes();
  // Regions that are no whole number of blocks, or of more blocks than one
  // word of bits tells, are not used: every block is then ordinary memory.
  if (!std::has_single_bit(bytes) || bytes < kBlockBytes || bytes / kBlockBytes > 64) return;
  region_bytes_ = bytes;
  blocks_per_region_ = bytes / kBlockBytes;
  all_free_ = blocks_per_region_ == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << blocks_per_region_) - 1;
}

RowBlocks::~RowBlocks() {
  for (const Region& region : regions_) pages_->FreeRegion(region.base);
}

void* RowBlocks::Allocate() {
  if (region_bytes_ != 0) {
    if (void* block = AllocateFromRegion()) return block;
  }
  void* block = ::operator new(kBlockBytes);
  ++plain_blocks_;
  return block;
}

// A free block of a region held, the lowest in memory; else, once the list
// holds a region's worth of blocks, the first block of a new region; else
// none (the block is then ordinary memory).
void* RowBlocks::AllocateFromRegion() {
  while (first_with_free_ < regions_.size() && regions_[first_with_free_].free == 0) ++first_with_free_;
  if (first_with_free_ == regions_.size()) {
    if (plain_blocks_ + region_blocks_ + expected_blocks_ < blocks_per_region_) return nullptr;
    char* const base = static_cast<char*>(pages_->AllocateRegion());
    if (base == nullptr) return nullptr;
    const auto at = static_cast<std::size_t>(
        std::lower_bound(regions_.begin(), regions_.end(), base,
                         [](const Region& r, const char* b) { return std::less<const char*>()(r.base, b); }) -
        regions_.begin());
    try {
      regions_.insert(regions_.begin() + static_cast<std::ptrdiff_t>(at), Region{base, all_free_, 0});
      first_with_free_ = at;
    } catch (const std::bad_alloc&) {
      pages_->FreeRegion(base);
      return nullptr;
    }
  }
  Region& region = regions_[first_with_free_];
  const int i = std::countr_zero(region.free);
  const std::uint64_t bit = std::uint64_t{1} << i;
  region.free &= ~bit;
  if ((region.discarded & bit) != 0) {
    region.discarded &= ~bit;  // its memory comes back as it is written
    --discarded_blocks_;
  }
  ++region_blocks_;
  return region.base + static_cast<std::size_t>(i) * kBlockBytes;
}

void RowBlocks::Free(void* block) noexcept {
  const std::size_t k = RegionOf(block);
  if (k == regions_.size()) {
    ::operator delete(block);
    --plain_blocks_;
    return;
  }
  Region& region = regions_[k];
  const auto i = static_cast<std::size_t>(static_cast<char*>(block) - region.base) / kBlockBytes;
  const std::uint64_t bit = std::uint64_t{1} << i;
  region.free |= bit;
  --region_blocks_;
  if (region.free != all_free_) {
    Discard(region, bit);
    first_with_free_ = std::min(first_with_free_, k);
    return;
  }
  // No block of the region is used any more: it goes back whole.
  discarded_blocks_ -= static_cast<std::size_t>(std::popcount(region.discarded));
  pages_->FreeRegion(region.base);
  regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(k));
  if (k < first_with_free_) --first_with_free_;
}

std::size_t RowBlocks::RegionOf(const void* block) const {
  if (regions_.empty()) return 0;
  // A region lies alone in its aligned stretch of memory, so the stretch
  // that a block starts in names its region, if it has one.
  const auto base = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(block) &
                                                  ~static_cast<std::uintptr_t>(region_bytes_ - 1));
  const auto at = std::lower_bound(regions_.begin(), regions_.end(), base,
                                   [](const Region& r, const char* b) { return std::less<const char*>()(r.base, b); });
  if (at != regions_.end() && at->base == base) return static_cast<std::size_t>(at - regions_.begin());
  return regions_.size();
}

void RowBlocks::Trim() noexcept {
  expected_blocks_ = 0;
  for (Region& region : regions_) Discard(region, region.free & ~region.discarded);
}

// Discards the memory of the region's blocks of `blocks`, free ones, each
// run of neighbours at once.
void RowBlocks::Discard(Region& region, std::uint64_t blocks) noexcept {
  region.discarded |= blocks;
  discarded_blocks_ += static_cast<std::size_t>(std::popcount(blocks));
  while (blocks != 0) {
    const int first = std::countr_zero(blocks);
    const int run = std::countr_one(blocks >> first);
    pages_->Discard(region.base + static_cast<std::size_t>(first) * kBlockBytes,
                    static_cast<std::size_t>(run) * kBlockBytes);
    blocks = run + first >= 64 ? 0 : blocks & ~((std::uint64_t{1} << (first + run)) - 1);
  }
}

}  // namespace ostrel
