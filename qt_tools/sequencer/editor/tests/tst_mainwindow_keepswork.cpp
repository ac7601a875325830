// tst_mainwindow_keepswork.cpp - the main window keeps the user's work and
// leaves the camera usable on everyday paths, driven as a user would against
// the simulator: set values survive rate changes, runs and files; a file's
// ring survives set numbers that are not 0..n-1; nothing changes the camera
// while a configuration job runs; the feature toggles tell the truth; a
// failed load gives the image back; Stop clears every mark; Start's first
// trigger counts.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSignalBlocker>
#include <QThreadPool>
#include <cstring>
#include <memory>

#include "imagebrightness.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "mainwindowharness.h"
#include "properties/exposure.h"
#include "properties/path.h"
#include "qtogglebutton.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "simulatorsession.h"
#include "styles.h"
#include "vexoautotriggerthread.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

constexpr int kOrdinalSequencer = 538;
constexpr int kOrdinalParameterSet = 510;

bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QFile::WriteOnly | QFile::Truncate) && file.write(bytes) == bytes.size();
}

// A sequence of the colour USB camera with exposure enabled: sets
// `numbers[i]` with exposure `5 * (i + 1)` ms, each leading to `next[i]`,
// starting at numbers[0].
QByteArray sequenceFile(const QList<int> &numbers, const QList<int> &next) {
  QByteArray xml = "<?xml version=\"1.0\"?>\n<vexo_sequence format=\"1\" model=\"VX-U13C\">\n";
  xml += QStringLiteral("  <start_set>%1</start_set>\n").arg(numbers.first()).toUtf8();
  xml +=
      "  <features exposure=\"1\" gain=\"0\" aoi_offset_x=\"0\" aoi_offset_y=\"0\" flash=\"0\" "
      "/>\n";
  for (int i = 0; i < numbers.size(); ++i) {
    xml += QStringLiteral(
               "  <set number=\"%1\">\n    <exposure ms=\"%2\" />\n"
               "    <gain master=\"0\" red=\"0\" green=\"0\" blue=\"0\" />\n"
               "    <aoi_offset x=\"0\" y=\"0\" />\n"
               "    <flash mode=\"0\" duration=\"0\" delay=\"0\" />\n"
               "    <path next=\"%3\" trigger_source=\"1\" />\n  </set>\n")
               .arg(numbers[i])
               .arg(5 * (i + 1))
               .arg(next[i])
               .toUtf8();
  }
  return xml + "</vexo_sequence>\n";
}

}  // namespace

class TestMainWindowKeepsWork : public QObject, private MainWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void exposureSurvivesRunsAndFiles();
  void loadKeepsTheFilesRing();
  void configurationJobHoldsEveryCameraCommand_data();
  void configurationJobHoldsEveryCameraCommand();
  void togglesFollowTheSelectedFeatures();
  void failedLoadGivesTheImageBack_data();
  void failedLoadGivesTheImageBack();
  void stopClearsTheMarkFromEveryRunningState_data();
  void stopClearsTheMarkFromEveryRunningState();
  void firstTriggerAfterStartCounts();

 private:
  QDoubleSpinBox *exposureBox(SequencerSet *set) const;
  Properties::Path *pathEditor(SequencerSet *set) const;
  // Set numbers of the frames shown while waiting for `count` of them.
  QList<int> watchActiveSets(int count);
};

void TestMainWindowKeepsWork::initTestCase() {
  if (!startSession()) QFAIL(sessionError());
}

void TestMainWindowKeepsWork::init() {
  resetWorldWithFiles();
}

// A job held in the simulator is let go before the window goes, and every
// job has ended before the next test. The files directory stays until the
// next init() replaces it.
void TestMainWindowKeepsWork::cleanup() {
  m_session->control().holdCall(kOrdinalParameterSet, 0);
  m_window.reset();
  m_answerer.reset();
  QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
}

QDoubleSpinBox *TestMainWindowKeepsWork::exposureBox(SequencerSet *set) const {
  return window_probe::exposureBox(set);
}

Properties::Path *TestMainWindowKeepsWork::pathEditor(SequencerSet *set) const {
  return qobject_cast<Properties::Path *>(set->pathProperty());
}

