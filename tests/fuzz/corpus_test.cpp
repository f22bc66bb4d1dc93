// Every committed fuzz input, seeds and the crashers found so far, run as a
// plain test in every build, so a fault once found stays fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "fuzz_targets.hpp"

namespace ostrel::fuzz {

// The target's name in test output, not its bytes.
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

namespace {

class FuzzCorpusTest : public ::testing::TestWithParam<Target> {};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(FuzzCorpusTest, EveryCommittedInputKeepsItsProperties) {
  const Target target = GetParam();
  const auto dir = std::filesystem::path(OSTREL_FUZZ_CORPUS_DIR) / target.name;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no inputs in " << dir;
  for (const auto& file : files) {
    const std::string bytes = ReadFile(file);
    try {
      EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    } catch (const FuzzFailure& failure) {
      ADD_FAILURE() << file.filename() << ": " << failure.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ostrel::fuzz
