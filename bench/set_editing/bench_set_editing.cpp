// bench_set_editing.cpp - the cost of editing and writing a sequence of set
// boxes against the simulated camera, each figure next to a baseline taken
// in the same run:
//
//  1. Switching one feature on (SequencerWorkspace::addProperty, then the
//     event processing it causes) with 1, 8 and 32 boxes: the cost per box
//     as a ratio to the one-box case. Goal <= 1.5: the cost grows linearly
//     with the number of boxes, no reflow grows with its square.
//  2. Sequencer::writeSets of 32 sets with all 5 features, as a ratio to the
//     200 ms software-trigger period of a running sequence. Goal <= 0.5: a
//     Start takes effect before the second trigger.
//
// Wall-clock medians of repeated runs on the GUI thread (everything here,
// including the simulator's work for each call, runs on it).
//
// Usage: bench_set_editing [repetitions]   (VEXO_API_LIBRARY may name the
// library; by default the one built beside this program is used)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sequencer.h"
#include "sequencerfeatures.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "vexo_api_loader.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

constexpr double kTriggerPeriodMs = 200.0;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// A shown workspace with `count` boxes, each with its path editor and the
// given features.
struct Workspace {
  Workspace(const QSharedPointer<VexoCamera> &camera, const QSharedPointer<Sequencer> &sequencer,
            int count, const QList<quint32> &features)
      : window(new QWidget) {
    view = new SequencerWorkspaceView(window.get());
    view->resize(1200, 800);
    window->resize(1200, 800);
    window->show();
    for (int i = 0; i < count; ++i) view->workspace()->addSet(camera, sequencer, features);
    QApplication::processEvents();
  }
  SequencerWorkspace *workspace() const { return view->workspace(); }

  std::unique_ptr<QWidget> window;
  SequencerWorkspaceView *view = nullptr;
};

// Median milliseconds of switching the exposure editor on in every box.
double switchFeatureOnMs(const QSharedPointer<VexoCamera> &camera,
                         const QSharedPointer<Sequencer> &sequencer, int boxes, int repetitions) {
  Workspace shown(camera, sequencer, boxes, {SequencerFeatureId::Gain});
  std::vector<double> times;
  for (int i = 0; i < repetitions + 2; ++i) {
    QElapsedTimer timer;
    timer.start();
    shown.workspace()->addProperty(camera, SequencerFeatureId::Exposure);
    QApplication::processEvents();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (i >= 2) times.push_back(ms);  // the first runs are cold
    shown.workspace()->removeProperty(SequencerFeatureId::Exposure);
    QApplication::processEvents();
  }
  return median(times);
}

double writeSetsMs(const QSharedPointer<VexoCamera> &camera,
                   const QSharedPointer<Sequencer> &sequencer, int repetitions) {
  Workspace shown(camera, sequencer, 32, sequencerFeatures.keys());
  std::vector<double> times;
  for (int i = 0; i < repetitions + 1; ++i) {
    sequencer->reset();
    QElapsedTimer timer;
    timer.start();
    sequencer->writeSets(shown.workspace()->sets(), false);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (i >= 1) times.push_back(ms);
  }
  return median(times);
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  QTemporaryDir state;
  qputenv("VEXO_SIM_STATE", state.path().toLocal8Bit());
  std::string error;
  if (!vexo::loadCameraLibrary(vexo::defaultCameraLibraryPath(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // The offscreen platform reports every size-hint change of an embedded box.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type != QtDebugMsg && !message.contains(QLatin1String("propagateSizeHints")))
      std::fprintf(stderr, "%s\n", qPrintable(message));
  });

  bool allMet = true;
  try {
    QSharedPointer<VexoCamera> camera(new VexoCamera(1));
    camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
    QSharedPointer<Sequencer> sequencer(new Sequencer(camera));

    const double one = switchFeatureOnMs(camera, sequencer, 1, repetitions);
    std::printf("switch one feature on   1 box   %8.3f ms   per box %8.3f ms\n", one, one);
    for (int boxes : {8, 32}) {
      const double ms = switchFeatureOnMs(camera, sequencer, boxes, repetitions);
      const double ratio = (ms / boxes) / one;
      allMet = allMet && ratio <= 1.5;
      std::printf(
          "switch one feature on  %2d boxes %8.3f ms   per box %8.3f ms   ratio to one box %.2f "
          "(goal <= 1.5)\n",
          boxes, ms, ms / boxes, ratio);
    }

    const double write = writeSetsMs(camera, sequencer, repetitions);
    const double ratio = write / kTriggerPeriodMs;
    allMet = allMet && ratio <= 0.5;
    std::printf(
        "writeSets 32 sets x 5 features %8.3f ms   ratio to the %.0f ms trigger period %.3f "
        "(goal <= 0.5)\n",
        write, kTriggerPeriodMs, ratio);
  } catch (const VexoCameraException &failure) {
    std::fprintf(stderr, "camera: %s\n", failure.what());
    return 1;
  }
  std::printf("%s\n", allMet ? "goal met" : "goal NOT met");
  return 0;
}