QList<int> TestMainWindowKeepsWork::watchActiveSets(int count) {
  QList<int> reported;
  // The connection dies with this receiver, and with it the reports still
  // queued: none can reach `reported` after this returns.
  QObject receiver;
  connect(m_window->camera().data(), &VexoCamera::activeSetChanged, &receiver,
          [&](int set) { reported << set; });
  (void)QTest::qWaitFor([&] { return reported.size() >= count; }, 60000);
  return reported;
}

// ---------------------------------------------------------------------------

// An 80 ms set is longer than a 30 fps frame, the live rate between runs: it
// survives Start, Stop, Save, New, Load and Start, and the frames of that set
// are exposed 80 ms.
void TestMainWindowKeepsWork::exposureSurvivesRunsAndFiles() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 2);
  QList<SequencerSet *> sets = workspace()->sets();
  exposureBox(sets[0])->setValue(80.0);
  exposureBox(sets[1])->setValue(5.0);
  // Set 1 leads back to Set 0, as the user chooses it.
  auto *next = qobject_cast<QComboBox *>(pathEditor(sets[1])->rows().value(3).second);
  QVERIFY(next);
  next->setCurrentIndex(0);

  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  watchActiveSets(2);
  action("action_run")->setChecked(false);
  QCOMPARE(m_window->camera()->framerate(), 30.0);
  // The box keeps 80 ms and says that the camera cannot take it at 30 fps.
  auto *editor = qobject_cast<Properties::Exposure *>(sets[0]->properties().first());
  QVERIFY(editor);
  QCOMPARE(exposureBox(sets[0])->value(), 80.0);
  QVERIFY(editor->isOutOfLiveRange());
  QVERIFY(!exposureBox(sets[0])->toolTip().isEmpty());
  QCOMPARE(exposureBox(sets[1])->value(), 5.0);
  QVERIFY(!qobject_cast<Properties::Exposure *>(sets[1]->properties().first())->isOutOfLiveRange());

  const QString file = m_files->filePath("long.xml");
  m_answerer->fileNames.enqueue(file);
  action("action_save")->trigger();
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  QFile saved(file);
  QVERIFY(saved.open(QFile::ReadOnly));
  QVERIFY2(saved.readAll().contains("ms=\"80\""), "the file holds 80 ms");
  action("action_new")->trigger();  // answered Yes
  QVERIFY(workspace()->sets().isEmpty());
  m_answerer->clear();
  m_answerer->fileNames.enqueue(file);
  action("action_load")->trigger();
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  sets = workspace()->sets();
  QCOMPARE(sets.size(), 2);
  QCOMPARE(exposureBox(sets[0])->value(), 80.0);
  QCOMPARE(exposureBox(sets[1])->value(), 5.0);

  // The next run: each set is written with its own exposure, at the run's
  // frame rate, the camera stores it, and the frames of Set 0 are the
  // brighter ones.
  m_session->clearTrace();
  QList<QPair<int, double>> frames;  // set, mean brightness
  int lastSet = -1;
  // Both connections (and the reports still queued) die with this receiver.
  QObject receiver;
  connect(m_window->camera().data(), &VexoCamera::activeSetChanged, &receiver,
          [&](int set) { lastSet = set; });
  connect(m_window->camera().data(), &VexoCamera::imageCaptured, &receiver,
          [&](QSharedPointer<QImage> image) {
            if (image && lastSet >= 0) frames << qMakePair(lastSet, meanBrightness(*image));
          });
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  QVERIFY(QTest::qWaitFor([&] { return frames.size() >= 6; }, 60000));
  action("action_run")->setChecked(false);
  const QStringList trace = m_session->trace();
  int rateAt = -1, writeAt = -1;
  for (int i = 0; i < trace.size(); ++i) {
    if (rateAt < 0 && trace[i].startsWith("cl_set_frame_rate(") && trace[i].contains(", 5)"))
      rateAt = i;
    if (writeAt < 0 && trace[i].startsWith("cl_exposure(") && trace[i].contains(", 12, 80)"))
      writeAt = i;
  }
  QVERIFY2(rateAt >= 0 && writeAt > rateAt, qPrintable(trace.join('\n')));
  const SequencerSetMap stored = m_window->sequencer()->readSets();
  double storedMs = 0.0;
  QVERIFY(stored.value(0).value(SequencerFeatureId::Exposure));
  std::memcpy(&storedMs, stored.value(0).value(SequencerFeatureId::Exposure)->data(),
              sizeof storedMs);
  QCOMPARE(storedMs, 80.0);
  double sum[2] = {0, 0};
  int count[2] = {0, 0};
  for (const auto &frame : frames) {
    if (frame.first < 0 || frame.first > 1) continue;
    sum[frame.first] += frame.second;
    ++count[frame.first];
  }
  QVERIFY(count[0] > 0 && count[1] > 0);
  const double long80 = sum[0] / count[0], short5 = sum[1] / count[1];
  QVERIFY2(long80 > 1.5 * short5,
           qPrintable(QStringLiteral("80 ms: %1, 5 ms: %2").arg(long80).arg(short5)));
}

