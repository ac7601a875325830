// fuzz_target.cpp - the libFuzzer entry of one file reader; the build names
// the check with VEXO_FUZZ_CHECK (one program per reader). A failed check
// aborts, so that libFuzzer keeps the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string failure = vexo_sim::fuzz::VEXO_FUZZ_CHECK(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
