// soak_sequencer.cpp - VexoSequencer's main window running a 32-set sequence
// on a simulated 20 MP camera for a given time, with what a user does to a
// long-running station in between: the camera pulled out and put back,
// Stop and Start, Load Camera Configuration (a file saved once at the
// start), and Change Camera to the same camera with the boxes built anew.
//
// It prints the resident set size after every round, after a warm-up (the
// first round), at half time and at the end, and the growth over the second
// half, scaled to ten minutes, with its goal (<= 1 MB): the second half
// leaves out what fills up once (heaps, pools, caches). All figures are
// taken at the same point of a round, with the run stopped and the boxes
// just built. The simulator's record of camera calls (kept for tests, up to
// 100 000 lines, some 10 MB) is cleared every round: it is the simulated
// library's, not the program's, and a real camera library keeps none. It
// exits non-zero on:
// - a hang: no frame shown for 5 s while the camera is plugged in and the
//   sequence runs (a watchdog thread sees it even when the GUI thread is
//   stuck);
// - a thread left running: more threads once the window is gone than
//   before it was made, or a pool task still running;
// - a crash, naturally.
//
// Usage: soak_sequencer [seconds]   (default 60; 600 for the ten-minute run)
// Runs offscreen unless QT_QPA_PLATFORM says other, on the population of
// sensor_scale.ini (VEXO_SIM_CONFIG, set here), with a private simulator
// state and settings store.
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "mainwindow.h"
#include "programdriver.h"
#include "qdisplaywidget.h"
#include "qtogglebutton.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "vexo_sim_control_loader.h"

namespace {

// The 20 MP camera of sensor_scale.ini.
constexpr quint32 kDeviceId = 4;
constexpr int kSets = 32;
constexpr qint64 kHangMs = 5000;
// A round takes about ten seconds, some forty on a busy machine; one that
// has not ended after this long is stuck (a dialog nobody answers, say).
constexpr qint64 kStuckRoundMs = 180000;

double residentMb() {
  FILE *file = std::fopen("/proc/self/statm", "r");
  if (!file) return 0.0;
  long size = 0, resident = 0;
  const int read = std::fscanf(file, "%ld %ld", &size, &resident);
  std::fclose(file);
  return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0.0;
}

// The names of the process's threads, for the report when one is left.
QStringList threadNames() {
  QStringList names;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    names << (comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : task);
  }
  return names;
}

int threadCount() {
  return int(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The offscreen platform says for every box that it cannot pass size hints
// on; that is no news here.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Answers whatever the window opens, as the operator would: the camera
// dialog with the 20 MP camera, a file dialog with `fileName`, a question
// with Yes, any other message box with OK. Boxes other than the removal
// and reconnection notices are printed.
class ModalAnswerer : public QObject {
 public:
  QString fileName;
  int unexpectedBoxes = 0;

  ModalAnswerer() {
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::answer);
    m_timer.start();
  }

 private:
  void answer() {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
      const QString text = box->text();
      if (!text.startsWith(QLatin1String("Camera removed!")) &&
          text != QLatin1String("Camera reconnected.") &&
          text != QLatin1String("Do you want to discard your current Configuration?")) {
        ++unexpectedBoxes;
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
      }
      QAbstractButton *button = box->button(QMessageBox::Ok);
      if (!button) button = box->button(QMessageBox::Yes);
      if (button) button->click();
    } else if (auto *cameras = qobject_cast<VexoCameraDialog *>(modal)) {
      QAbstractItemModel *model = cameras->tableView()->model();
      int row = -1;
      for (int r = 0; model && r < model->rowCount(); ++r)
        if (model->index(r, 2).data().toLongLong() == kDeviceId) row = r;
      if (row < 0) return;  // not listed yet: look again
      cameras->tableView()->selectRow(row);
      cameras->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
      // selectFile leaves the name field alone while it has the focus (and
      // accept then has no name and stays open), so the name is typed in.
      auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
      if (name)
        name->setText(fileName);
      else
        files->selectFile(fileName);
      static_cast<QDialog *>(files)->accept();  // QFileDialog's own is protected
    }
  }

  QTimer m_timer;
};

// Runs the event loop until `done` holds or `timeoutMs` pass; whether it
// holds.
template <typename Condition>
bool waitUntil(Condition done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) waitMs(20);
  return done();
}

// Sees frames arrive and, from a thread of its own, whether they stop
// arriving while they are due, or a round does not end: the GUI thread may
// be the one that is stuck.
class HangWatch {
 public:
  HangWatch() {
    m_clock.start();
    m_thread = std::thread([this] { watch(); });
  }
  ~HangWatch() { stop(); }

