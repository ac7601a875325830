// mallocthresholds.cpp - glibc's mmap and trim thresholds pinned.
#include "mallocthresholds.h"

#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vexo {

namespace {

// glibc's own start values.
constexpr int kMmapThresholdBytes = 128 * 1024;
constexpr int kTrimThresholdBytes = 128 * 1024;

}  // namespace

void pinMallocThresholds() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    // Setting either one also stops glibc from adjusting both.
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
  });
#endif
}

}  // namespace vexo