// Sets numbered 3, 7 and 12 whose ring is 3 -> 12 -> 7 -> 3 load into boxes
// 0, 1 and 2 (ascending); the boxes' paths lead along the same ring, and
// Start runs the sets in that order.
void TestMainWindowKeepsWork::loadKeepsTheFilesRing() {
  m_window = makeWindow();
  const QString file = m_files->filePath("ring.xml");
  QVERIFY(writeFile(file, sequenceFile({3, 12, 7}, {12, 7, 3})));
  m_answerer->fileNames.enqueue(file);
  action("action_load")->trigger();
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  const QList<SequencerSet *> sets = workspace()->sets();
  QCOMPARE(sets.size(), 3);
  // Box 0 holds set 3 (5 ms), box 1 set 7 (15 ms), box 2 set 12 (10 ms).
  QCOMPARE(exposureBox(sets[0])->value(), 5.0);
  QCOMPARE(exposureBox(sets[1])->value(), 15.0);
  QCOMPARE(exposureBox(sets[2])->value(), 10.0);
  QCOMPARE(pathEditor(sets[0])->nextSet(), 2);
  QCOMPARE(pathEditor(sets[2])->nextSet(), 1);
  QCOMPARE(pathEditor(sets[1])->nextSet(), 0);

  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  const QList<int> reported = watchActiveSets(7);
  action("action_run")->setChecked(false);
  QVERIFY(reported.size() >= 7);
  // Along the ring 0 -> 2 -> 1 -> 0. A frame the display gate dropped on a
  // busy machine skips a set, so most steps, not all, must follow the ring.
  const QList<int> ring{0, 2, 1};
  int followed = 0;
  for (int i = 1; i < reported.size(); ++i) {
    const int from = ring.indexOf(reported[i - 1]), to = ring.indexOf(reported[i]);
    QVERIFY2(from >= 0 && to >= 0, qPrintable(QString::number(reported[i])));
    if ((to - from + 3) % 3 == 1) ++followed;
  }
  QVERIFY2(followed * 4 >= (reported.size() - 1) * 3,
           qPrintable(QStringLiteral("%1 of %2 steps").arg(followed).arg(reported.size() - 1)));
}

void TestMainWindowKeepsWork::configurationJobHoldsEveryCameraCommand_data() {
  QTest::addColumn<bool>("load");
  QTest::addColumn<bool>("running");
  QTest::newRow("save, editing") << false << false;
  QTest::newRow("load, editing") << true << false;
  // (A parameter set cannot be loaded while the sequencer runs; a save can.)
  QTest::newRow("save, running") << false << true;
}

