// camera_timing.h - how long a simulated camera needs for a frame and how
// long it may expose, from its pixel clock, image size and frame rate.
#pragma once

#include <cstdint>

namespace vexo_sim {

struct FrameTimeRange {
  double shortestS = 0.0;  // the fastest the sensor can read this image out
  double longestS = 0.0;
  double incrementS = 0.0;  // one line time
};

struct ExposureRange {
  double minimumMs = 0.0;
  double maximumMs = 0.0;
  double incrementMs = 0.0;
};

// The sensor reads two pixels per clock, with a horizontal blank of 64
// pixels per line and a vertical blank of 16 lines per frame; a frame may
// last at most 2 s.
FrameTimeRange frameTimeRange(uint32_t pixelClockMhz, int32_t width, int32_t height);

// The exposure may last from the camera's minimum to one frame period at
// `frameRate`; with long exposure on, up to 30 s (the frames then come
// slower than the frame rate). The increment is one line time.
ExposureRange exposureRange(const FrameTimeRange &frameTimes, double frameRate,
                            double minimumExposureMs, bool longExposure);

constexpr double kLongestFrameTimeS = 2.0;
constexpr double kLongExposureMaximumMs = 30000.0;

}  // namespace vexo_sim
