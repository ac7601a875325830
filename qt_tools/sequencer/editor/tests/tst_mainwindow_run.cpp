// tst_mainwindow_run.cpp - the main window's camera workflows against the
// simulator: opening and changing the camera, sets and features, Start/Stop
// with its exact camera traffic, a refused or failed Start, the path check
// before a start, Live and Trigger, the state table, the trigger period, the
// active-set mark, removal and reconnection (a camera that comes back
// power-cycled), the camera dialogs, and one long run of 32 sets.
#include <QGroupBox>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "acquisitiondialog.h"
#include "frametap.h"
#include "imagesizedialog.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "mainwindowharness.h"
#include "qdisplaywidget.h"
#include "qtogglebutton.h"
#include "queuedspy.h"
#include "recordingcontroller.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "setpreviewcontroller.h"
#include "simulatorsession.h"
#include "styles.h"
#include "vexoautotriggerthread.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

constexpr int kOrdinalOpenCamera = 237;
constexpr int kOrdinalSequencer = 538;
constexpr int kOrdinalParameterSet = 510;
// The bound of a wait on the camera, its threads or the simulator's events:
// what takes milliseconds here takes seconds under ThreadSanitizer on a
// busy machine.
constexpr int kWaitMs = 30000;

// The run buttons as the state table lists them.
struct RunButtons {
  bool startEnabled, startChecked, liveEnabled, liveChecked, triggerEnabled;
  bool operator==(const RunButtons &o) const {
    return startEnabled == o.startEnabled && startChecked == o.startChecked &&
           liveEnabled == o.liveEnabled && liveChecked == o.liveChecked &&
           triggerEnabled == o.triggerEnabled;
  }
};

char *toString(const RunButtons &b) {
  return qstrdup(QStringLiteral("start %1/%2 live %3/%4 trigger %5")
                     .arg(b.startEnabled ? "on" : "off", b.startChecked ? "checked" : "-",
                          b.liveEnabled ? "on" : "off", b.liveChecked ? "checked" : "-",
                          b.triggerEnabled ? "on" : "off")
                     .toUtf8()
                     .constData());
}

// Every frame the camera delivers, before the display gate: its own frame
// number and the set it was taken with, in the order they came (capture
// thread).
class FrameSets : public FrameTap {
 public:
  struct Frame {
    quint64 number;
    int set;
  };
  void frameArrived(const VexoImageInfo &info, const char *, int, int, int, int) override {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.append({info.frame_number, int(info.sequencer_set)});
  }
  QList<Frame> frames() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
  }
  QSet<int> sets() const {
    QSet<int> seen;
    for (const Frame &frame : frames()) seen.insert(frame.set);
    return seen;
  }

 private:
  mutable std::mutex m_mutex;
  QList<Frame> m_frames;
};

// Puts a tap on a camera for the guard's life.
class TapOnCamera {
 public:
  TapOnCamera(const QSharedPointer<VexoCamera> &camera, FrameTap *tap)
      : m_camera(camera), m_tap(tap) {
    camera->addFrameTap(tap);
  }
  ~TapOnCamera() {
    if (const QSharedPointer<VexoCamera> camera = m_camera.toStrongRef())
      camera->removeFrameTap(m_tap);
  }
  TapOnCamera(const TapOnCamera &) = delete;
  TapOnCamera &operator=(const TapOnCamera &) = delete;

 private:
  QWeakPointer<VexoCamera> m_camera;
  FrameTap *m_tap;
};

}  // namespace

Q_DECLARE_METATYPE(RunButtons)

class TestMainWindowRun : public QObject, private MainWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void openFailuresLeaveNoCamera_data();
  void openFailuresLeaveNoCamera();
  void changeCameraAsksBeforeDiscarding();
  void cancelledCameraChoiceKeepsTheCamera();
  void sameCameraCanBeChosenAgain();
  void newAsksBeforeDiscarding();
  void featureTogglesAddAndRemoveEditors();
  void addSetStopsAt32();
  void deleteSetFollowsTheSelection();
  void startNeedsAFeatureAndASet();
  void failedStartRunsNothing_data();
  void failedStartRunsNothing();
  void pathIsCheckedBeforeStart_data();
  void pathIsCheckedBeforeStart();
  void startAndStopTraffic();
  void stateTable();
  void singleTriggerArmsOnce();
  void triggerPeriodFollowsTheFrameRate_data();
  void triggerPeriodFollowsTheFrameRate();
  void activeSetIsMarkedAndClearedOnStop();
  void unplugAndReplug_data();
  void unplugAndReplug();
  void replugWithTheCommandLineTool();
  void cameraBackDuringAJobEndsTheRun_data();
  void cameraBackDuringAJobEndsTheRun();
  void dialogsFollowTheSequencerMode();
  void closingWhileRunningJoinsEveryThread();
  void longRunFollowsTheRing();

 private:
  RunButtons runButtons() const;
  // Waits until the trigger worker has fired at least `count` more times.
  bool waitForTriggers(int count, int timeoutMs = kWaitMs);
  int forcedTriggers() const { return m_session->calls("cl_force_trigger").size(); }
  static bool isMarked(SequencerSet *set);
  // The recording and the set previews on the window, as the program has
  // them.
  void addControllers();
  QAction *record() const { return action("action_record"); }
  bool previewsTap() const { return m_window->findChild<SetPreviewController *>()->isTapping(); }
};

void TestMainWindowRun::initTestCase() {
  if (!startSession()) QFAIL(sessionError());
}

void TestMainWindowRun::init() {
  resetWorld();
}

// A job held in the simulator is let go before the window goes.
void TestMainWindowRun::cleanup() {
  m_session->control().holdCall(kOrdinalParameterSet, 0);
  endTest();
  QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
}

RunButtons TestMainWindowRun::runButtons() const {
  return {action("action_run")->isEnabled(), action("action_run")->isChecked(),
          action("action_capture")->isEnabled(), action("action_capture")->isChecked(),
          action("actionAction_SingleForceTrigger")->isEnabled()};
}

