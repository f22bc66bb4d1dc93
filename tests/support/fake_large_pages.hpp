#pragma once

#include <cstring>
#include <new>
#include <set>

#include "core/ports/large_pages.hpp"

namespace ostrel::testing {

// Regions of any size from the heap, aligned to their size, with a record
// of those given out: the regions held now, the most held at once, and
// whether a region handed back was one given out and held.
class FakeLargePages final : public LargePages {
 public:
  explicit FakeLargePages(std::size_t region_bytes) : bytes_(region_bytes) {}
  ~FakeLargePages() override {
    for (void* region : held_) ::operator delete(region, std::align_val_t(bytes_));
  }
  FakeLargePages(const FakeLargePages&) = delete;
  FakeLargePages& operator=(const FakeLargePages&) = delete;

  std::size_t RegionBytes() const override { return bytes_; }
  void* AllocateRegion() noexcept override {
    if (refuse_) return nullptr;
    void* region = ::operator new(bytes_, std::align_val_t(bytes_), std::nothrow);
    if (region == nullptr) return nullptr;
    std::memset(region, 0, bytes_);
    held_.insert(region);
    ++given_;
    if (held_.size() > most_held_) most_held_ = held_.size();
    return region;
  }
  void FreeRegion(void* region) noexcept override {
    if (held_.erase(region) == 0) {
      foreign_frees_ = true;  // not held: a double or a wrong free
      return;
    }
    ::operator delete(region, std::align_val_t(bytes_));
  }

  void Discard(void* start, std::size_t bytes) noexcept override {
    std::memset(start, 0, bytes);
    discarded_ += bytes;
  }

  // From now on no region is given (the system has none).
  void Refuse(bool refuse) { refuse_ = refuse; }
  std::size_t Held() const { return held_.size(); }
  std::size_t MostHeld() const { return most_held_; }
  std::size_t Given() const { return given_; }
  bool HeldRegion(const void* region) const { return held_.count(const_cast<void*>(region)) != 0; }
  bool ForeignFrees() const { return foreign_frees_; }
  std::size_t Discarded() const { return discarded_; }

 private:
  std::size_t bytes_;
  std::set<void*> held_;
  std::size_t most_held_ = 0;
  std::size_t given_ = 0;
  std::size_t discarded_ = 0;
  bool refuse_ = false;
  bool foreign_frees_ = false;
};

}  // namespace ostrel::testing
