// test_file_readers_replay.cpp - every committed fuzzing input (the seed
// corpus and each input that once made a reader fail) goes through the same
// checks as under the fuzzer, in the plain test suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_checks.h"

namespace {

namespace fs = std::filesystem;

struct Reader {
  const char *name;  // folder name under corpus/ and regressions/
  std::string (*check)(const uint8_t *, size_t);
};

std::ostream &operator<<(std::ostream &os, const Reader &reader) {
  return os << reader.name;
}

std::vector<fs::path> inputsOf(const std::string &reader) {
  std::vector<fs::path> files;
  for (const char *kind : {"corpus", "regressions"}) {
    const fs::path folder = fs::path(VEXO_FUZZ_DIR) / kind / reader;
    if (!fs::is_directory(folder)) continue;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().filename() != ".gitkeep")
        files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class ReplayInputs : public ::testing::TestWithParam<Reader> {};

TEST_P(ReplayInputs, EveryInputPassesTheChecks) {
  const std::vector<fs::path> files = inputsOf(GetParam().name);
  // The seed corpus is committed: an empty folder means it went missing.
  ASSERT_GE(files.size(), 5u) << "too few inputs under " << VEXO_FUZZ_DIR;
  for (const fs::path &file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(GetParam().check(bytes.data(), bytes.size()), "") << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ReplayInputs,
    ::testing::Values(Reader{"sequence_file", vexo_sim::fuzz::checkSequenceFile},
                      Reader{"parameter_file", vexo_sim::fuzz::checkParameterFile},
                      Reader{"population_file", vexo_sim::fuzz::checkPopulationFile}),
    [](const auto &p) { return std::string(p.param.name); });

}  // namespace
