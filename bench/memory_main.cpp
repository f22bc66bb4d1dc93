// Peak memory of a process that holds one loaded address list, beside the
// size of the list's texts in UTF-16. Run once per file, in a fresh process,
// since the peak of a process only ever grows.
//
//   ostrel_bench_memory FILE

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"
#include "peak_memory.hpp"
#include "system/system_services.hpp"

namespace {

using ostrel::bench::PeakMiB;

double CurrentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

double HeapInUseMiB() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ostrel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  (void)SystemCodec();  // its tables belong to the empty program
  const double base_peak = PeakMiB();
  const double base_heap = HeapInUseMiB();

  AddressList list(SystemLargePages());
  if (!ReadAddressFile(argv[1], list, SystemCodec(), SystemFileOps())) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::uint64_t units = 0;
  for (std::int32_t i = 1; i <= list.Count(); ++i) {
    const AddressEntry& e = list.Item(i).Entry();
    units += e.Name.size() + e.URL.size() + e.Category.size() + e.Comment.size();
  }
  const double texts = static_cast<double>(units) * 2.0 / (1024.0 * 1024.0);
  const double peak = PeakMiB();
  const double holding = CurrentMiB();
  // The heap's growth and the regions of large pages that hold rows, which
  // are mapped apart from the heap.
  const double heap = HeapInUseMiB() - base_heap +
                      static_cast<double>(list.StorageUse().in_regions) / (1024.0 * 1024.0);
  std::printf("entries %d\n", list.Count());
  std::printf("texts_utf16_mib %.2f\n", texts);
  std::printf("empty_process_peak_mib %.2f\n", base_peak);
  std::printf("peak_rss_mib %.2f\n", peak);
  std::printf("rss_holding_mib %.2f\n", holding);
  std::printf("heap_holding_mib %.2f\n", heap);
  std::printf("peak_ratio %.2f\n", peak / texts);
  std::printf("peak_above_empty_ratio %.2f\n", (peak - base_peak) / texts);
  std::printf("heap_ratio %.2f\n", heap / texts);
  return 0;
}
