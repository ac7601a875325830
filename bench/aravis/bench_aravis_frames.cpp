// bench_aravis_frames.cpp - what the Aravis backend spends on each delivered
// frame, next to one memcpy of the delivered frame measured in the same run.
//
// A frame that arrives in the memory's own layout costs nothing: the camera
// writes into the caller's memory. Every other frame is converted once by
// the backend (Aravis converts no pixels). For 1280x1024, 2048x2048 and
// 5472x3648 (20 MP) this prints nanoseconds per frame and MB/s for memcpy
// of the delivered frame and for the conversion, and their ratio, each row
// and the worst with its goal (at most 1.5, Bayer demosaicing included) and
// "met" or "not met". Runs several seconds; no arguments.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "pixel_convert.h"
#include "vexo_api.h"

namespace {

using Clock = std::chrono::steady_clock;

double medianNs(const std::function<void()> &work, int rounds, int perRound) {
  std::vector<double> perCall;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    for (int i = 0; i < perRound; ++i) work();
    const auto t1 = Clock::now();
    perCall.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / perRound);
  }
  std::nth_element(perCall.begin(), perCall.begin() + perCall.size() / 2, perCall.end());
  return perCall[perCall.size() / 2];
}

int32_t pitchOf(int32_t width, int32_t bits) {
  return ((width * ((bits + 7) / 8)) + 3) & ~3;
}

struct Case {
  const char *label;
  int32_t width, height;
  uint32_t format;
  int32_t mode, bits;
};

}  // namespace

int main() {
  using namespace vexo_arv;
  const Case cases[] = {
      {"1280x1024 BayerRG8 -> mode 129 (RGB24)", 1280, 1024, kBayerRG8, VEXO_CM_RGB8_PACKED, 24},
      {"1280x1024 BayerRG8 -> mode 1 (BGR24)", 1280, 1024, kBayerRG8, VEXO_CM_BGR8_PACKED, 24},
      {"1280x1024 BayerRG8 -> mode 0 (RGB32)", 1280, 1024, kBayerRG8, VEXO_CM_RGBA8_PACKED, 32},
      {"1280x1024 BayerRG8 -> mode 6 (Y8)", 1280, 1024, kBayerRG8, VEXO_CM_MONO8, 8},
      {"1280x1024 RGB8 -> mode 1 (BGR24)", 1280, 1024, kRgb8, VEXO_CM_BGR8_PACKED, 24},
      {"1280x1024 Mono8 -> mode 6 (Y8), copied", 1280, 1024, kMono8, VEXO_CM_MONO8, 8},
      {"2048x2048 BayerRG8 -> mode 129 (RGB24)", 2048, 2048, kBayerRG8, VEXO_CM_RGB8_PACKED, 24},
      {"2048x2048 BayerGB8 -> mode 1 (BGR24)", 2048, 2048, kBayerGB8, VEXO_CM_BGR8_PACKED, 24},
      {"5472x3648 BayerRG8 -> mode 1 (BGR24)", 5472, 3648, kBayerRG8, VEXO_CM_BGR8_PACKED, 24},
      {"5472x3648 BayerRG8 -> mode 0 (RGB32)", 5472, 3648, kBayerRG8, VEXO_CM_RGBA8_PACKED, 32},
      {"5472x3648 BayerRG8 -> mode 6 (Y8)", 5472, 3648, kBayerRG8, VEXO_CM_MONO8, 8},
      {"5472x3648 RGB8 -> mode 1 (BGR24)", 5472, 3648, kRgb8, VEXO_CM_BGR8_PACKED, 24},
  };
  constexpr double kGoal = 1.5;
  std::printf("%-42s %12s %10s %12s %10s %7s %6s %s\n", "frame", "memcpy ns", "MB/s", "backend ns",
              "MB/s", "ratio", "goal", "");
  double worst = 0;
  for (const Case &c : cases) {
    const size_t srcBytes = static_cast<size_t>(c.width) * c.height * formatBytesPerPixel(c.format);
    const int32_t pitch = pitchOf(c.width, c.bits);
    const size_t dstBytes = static_cast<size_t>(pitch) * c.height;
    std::vector<uint8_t> src(srcBytes), dst(dstBytes), copy(dstBytes);
    for (size_t i = 0; i < srcBytes; ++i) src[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    std::vector<uint8_t> delivered(dstBytes, 1);
    const double copyNs =
        medianNs([&] { std::memcpy(copy.data(), delivered.data(), dstBytes); }, 15, 10);
    const double convertNs = medianNs(
        [&] {
          convertFrame(src.data(), c.width, c.height, c.width * formatBytesPerPixel(c.format),
                       c.format, dst.data(), c.width, c.height, pitch, c.mode);
        },
        15, 10);
    const double ratio = convertNs / copyNs;
    worst = std::max(worst, ratio);
    std::printf("%-42s %12.0f %10.0f %12.0f %10.0f %7.2f %6s %s\n", c.label, copyNs,
                dstBytes / copyNs * 1e3, convertNs, dstBytes / convertNs * 1e3, ratio, "<=1.5",
                ratio <= kGoal ? "met" : "not met");
  }
  std::printf(
      "frames in the memory's own layout (Y8 from Mono8, raw Bayer, RGB24 from RGB8, "
      "rows unpadded): written by the camera, no backend copy\n");
  std::printf("worst ratio %.2f (goal: at most %.1f): %s\n", worst, kGoal,
              worst <= kGoal ? "met" : "not met");
  return 0;
}