bool TestMainWindowRun::waitForTriggers(int count, int timeoutMs) {
  const int before = forcedTriggers();
  QElapsedTimer timer;
  timer.start();
  while (forcedTriggers() < before + count) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(20);
  }
  return true;
}

bool TestMainWindowRun::isMarked(SequencerSet *set) {
  return window_probe::isMarked(set);
}

void TestMainWindowRun::addControllers() {
  new RecordingController(m_window.get());
  new SetPreviewController(m_window.get());
}

// ---------------------------------------------------------------------------

void TestMainWindowRun::openFailuresLeaveNoCamera_data() {
  QTest::addColumn<QByteArray>("population");  // INI text, empty: built-in cameras
  QTest::addColumn<qint64>("deviceId");
  QTest::addColumn<int>("failOrdinal");  // 0: none
  QTest::addColumn<int>("failSkip");
  QTest::addColumn<QString>("message");  // a prefix of the critical box's text

  QTest::newRow("no sequencer") << QByteArray() << qint64(1001) << 0 << 0
                                << "Vexo Sequencer is not supported for this camera model!";
  QTest::newRow("memory mode off")
      << QByteArray(
             "[camera.nomem]\nmodel = VX-NM\nserial = 77\ndevice_id = 5\n"
             "width = 640\nheight = 480\nsequencer = true\nmemory_mode = false\n")
      << qint64(5) << 0 << 0 << "Vexo Sequencer is only supported with Memory mode enabled!";
  // The camera object cannot be made: the library's text and code.
  QTest::newRow("open refused") << QByteArray() << qint64(1) << kOrdinalOpenCamera << 0 << "";
  // The camera opens, but the new sequencer's reset fails (after the
  // sequencer-support query).
  QTest::newRow("sequence reset refused")
      << QByteArray() << qint64(1) << kOrdinalSequencer << 1 << "";
}

void TestMainWindowRun::openFailuresLeaveNoCamera() {
  QFETCH(QByteArray, population);
  QFETCH(qint64, deviceId);
  QFETCH(int, failOrdinal);
  QFETCH(int, failSkip);
  QFETCH(QString, message);
  if (!population.isEmpty()) {
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(population);
    file.close();
    QVERIFY(m_session->reset(file.fileName()));
  }
  m_answerer->deviceId = deviceId;
  if (failOrdinal) m_session->control().failCall(failOrdinal, failSkip, 1, 3);
  m_window = makeWindow(deviceId);
  QCOMPARE(m_answerer->boxes.size(), 1);
  QCOMPARE(m_answerer->boxes.first().icon, QMessageBox::Critical);
  QCOMPARE(m_answerer->boxes.first().title, QStringLiteral("Vexo Sequencer"));
  if (message.isEmpty())
    QVERIFY2(m_answerer->boxes.first().text.endsWith(QStringLiteral("(3)")),
             qPrintable(m_answerer->boxes.first().text));
  else
    QCOMPARE(m_answerer->boxes.first().text, message);
  QVERIFY(!m_window->camera());
  QVERIFY(!m_window->sequencer());
  QVERIFY(!m_window->autoTriggerThread());
  QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("No camera opened"));
  // The camera was closed again: it can be opened at once.
  if (failOrdinal) {
    QSharedPointer<VexoCamera> again(new VexoCamera(int(deviceId)));
    QVERIFY(again->handle() > 0);
  }
  // Nothing that needs a camera is on; the commands without a camera do
  // nothing and show nothing.
  for (const char *name : {"action_run", "action_addsequence", "action_settings",
                           "action_imagesize", "action_save", "action_load"})
    QVERIFY2(!action(name)->isEnabled(), name);
  QVERIFY(action("action_opencamera")->isEnabled());
  m_answerer->clear();
  toggle(SequencerFeatureId::Exposure)->setChecked(true);
  action("action_addsequence")->trigger();
  action("action_saveCameraConfiguration")->trigger();
  action("action_loadCameraConfiguration")->trigger();
  action("actionAction_SingleForceTrigger")->trigger();
  QVERIFY(workspace()->sets().isEmpty());
  QCOMPARE(m_answerer->fileDialogs, 0);
  QVERIFY(!m_window->isConfigurationJobRunning());
}

void TestMainWindowRun::changeCameraAsksBeforeDiscarding() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure, SequencerFeatureId::Gain}, 2);
  const QWeakPointer<VexoCamera> camera = m_window->camera();  // not kept open here
  m_answerer->clear();
  m_answerer->questionAnswer = QMessageBox::No;
  action("action_opencamera")->trigger();
  QCOMPARE(m_answerer->texts(),
           QStringList{QStringLiteral("Do you want to discard your current Configuration?")});
  QCOMPARE(m_answerer->boxes.first().icon, QMessageBox::Information);
  QCOMPARE(m_answerer->cameraDialogs, 0);
  QCOMPARE(workspace()->sets().size(), 2);
  QCOMPARE(m_window->camera(), camera.toStrongRef());

  m_answerer->clear();
  m_answerer->questionAnswer = QMessageBox::Yes;
  m_answerer->deviceId = 2;
  QPointer<SequencerSet> oldBox = workspace()->sets().first();
  action("action_opencamera")->trigger();
  QVERIFY(!oldBox);
  QCOMPARE(m_answerer->cameraDialogs, 1);
  QVERIFY(workspace()->sets().isEmpty());
  QVERIFY(m_window->selectedFeatures().isEmpty());
  for (QToggleButton *button : m_window->findChildren<QToggleButton *>())
    QVERIFY(!button->isChecked());
  QVERIFY(m_window->camera());
  QCOMPARE(m_window->camera()->deviceId(), 2);
  QVERIFY(camera.isNull());  // closed before the next one opened
  QVERIFY(m_window->statusBar()->currentMessage().contains(QStringLiteral("VX-U50M")));

  // Without set boxes: no question, and the toggles keep their state.
  toggle(SequencerFeatureId::Flash)->setChecked(true);
  m_answerer->clear();
  m_answerer->deviceId = 1;
  action("action_opencamera")->trigger();
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  QVERIFY(toggle(SequencerFeatureId::Flash)->isChecked());
  QCOMPARE(m_window->camera()->deviceId(), 1);
}

