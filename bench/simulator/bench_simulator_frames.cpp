// bench_simulator_frames.cpp - what one simulated frame costs, next to one
// memcpy of the same frame measured in the same run.
//
// For 1280x1024 and the largest default sensor, in colour modes 129 (24 bpp)
// and 6 (8 bpp), it prints nanoseconds per frame and MB/s for memcpy and for
// the test-pattern generator, and their ratio (goal: at most 2). A further
// line shows a sequence cycling through four sequencer sets, one a brightness
// (exposure times gain) that changes on every frame, and one a sequence of 32
// sets, each with its own brightness. Every line counts against the goal and
// says whether it meets it. Runs a few seconds.
//
// Usage: bench_simulator_frames [width height]: with a size, only the steady,
// "new gain" and 32-set lines of an RGB24 frame of that size.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "frame_generator.h"
#include "vexo_api.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char *label;
  int32_t width, height;
  int32_t colorMode, bitsPerPixel;
  int32_t setsCycled;           // 0: no sequence; else frames cycle through this many sets
  bool newBrightnessEachFrame;  // a brightness no frame before had
  bool brightnessPerSet;        // each set its own brightness (0.3 to 3.4)
};

// The largest sensor of the default population (the monochrome USB camera).
constexpr int32_t kLargestWidth = 2560, kLargestHeight = 1920;

// Median time of one call of `work` over `rounds` rounds of `perRound` calls.
double medianNs(const std::function<void(int)> &work, int rounds, int perRound) {
  std::vector<double> perCall;
  int call = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    for (int i = 0; i < perRound; ++i) work(call++);
    const auto t1 = Clock::now();
    perCall.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / perRound);
  }
  std::nth_element(perCall.begin(), perCall.begin() + perCall.size() / 2, perCall.end());
  return perCall[perCall.size() / 2];
}

// The library's pitch: whole bytes per row rounded up to 4.
int32_t pitchOf(int32_t width, int32_t bitsPerPixel) {
  return ((width * ((bitsPerPixel + 7) / 8)) + 3) & ~3;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<Case> cases = {
      {"1280x1024 mode 129 (RGB24)", 1280, 1024, VEXO_CM_RGB8_PACKED, 24, 0, false, false},
      {"1280x1024 mode 6 (Y8)", 1280, 1024, VEXO_CM_MONO8, 8, 0, false, false},
      {"2560x1920 mode 129 (RGB24)", kLargestWidth, kLargestHeight, VEXO_CM_RGB8_PACKED, 24, 0,
       false, false},
      {"2560x1920 mode 6 (Y8)", kLargestWidth, kLargestHeight, VEXO_CM_MONO8, 8, 0, false, false},
      {"1280x1024 mode 129, 4 sets", 1280, 1024, VEXO_CM_RGB8_PACKED, 24, 4, false, false},
      {"1280x1024 mode 129, new gain", 1280, 1024, VEXO_CM_RGB8_PACKED, 24, 0, true, false},
      {"1280x1024 mode 6, new gain", 1280, 1024, VEXO_CM_MONO8, 8, 0, true, false},
      {"1280x1024 129, 32 sets+gains", 1280, 1024, VEXO_CM_RGB8_PACKED, 24, 32, false, true},
  };
  static char labels[3][64];
  if (argc > 2) {
    const int32_t w = std::max(16, std::atoi(argv[1])), h = std::max(16, std::atoi(argv[2]));
    std::snprintf(labels[0], sizeof labels[0], "%dx%d mode 129 (RGB24)", w, h);
    std::snprintf(labels[1], sizeof labels[1], "%dx%d mode 129, new gain", w, h);
    std::snprintf(labels[2], sizeof labels[2], "%dx%d 129, 32 sets+gains", w, h);
    cases = {{labels[0], w, h, VEXO_CM_RGB8_PACKED, 24, 0, false, false},
             {labels[1], w, h, VEXO_CM_RGB8_PACKED, 24, 0, true, false},
             {labels[2], w, h, VEXO_CM_RGB8_PACKED, 24, 32, false, true}};
  }
  std::printf("%-28s %11s %9s %11s %9s %7s %11s\n", "frame", "memcpy ns", "MB/s", "frame ns",
              "MB/s", "ratio", "first ns");
  bool allWithinGoal = true;
  for (const Case &c : cases) {
    const int32_t pitch = pitchOf(c.width, c.bitsPerPixel);
    const size_t bytes = size_t(pitch) * c.height;
    std::vector<uint8_t> source(bytes, 0x5A), target(bytes, 0);

    vexo_sim::FrameRequest request;
    request.sensorWidth = c.width;
    request.sensorHeight = c.height;
    request.width = c.width;
    request.height = c.height;
    request.colorSensor = c.colorMode != VEXO_CM_MONO8;
    request.colorMode = c.colorMode;
    request.bitsPerPixel = c.bitsPerPixel;
    request.pitch = pitch;
    request.showSequencerSet = c.setsCycled > 0;
    auto generator = vexo_sim::makeTestPatternGenerator();

    // The first frame prepares the scene; the steady cost is what counts.
    const auto t0 = Clock::now();
    generator->render(request, target.data());
    const double firstNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    auto brightnessOfSet = [](int32_t set) { return 0.3 + 0.1 * set; };
    for (int s = 1; s < c.setsCycled; ++s) {  // prepare every set once
      request.sequencerSet = s;
      if (c.brightnessPerSet) request.brightness = brightnessOfSet(s);
      generator->render(request, target.data());
    }

    // Alternate the two measurements so both see the same machine load.
    const int perRound = bytes > (8u << 20) ? 4 : 12;
    std::vector<double> copyNs, frameNs;
    uint64_t frame = 0;
    for (int block = 0; block < 5; ++block) {
      copyNs.push_back(medianNs(
          [&](int i) {
            source[i % 64] = static_cast<uint8_t>(i);  // keep the copy from being folded away
            std::memcpy(target.data(), source.data(), bytes);
          },
          5, perRound));
      frameNs.push_back(medianNs(
          [&](int) {
            request.frameNumber = ++frame;
            if (c.setsCycled > 0) request.sequencerSet = static_cast<int32_t>(frame % c.setsCycled);
            if (c.newBrightnessEachFrame) request.brightness = 0.5 + double(frame % 1000) / 1000;
            if (c.brightnessPerSet) request.brightness = brightnessOfSet(request.sequencerSet);
            generator->render(request, target.data());
          },
          5, perRound));
    }
    std::sort(copyNs.begin(), copyNs.end());
    std::sort(frameNs.begin(), frameNs.end());
    const double copy = copyNs[copyNs.size() / 2], render = frameNs[frameNs.size() / 2];
    const double ratio = render / copy;
    allWithinGoal = allWithinGoal && ratio <= 2.0;
    std::printf("%-28s %11.0f %9.0f %11.0f %9.0f %7.2f %11.0f  goal <= 2: %s\n", c.label, copy,
                bytes / copy * 1e3, render, bytes / render * 1e3, ratio, firstNs,
                ratio <= 2.0 ? "met" : "not met");
  }
  std::printf(
      "ratio = frame / memcpy of the same frame (goal <= 2 on every line): %s\n"
      "first ns = the first frame, which prepares the scene; a new gain applies in the copy\n",
      allWithinGoal ? "met" : "NOT met");
  return 0;
}
