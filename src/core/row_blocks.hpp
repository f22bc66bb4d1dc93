#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ports/large_pages.hpp"

namespace ostrel {

// Where the blocks of a list's rows come from. A small list takes them from
// ordinary memory, one at a time. Once it holds as many blocks as fill one
// region of large pages, further blocks are carved out of such regions
// (when the list was given LargePages and the system has regions to give):
// a walk over the rows in any order then meets one page for every region
// instead of one for nearly every row. A block that goes is used again
// before a new region is taken (the region lowest in memory first), and a
// region goes back to the system as soon as none of its blocks is used. A
// block given back in a region that other blocks keep has its memory
// discarded at once, and so have the blocks a fill left unused at its end
// (Trim), so the memory held follows the rows as it does with ordinary
// blocks.
class RowBlocks {
 public:
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  // `pages` may be null (ordinary memory only); it must outlive this.
  explicit RowBlocks(LargePages* pages) noexcept;
  ~RowBlocks();
  RowBlocks(const RowBlocks&) = delete;
  RowBlocks& operator=(const RowBlocks&) = delete;

  // A block of kBlockBytes, aligned to 16 bytes at least. Throws
  // std::bad_alloc with nothing changed.
  void* Allocate();
  // Gives back a block that Allocate returned.
  void Free(void* block) noexcept;
  // The end of a fill: the memory of every free block of the regions held
  // is discarded, until a block is used again.
  void Trim() noexcept;
  // A fill's estimate of the blocks it will take: when they and the blocks
  // in use fill a region, blocks come from regions at once, not first from
  // ordinary memory. Holds until Trim.
  void ExpectBlocks(std::size_t blocks) noexcept { expected_blocks_ = blocks; }

  // The bytes taken from the system for blocks: the ordinary blocks in use
  // and the regions held but their discarded blocks.
  std::size_t HeldBytes() const { return plain_blocks_ * kBlockBytes + RegionBytesHeld(); }
  // The part of HeldBytes in regions of large pages.
  std::size_t RegionBytesHeld() const { return regions_.size() * region_bytes_ - discarded_blocks_ * kBlockBytes; }
  std::size_t RegionCount() const { return regions_.size(); }

 private:
  struct Region {
    char* base;
    std::uint64_t free;       // bit i: block i of the region is free
    std::uint64_t discarded;  // bit i: block i is free and its memory discarded
  };
  void Discard(Region& region, std::uint64_t blocks) noexcept;
  // The region that holds `block`, or regions_.size() when it is an
  // ordinary block.
  std::size_t RegionOf(const void* block) const;
  void* AllocateFromRegion();

  LargePages* pages_;
  std::size_t region_bytes_ = 0;      // 0 when regions are not used
  std::uint64_t all_free_ = 0;        // a region's free bits when none of its blocks is used
  std::size_t blocks_per_region_ = 0;
  std::vector<Region> regions_;       // in order of their addresses
  std::size_t first_with_free_ = 0;   // no region before this one has a free block
  std::size_t plain_blocks_ = 0;      // ordinary blocks in use
  std::size_t region_blocks_ = 0;     // blocks in use in regions
  std::size_t discarded_blocks_ = 0;  // free blocks of regions whose memory is discarded
  std::size_t expected_blocks_ = 0;   // more blocks a fill expects to take (ExpectBlocks)
};

}  // namespace ostrel