void TestMainWindowRun::cancelledCameraChoiceKeepsTheCamera() {
  m_window = makeWindow();
  const auto camera = m_window->camera();
  QVERIFY(camera);
  m_answerer->deviceId = -1;
  action("action_opencamera")->trigger();
  QCOMPARE(m_window->camera(), camera);
  QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("No camera opened"));
  QVERIFY(action("action_run")->isEnabled());
}

void TestMainWindowRun::sameCameraCanBeChosenAgain() {
  // The previous camera (held by the window, its sequencer and its trigger
  // worker) is closed before the choice is opened again.
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 1);
  action("action_run")->setChecked(true);
  action("action_run")->setChecked(false);
  m_answerer->clear();
  action("action_opencamera")->trigger();
  QCOMPARE(m_answerer->texts(),
           QStringList{QStringLiteral("Do you want to discard your current Configuration?")});
  QVERIFY(m_window->camera());
  QCOMPARE(m_window->camera()->deviceId(), 1);
  QVERIFY(!m_window->autoTriggerThread()->isRunning());
}

void TestMainWindowRun::newAsksBeforeDiscarding() {
  m_window = makeWindow();
  action("action_new")->trigger();  // nothing to discard: no question
  QVERIFY(m_answerer->boxes.isEmpty());
  prepare({SequencerFeatureId::Gain}, 3);
  m_answerer->questionAnswer = QMessageBox::No;
  action("action_new")->trigger();
  QCOMPARE(workspace()->sets().size(), 3);
  QVERIFY(toggle(SequencerFeatureId::Gain)->isChecked());
  m_answerer->questionAnswer = QMessageBox::Yes;
  action("action_new")->trigger();
  QVERIFY(workspace()->sets().isEmpty());
  QVERIFY(!toggle(SequencerFeatureId::Gain)->isChecked());
  QVERIFY(m_window->selectedFeatures().isEmpty());
  QCOMPARE(m_answerer->boxes.size(), 2);
}

void TestMainWindowRun::featureTogglesAddAndRemoveEditors() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Flash, SequencerFeatureId::Exposure}, 2);
  QCOMPARE(m_window->selectedFeatures(),
           (QList<quint64>{SequencerFeatureId::Flash, SequencerFeatureId::Exposure}));
  for (SequencerSet *set : workspace()->sets()) QCOMPARE(set->properties().size(), 2);
  toggle(SequencerFeatureId::Gain)->setChecked(true);
  for (SequencerSet *set : workspace()->sets()) QCOMPARE(set->properties().size(), 3);
  toggle(SequencerFeatureId::Flash)->setChecked(false);
  QCOMPARE(m_window->selectedFeatures(),
           (QList<quint64>{SequencerFeatureId::Exposure, SequencerFeatureId::Gain}));
  for (SequencerSet *set : workspace()->sets()) QCOMPARE(set->properties().size(), 2);
  // A new set gets the editors in the order the features were switched on.
  action("action_addsequence")->trigger();
  QCOMPARE(workspace()->sets().last()->properties().size(), 2);
}

void TestMainWindowRun::addSetStopsAt32() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 31);
  QCOMPARE(workspace()->sets().size(), 31);
  action("action_addsequence")->trigger();
  QCOMPARE(workspace()->sets().size(), 32);
  QVERIFY(m_answerer->boxes.isEmpty());
  action("action_addsequence")->trigger();
  QCOMPARE(workspace()->sets().size(), 32);
  QCOMPARE(m_answerer->texts(),
           QStringList{QStringLiteral("Maximal Number of Sequencer Sets reached.")});
  QCOMPARE(m_answerer->boxes.first().icon, QMessageBox::Warning);
}

void TestMainWindowRun::deleteSetFollowsTheSelection() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 3);
  QAction *deleteSet = action("action_deleteset");
  QVERIFY(!deleteSet->isEnabled());
  deleteSet->trigger();  // no selection: nothing changes
  QCOMPARE(workspace()->sets().size(), 3);
  SequencerSet *second = workspace()->sets().at(1);
  QVERIFY(QMetaObject::invokeMethod(workspace(), "sequencerSetSelected",
                                    Q_ARG(SequencerSet *, second)));
  QVERIFY(deleteSet->isEnabled());
  deleteSet->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(workspace()->sets().size(), 2, kWaitMs);
  QCOMPARE(workspace()->sets().at(1)->number(), 1u);  // renumbered
  QVERIFY(QMetaObject::invokeMethod(workspace(), "sequencerSetSelected",
                                    Q_ARG(SequencerSet *, nullptr)));
  QVERIFY(!deleteSet->isEnabled());
}

void TestMainWindowRun::startNeedsAFeatureAndASet() {
  m_window = makeWindow();
  action("action_addsequence")->trigger();
  action("action_run")->setChecked(true);
  QCOMPARE(m_answerer->texts(),
           QStringList{QStringLiteral("Please select a property to run the Sequencer.")});
  QCOMPARE(m_answerer->boxes.first().icon, QMessageBox::Information);
  QVERIFY(!action("action_run")->isChecked());
  QVERIFY(action("action_addsequence")->isEnabled());
  QVERIFY(action("action_opencamera")->isEnabled());

  // A feature but no set: springs back without a message.
  m_answerer->questionAnswer = QMessageBox::Yes;
  action("action_new")->trigger();
  m_answerer->clear();
  toggle(SequencerFeatureId::Exposure)->setChecked(true);
  action("action_run")->setChecked(true);
  QVERIFY(m_answerer->boxes.isEmpty());
  QVERIFY(!action("action_run")->isChecked());
  QCOMPARE(action("action_run")->text(), QStringLiteral("Start Sequencer"));
  QVERIFY(action("action_addsequence")->isEnabled());
  QVERIFY(!action("action_capture")->isEnabled());
  QVERIFY(!m_window->autoTriggerThread()->isRunning());
}

