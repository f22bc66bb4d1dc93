// Regions of large pages on Linux: anonymous mappings aligned to the size
// of a transparent huge page, marked with madvise(MADV_HUGEPAGE) so that
// the kernel backs them with huge pages also when it does so only where a
// program asks ("madvise" in /sys/kernel/mm/transparent_hugepage/enabled).
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/ports/large_pages.hpp"
#include "system/system_services.hpp"

namespace ostrel {
namespace {

constexpr std::size_t kDefaultHugePage = std::size_t{2} << 20;

// The first line of a small file of the kernel's, or empty.
std::string FirstLine(const char* path) {
  std::string line;
  if (std::FILE* f = std::fopen(path, "re")) {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, f) != nullptr) line = buffer;
    std::fclose(f);
  }
  return line;
}

class PosixLargePages final : public LargePages {
 public:
  explicit PosixLargePages(std::size_t bytes) : bytes_(bytes) {}

  std::size_t RegionBytes() const override { return bytes_; }

  void* AllocateRegion() noexcept override {
    // Twice the size, so that an aligned region lies inside; the rest on
    // either side goes back at once.
    void* mapped = ::mmap(nullptr, 2 * bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + bytes_ - 1) & ~static_cast<std::uintptr_t>(bytes_ - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t end = start + 2 * bytes_;
    if (end > aligned + bytes_) ::munmap(reinterpret_cast<void*>(aligned + bytes_), end - aligned - bytes_);
    void* region = reinterpret_cast<void*>(aligned);
    // Without it the region still works, in small pages.
    (void)::madvise(region, bytes_, MADV_HUGEPAGE);
    return region;
  }

  void FreeRegion(void* region) noexcept override { ::munmap(region, bytes_); }

  void Discard(void* start, std::size_t bytes) noexcept override { (void)::madvise(start, bytes, MADV_DONTNEED); }

 private:
  std::size_t bytes_;
};

// The size of a huge page when the kernel gives them to a program that
// asks, or 0.
std::size_t HugePageBytes() {
  const std::string enabled = FirstLine("/sys/kernel/mm/transparent_hugepage/enabled");
  if (enabled.find("[always]") == std::string::npos && enabled.find("[madvise]") == std::string::npos) return 0;
  const std::string size = FirstLine("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
  unsigned long long bytes = 0;
  if (std::sscanf(size.c_str(), "%llu", &bytes) != 1 || bytes == 0 || (bytes & (bytes - 1)) != 0)
    return kDefaultHugePage;
  return static_cast<std::size_t>(bytes);
}

}  // namespace

LargePages* SystemLargePages() {
  static PosixLargePages* const pages = [] {
    const std::size_t bytes = HugePageBytes();
    return bytes == 0 ? nullptr : new PosixLargePages(bytes);
  }();
  return pages;
}

}  // namespace ostrel
