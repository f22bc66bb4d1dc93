// The libFuzzer entry point of one target; OSTREL_FUZZ_FUNCTION names it.
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return ostrel::fuzz::OSTREL_FUZZ_FUNCTION(data, size);
}
