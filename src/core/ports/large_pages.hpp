#pragma once

#include <cstddef>

namespace ostrel {

// Memory in regions that the system may hold in large pages (2 MiB each on
// x86-64 instead of 4 KB): for data that is read all over, such as the rows
// of a large list walked in another order than they were laid down in,
// where every small page touched costs a walk of the page tables and an
// entry of the processor's translation cache. A region held in one large
// page takes memory as a whole when it is first written, so a caller asks
// for one only when it will fill it soon.
class LargePages {
 public:
  virtual ~LargePages() = default;
  // The size of every region, a power of two; each region starts at a
  // multiple of it.
  virtual std::size_t RegionBytes() const = 0;
  // A new region of RegionBytes, every byte zero, or nullptr when the
  // system gives none (the caller then uses ordinary memory).
  virtual void* AllocateRegion() noexcept = 0;
  // Gives back a region that AllocateRegion returned, all of it at once.
  virtual void FreeRegion(void* region) noexcept = 0;
  // The bytes from `start` on, inside one region and a whole number of
  // small pages, hold nothing needed any more: the system may take their
  // memory back (which may break up the region's large page), and they
  // read as zero when next used.
  virtual void Discard(void* start, std::size_t bytes) noexcept = 0;
};

}  // namespace ostrel
