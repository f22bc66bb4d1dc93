// The Linux regions of large pages: aligned to their size, zero, marked for
// huge pages, unmapped when given back; and a list whose rows lie in them
// holds what a list in ordinary memory holds.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/address_list.hpp"
#include "support/list_fixtures.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

// The VmFlags of the mapping of /proc/self/smaps that holds `p`, or empty.
std::string VmFlagsAt(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    unsigned long long begin = 0;
    unsigned long long end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2) {
      inside = at >= begin && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

// Whether every page of [p, p + bytes) is mapped: mincore fails with ENOMEM
// on a range that holds an unmapped page.
bool Mapped(const void* p, std::size_t bytes) {
  std::vector<unsigned char> pages(bytes / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + 1);
  return ::mincore(const_cast<void*>(p), bytes, pages.data()) == 0;
}

TEST(PosixLargePagesTest, RegionsAreAlignedZeroMarkedForHugePagesAndUnmappedWhenGivenBack) {
  LargePages* pages = SystemLargePages();
  if (pages == nullptr) GTEST_SKIP() << "transparent huge pages are off on this system";
  const std::size_t bytes = pages->RegionBytes();
  ASSERT_GE(bytes, std::size_t{64} * 1024);
  ASSERT_EQ(bytes & (bytes - 1), 0u);
  std::set<char*> regions;
  for (int i = 0; i < 3; ++i) {
    auto* region = static_cast<char*>(pages->AllocateRegion());
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region) % bytes, 0u);
    EXPECT_TRUE(regions.insert(region).second);
    EXPECT_EQ(region[0], 0);
    EXPECT_EQ(region[bytes - 1], 0);
    std::memset(region, 0x5A, bytes);
    // "hg": the kernel backs the mapping with huge pages when it can.
    EXPECT_NE(VmFlagsAt(region).find(" hg"), std::string::npos) << VmFlagsAt(region);
  }
  for (char* region : regions) {
    EXPECT_EQ(region[bytes / 2], 0x5A);
    pages->FreeRegion(region);
    EXPECT_FALSE(Mapped(region, bytes));
  }
}

// Discarded memory leaves the process (no page of it resident) and reads as
// zero; the rest of the region keeps its bytes.
TEST(PosixLargePagesTest, DiscardedBlocksLeaveMemoryAndReadAsZero) {
  LargePages* pages = SystemLargePages();
  if (pages == nullptr) GTEST_SKIP() << "transparent huge pages are off on this system";
  const std::size_t bytes = pages->RegionBytes();
  auto* region = static_cast<char*>(pages->AllocateRegion());
  ASSERT_NE(region, nullptr);
  std::memset(region, 0x5A, bytes);
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  pages->Discard(region + bytes / 2, bytes / 2);
  std::vector<unsigned char> resident(bytes / page);
  ASSERT_EQ(::mincore(region, bytes, resident.data()), 0);
  for (std::size_t i = 0; i < resident.size(); ++i) {
    ASSERT_EQ(resident[i] & 1, i < resident.size() / 2 ? 1 : 0) << "page " << i;
  }
  EXPECT_EQ(region[bytes / 2 - 1], 0x5A);
  EXPECT_EQ(region[bytes / 2], 0);
  EXPECT_EQ(region[bytes - 1], 0);
  pages->FreeRegion(region);
}

TEST(PosixLargePagesTest, AListInRegionsHoldsWhatAListInOrdinaryMemoryHolds) {
  LargePages* pages = SystemLargePages();
  if (pages == nullptr) GTEST_SKIP() << "transparent huge pages are off on this system";
  std::vector<AddressEntry> entries;
  for (int i = 0; i < 40000; ++i) {
    const std::u16string n = u"entry " + std::u16string(static_cast<std::size_t>(i % 97), u'n');
    entries.push_back({n + static_cast<char16_t>(u'A' + i % 26), u"https://example.jp/" + n,
                       i % 3 == 0 ? u"news" : u"\u30CB\u30E5\u30FC\u30B9", u""});
  }
  AddressList ordinary;
  testing::Fill(ordinary, entries);
  AddressList in_regions(pages);
  testing::Fill(in_regions, entries);
  EXPECT_GT(in_regions.StorageUse().in_regions, 4 * pages->RegionBytes());
  EXPECT_EQ(ordinary.StorageUse().in_regions, 0u);
  in_regions.SetSortKey(2);
  ordinary.SetSortKey(2);
  EXPECT_EQ(testing::Entries(in_regions), testing::Entries(ordinary));
  in_regions.Clear();
  EXPECT_EQ(in_regions.StorageUse().held, 0u);
  EXPECT_EQ(in_regions.StorageUse().in_regions, 0u);
}

}  // namespace
}  // namespace ostrel