void TestMainWindowRun::failedStartRunsNothing_data() {
  QTest::addColumn<QString>("refusal");
  QTest::newRow("no property") << "no property";
  QTest::newRow("no set") << "no set";
  QTest::newRow("open path, not started") << "path";
  QTest::newRow("camera refuses the sequence reset") << "camera";
}

// A Start that is refused or fails springs back inside its own signal: no
// run starts, so Record stays off, the previews take no frames and the
// window stays in Editing.
void TestMainWindowRun::failedStartRunsNothing() {
  QFETCH(QString, refusal);
  m_window = makeWindow();
  addControllers();
  QSignalSpy started(m_window.get(), &MainWindow::runStarted);
  QSignalSpy stopped(m_window.get(), &MainWindow::runStopped);
  if (refusal == "no property") {
    action("action_addsequence")->trigger();
    window_probe::closeRing(m_window.get());
  } else if (refusal == "no set") {
    toggle(SequencerFeatureId::Exposure)->setChecked(true);
  } else if (refusal == "path") {
    toggle(SequencerFeatureId::Exposure)->setChecked(true);
    for (int i = 0; i < 3; ++i) action("action_addsequence")->trigger();
    m_answerer->questionAnswer = QMessageBox::No;
  } else {
    prepare({SequencerFeatureId::Exposure}, 2);
    QVERIFY(m_session->control().failCall(kOrdinalSequencer, 0, 1, VEXO_IO_REQUEST_FAILED) == 0);
  }
  m_session->clearTrace();
  action("action_run")->setChecked(true);
  QVERIFY(!record()->isEnabled());
  QVERIFY(!previewsTap());
  QCOMPARE(started.count(), 0);
  QCOMPARE(stopped.count(), 0);
  QCOMPARE(m_window->runState(), RunState::Editing);
  QCOMPARE(runButtons(), (RunButtons{true, false, false, false, false}));
  QCOMPARE(action("action_run")->text(), QStringLiteral("Start Sequencer"));
  QVERIFY(action("action_addsequence")->isEnabled());
  if (refusal == "camera") {  // the failure really happened
    QVERIFY(m_session->calls("cl_sequencer")
                .first()
                .endsWith(QStringLiteral("= %1").arg(VEXO_IO_REQUEST_FAILED)));
  } else {  // refused before the GUI thread called the camera
    QStringList calls = SimulatorSession::names(m_session->trace());
    calls.removeAll(QStringLiteral("cl_wait_for_next_image"));  // the capture thread's
    QCOMPARE(calls, QStringList());
  }
  QTest::qWait(300);
  QVERIFY(!m_window->autoTriggerThread()->isRunning());
  QCOMPARE(m_session->calls("cl_force_trigger").size(), 0);
}

void TestMainWindowRun::pathIsCheckedBeforeStart_data() {
  QTest::addColumn<QList<int>>("nextSets");   // Set Next of boxes 0, 1, 2
  QTest::addColumn<QStringList>("problems");  // the question's lines; none: no question
  QTest::addColumn<QList<int>>("redBoxes");
  QTest::addColumn<bool>("startAnyway");
  QTest::newRow("closed ring") << QList<int>{1, 2, 0} << QStringList() << QList<int>() << true;
  const QString leaves = QStringLiteral(
      "Set 2 leads to set 3, which no box holds: the camera runs set 3 with its defaults.");
  QTest::newRow("leaves the sequence, started anyway")
      << QList<int>{1, 2, 3} << QStringList{leaves} << QList<int>{2} << true;
  QTest::newRow("leaves the sequence, not started")
      << QList<int>{1, 2, 3} << QStringList{leaves} << QList<int>{2} << false;
  QTest::newRow("loop without the start set")
      << QList<int>{1, 2, 1}
      << QStringList{"Set 2 leads back to set 1, a loop without the start set 0."} << QList<int>{2}
      << false;
  QTest::newRow("sets never reached") << QList<int>{0, 2, 1}
                                      << QStringList{"Set 1 is never reached from the start set 0.",
                                                     "Set 2 is never reached from the start set 0."}
                                      << QList<int>() << false;
}

