// bench_camera_scan.cpp - what "Get Image" of the camera scan dialog takes
// with eight cameras ticked, as a ratio to the same command with one camera
// ticked, in the same run, on eight simulated 1.3 MP cameras
// (eight_cameras.ini beside this file). Wall time of the command: it
// returns when every ticked cell shows its image. The two cases alternate,
// and the medians are compared. Goal: at most 1.5 (the cameras are captured
// at once, not one after the other). The processor time of each command
// (all threads of the program) is printed beside it: the cameras expose in
// parallel, and what they leave to the processors is what the wall time of
// eight cameras adds on a machine with few free cores.
//
// It also prints what shrinking one 1280x1024 frame into a cell's size
// costs against one memcpy of the frame (each from memory, not the cache):
// the part of each camera's processor time that the program itself adds.
//
// Usage: bench_camera_scan [rounds]   (runs offscreen unless QT_QPA_PLATFORM
// says otherwise; uses its own simulator state; VEXO_API_LIBRARY may name the
// library, by default the one built beside this program is used)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "area_mean.h"
#include "camera_scan_dialog.h"
#include "camera_scan_ids.h"
#include "picture_control.h"
#include "vexo_api_loader.h"

using namespace camera_scan;

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Processor time of this program so far (all its threads), in ms.
double processMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Wall time of one "Get Image" with the first `ticked` cameras ticked, and
// the processor time it took in `processorMs`.
double getImageMs(CVexoMultipleCameraScanDlg &dialog, int ticked, double *processorMs) {
  for (int slot = 0; slot < dialog.slotsInUse(); ++slot)
    dialog.checkButton(IDC_CHECK_FIRST + slot, slot < ticked);
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  const double processorStart = processMs();
  timer.start();
  dialog.sendCommand(IDC_GET_IMAGE);
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  *processorMs = processMs() - processorStart;
  QCoreApplication::processEvents();
  return ms;
}

// Milliseconds per frame of `work` over frames that do not fit the cache
// together, the best of five passes.
template <typename Work>
double perFrameMs(std::vector<std::vector<uint8_t>> &frames, Work work) {
  double best = 1e300;
  for (int pass = 0; pass < 5; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    for (std::vector<uint8_t> &frame : frames) work(frame);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / double(frames.size()));
  }
  return best;
}

// The shrink of a 1280x1024 BGRX frame into `cell` against a memcpy of it.
void printShrinkCost(const QSize &cell) {
  constexpr int kWidth = 1280, kHeight = 1024, kFrames = 24;  // 126 MB
  std::vector<std::vector<uint8_t>> frames(kFrames);
  for (size_t f = 0; f < frames.size(); ++f) {
    frames[f].resize(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < frames[f].size(); ++i) frames[f][i] = uint8_t(i * 7 + f);
  }
  std::vector<uint8_t> copy(frames[0].size());
  const double copyMs = perFrameMs(frames, [&copy](const std::vector<uint8_t> &frame) {
    std::memcpy(copy.data(), frame.data(), frame.size());
  });
  int shown = 0;
  const double shrinkMs = perFrameMs(frames, [&cell, &shown](const std::vector<uint8_t> &frame) {
    shown += vexo_dlg::areaMean(frame.data(), kWidth, kHeight, kWidth * 4, cell).width();
  });
  std::printf(
      "shrink of a 1280x1024 frame into a %dx%d cell: %.3f ms, memcpy %.3f ms, ratio %.2f\n",
      cell.width(), cell.height(), shrinkMs, copyMs, shrinkMs / copyMs);
  if (shown == 0) std::printf("(no picture made)\n");
}

}  // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir state;
  qputenv("VEXO_SIM_STATE", state.path().toLocal8Bit());
  qputenv("VEXO_SIM_CONFIG", VEXO_BENCH_EIGHT_CAMERAS);
  vexo::loadCameraLibraryOrExit();
  QApplication app(argc, argv);

  CVexoMultipleCameraScanDlg dialog;
  dialog.create();
  dialog.show();
  QCoreApplication::processEvents();
  if (dialog.slotsInUse() != 8) {
    std::fprintf(stderr, "expected 8 cameras, found %d\n", dialog.slotsInUse());
    return 1;
  }
  double processor = 0.0;
  getImageMs(dialog, 8, &processor);  // warm-up: the first frames of each camera
  std::vector<double> one, eight, oneProcessor, eightProcessor;
  for (int round = 0; round < rounds; ++round) {
    one.push_back(getImageMs(dialog, 1, &processor));
    oneProcessor.push_back(processor);
    eight.push_back(getImageMs(dialog, 8, &processor));
    eightProcessor.push_back(processor);
  }
  const double oneMs = median(one), eightMs = median(eight);
  const double ratio = eightMs / oneMs;
  std::printf("Get Image, 1 camera:  %8.1f ms, processor time %6.1f ms (medians of %d)\n", oneMs,
              median(oneProcessor), rounds);
  std::printf("Get Image, 8 cameras: %8.1f ms, processor time %6.1f ms (medians of %d)\n", eightMs,
              median(eightProcessor), rounds);
  std::printf("8 cameras / 1 camera: ratio %.2f (goal <= 1.5: %s)\n", ratio,
              ratio <= 1.5 ? "met" : "not met");
  printShrinkCost(dialog.picture(IDC_PICTURE_FIRST)->clientRect().size());
  dialog.DestroyWindow();
  return 0;
}