  void frameShown() {
    m_lastFrameMs = m_clock.elapsed();
    ++frames;
  }
  // Frames are due from now on (the clock starts afresh), or no longer.
  void setDue(bool due) {
    if (due && !m_due) m_lastFrameMs = m_clock.elapsed();
    m_due = due;
  }
  void roundEnded() { m_lastRoundMs = m_clock.elapsed(); }
  void stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }

  std::atomic<long> frames{0};

 private:
  void watch() {
    while (!m_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const qint64 silent = m_clock.elapsed() - m_lastFrameMs;
      if (m_due && silent > kHangMs) {
        std::fprintf(stderr, "hang: no frame for %lld ms while the sequence runs\n",
                     static_cast<long long>(silent));
        std::fflush(stderr);
        _exit(2);
      }
      const qint64 round = m_clock.elapsed() - m_lastRoundMs;
      if (round > kStuckRoundMs) {
        std::fprintf(stderr, "stuck: no round ended for %lld ms\n", static_cast<long long>(round));
        std::fflush(stderr);
        _exit(2);
      }
    }
  }

  QElapsedTimer m_clock;  // only read (elapsed) once started: safe across threads
  std::atomic<qint64> m_lastFrameMs{0};
  std::atomic<qint64> m_lastRoundMs{0};
  std::atomic<bool> m_due{false};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Drives one window through the rounds.
class Soak {
 public:
  Soak(MainWindow &window, vexo_sim::VexoSimControl &sim, HangWatch &watch)
      : m_window(window), m_sim(sim), m_watch(watch) {
    m_run = action("action_run");
    auto *display = window.findChild<QDisplayWidget *>(QStringLiteral("cameraview"));
    QObject::connect(display, &QDisplayWidget::pictureShown, &window,
                     [this](int) { m_watch.frameShown(); });
    // Frames are due while the run is on and the camera is in.
    m_dueTimer.setInterval(50);
    QObject::connect(&m_dueTimer, &QTimer::timeout, &window,
                     [this] { m_watch.setDue(m_running && m_plugged && m_run->isChecked()); });
    m_dueTimer.start();
  }

  QAction *action(const char *name) const {
    return m_window.findChild<QAction *>(QString::fromLatin1(name));
  }

  // All five features on, and the sets.
  bool buildSequence() {
    for (QToggleButton *button : m_window.findChildren<QToggleButton *>()) button->setChecked(true);
    QAction *add = action("action_addsequence");
    for (int i = 0; i < kSets; ++i) add->trigger();
    // As many boxes as added: the previous ones were discarded.
    auto *view = m_window.findChild<SequencerWorkspaceView *>(QStringLiteral("gv_main"));
    return m_window.camera() && view->workspace()->sets().size() == kSets;
  }

  void runFor(int ms) {
    m_run->setChecked(true);
    m_running = true;
    m_watch.setDue(m_plugged && m_run->isChecked());
    waitMs(ms);
  }
  void stop() {
    m_running = false;
    m_watch.setDue(false);
    m_run->setChecked(false);
    waitMs(200);
  }

  // Pulls the camera while the sequence runs, puts it back; the window
  // stops the run and says so, both notices are answered.
  void unplugAndReplug() {
    m_plugged = false;
    m_watch.setDue(false);
    m_sim.unplug(kDeviceId);
    waitMs(800);
    m_sim.plug(kDeviceId);
    waitMs(800);
    m_plugged = true;
    m_running = false;
    m_run->setChecked(false);  // the removal stopped it; make sure it is off
    waitMs(100);
  }

  // Saves or loads the camera configuration through the file dialog and
  // waits for the job to report back (its command is held off meanwhile).
  bool configurationJob(const char *name) {
    QAction *command = action(name);
    if (!waitUntil([command] { return command->isEnabled(); }, 10000)) return false;
    command->trigger();
    return waitUntil([command] { return command->isEnabled(); }, 60000);
  }

  // Change Camera to the same camera: discarding the boxes, then building
  // them anew.
  bool changeCamera() {
    action("action_opencamera")->trigger();
    waitMs(200);
    return buildSequence();
  }

 private:
  MainWindow &m_window;
  vexo_sim::VexoSimControl &m_sim;
  HangWatch &m_watch;
  QAction *m_run = nullptr;
  QTimer m_dueTimer;
  bool m_running = false;
  bool m_plugged = true;
};

}  // namespace

