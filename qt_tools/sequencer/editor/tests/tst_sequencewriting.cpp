// tst_sequencewriting.cpp - Sequencer::writeSets and Sequencer::markSetActive
// on a workspace of set boxes against the simulated camera: the exact
// library traffic along the ring, an empty list, kept camera paths,
// failures part-way, and a written sequence that runs by software trigger.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "cameratraffic.h"
#include "imagebrightness.h"
#include "properties/path.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "sequencerproperty.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "simulatorsession.h"
#include "styles.h"
#include "vexocamera.h"

// Tests of Sequencer::writeSets and markSetActive. Each test gets a freshly reset simulator, a
// camera in software trigger mode, a sequencer and a shown workspace view. It adds set boxes with
// addSets and edits them through their editor widgets. It then clears the simulator trace so that
// only the call under test is recorded. The filtered trace is compared with call lists built from
// header(), setTraffic() and kFooter, and the camera's configuration mode is read back directly.
// cleanup destroys the window before the sequencer and camera.
VEXO_DEFINE_MANUAL_CLOCK;

namespace {

constexpr int kCamera = 1;
// Passed to failCall to make the simulator refuse sequencer calls; the data column skip counts how
// many of them still succeed first.
constexpr int kSequencerOrdinal = 538;
// Call names handed to cameraTraffic, which filters the trace down to these calls.
const QStringList kWritingCalls{"sequencer", "set_trigger_mode", "exposure"};

// The sequencer, trigger-mode and exposure-write calls of the trace.
QStringList writingTraffic(const QStringList &trace) {
  QStringList tokens;
  for (const QString &token : cameraTraffic(trace, kWritingCalls))
    if (!token.startsWith("exposure(") || token.startsWith("exposure(12,")) tokens << token;
  return tokens;
}

// What writeSets sends for one box with an exposure editor and its path.
QStringList setTraffic(int number, bool firstWithExposure, const QString &exposure, int next,
                       bool writePath = true) {
  // For number 0, exposure "4" and next 1 this gives sequencer(13, 0), sequencer(20, 1),
  // sequencer(23), exposure(12, 4), sequencer(15, 0, 1, 1, 0), sequencer(16, 0), sequencer(10),
  // plus the two extra calls when firstWithExposure is set.
  QStringList calls{QStringLiteral("sequencer(13, %1)").arg(number), "sequencer(20, 1)",
                    "sequencer(23)"};
  // Only the first written block carries these two calls, so later blocks pass false, even when
  // the first box is written again.
  if (firstWithExposure)
    calls << "sequencer(20, 1)"
          << "sequencer(22, 1)";
  calls << QStringLiteral("exposure(12, %1)").arg(exposure);
  // writePath false drops the path call, as happens when the camera's own paths are kept.
  if (writePath) calls << QStringLiteral("sequencer(15, 0, %1, 1, 0)").arg(next);
  calls << "sequencer(16, 0)"
        << "sequencer(10)";
  return calls;
}

QStringList header() {
  // The same twelve calls open every write: two mode calls, then a pair for each of the five ids.
  QStringList calls{"set_trigger_mode(4098)", "sequencer(3, 1)"};
  for (int id : {1, 2, 4, 8, 16})
    calls << QStringLiteral("sequencer(20, %1)").arg(id) << "sequencer(22, 0)";
  return calls;
}

// Closes a complete write; the failure test checks that neither call appears after an abort.
const QStringList kFooter{"set_trigger_mode(4104)", "sequencer(3, 0)"};

}  // namespace

class TestSequenceWriting : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void writesTheRingOnceFromTheFirstBox();
  void followsTheLinksOfTheBoxes();
  void emptyListThrowsBeforeAnyCameraCall();
  void keptCameraPathsAreOnlyShown();
  void failurePartWayLeavesConfigurationMode_data();
  void failurePartWayLeavesConfigurationMode();
  void markSetActive();
  void writtenSequenceRunsAlongTheRing();

 private:
  void addSets(int count, const QList<quint32> &features);
  SequencerProperty *editor(SequencerSet *set, quint32 id) const;
  void setExposure(SequencerSet *set, double ms);
  int configurationMode() const;

  std::unique_ptr<SimulatorSession> m_session;
  QSharedPointer<VexoCamera> m_camera;
  QSharedPointer<Sequencer> m_sequencer;
  std::unique_ptr<QWidget> m_window;
  SequencerWorkspace *m_workspace = nullptr;
};

void TestSequenceWriting::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  if (!m_session->ok()) QFAIL(m_session->error());
  // Static so the captureless lambda, which must convert to a plain QtMessageHandler pointer, can
  // reach the previous handler; only messages about propagateSizeHints are swallowed.
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
          previous(type, context, message);
      });
}

