// bench_camera_access.cpp - what the capture thread spends on one produced
// frame (VexoCamera::waitForNextImage: the wait's bookkeeping, the image
// record, the AOI, a new RGB image and the pixel copy), as a ratio to one
// memcpy of the same frame measured in the same run. Goal: at most 1.5.
// The same with the editor's set previews taking every frame (a preview is
// sampled from each frame, the per-set period never holds one back), the
// worst the capture thread does in a run with previews shown.
//
// Costs are CPU time of the measuring thread (CLOCK_THREAD_CPUTIME_ID), so
// the time spent blocked waiting for the simulator's producer thread does not
// count. Medians of many frames are compared; the baseline copies frames
// fresh from the same camera in the same loop.
//
// Usage: bench_camera_access [frames per size [device id ...]]
// (VEXO_API_LIBRARY may name the library; by default the one built beside
// this program is used. Device ids name cameras of the population in force,
// e.g. VEXO_SIM_CONFIG=bench/sensor_scale/sensor_scale.ini; without them,
// devices 1 and 2 of the default population are measured.)
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "setpreviewtap.h"
#include "vexo_api_loader.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

// Every read of this clock is 31 ms after the previous one, so that every
// frame passes the 30 ms production gate.
std::atomic<qint64> g_now{0};
qint64 steppingClock() {
  return g_now.fetch_add(31000000) + 31000000;
}

double threadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Result {
  int width = 0, height = 0;
  double captureUs = 0.0, previewedUs = 0.0, memcpyUs = 0.0;
};

bool measure(int deviceId, int frames, Result *result) {
  VexoCamera camera(deviceId);
  const QRect area = camera.aoi();
  result->width = area.width();
  result->height = area.height();
  camera.setFrameClock(&steppingClock);
  camera.setFramerate(camera.framerateRange().maximum);
  // Free-run capture without the camera's own capture thread: this thread is
  // the frame loop.
  if (cl_start_live(camera.handle(), VEXO_DONT_WAIT) != 0) return false;

  // A clock a period further at every read: each frame makes a preview.
  SetPreviewTap previews([] {});
  auto previewTime = std::chrono::steady_clock::time_point();
  previews.setClock(
      [&] { return previewTime += std::chrono::milliseconds(SetPreviewTap::kPeriodMs); });

  // Frames take the three paths in turn, so that all see frames fresh from
  // the simulator's producer thread under the same conditions.
  const size_t bytes = size_t(area.width()) * size_t(area.height()) * 3;
  std::vector<char> target(bytes, 1);
  std::vector<double> capture, previewed, copies;
  for (int attempts = 0; int(capture.size()) < frames && attempts < frames * 60; ++attempts) {
    const int path = attempts % 3;
    if (path != 1) {
      if (path == 2) camera.addFrameTap(&previews);
      const double start = threadCpuNs();
      QSharedPointer<QImage> frame = camera.waitForNextImage();
      const double spent = threadCpuNs() - start;
      if (path == 2) camera.removeFrameTap(&previews);
      if (!frame) continue;
      frame.reset();  // the frame's memory goes back, as after the display showed it
      if (attempts >= 6) (path == 2 ? previewed : capture).push_back(spent);  // the first are cold
    } else {
      // Baseline: the library's wait and unlock around one memcpy of the frame.
      char *memory = nullptr;
      int32_t id = 0;
      if (cl_wait_for_next_image(camera.handle(), 1000, &memory, &id) != 0) continue;
      const double start = threadCpuNs();
      std::memcpy(target.data(), memory, bytes);
      const double spent = threadCpuNs() - start;
      cl_unlock_buffer(camera.handle(), id, memory);
      if (attempts >= 6) copies.push_back(spent);
    }
  }
  cl_stop_live(camera.handle(), VEXO_FORCE_VIDEO_STOP);
  if (int(capture.size()) < frames / 2 || copies.empty() || previewed.empty()) return false;
  if (previews.takeFresh().isEmpty()) return false;  // the previews were really made
  volatile char sink = target[bytes / 2];
  (void)sink;
  result->captureUs = median(capture) / 1000.0;
  result->previewedUs = median(previewed) / 1000.0;
  result->memcpyUs = median(copies) / 1000.0;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication application(argc, argv);
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
  QTemporaryDir state;
  qputenv("VEXO_SIM_STATE", state.path().toLocal8Bit());
  std::string error;
  if (!vexo::loadCameraLibrary(vexo::defaultCameraLibraryPath(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // Default population: device 1 has 1280 x 1024, device 2 the largest
  // sensor (2560 x 1920).
  std::vector<int> deviceIds;
  for (int i = 2; i < argc; ++i) deviceIds.push_back(std::atoi(argv[i]));
  if (deviceIds.empty()) deviceIds = {1, 2};
  bool allMet = true, allMetWithPreviews = true;
  for (int deviceId : deviceIds) {
    Result result;
    try {
      if (!measure(deviceId, frames, &result)) {
        std::fprintf(stderr, "camera %d delivered too few frames\n", deviceId);
        return 1;
      }
    } catch (const VexoCameraException &failure) {
      std::fprintf(stderr, "camera %d: %s\n", deviceId, failure.what());
      return 1;
    }
    const double ratio = result.captureUs / result.memcpyUs;
    const double previewedRatio = result.previewedUs / result.memcpyUs;
    allMet = allMet && ratio <= 1.5;
    allMetWithPreviews = allMetWithPreviews && previewedRatio <= 1.5;
    std::printf(
        "capture %4dx%-4d  per produced frame %8.1f us   memcpy %8.1f us   ratio %.2f "
        "(goal <= 1.5: %s)\n",
        result.width, result.height, result.captureUs, result.memcpyUs, ratio,
        ratio <= 1.5 ? "met" : "not met");
    std::printf(
        "capture+previews %4dx%-4d  per produced frame %8.1f us   ratio %.2f (goal <= 1.5: %s)\n",
        result.width, result.height, result.previewedUs, previewedRatio,
        previewedRatio <= 1.5 ? "met" : "not met");
  }
  std::printf("capture thread: %s\n", allMet ? "goal met" : "goal NOT met");
  std::printf("with a set preview from every frame: %s\n",
              allMetWithPreviews ? "goal met" : "goal NOT met");
  return 0;
}
