// camera_timing.cpp - frame-time and exposure ranges of a simulated camera.
#include "camera_timing.h"

#include <algorithm>

namespace vexo_sim {

namespace {
constexpr double kPixelsPerClock = 2.0;
constexpr int32_t kHorizontalBlank = 64;
constexpr int32_t kVerticalBlank = 16;
}  // namespace

FrameTimeRange frameTimeRange(uint32_t pixelClockMhz, int32_t width, int32_t height) {
  // max(1u, …) keeps a zero clock from dividing by zero. At 40 MHz, 80e6 pixels/s; width 1280
  // gives a line time of (1280 + 64) / 80e6 = 16.8 µs.
  const double pixelsPerSecond = std::max(1u, pixelClockMhz) * 1e6 * kPixelsPerClock;
  const double lineTime = (std::max(1, width) + kHorizontalBlank) / pixelsPerSecond;
  FrameTimeRange range;
  range.incrementS = lineTime;
  // With height 1024: 16.8 µs × 1040 = 17.472 ms, capped at the 2 s longest frame time.
  range.shortestS = std::min(kLongestFrameTimeS, lineTime * (std::max(1, height) + kVerticalBlank));
  range.longestS = kLongestFrameTimeS;
  return range;
}

ExposureRange exposureRange(const FrameTimeRange &frameTimes, double frameRate,
                            double minimumExposureMs, bool longExposure) {
  ExposureRange range;
  range.minimumMs = minimumExposureMs;
  range.incrementMs = frameTimes.incrementS * 1000.0;
  // A frame rate of zero or below falls back to the longest frame time, 2000 ms.
  const double framePeriodMs = frameRate > 0.0 ? 1000.0 / frameRate : frameTimes.longestS * 1000.0;
  // The max keeps the maximum from ever falling below the minimum exposure.
  range.maximumMs =
      std::max(minimumExposureMs, longExposure ? kLongExposureMaximumMs : framePeriodMs);
  return range;
}

}  // namespace vexo_sim