// Start walks the boxes' paths as `vexo-sequence check` walks a file's:
// a path that leaves the sequence or misses sets is named in a question,
// the box whose Set Next breaks the ring shows it in red, and the user may
// start anyway: the camera then really runs the set no box holds.
void TestMainWindowRun::pathIsCheckedBeforeStart() {
  QFETCH(QList<int>, nextSets);
  QFETCH(QStringList, problems);
  QFETCH(QList<int>, redBoxes);
  QFETCH(bool, startAnyway);
  m_window = makeWindow();
  toggle(SequencerFeatureId::Exposure)->setChecked(true);
  for (int i = 0; i < 3; ++i) action("action_addsequence")->trigger();
  const QList<SequencerSet *> boxes = workspace()->sets();
  for (int i = 0; i < 3; ++i) window_probe::nextSetBox(boxes[i])->setCurrentIndex(nextSets[i]);
  FrameSets frames;
  const TapOnCamera tap(m_window->camera(), &frames);
  m_answerer->clear();
  m_answerer->questionAnswer = startAnyway ? QMessageBox::Yes : QMessageBox::No;
  m_session->clearTrace();
  action("action_run")->setChecked(true);

  if (problems.isEmpty()) {
    QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  } else {
    QCOMPARE(m_answerer->boxes.size(), 1);
    // The window's question style: Yes and No on an information box.
    QCOMPARE(m_answerer->boxes[0].icon, QMessageBox::Information);
    QCOMPARE(m_answerer->boxes[0].title, QStringLiteral("Vexo Sequencer"));
    const QString text = m_answerer->boxes[0].text;
    for (const QString &line : problems)
      QVERIFY2(text.contains(QLatin1Char('\n') + line + QLatin1Char('\n')), qPrintable(text));
    QVERIFY2(text.endsWith(QLatin1String("Start the Sequencer anyway?")), qPrintable(text));
  }
  const QString cleanLook = window_probe::nextSetBox(boxes[0])->styleSheet();
  for (int i = 0; i < 3; ++i) {
    QComboBox *next = window_probe::nextSetBox(boxes[i]);
    if (redBoxes.contains(i)) {
      QVERIFY2(problems.contains(next->toolTip()), qPrintable(next->toolTip()));
      QVERIFY(next->styleSheet() != cleanLook);
    } else {
      QCOMPARE(next->toolTip(), next->currentText());  // the entry, as ever
      QCOMPARE(next->styleSheet(), cleanLook);
    }
  }
  const bool runs = problems.isEmpty() || startAnyway;
  QCOMPARE(action("action_run")->isChecked(), runs);
  QCOMPARE(m_window->isRunning(), runs);
  if (!runs) {
    // Nothing reached the camera.
    QCOMPARE(m_session->calls("cl_sequencer"), QStringList());
    QCOMPARE(runButtons(), (RunButtons{true, false, false, false, false}));
  } else if (nextSets[2] == 3) {
    // The camera goes where the path leads: set 3, which no box holds.
    QVERIFY(QTest::qWaitFor([&] { return frames.sets().contains(3); }, 60000));
  } else {
    QVERIFY(QTest::qWaitFor([&] { return frames.sets().size() == 3; }, 60000));
    QCOMPARE(frames.sets(), (QSet<int>{0, 1, 2}));
  }
  action("action_run")->setChecked(false);
  // A new choice of Set Next takes the red off; the next Start checks again.
  for (int i : redBoxes) {
    QComboBox *next = window_probe::nextSetBox(boxes[i]);
    next->setCurrentIndex(0);
    QCOMPARE(next->toolTip(), next->currentText());
    QCOMPARE(next->styleSheet(), cleanLook);
  }
}

void TestMainWindowRun::startAndStopTraffic() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 2);
  auto worker = m_window->autoTriggerThread();
  m_session->clearTrace();
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  // The worker's software triggers come from its own thread at any moment;
  // the calls of the GUI thread are compared here.
  QStringList tokens = trafficTokens(m_session->trace());
  tokens.removeAll("force");
  // Path writes and reads carry their values, the exposure setter the
  // editor's value; compare the commands.
  for (QString &token : tokens) {
    if (token.startsWith("seq 15 ") || token.startsWith("seq 16 ")) token.truncate(6);
    if (token.startsWith("exposure ")) token = "exposure";
  }
  // A trigger-mode switch keeps live capture: it is stopped and restarted
  // around the switch.
  QStringList expected{"fps 5", "seq 6", "live off", "trigger 4098", "live on", "seq 3 1"};
  for (quint32 id : sequencerFeatures.keys())
    expected << QStringLiteral("seq 20 %1").arg(id) << "seq 22 0";
  for (int set = 0; set < 2; ++set) {
    expected << QStringLiteral("seq 13 %1").arg(set) << "seq 20 1"
             << "seq 23";
    if (set == 0)
      expected << "seq 20 1"
               << "seq 22 1";  // off for the sequence until now
    expected << "exposure"
             << "seq 15"
             << "seq 16"
             << "seq 10";
  }
  expected << "live off"
           << "trigger 4104"
           << "live on"
           << "seq 3 0";
  // The Live handler runs once, through the action's signal: a second run
  // would restart live capture under the trigger worker it just started.
  expected << "live off"
           << "trigger 4098"
           << "seq 1 1"
           << "live on";
  QVERIFY(sameTokens(tokens, expected));
  QCOMPARE(action("action_run")->text(), QStringLiteral("Stop Sequencer"));
  QTRY_VERIFY_WITH_TIMEOUT(forcedTriggers() >= 1, kWaitMs);  // the worker runs

  m_session->clearTrace();
  action("action_run")->setChecked(false);
  tokens = trafficTokens(m_session->trace());
  tokens.removeAll("force");
  // The marks go without a camera call; Live off once: sequencer mode off,
  // then the trigger mode with live capture stopped and restarted around it.
  QVERIFY(sameTokens(tokens, {"fps 30", "seq 1 0", "live off", "trigger 4104", "live on"}));
  QCOMPARE(action("action_run")->text(), QStringLiteral("Start Sequencer"));
  QCOMPARE(worker->interval(), quint64(100));  // 30 frames per second → 100 ms
}

