// Where a list's blocks of rows come from: ordinary memory while the list is
// small, then blocks carved out of regions of large pages, used again before
// a new region is taken, and each region given back once it holds no block.
#include "core/row_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "support/fake_large_pages.hpp"
#include "support/random.hpp"

namespace ostrel {
namespace {

using testing::FakeLargePages;
using testing::Random;

constexpr std::size_t kBlock = RowBlocks::kBlockBytes;

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// The start of the region that `block` lies in when it lies in one the fake
// holds, else 0.
std::uintptr_t RegionOf(const FakeLargePages& pages, const void* block) {
  const std::uintptr_t base = Address(block) & ~(std::uintptr_t{pages.RegionBytes()} - 1);
  return pages.HeldRegion(reinterpret_cast<const void*>(base)) ? base : 0;
}

TEST(RowBlocksTest, ASmallListTakesOrdinaryBlocksThenRegionsCarvedInOrder) {
  FakeLargePages pages(8 * kBlock);
  {
    RowBlocks blocks(&pages);
    std::vector<void*> held;
    // Up to a region's worth of blocks, ordinary memory only.
    for (int i = 0; i < 8; ++i) held.push_back(blocks.Allocate());
    EXPECT_EQ(pages.Given(), 0u);
    EXPECT_EQ(blocks.HeldBytes(), 8 * kBlock);
    // Then one region, carved from its start, one block after the other.
    std::vector<void*> carved;
    for (int i = 0; i < 8; ++i) carved.push_back(blocks.Allocate());
    ASSERT_EQ(pages.Given(), 1u);
    const std::uintptr_t region = RegionOf(pages, carved[0]);
    ASSERT_NE(region, 0u);
    for (std::size_t i = 0; i < carved.size(); ++i) EXPECT_EQ(Address(carved[i]), region + i * kBlock);
    for (void* block : held) EXPECT_EQ(RegionOf(pages, block), 0u);
    EXPECT_EQ(blocks.HeldBytes(), 16 * kBlock);
    EXPECT_EQ(blocks.RegionBytesHeld(), 8 * kBlock);
    // A full region: the next block starts another.
    void* next = blocks.Allocate();
    EXPECT_EQ(pages.Given(), 2u);
    EXPECT_NE(RegionOf(pages, next), region);
    // Blocks given back are used again before any new region is taken,
    // those of the region lowest in memory first.
    const std::uintptr_t lower = std::min(region, RegionOf(pages, next));
    const std::size_t held_before = blocks.HeldBytes();
    blocks.Free(carved[3]);
    // Its region is kept for the other blocks; its own memory is discarded.
    EXPECT_EQ(pages.Discarded(), kBlock);
    EXPECT_EQ(blocks.HeldBytes(), held_before - kBlock);
    std::vector<void*> again;
    for (int i = 0; i < 8; ++i) {
      again.push_back(blocks.Allocate());
      if (i == 0) {
        EXPECT_EQ(RegionOf(pages, again.back()), lower);
      }
    }
    EXPECT_EQ(pages.Given(), 2u);
    EXPECT_EQ(std::count(again.begin(), again.end(), carved[3]), 1);
    // A region goes back as soon as none of its blocks is used.
    for (void* block : again) {
      if (block != carved[3]) blocks.Free(block);
    }
    for (void* block : carved) blocks.Free(block);
    EXPECT_EQ(pages.Held(), 1u);
    EXPECT_FALSE(pages.HeldRegion(reinterpret_cast<void*>(region)));
    blocks.Free(next);
    EXPECT_EQ(pages.Held(), 0u);
    for (void* block : held) blocks.Free(block);
    EXPECT_EQ(blocks.HeldBytes(), 0u);
  }
  EXPECT_FALSE(pages.ForeignFrees());
}

// The end of a fill discards the blocks of its last region that it did not
// use; they are used again, before any new region, as their memory comes
// back.
TEST(RowBlocksTest, TrimDiscardsTheBlocksAFillLeftUnused) {
  FakeLargePages pages(8 * kBlock);
  RowBlocks blocks(&pages);
  std::vector<void*> held;
  for (int i = 0; i < 8 + 3; ++i) held.push_back(blocks.Allocate());
  EXPECT_EQ(blocks.HeldBytes(), 16 * kBlock);  // the region is held whole
  blocks.Trim();
  EXPECT_EQ(pages.Discarded(), 5 * kBlock);
  EXPECT_EQ(blocks.HeldBytes(), 11 * kBlock);
  EXPECT_EQ(blocks.RegionBytesHeld(), 3 * kBlock);
  blocks.Trim();  // nothing more to discard
  EXPECT_EQ(pages.Discarded(), 5 * kBlock);
  held.push_back(blocks.Allocate());
  EXPECT_EQ(RegionOf(pages, held.back()), RegionOf(pages, held[8]));
  EXPECT_EQ(blocks.HeldBytes(), 12 * kBlock);
  const auto* bytes = static_cast<const unsigned char*>(held.back());
  EXPECT_EQ(bytes[0], 0);
  for (void* block : held) blocks.Free(block);
  EXPECT_EQ(blocks.HeldBytes(), 0u);
  EXPECT_EQ(pages.Held(), 0u);
}

TEST(RowBlocksTest, RegionsStillHeldGoBackWithTheBlocks) {
  FakeLargePages pages(4 * kBlock);
  {
    RowBlocks blocks(&pages);
    std::vector<void*> held;
    for (int i = 0; i < 12; ++i) held.push_back(blocks.Allocate());
    EXPECT_EQ(pages.Held(), 2u);
    // The ordinary blocks go one by one; those of the regions go with them.
    for (void* block : held) {
      if (RegionOf(pages, block) == 0) blocks.Free(block);
    }
    EXPECT_EQ(pages.Held(), 2u);
  }
  EXPECT_EQ(pages.Held(), 0u);
  EXPECT_FALSE(pages.ForeignFrees());
}

// Regions that are no whole number of blocks, too many blocks for the
// bookkeeping, or none given by the system: ordinary blocks, nothing else
// changes.
TEST(RowBlocksTest, WithoutUsableRegionsEveryBlockIsOrdinary) {
  for (const std::size_t bytes : {kBlock / 2, 3 * kBlock, 128 * kBlock, 4 * kBlock}) {
    SCOPED_TRACE(bytes);
    FakeLargePages pages(bytes);
    pages.Refuse(bytes == 4 * kBlock);
    RowBlocks blocks(&pages);
    std::vector<void*> held;
    for (int i = 0; i < 200; ++i) {
      held.push_back(blocks.Allocate());
      std::memset(held.back(), 0xA5, kBlock);
    }
    EXPECT_EQ(pages.Held(), 0u);
    EXPECT_EQ(blocks.HeldBytes(), 200 * kBlock);
    for (void* block : held) blocks.Free(block);
    EXPECT_EQ(blocks.HeldBytes(), 0u);
  }
}

// Many blocks taken and given back in random order against a record of
// them: no two blocks overlap, a new region is taken only when every held
// one is full, no region is held without a block in use, and the bytes held
// are the ordinary blocks and the regions.
TEST(RowBlocksTest, RandomUseKeepsTheBookkeepingOfEveryRegion) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Random random(seed);
    FakeLargePages pages(4 * kBlock);
    RowBlocks blocks(&pages);
    std::map<std::uintptr_t, int> in_use;  // block -> a mark written into it
    int mark = 0;
    for (int step = 0; step < 4000; ++step) {
      const bool grow = in_use.empty() || random.Percent(in_use.size() < 60 ? 60 : 40);
      if (grow) {
        const std::size_t given_before = pages.Given();
        const std::size_t regions_before = pages.Held();
        // Blocks free in a held region before this one.
        std::map<std::uintptr_t, int> per_region;
        for (const auto& [block, m] : in_use) {
          if (const std::uintptr_t r = RegionOf(pages, reinterpret_cast<void*>(block))) ++per_region[r];
        }
        const bool room_in_regions = std::any_of(per_region.begin(), per_region.end(),
                                                 [](const auto& r) { return r.second < 4; });
        void* block = blocks.Allocate();
        const std::uintptr_t at = Address(block);
        ASSERT_EQ(at % 16, 0u);
        if (pages.Given() > given_before) {
          EXPECT_FALSE(room_in_regions) << "a new region while a held one had room, step " << step;
          EXPECT_EQ(pages.Held(), regions_before + 1);
        }
        // No overlap with any block in use.
        const auto after = in_use.lower_bound(at);
        ASSERT_TRUE(after == in_use.end() || after->first >= at + kBlock) << "step " << step;
        if (after != in_use.begin()) {
          ASSERT_LE(std::prev(after)->first + kBlock, at) << "step " << step;
        }
        std::memset(block, mark & 0xFF, kBlock);
        in_use[at] = mark++ & 0xFF;
      } else {
        auto it = in_use.begin();
        std::advance(it, random.Below(static_cast<int>(in_use.size())));
        const auto* bytes = reinterpret_cast<const unsigned char*>(it->first);
        ASSERT_EQ(bytes[0], it->second);
        ASSERT_EQ(bytes[kBlock - 1], it->second);
        blocks.Free(reinterpret_cast<void*>(it->first));
        in_use.erase(it);
      }
      std::size_t ordinary = 0;
      std::map<std::uintptr_t, int> per_region;
      for (const auto& [block, m] : in_use) {
        if (const std::uintptr_t r = RegionOf(pages, reinterpret_cast<void*>(block))) {
          ++per_region[r];
        } else {
          ++ordinary;
        }
      }
      ASSERT_EQ(per_region.size(), pages.Held()) << "a region held without a block in use, step " << step;
      ASSERT_EQ(blocks.RegionCount(), pages.Held());
      std::size_t in_regions = 0;
      for (const auto& r : per_region) in_regions += static_cast<std::size_t>(r.second);
      // The blocks in use, and at most the unused ones of regions taken
      // since the last trim; after a trim, the blocks in use alone.
      ASSERT_GE(blocks.HeldBytes(), (ordinary + in_regions) * kBlock);
      ASSERT_LE(blocks.HeldBytes(), ordinary * kBlock + pages.Held() * 4 * kBlock);
      if (random.Percent(10)) {
        blocks.Trim();
        ASSERT_EQ(blocks.HeldBytes(), (ordinary + in_regions) * kBlock) << "step " << step;
      }
    }
    EXPECT_GT(pages.MostHeld(), 3u);  // regions were used and given back
    for (const auto& [block, m] : in_use) blocks.Free(reinterpret_cast<void*>(block));
    EXPECT_EQ(pages.Held(), 0u);
    EXPECT_EQ(blocks.HeldBytes(), 0u);
    EXPECT_FALSE(pages.ForeignFrees());
  }
}

}  // namespace
}  // namespace ostrel