void TestSequenceWriting::init() {
  QVERIFY(m_session->reset());
  m_camera.reset(new VexoCamera(kCamera));
  // Software trigger lets writtenSequenceRunsAlongTheRing release each frame itself with
  // trigger().
  m_camera->setTriggerMode(VEXO_TRIGGER_SOFTWARE, true);
  m_sequencer.reset(new Sequencer(m_camera));
  m_window = std::make_unique<QWidget>();
  auto *view = new SequencerWorkspaceView(m_window.get());
  view->resize(800, 600);
  // The workspace belongs to the view, a child of m_window, so this raw pointer is valid only
  // until cleanup resets the window.
  m_workspace = view->workspace();
  m_window->show();
}

void TestSequenceWriting::cleanup() {
  // The window goes first, taking its boxes with it, before the sequencer and camera that addSet
  // handed to those boxes.
  m_window.reset();
  m_sequencer.reset();
  m_camera.reset();
}

void TestSequenceWriting::addSets(int count, const QList<quint32> &features) {
  // Each call appends one box with editors for the given feature ids; an empty list gives boxes
  // with no editors.
  for (int i = 0; i < count; ++i) m_workspace->addSet(m_camera, m_sequencer, features);
}

SequencerProperty *TestSequenceWriting::editor(SequencerSet *set, quint32 id) const {
  // Returns the first editor with that feature id, or null; setExposure dereferences it, so its
  // boxes must have an Exposure editor.
  for (SequencerProperty *property : set->properties())
    if (property->featureId() == id) return property;
  return nullptr;
}

void TestSequenceWriting::setExposure(SequencerSet *set, double ms) {
  auto *box = rowWidget<QDoubleSpinBox>(*editor(set, SequencerFeatureId::Exposure), "Exposure");
  QVERIFY(box);
  box->setValue(ms);
  // Fails if the spin box clamped or rounded the value, which is why the ring test rounds
  // exposures to two decimals first.
  QCOMPARE(box->value(), ms);
}

int TestSequenceWriting::configurationMode() const {
  // Stays -1 if the read does not fill it, so a failed read cannot pass as mode 0 or 1.
  int32_t mode = -1;
  cl_sequencer(m_camera->handle(), VEXO_SEQ_GET_CONFIGURATION_MODE, &mode, sizeof mode);
  return mode;
}

void TestSequenceWriting::writesTheRingOnceFromTheFirstBox() {
  addSets(3, {SequencerFeatureId::Exposure});
  const QList<SequencerSet *> sets = m_workspace->sets();
  setExposure(sets[0], 4.0);
  setExposure(sets[1], 6.0);
  setExposure(sets[2], 8.0);
  m_session->clearTrace();
  m_sequencer->writeSets(sets, false);
  // Each path editor still offers the set after its own as next set.
  const QStringList expected = header() + setTraffic(0, true, "4", 1) +
                               setTraffic(1, false, "6", 2) + setTraffic(2, false, "8", 3) +
                               kFooter;
  // Three boxes give 12 header calls, 9 for the first box, 7 for each other box and 2 for the
  // footer: 37 calls, with the last box naming 3 as next.
  QCOMPARE(writingTraffic(m_session->trace()), expected);
  // A complete write ends with the camera out of configuration mode.
  QCOMPARE(configurationMode(), 0);
  QCOMPARE(m_sequencer->enabledFeatures(), QList<quint32>{SequencerFeatureId::Exposure});
}

// Boxes linked A -> B -> A with C outside: A, B and A again are written, as
// many sets as the list holds; C never.
void TestSequenceWriting::followsTheLinksOfTheBoxes() {
  addSets(3, {SequencerFeatureId::Exposure});
  const QList<SequencerSet *> sets = m_workspace->sets();
  setExposure(sets[0], 4.0);
  setExposure(sets[1], 6.0);
  setExposure(sets[2], 8.0);
  // A leads to B and B back to A, so a walk from A of three steps, one per listed set, writes A,
  // B, A.
  sets[0]->setNext(sets[1]);
  sets[1]->setNext(sets[0]);
  m_session->clearTrace();
  m_sequencer->writeSets(sets, false);
  const QStringList expected = header() + setTraffic(0, true, "4", 1) +
                               setTraffic(1, false, "6", 2) + setTraffic(0, false, "4", 1) +
                               kFooter;
  QCOMPARE(writingTraffic(m_session->trace()), expected);
}