void TestMainWindowRun::stateTable() {
  m_window = makeWindow(-1);
  QCOMPARE(runButtons(), (RunButtons{false, false, false, false, false}));  // no camera yet
  m_window.reset();
  m_window = makeWindow();
  prepare({SequencerFeatureId::Gain}, 2);
  const RunButtons editing{true, false, false, false, false};
  const RunButtons runningLive{true, true, true, true, false};
  const RunButtons runningSingle{true, true, true, false, true};
  QCOMPARE(runButtons(), editing);
  QCOMPARE(m_window->runState(), RunState::Editing);
  action("action_run")->setChecked(true);
  QCOMPARE(runButtons(), runningLive);
  QCOMPARE(m_window->runState(), RunState::RunningLive);
  QVERIFY(m_window->autoTriggerThread()->isRunning());
  // The editing group is off while running; the Camera menu stays usable.
  for (const char *name : {"action_addsequence", "action_load", "action_new", "action_save",
                           "action_opencamera", "action_deleteset"})
    QVERIFY2(!action(name)->isEnabled(), name);
  QVERIFY(action("action_settings")->isEnabled());
  QVERIFY(!toggle(SequencerFeatureId::Exposure)->isEnabled());
  action("action_capture")->setChecked(false);
  QCOMPARE(runButtons(), runningSingle);
  QCOMPARE(m_window->runState(), RunState::RunningSingleTrigger);
  action("action_capture")->setChecked(true);
  QCOMPARE(runButtons(), runningLive);
  action("action_capture")->setChecked(false);
  action("action_run")->setChecked(false);
  QCOMPARE(runButtons(), editing);
  QVERIFY(action("action_addsequence")->isEnabled());
  QVERIFY(toggle(SequencerFeatureId::Exposure)->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->autoTriggerThread()->isRunning(), kWaitMs);

  // Camera removed during a run: Start disabled and unchecked, Live and
  // Trigger left as they were; reconnected: back to editing.
  action("action_run")->setChecked(true);
  m_session->control().unplug(1);
  QTRY_VERIFY_WITH_TIMEOUT(m_window->isCameraRemoved(), kWaitMs);
  QCOMPARE(runButtons(), (RunButtons{false, false, true, true, false}));
  QCOMPARE(m_window->runState(), RunState::CameraRemoved);
  m_session->control().plug(1);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isCameraRemoved(), kWaitMs);
  QCOMPARE(runButtons(), editing);

  // Removed during a run, then another camera chosen before the first one
  // came back: the new camera starts in the editing state.
  action("action_run")->setChecked(true);
  m_session->control().unplug(1);
  QTRY_VERIFY_WITH_TIMEOUT(m_window->isCameraRemoved(), kWaitMs);
  m_answerer->deviceId = 2;
  action("action_opencamera")->trigger();  // answered Yes: the boxes go
  QCOMPARE(m_window->camera()->deviceId(), 2);
  QVERIFY(!m_window->isCameraRemoved());
  QCOMPARE(runButtons(), editing);
}

void TestMainWindowRun::singleTriggerArmsOnce() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 3);
  action("action_run")->setChecked(true);
  action("action_capture")->setChecked(false);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->autoTriggerThread()->isRunning(), kWaitMs);
  m_session->clearTrace();
  action("actionAction_SingleForceTrigger")->trigger();
  QStringList tokens = trafficTokens(m_session->trace());
  QVERIFY(tokens.contains("seq 6"));  // the sequence is written once
  QVERIFY(tokens.contains("seq 1 1"));
  QCOMPARE(tokens.last(), QStringLiteral("force"));
  // The display takes a frame at most every 30 ms, counted from the live
  // restart: a user's second click comes later than that.
  QTest::qWait(100);
  m_session->clearTrace();
  action("actionAction_SingleForceTrigger")->trigger();
  QCOMPARE(trafficTokens(m_session->trace()), QStringList{"force"});  // armed: one trigger
  QTRY_COMPARE_WITH_TIMEOUT(markedSets().size(), 1, kWaitMs);
  // The next Live change switches the single-trigger sequencer mode off first.
  m_session->clearTrace();
  action("action_run")->setChecked(false);
  QVERIFY(trafficTokens(m_session->trace()).contains("seq 1 0"));
  QCOMPARE(runButtons(), (RunButtons{true, false, false, false, false}));
  QTRY_VERIFY_WITH_TIMEOUT(markedSets().isEmpty(), kWaitMs);
}

void TestMainWindowRun::triggerPeriodFollowsTheFrameRate_data() {
  QTest::addColumn<double>("fps");
  QTest::addColumn<quint64>("period");
  QTest::newRow("25 fps") << 25.0 << quint64(100);
  QTest::newRow("10 fps") << 10.0 << quint64(100);
  QTest::newRow("5 fps") << 5.0 << quint64(200);
  QTest::newRow("4 fps") << 4.0 << quint64(250);
  QTest::newRow("0.5 fps") << 0.5 << quint64(2000);
  QTest::newRow("0 keeps") << 0.0 << quint64(0);
  QTest::newRow("negative keeps") << -3.0 << quint64(0);
  QTest::newRow("NaN keeps") << std::numeric_limits<double>::quiet_NaN() << quint64(0);
}

void TestMainWindowRun::triggerPeriodFollowsTheFrameRate() {
  QFETCH(double, fps);
  QFETCH(quint64, period);
  m_window = makeWindow();
  auto worker = m_window->autoTriggerThread();
  QCOMPARE(worker->interval(), quint64(200));  // 1000 / 5.0 at open
  m_window->onFramerateChanged(4.0);
  QCOMPARE(worker->interval(), quint64(250));
  m_window->onFramerateChanged(fps);
  QCOMPARE(worker->interval(), period ? period : quint64(250));
  QCOMPARE(MainWindow::triggerPeriodMs(fps), period);
  // The camera reports its rate whenever it is set.
  m_window->camera()->setFramerate(25.0);
  QCOMPARE(worker->interval(), quint64(100));
}

void TestMainWindowRun::activeSetIsMarkedAndClearedOnStop() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 3);
  // Without sequencer mode no set is marked.
  m_window->onActiveSetChanged(1);
  QVERIFY(markedSets().isEmpty());
  action("action_run")->setChecked(true);
  QTRY_VERIFY_WITH_TIMEOUT(markedSets().size() == 1, kWaitMs);
  m_window->onActiveSetChanged(2);
  QCOMPARE(markedSets(), QList<int>{2});
  m_window->onActiveSetChanged(7);  // a number without a box: none marked
  QCOMPARE(markedSets(), QList<int>{});
  action("action_run")->setChecked(false);
  QVERIFY(markedSets().isEmpty());
  QTest::qWait(300);  // frames still queued are not marked any more
  QVERIFY(markedSets().isEmpty());
}

void TestMainWindowRun::unplugAndReplug_data() {
  QTest::addColumn<QString>("state");
  QTest::newRow("idle") << "idle";
  QTest::newRow("running live") << "live";
  QTest::newRow("single trigger") << "single";
  QTest::newRow("acquisition dialog open") << "dialog";
  QTest::newRow("configuration job") << "job";
}

