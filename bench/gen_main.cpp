// Writes the benchmark's Address.adr files: ostrel_bench_gen DIR [SIZE...]
// (all sizes when none is given). Files that exist are kept.

#include <cstdio>
#include <string>

#include "data_generator.hpp"

int main(int argc, char** argv) {
  using namespace ostrel::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [SIZE...]\n", argv[0]);
    return 2;
  }
  std::vector<std::int32_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(static_cast<std::int32_t>(std::stol(argv[i])));
  if (sizes.empty()) sizes.assign(std::begin(kBenchSizes), std::end(kBenchSizes));
  for (const auto n : sizes) {
    std::filesystem::path path;
    if (const auto s = EnsureBenchFile(argv[1], n, path); !s) {
      std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
      return 1;
    }
    std::printf("%s\n", path.string().c_str());
  }
  return 0;
}