void TestSequenceWriting::emptyListThrowsBeforeAnyCameraCall() {
  m_session->clearTrace();
  try {
    // The empty list must throw before the trace records anything.
    m_sequencer->writeSets({}, false);
    QFAIL("an empty sequence was written");
  } catch (const std::runtime_error &e) {
    QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("There is no set in the sequence."));
  }
  QVERIFY(m_session->trace().isEmpty());
  // A list that starts with no box is left alone as well.
  m_sequencer->writeSets({nullptr}, false);
  QVERIFY(m_session->trace().isEmpty());
}

// After a sequence file was loaded the camera holds the paths: none is
// written, but every path editor shows the camera's.
void TestSequenceWriting::keptCameraPathsAreOnlyShown() {
  addSets(3, {SequencerFeatureId::Exposure});
  const QList<SequencerSet *> sets = m_workspace->sets();
  // The selected set decides which camera set setActivePath writes, giving the three sets distinct
  // next sets and trigger sources.
  m_sequencer->setSelectedSet(0);
  m_camera->setActivePath(0, 2, VEXO_SEQ_TRIGGER_SOURCE_FRAME_START);
  m_sequencer->setSelectedSet(1);
  m_camera->setActivePath(0, 5, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END);
  m_sequencer->setSelectedSet(2);
  m_camera->setActivePath(0, 0, VEXO_SEQ_TRIGGER_SOURCE_FRAME_END);
  m_session->clearTrace();
  // true keeps the camera's paths, so no sequencer(15, ...) call is sent, yet each of the three
  // boxes still ends with sequencer(16, 0).
  m_sequencer->writeSets(sets, true);
  const QStringList traffic = writingTraffic(m_session->trace());
  QVERIFY2(traffic.filter("sequencer(15").isEmpty(), qPrintable(traffic.join(" | ")));
  QCOMPARE(traffic.filter("sequencer(16, 0)").size(), 3);
  const QList<QPair<int, int>> shown{{2, VEXO_SEQ_TRIGGER_SOURCE_FRAME_START},
                                     {5, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END},
                                     {0, VEXO_SEQ_TRIGGER_SOURCE_FRAME_END}};
  for (int i = 0; i < 3; ++i) {
    auto *path = static_cast<Properties::Path *>(sets[i]->pathProperty());
    QCOMPARE(path->nextSet(), shown[i].first);
    QCOMPARE(path->triggerSource(), shown[i].second);
  }
  // Reading set 1 back still gives next set 5, so the write left the loaded paths in place.
  m_sequencer->setSelectedSet(1);
  QCOMPARE(m_camera->activePath().next_set, 5);
}

void TestSequenceWriting::failurePartWayLeavesConfigurationMode_data() {
  QTest::addColumn<int>("skip");  // sequencer calls that still succeed; -1: unplugged
  QTest::addColumn<int>("modeAfter");
  // With skip 0 the very first sequencer call fails and the mode stays 0; with 4 or 23, earlier
  // calls went through and the camera is left in mode 1.
  QTest::newRow("configuration mode refused") << 0 << 0;
  QTest::newRow("feature switch refused") << 4 << 1;
  QTest::newRow("second set refused") << 23 << 1;
  QTest::newRow("camera unplugged") << -1 << 0;
}

// A camera failure ends the walk with the exception; what was switched on
// stays on, and the boxes are untouched. An unplugged camera refuses the
// first call, so nothing is switched on.
void TestSequenceWriting::failurePartWayLeavesConfigurationMode() {
  QFETCH(int, skip);
  QFETCH(int, modeAfter);
  addSets(3, {SequencerFeatureId::Exposure, SequencerFeatureId::Gain});
  const QList<SequencerSet *> sets = m_workspace->sets();
  if (skip >= 0)
    m_session->control().failCall(kSequencerOrdinal, skip, 1, VEXO_INVALID_HANDLE);
  else
    QCOMPARE(m_session->control().unplug(kCamera), 0);
  m_session->clearTrace();
  try {
    m_sequencer->writeSets(sets, false);
    QFAIL("the walk went through");
  } catch (const VexoCameraException &e) {
    QCOMPARE(e.errorCode(), skip >= 0 ? VEXO_INVALID_HANDLE : VEXO_CAMERA_NOT_PRESENT);
  }
  const QStringList traffic = writingTraffic(m_session->trace());
  QVERIFY(!traffic.contains("sequencer(3, 0)"));
  QVERIFY(!traffic.contains("set_trigger_mode(4104)"));
  // The camera is plugged back in before its mode is read through its handle.
  if (skip < 0) QCOMPARE(m_session->control().plug(kCamera), 0);
  QCOMPARE(configurationMode(), modeAfter);
  m_sequencer->enableConfigurationMode(false);
  QCOMPARE(m_workspace->sets(), sets);
  // Both editors of every box survive the failed write.
  for (SequencerSet *set : sets) QCOMPARE(set->properties().size(), 2);
}