void TestMainWindowRun::unplugAndReplug() {
  QFETCH(QString, state);
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure, SequencerFeatureId::Gain}, 3);
  QTemporaryDir files;
  if (state == "live" || state == "single") {
    action("action_run")->setChecked(true);
    QVERIFY(waitForTriggers(1));
    if (state == "single") {
      action("action_capture")->setChecked(false);
      action("actionAction_SingleForceTrigger")->trigger();
    }
  } else if (state == "dialog") {
    action("action_settings")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<AcquisitionDialog *>(), kWaitMs);
  } else if (state == "job") {
    m_answerer->fileNames.enqueue(files.filePath("camera"));
    action("action_saveCameraConfiguration")->trigger();
  }
  m_answerer->clear();
  m_session->control().unplug(1);
  QTRY_VERIFY_WITH_TIMEOUT(m_window->isCameraRemoved(), kWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(
      m_answerer->texts().contains("Camera removed!\nPlease reconnect the Camera."), kWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kWaitMs);
  QVERIFY(!action("action_run")->isChecked());
  QVERIFY(!action("action_run")->isEnabled());
  QVERIFY(!action("action_addsequence")->isEnabled());
  QVERIFY(!action("action_deleteset")->isEnabled());
  QVERIFY(!toggle(SequencerFeatureId::Exposure)->isEnabled());
  QVERIFY(action("action_opencamera")->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->autoTriggerThread()->isRunning(), kWaitMs);
  const int triggers = forcedTriggers();
  QTest::qWait(500);
  QCOMPARE(forcedTriggers(), triggers);  // no software triggers any more
  QVERIFY(markedSets().isEmpty());
  // One box tells of the removal; the refusals of the removed camera add
  // none (a configuration job cut short reports its own failure).
  const QString removed = QStringLiteral("Camera removed!\nPlease reconnect the Camera.");
  QCOMPARE(m_answerer->texts().count(removed), 1);
  if (state != "job") QCOMPARE(m_answerer->texts(), QStringList{removed});

  m_session->control().plug(1);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isCameraRemoved(), kWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(m_answerer->texts().contains("Camera reconnected."), kWaitMs);
  QCOMPARE(runButtons(), (RunButtons{true, false, false, false, false}));
  QVERIFY(action("action_addsequence")->isEnabled());
  QVERIFY(toggle(SequencerFeatureId::Exposure)->isEnabled());
  // The sequence runs again.
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  QVERIFY(waitForTriggers(2));
  QTRY_VERIFY_WITH_TIMEOUT(markedSets().size() == 1, kWaitMs);
}

void TestMainWindowRun::replugWithTheCommandLineTool() {
  const QString tool = qEnvironmentVariable("VEXO_SIM_TOOL");
  if (tool.isEmpty()) QSKIP("VEXO_SIM_TOOL is not set");
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 2);
  action("action_run")->setChecked(true);
  QVERIFY(waitForTriggers(1));
  QCOMPARE(QProcess::execute(tool, {"unplug", "1"}), 0);
  QTRY_VERIFY_WITH_TIMEOUT(m_window->isCameraRemoved(), kWaitMs);
  QVERIFY(!action("action_run")->isChecked());
  QCOMPARE(QProcess::execute(tool, {"plug", "1"}), 0);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isCameraRemoved(), kWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(m_answerer->texts().contains("Camera reconnected."), kWaitMs);
  action("action_run")->setChecked(true);
  QVERIFY(waitForTriggers(2));
}

void TestMainWindowRun::cameraBackDuringAJobEndsTheRun_data() {
  QTest::addColumn<bool>("singleTrigger");
  QTest::newRow("running live") << false;
  QTest::newRow("single trigger armed") << true;
}