// While a configuration job is inside the camera library (held there by the
// simulator), every command that touches the camera is disabled and does
// nothing; they come back as they were when the job ends.
void TestMainWindowKeepsWork::configurationJobHoldsEveryCameraCommand() {
  QFETCH(bool, load);
  QFETCH(bool, running);
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure, SequencerFeatureId::Gain}, 2);
  const QString file = m_files->filePath("camera.ini");
  QVERIFY(m_window->camera());
  m_window->camera()->parameterSetSave(file);
  if (running) {
    action("action_run")->setChecked(true);
    QVERIFY(action("action_run")->isChecked());
    watchActiveSets(1);
  }
  const char *names[] = {"action_opencamera",
                         "action_new",
                         "action_load",
                         "action_save",
                         "action_addsequence",
                         "action_deleteset",
                         "action_run",
                         "action_capture",
                         "actionAction_SingleForceTrigger",
                         "action_settings",
                         "action_imagesize",
                         "action_saveCameraConfiguration",
                         "action_loadCameraConfiguration"};
  QMap<QString, bool> before;
  for (const char *name : names) before.insert(name, action(name)->isEnabled());
  const bool togglesBefore = toggle(SequencerFeatureId::Flash)->isEnabled();

  QVERIFY(m_session->control().holdCall(kOrdinalParameterSet, 1) == 0);
  // A save goes to a new file (an existing one would be asked about).
  m_answerer->fileNames.enqueue(load ? file : m_files->filePath("saved.ini"));
  action(load ? "action_loadCameraConfiguration" : "action_saveCameraConfiguration")->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(m_session->control().heldCalls(kOrdinalParameterSet) == 1, 20000);
  QVERIFY(m_window->isConfigurationJobRunning());

  m_answerer->clear();
  m_session->clearTrace();
  for (const char *name : names) {
    QVERIFY2(!action(name)->isEnabled(), name);
    action(name)->trigger();
  }
  QTest::mouseClick(toggle(SequencerFeatureId::Flash), Qt::LeftButton);
  QVERIFY(!toggle(SequencerFeatureId::Flash)->isChecked());
  QVERIFY(!m_window->findChild<SequencerWorkspaceView *>("gv_main")->isEnabled());
  QCOMPARE(action("action_run")->isChecked(), running);
  QCOMPARE(action("action_capture")->isChecked(), running);
  QCOMPARE(workspace()->sets().size(), 2);
  QCOMPARE(m_answerer->fileDialogs + m_answerer->cameraDialogs + m_answerer->boxes.size(), 0);
  // The GUI thread made no camera call: what the trace holds comes from the
  // capture thread and the trigger worker.
  QStringList guiCalls = SimulatorSession::names(m_session->trace());
  for (const char *workerCall : {"cl_wait_for_next_image", "cl_get_image_info",
                                 "cl_inquire_image_mem", "cl_unlock_buffer", "cl_force_trigger"})
    guiCalls.removeAll(QString::fromLatin1(workerCall));
  QVERIFY2(guiCalls.isEmpty(), qPrintable(guiCalls.join(' ')));

  QVERIFY(m_session->control().holdCall(kOrdinalParameterSet, 0) == 0);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), 20000);
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  for (const char *name : names) QCOMPARE(action(name)->isEnabled(), before.value(name));
  QCOMPARE(toggle(SequencerFeatureId::Flash)->isEnabled(), togglesBefore);
  QVERIFY(m_window->findChild<SequencerWorkspaceView *>("gv_main")->isEnabled());
  if (running) {
    // The run goes on after the job.
    QCOMPARE(watchActiveSets(2).size(), 2);
    action("action_run")->setChecked(false);
  }
}

// Without a camera the toggles are off and stay off; once a camera is open
// they show exactly the selected features.
void TestMainWindowKeepsWork::togglesFollowTheSelectedFeatures() {
  m_window = makeWindow(-1);  // the first choice is cancelled
  QVERIFY(!m_window->camera());
  QToggleButton *exposure = toggle(SequencerFeatureId::Exposure);
  QVERIFY(!exposure->isEnabled());
  QTest::mouseClick(exposure, Qt::LeftButton);
  exposure->setChecked(true);  // even when forced, nothing is selected
  QVERIFY(!exposure->isChecked());
  QVERIFY(m_window->selectedFeatures().isEmpty());

  m_answerer->deviceId = 1;
  action("action_opencamera")->trigger();
  QVERIFY(m_window->camera());
  for (quint32 id : sequencerFeatures.keys()) {
    QVERIFY(toggle(id)->isEnabled());
    QVERIFY(!toggle(id)->isChecked());
  }
  QTest::mouseClick(exposure, Qt::LeftButton);
  QVERIFY(exposure->isChecked());
  QCOMPARE(m_window->selectedFeatures(), QList<quint64>{SequencerFeatureId::Exposure});
  action("action_addsequence")->trigger();
  window_probe::closeRing(m_window.get());
  m_answerer->clear();
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  QVERIFY(m_answerer->boxes.isEmpty());
  action("action_run")->setChecked(false);
}

void TestMainWindowKeepsWork::failedLoadGivesTheImageBack_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<int>("failAfterCalls");  // of cl_sequencer after the load; -1: none
  QTest::addColumn<QString>("message");
  // The camera takes the file, but its path never comes back to the start.
  QTest::newRow("open path") << sequenceFile({0, 1, 2}, {1, 2, 1}) << -1
                             << "The sequence's path does not lead back to its start set.";
  // The camera takes the file, then a read of the sequence fails.
  QTest::newRow("failing read") << sequenceFile({0, 1, 2}, {1, 2, 0}) << 8
                                << "Configuration could not be loaded.";
}

