// bench_sequencer_run.cpp - the main window running a sequence of 32 sets
// with all five features on the first built-in simulated camera
// (1280 x 1024, colour):
//
// 1. Start latency: wall time from Start Sequencer (writing all 32 sets into
//    the camera, sequencer mode on, trigger worker started) until the first
//    frame whose set box is marked, as a ratio to the trigger period in
//    force (200 ms at the start rate of 5 frames per second). Goal: <= 1.
//    Beside it, the wall time the GUI thread spends inside the Start slot
//    (the window does not answer meanwhile), as a ratio to the same period,
//    and the GUI thread's processor time within it. Goal: <= 0.05.
// 2. GUI cost per frame: CPU time of the GUI thread (CLOCK_THREAD_CPUTIME_ID,
//    so time spent waiting for events does not count) during a live run,
//    divided by the number of frames displayed, as a ratio to the display
//    gate of 30 ms. Goal: <= 0.1.
//
// Usage: bench_sequencer_run [starts] [seconds of live run] [camera row] [nopreviews]
// (VEXO_API_LIBRARY may name the library; by default the one built beside
// this program is used; runs offscreen unless QT_QPA_PLATFORM says other.
// The camera row picks the camera of the list, 0 the first; with
// VEXO_SIM_CONFIG=bench/sensor_scale/sensor_scale.ini rows 0 to 3 are the
// 1.3, 5, 12 and 20 MP cameras. The set previews are shown, as at a first
// start, unless `nopreviews` hides them.)
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "mainwindow.h"
#include "programdriver.h"
#include "qdisplaywidget.h"
#include "qtogglebutton.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "setpreviewcontroller.h"
#include "styles.h"
#include "vexoautotriggerthread.h"
#include "vexocamera.h"

namespace {

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

bool anyMarked(SequencerWorkspace *workspace) {
  for (SequencerSet *set : workspace->sets())
    if (set->titleHighlighted()) return true;
  return false;
}

// The offscreen platform says for every box that it cannot pass size hints
// on; that is no news for a benchmark.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char *argv[]) {
  const int starts = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
  const int liveSeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
  const int cameraRow = argc > 3 ? std::max(0, atoi(argv[3])) : 0;
  const bool previews = !(argc > 4 && QByteArray(argv[4]) == "nopreviews");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  PrivateProgramState state;
  qInstallMessageHandler(&quietHandler);
  QApplication application(argc, argv);
  if (!loadDefaultCameraLibrary()) return 1;
  acceptCameraDialog(20, cameraRow);
  MainWindow window;
  // The set previews as the program has them (shown, as at a first start):
  // their cost on the GUI thread counts.
  auto *previewController = new SetPreviewController(&window);
  previewController->visibleAction()->setChecked(previews);
  window.show();
  if (!window.camera()) {
    std::fprintf(stderr, "no camera opened\n");
    return 1;
  }
  SequencerWorkspace *workspace =
      window.findChild<SequencerWorkspaceView *>("gv_main")->workspace();
  for (QToggleButton *button : window.findChildren<QToggleButton *>()) button->setChecked(true);
  for (int i = 0; i < 32; ++i) window.findChild<QAction *>("action_addsequence")->trigger();
  QAction *run = window.findChild<QAction *>("action_run");

  // Every shown picture reaches the window first (its connection was made
  // first); this one then sees whether a box carries the mark.
  bool marked = false;
  int framesShown = 0;
  auto *display = window.findChild<QDisplayWidget *>("cameraview");
  QObject::connect(display, &QDisplayWidget::pictureShown, &window, [&](int) {
    marked = marked || anyMarked(workspace);
    ++framesShown;
  });

  // 1. Start latency.
  std::vector<double> latencies, slotTimes, slotCpu;
  double period = 0.0;
  for (int i = 0; i < starts; ++i) {
    marked = false;
    QElapsedTimer clock;
    clock.start();
    const double cpuAtStart = threadCpuMs();
    run->setChecked(true);
    slotTimes.push_back(double(clock.nsecsElapsed()) / 1e6);
    slotCpu.push_back(threadCpuMs() - cpuAtStart);
    period = double(window.autoTriggerThread()->interval());
    while (!marked && clock.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
    run->setChecked(false);
    waitMs(400);  // the worker's last period ends
  }
  const double latency = median(latencies);
  std::printf("start to first marked frame (32 sets x 5 features, median of %d): %.1f ms\n", starts,
              latency);
  std::printf("trigger period: %.0f ms; ratio %.2f (goal <= 1: %s)\n", period, latency / period,
              latency / period <= 1.0 ? "met" : "not met");
  const double slot = median(slotTimes);
  std::printf(
      "GUI thread inside the Start slot (median of %d): %.1f ms; ratio %.3f (goal <= 0.05: %s)\n",
      starts, slot, slot / period, slot / period <= 0.05 ? "met" : "not met");
  // The wall time above grows when other programs share the processor; the
  // GUI thread's own processor time does not.
  std::printf("  of it the GUI thread's processor time: %.1f ms; ratio %.3f\n", median(slotCpu),
              median(slotCpu) / period);

  // 2. GUI thread time per displayed frame during a live run.
  run->setChecked(true);
  waitMs(500);
  framesShown = 0;
  const double cpuBefore = threadCpuMs();
  waitMs(liveSeconds * 1000);
  const double cpu = threadCpuMs() - cpuBefore;
  const int frames = framesShown;
  run->setChecked(false);
  const QSize size = window.camera()->aoi().size();
  if (frames == 0) {
    std::fprintf(stderr, "no frame was displayed\n");
    return 1;
  }
  const double perFrame = cpu / frames;
  std::printf(
      "GUI thread per displayed %dx%d frame, set previews %s (%d frames in %d s): %.2f ms\n",
      size.width(), size.height(), previews ? "shown" : "hidden", frames, liveSeconds, perFrame);
  std::printf("display gate: 30 ms; ratio %.3f (goal <= 0.1: %s)\n", perFrame / 30.0,
              perFrame / 30.0 <= 0.1 ? "met" : "not met");
  return 0;
}