int main(int argc, char *argv[]) {
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("VEXO_SIM_CONFIG", VEXO_SOAK_POPULATION);
  PrivateProgramState state;
  qInstallMessageHandler(&quietHandler);
  QApplication application(argc, argv);
  if (!loadDefaultCameraLibrary()) return 1;
  vexo_sim::VexoSimControl sim(vexo::defaultCameraLibraryPath());
  if (!sim.valid()) {
    std::fprintf(stderr, "the camera library is not the simulator\n");
    return 1;
  }
  QTemporaryDir files;
  ModalAnswerer answerer;
  answerer.fileName = files.filePath(QStringLiteral("camera.ini"));

  // The simulator watches for plugged cameras with a thread of its own for
  // as long as the library is loaded; it starts at the library's first use,
  // which is this call, so the count below holds it.
  sim.traceClear();
  const int threadsBefore = threadCount();
  bool ok = true;
  // RSS after the warm-up, at the first round end past half time, at the end.
  double warmMb = 0.0, halfMb = 0.0, endMb = 0.0;
  qint64 warmMs = 0, halfMs = 0, endMs = 0;
  int rounds = 0;
  long frames = 0;
  {
    HangWatch watch;
    auto window = std::make_unique<MainWindow>();
    window->show();
    Soak soak(*window, sim, watch);
    if (!soak.buildSequence()) {
      std::fprintf(stderr, "no camera opened, or not %d boxes\n", kSets);
      return 1;
    }
    if (!soak.configurationJob("action_saveCameraConfiguration") ||
        !QFileInfo::exists(answerer.fileName)) {
      std::fprintf(stderr, "the camera configuration was not saved\n");
      return 1;
    }
    QElapsedTimer clock;
    clock.start();
    // One round takes about ten seconds: run, unplug and replug while it
    // runs, run, stop, load the configuration, run, stop, change camera.
    while (ok && (rounds == 0 || clock.elapsed() < qint64(seconds) * 1000)) {
      soak.runFor(3000);
      soak.unplugAndReplug();
      soak.runFor(1500);
      soak.stop();
      if (!soak.configurationJob("action_loadCameraConfiguration")) {
        std::fprintf(stderr, "Load Camera Configuration did not finish\n");
        ok = false;
      }
      soak.runFor(1500);
      soak.stop();
      if (!soak.changeCamera()) {
        std::fprintf(stderr, "Change Camera left no camera or the old boxes\n");
        ok = false;
      }
      ++rounds;
      watch.roundEnded();
      sim.traceClear();
      endMb = residentMb();
      endMs = clock.elapsed();
      std::printf("round %d at %lld s: RSS %.1f MB\n", rounds, endMs / 1000, endMb);
      std::fflush(stdout);
      if (rounds == 1) {
        warmMb = endMb;
        warmMs = endMs;
      }
      if (halfMs == 0 && rounds > 1 && endMs >= qint64(seconds) * 500) {
        halfMb = endMb;
        halfMs = endMs;
      }
    }
    soak.stop();
    frames = watch.frames;
    watch.stop();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::printf("%d rounds in %lld s, %ld frames shown\n", rounds, endMs / 1000, frames);
  std::printf(
      "RSS after warm-up (round 1, %lld s): %.1f MB; at the end (%lld s): %.1f MB; "
      "growth after warm-up %.2f MB\n",
      warmMs / 1000, warmMb, endMs / 1000, endMb, endMb - warmMb);
  if (halfMs > 0 && endMs > halfMs) {
    const double halfGrowth = endMb - halfMb;
    const double per600s = halfGrowth * 600000.0 / double(endMs - halfMs);
    std::printf(
        "RSS growth over the second half (%lld s to %lld s): %.2f MB, %.2f MB per 600 s "
        "(goal <= 1 MB per 600 s: %s)\n",
        halfMs / 1000, endMs / 1000, halfGrowth, per600s, per600s <= 1.0 ? "met" : "not met");
#if defined(__SANITIZE_ADDRESS__)
    std::printf(
        "(AddressSanitizer holds freed memory back in its quarantine, up to 256 MB, "
        "and keeps allocator caches of its own: under it the growth counts them too)\n");
#endif
  } else {
    std::printf(
        "RSS growth over the second half: too short a run (goal <= 1 MB per 600 s: not "
        "measured)\n");
  }
  if (answerer.unexpectedBoxes)
    std::printf("%d unexpected message boxes\n", answerer.unexpectedBoxes);

  // Threads: a pool task still running is a leak; idle pool threads are
  // joined before counting.
  const int poolActive = QThreadPool::globalInstance()->activeThreadCount();
  QThreadPool::globalInstance()->waitForDone(5000);
  // A joined thread leaves /proc a moment after it said it finished.
  int threadsAfter = threadCount();
  for (int i = 0; i < 100 && threadsAfter > threadsBefore; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    threadsAfter = threadCount();
  }
  std::printf("threads: %d before the window, %d after it (pool tasks running: %d)\n",
              threadsBefore, threadsAfter, poolActive);
  if (poolActive > 0 || threadsAfter > threadsBefore) {
    std::fprintf(stderr, "a thread was left running; threads now: %s\n",
                 qPrintable(threadNames().join(QStringLiteral(", "))));
    ok = false;
  }
  if (frames == 0) {
    std::fprintf(stderr, "no frame was shown\n");
    ok = false;
  }
  // The leak check at exit may abort; what was measured is out by then.
  std::fflush(stdout);
  return ok ? 0 : 1;
}