// A sequence the camera accepted but that fails afterwards leaves no boxes,
// no toggles, configuration mode off, the software trigger and live capture
// on: a trigger gives an image.
void TestMainWindowKeepsWork::failedLoadGivesTheImageBack() {
  QFETCH(QByteArray, file);
  QFETCH(int, failAfterCalls);
  QFETCH(QString, message);
  m_window = makeWindow();
  const QString path = m_files->filePath("failing.xml");
  QVERIFY(writeFile(path, file));
  if (failAfterCalls >= 0) {
    // Let the load itself through (it is counted from the file dialog on),
    // then fail one read of the sequence.
    QVERIFY(m_session->control().failCall(kOrdinalSequencer, failAfterCalls, 1,
                                          VEXO_IO_REQUEST_FAILED) == 0);
  }
  m_session->clearTrace();
  m_answerer->fileNames.enqueue(path);
  action("action_load")->trigger();
  QCOMPARE(m_answerer->texts(), QStringList{message});
  QVERIFY(workspace()->sets().isEmpty());
  QVERIFY(m_window->selectedFeatures().isEmpty());
  // The load really got into the camera before it failed.
  QVERIFY(!m_session->calls("cl_sequencer")
               .filter(QRegularExpression("^cl_sequencer\\(\\d+, 7,"))
               .isEmpty());

  const int handle = m_window->camera()->handle();
  int32_t configuration = -1;
  QCOMPARE(
      cl_sequencer(handle, VEXO_SEQ_GET_CONFIGURATION_MODE, &configuration, sizeof configuration),
      0);
  QCOMPARE(configuration, 0);
  QCOMPARE(cl_set_trigger_mode(handle, VEXO_GET_CURRENT), int32_t(VEXO_TRIGGER_SOFTWARE));
  QCOMPARE(cl_start_live(handle, VEXO_GET_CURRENT), 1);
  QSignalSpy images(m_window->camera().data(), &VexoCamera::imageCaptured);
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        m_window->camera()->trigger();
        return images.count() > 0;
      }(),
      20000);
}

void TestMainWindowKeepsWork::stopClearsTheMarkFromEveryRunningState_data() {
  QTest::addColumn<bool>("liveOff");
  QTest::newRow("running live") << false;
  QTest::newRow("live switched off") << true;
}

void TestMainWindowKeepsWork::stopClearsTheMarkFromEveryRunningState() {
  QFETCH(bool, liveOff);
  m_window = makeWindow();
  prepare({SequencerFeatureId::Gain}, 3);
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  QTRY_VERIFY_WITH_TIMEOUT(markedSets().size() == 1, 20000);
  if (liveOff) {
    action("action_capture")->setChecked(false);
    QVERIFY(!action("action_capture")->isChecked());
    QCOMPARE(markedSets().size(), 1);  // the last shown set stays marked
  }
  action("action_run")->setChecked(false);
  QVERIFY(markedSets().isEmpty());
  QTest::qWait(300);  // frames still queued mark nothing
  QVERIFY(markedSets().isEmpty());
}

// The first software trigger after Start succeeds (it no longer lands in a
// second restart of live capture), and a stop wakes the worker at once.
void TestMainWindowKeepsWork::firstTriggerAfterStartCounts() {
  m_window = makeWindow();
  prepare({SequencerFeatureId::Exposure}, 2);
  // A long period: a join that waited out the worker's pause would stall.
  m_window->camera()->setFramerate(0.5);
  m_session->clearTrace();
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  QTRY_VERIFY_WITH_TIMEOUT(!m_session->calls("cl_force_trigger").isEmpty(), 20000);
  const QString first = m_session->calls("cl_force_trigger").first();
  QVERIFY2(first.endsWith("= 0"), qPrintable(first));
  QTRY_VERIFY_WITH_TIMEOUT(markedSets().size() == 1, 20000);
  // Stop at 5 fps: the worker pauses 199 ms between triggers; a pause
  // stretched to 2 s by a slow machine is still far below the 20 s period
  // a stop that waited it out would take.
  auto worker = m_window->autoTriggerThread();
  worker->setInterval(20000);
  QTest::qWait(50);  // into a pause
  action("action_capture")->setChecked(false);
  QVERIFY(worker->join(10000));
  action("action_run")->setChecked(false);
}

QTEST_MAIN(TestMainWindowKeepsWork)
#include "tst_mainwindow_keepswork.moc"