void TestSequenceWriting::markSetActive() {
  addSets(2, {});
  // The last box is marked so that the first can be checked to stay plain.
  SequencerSet *set = m_workspace->sets().last();
  m_session->clearTrace();
  m_sequencer->markSetActive(set, true);
  QVERIFY(set->titleHighlighted() && set->borderHighlighted());
  QVERIFY(!m_workspace->sets().first()->titleHighlighted());
  m_sequencer->markSetActive(set, false);
  QVERIFY(!set->titleHighlighted() && !set->borderHighlighted());
  // A null set is accepted, and none of the three markSetActive calls reaches the camera.
  m_sequencer->markSetActive(nullptr, true);
  QVERIFY(m_session->trace().isEmpty());
}

// Three sets with exposure and gain, written along the ring and run by
// software trigger: the frames carry the ring's set numbers, and their
// brightness follows each set's exposure.
void TestSequenceWriting::writtenSequenceRunsAlongTheRing() {
  // Frames are stamped from the manual clock, which the trigger loop moves by 200 ms before each
  // frame.
  m_camera->setFrameClock(&ManualClock::read);
  addSets(3, {SequencerFeatureId::Exposure, SequencerFeatureId::Gain});
  const QList<SequencerSet *> sets = m_workspace->sets();
  const double normal = m_camera->exposure();
  // A quarter, half and all of the current exposure; for 10 ms that is 2.5, 5 and 10 ms.
  const QList<double> exposures{normal / 4, normal / 2, normal};
  for (int i = 0; i < 3; ++i) {
    // Rounding to two decimals keeps setExposure's exact comparison valid; 10.05 / 4 = 2.5125
    // becomes 2.51.
    setExposure(sets[i], std::round(exposures[i] * 100) / 100);
    auto *gain = rowWidget<QSpinBox>(*editor(sets[i], SequencerFeatureId::Gain), "Master");
    // Every set gets the same gain, so exposure is the only thing that differs between the sets'
    // images.
    gain->setValue(10);
  }
  // The last set leads back to the first, as the user chooses it.
  auto *lastNext = rowWidget<QComboBox>(*sets[2]->pathProperty(), "Set Next");
  // Index 0 makes the last box lead to set 0, closing the ring 0, 1, 2, 0.
  lastNext->setCurrentIndex(0);

  m_sequencer->writeSets(m_workspace->sets(), false);

  QSignalSpy active(m_camera.data(), &VexoCamera::activeSetChanged);
  QSignalSpy images(m_camera.data(), &VexoCamera::imageCaptured);
  m_camera->enableLiveVideo(true);
  m_sequencer->enableSequencerMode(true);
  m_session->clearTrace();
  // Triggers are sent only once the capture loop is waiting for an image, so none is sent before
  // capture waits.
  QTRY_VERIFY_WITH_TIMEOUT(!m_session->calls(QStringLiteral("cl_wait_for_next_image")).isEmpty(),
                           20000);
  const int frames = 6;
  for (int i = 0; i < frames; ++i) {
    ManualClock::advanceMs(200);
    m_camera->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(images.count(), i + 1, 20000);
  }
  m_sequencer->enableSequencerMode(false);
  m_camera->enableLiveVideo(false);

  QList<int> numbers;
  for (const QList<QVariant> &signal : active) numbers << signal.at(0).toInt();
  // Six frames walk the three-set ring twice.
  QCOMPARE(numbers, (QList<int>{0, 1, 2, 0, 1, 2}));
  QList<double> brightness;
  for (const QList<QVariant> &signal : images)
    brightness << meanBrightness(*signal.at(0).value<QSharedPointer<QImage>>());
  // Frames i and i + 3 come from the same set and must match within 10% of the first.
  for (int i = 0; i < 3; ++i)
    QVERIFY2(
        qAbs(brightness[i] - brightness[i + 3]) < 0.1 * brightness[i],
        qPrintable(
            QStringLiteral("set %1: %2 vs %3").arg(i).arg(brightness[i]).arg(brightness[i + 3])));
  // Exposure doubles from set to set, so each set's image must be more than 1.5 times as bright as
  // the one before.
  QVERIFY2(
      brightness[0] > 0.0 && brightness[1] > 1.5 * brightness[0] &&
          brightness[2] > 1.5 * brightness[1],
      qPrintable(
          QStringLiteral("%1 %2 %3").arg(brightness[0]).arg(brightness[1]).arg(brightness[2])));
}

QTEST_MAIN(TestSequenceWriting)
#include "tst_sequencewriting.moc"