// The camera is pulled out and put back while a configuration job holds the
// window, so that both events are handled after the job, with the camera
// already back. It came back power-cycled: it runs no sequence any more,
// whatever it answers now. The run ends (Record off, previews detached,
// marks cleared, trigger worker stopped), the window is back in Editing,
// and the next Start writes the whole sequence again.
void TestMainWindowRun::cameraBackDuringAJobEndsTheRun() {
  QFETCH(bool, singleTrigger);
  m_window = makeWindow();
  addControllers();
  prepare({SequencerFeatureId::Exposure}, 3);
  QSignalSpy stopped(m_window.get(), &MainWindow::runStopped);
  action("action_run")->setChecked(true);
  QVERIFY(waitForTriggers(1));
  if (singleTrigger) {
    action("action_capture")->setChecked(false);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->autoTriggerThread()->isRunning(), kWaitMs);
    action("actionAction_SingleForceTrigger")->trigger();
    QCOMPARE(m_window->runState(), RunState::RunningSingleTriggerArmed);
  }
  QTRY_VERIFY_WITH_TIMEOUT(markedSets().size() == 1, kWaitMs);
  QVERIFY(record()->isEnabled());
  QVERIFY(previewsTap());

  const QSharedPointer<VexoCamera> camera = m_window->camera();
  QSignalSpy removed(camera.data(), &VexoCamera::cameraRemoved);
  QSignalSpy reconnected(camera.data(), &VexoCamera::cameraReconnected);
  QVERIFY(m_session->control().holdCall(kOrdinalParameterSet, 1) == 0);
  QTemporaryDir files;
  m_answerer->fileNames.enqueue(files.filePath("camera.ini"));
  action("action_saveCameraConfiguration")->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(m_session->control().heldCalls(kOrdinalParameterSet) == 1, kWaitMs);
  m_session->control().unplug(1);
  QTRY_VERIFY_WITH_TIMEOUT(removed.count() == 1, kWaitMs);
  m_session->control().plug(1);
  QTRY_VERIFY_WITH_TIMEOUT(reconnected.count() == 1, kWaitMs);
  // A power-cycled camera holds no sequence and is out of sequencer mode
  // (vexo_api.h); put so here as well, whatever the simulator's replug
  // keeps of the sequencer's memory.
  int32_t off = 0;
  QCOMPARE(cl_sequencer(camera->handle(), VEXO_SEQ_SET_MODE, &off, sizeof off), 0);
  QCOMPARE(cl_sequencer(camera->handle(), VEXO_SEQ_RESET, nullptr, 0), 0);
  QVERIFY(m_session->control().holdCall(kOrdinalParameterSet, 0) == 0);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kWaitMs);

  QTRY_VERIFY_WITH_TIMEOUT(m_answerer->texts().contains("Camera reconnected."), kWaitMs);
  QVERIFY(m_answerer->texts().contains("Camera removed!\nPlease reconnect the Camera."));
  QCOMPARE(m_window->runState(), RunState::Editing);
  QCOMPARE(runButtons(), (RunButtons{true, false, false, false, false}));
  QVERIFY(action("action_addsequence")->isEnabled());
  QVERIFY(!record()->isEnabled());
  QVERIFY(!previewsTap());
  QCOMPARE(stopped.count(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->autoTriggerThread()->isRunning(), kWaitMs);
  QTest::qWait(300);  // frames still queued mark nothing
  QVERIFY(markedSets().isEmpty());

  // The next Start writes the sequence into the camera again, and it runs.
  m_session->clearTrace();
  action("action_run")->setChecked(true);
  const QStringList tokens = trafficTokens(m_session->trace());
  QVERIFY(tokens.contains("seq 6"));
  QCOMPARE(tokens.count("seq 10"), 3);  // each set stored
  QVERIFY(tokens.contains("seq 1 1"));
  QVERIFY(record()->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(markedSets().size() == 1, kWaitMs);
  action("action_run")->setChecked(false);
}

void TestMainWindowRun::dialogsFollowTheSequencerMode() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 2);
  auto groups = [](QWidget *dialog, const char *name) {
    return dialog->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled();
  };
  action("action_settings")->trigger();
  auto *acquisition = m_window->findChild<AcquisitionDialog *>();
  QVERIFY(acquisition);
  QCOMPARE(acquisition->windowModality(), Qt::WindowModal);
  QVERIFY(groups(acquisition, "pixelclock_box") && groups(acquisition, "exposure_box") &&
          groups(acquisition, "framerate_box"));
  acquisition->close();
  action("action_imagesize")->trigger();
  auto *imageSize = m_window->findChild<ImageSizeDialog *>();
  QVERIFY(imageSize);
  QVERIFY(groups(imageSize, "profile") && groups(imageSize, "groupBox") &&
          groups(imageSize, "groupBox_2"));
  imageSize->close();
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<ImageSizeDialog *>(), kWaitMs);

  action("action_run")->setChecked(true);
  action("action_settings")->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(m_window->findChildren<AcquisitionDialog *>().size(), 1, kWaitMs);
  acquisition = m_window->findChild<AcquisitionDialog *>();
  QVERIFY(!groups(acquisition, "pixelclock_box"));
  QVERIFY(!groups(acquisition, "exposure_box"));
  QVERIFY(groups(acquisition, "framerate_box"));
  acquisition->close();
  action("action_imagesize")->trigger();
  imageSize = m_window->findChild<ImageSizeDialog *>();
  QVERIFY(!groups(imageSize, "profile"));
  QVERIFY(!groups(imageSize, "groupBox"));
  QVERIFY(!groups(imageSize, "groupBox_2"));
  imageSize->close();
}

void TestMainWindowRun::closingWhileRunningJoinsEveryThread() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 2);
  action("action_run")->setChecked(true);
  QVERIFY(waitForTriggers(1));
  QPointer<VexoCamera> camera = m_window->camera().data();
  QWeakPointer<VexoAutoTriggerThread> worker = m_window->autoTriggerThread();
  QVERIFY(m_window->close());
  m_window.reset();
  QVERIFY(!camera);  // closed with the window
  QVERIFY(worker.isNull());
  // The camera was released: it opens again at once.
  QSharedPointer<VexoCamera> again(new VexoCamera(1));
  QVERIFY(again->handle() > 0);
}

void TestMainWindowRun::longRunFollowsTheRing() {
  m_window = makeWindow();
  prepare(sequencerFeatures.keys(), 32);
  QCOMPARE(workspace()->sets().size(), 32);
  QList<int> shown;
  bool markFollowed = true;
  // Checked after the window has handled each shown picture (connected
  // after its own connection): exactly the box of the picture's set carries
  // the mark.
  connect(m_window->findChild<QDisplayWidget *>("cameraview"), &QDisplayWidget::pictureShown, this,
          [&](int set) {
            shown << set;
            if (markedSets() != QList<int>{set}) markFollowed = false;
          });
  FrameSets frames;
  const TapOnCamera tap(m_window->camera(), &frames);
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  // Three rounds of the ring at one frame per 200 ms take 20 s; the bound
  // is for a busy machine under ThreadSanitizer.
  QVERIFY(QTest::qWaitFor([&] { return frames.frames().size() >= 100; }, 300000));
  action("action_run")->setChecked(false);
  QVERIFY(markFollowed);
  QVERIFY(!shown.isEmpty());
  // Along the ring 0, 1, ..., 31, 0, ... at the frames' own numbers: each
  // frame's set is one on from the last frame's for each frame number in
  // between (however many frames the display gate let through).
  const QList<FrameSets::Frame> taken = frames.frames();
  for (int i = 1; i < taken.size(); ++i) {
    const quint64 frameStep = taken[i].number - taken[i - 1].number;
    const int setStep = (taken[i].set - taken[i - 1].set + 32) % 32;
    QVERIFY2(taken[i].number > taken[i - 1].number && int(frameStep % 32) == setStep,
             qPrintable(QStringLiteral("frame %1 set %2 -> frame %3 set %4")
                            .arg(taken[i - 1].number)
                            .arg(taken[i - 1].set)
                            .arg(taken[i].number)
                            .arg(taken[i].set)));
  }
  QCOMPARE(frames.sets().size(), 32);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->autoTriggerThread()->isRunning(), kWaitMs);
  QVERIFY(markedSets().isEmpty());
  m_window.reset();
  QVERIFY(QThreadPool::globalInstance()->activeThreadCount() == 0);
}

QTEST_MAIN(TestMainWindowRun)
#include "tst_mainwindow_run.moc"
