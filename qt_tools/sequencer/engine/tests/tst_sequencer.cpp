// tst_sequencer.cpp - the sequencer controller against the simulated camera:
// reading a sequence along its path, mode switching around live video, the
// value sizes, the exact library traffic of its workflows, sequence files,
// and a running sequence whose frames follow the path.
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include "cameraerrors.h"
#include "imagebrightness.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "simulatorsession.h"
#include "traffictokens.h"
#include "vexocamera.h"

// The ManualClock used in runningSequenceFollowsThePath comes from this macro; the camera reads it
// as its frame clock there, and the test advances it by hand.
VEXO_DEFINE_MANUAL_CLOCK;

namespace {

constexpr int kColourUsbCamera = 1;  // default population: colour, with sequencer
constexpr int kMonoUsbCamera = 2;    // another model, with sequencer
// writeSequence switches to kConfigureMode before it turns configuration mode on. init and
// writeSequence return the camera to kEditorMode afterwards, so every test starts from the
// editor's trigger mode.
constexpr int kConfigureMode = VEXO_TRIGGER_LO_HI;
constexpr int kEditorMode = VEXO_TRIGGER_SOFTWARE;

// A set as a test writes it: its number, exposure and next set.
struct SetSpec {
  // The set number that writeSequence selects before storing the exposure and the path.
  int number;
  double exposureMs;
  // The set that path 0 of this set leads to; setActivePath receives it as its second argument,
  // which the path editor test shows is read back as next_set.
  int next;
};

// A set map in comparable form: set -> feature -> value bytes.
using PlainSets = QMap<int, QMap<quint32, QByteArray>>;

// Copies the bytes of each feature buffer into a QByteArray, so two reads of the camera compare by
// content rather than by buffer pointer. The QMap keys keep sets and features in ascending order,
// so equal sequences give equal maps.
PlainSets plain(const SequencerSetMap &sets) {
  PlainSets result;
  for (auto set = sets.cbegin(); set != sets.cend(); ++set)
    for (auto value = set->cbegin(); value != set->cend(); ++value)
      result[set.key()][value.key()] =
          QByteArray((*value)->data(), static_cast<int>((*value)->size()));
  return result;
}

// Reads the first eight bytes of the Exposure buffer as a double. The map must hold an Exposure
// entry, which writeSequence ensures by enabling that feature for every set it stores.
double exposureOf(const QMap<quint32, QSharedPointer<FeatureBuffer>> &values) {
  double ms = 0.0;
  std::memcpy(&ms, values.value(SequencerFeatureId::Exposure)->data(), sizeof ms);
  return ms;
}

}  // namespace

// One simulator session serves the whole run and is reset before each test. Each test gets a fresh
// camera and builds its own Sequencer on it.
class TestSequencer : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void constructorResetsTheSequence();
  void failingResetLeavesNoSequencer();
  void startSetNamingItselfReadsOneSet();
  void setsAreKeyedAscendingAndOnlyReachableOnes();
  void pathNotLeadingBackEndsWithAnError();
  void featureValueSizes_data();
  void featureValueSizes();
  void enabledFeaturesInAscendingOrder();
  void sequencerModeOnWhileLiveRestartsLive();
  void sequencerModeOffSwitchesTriggerModeAroundLive();
  void trafficOfLoadConfiguration();
  void trafficOfReadSets();
  void trafficOfEnableSequencerMode_data();
  void trafficOfEnableSequencerMode();
  void failedLoadLeavesConfigurationMode();
  void savedSequenceLoadsIntoAResetCamera();
  void exampleSequenceFileLoads();
  void refusedFilesChangeNothing_data();
  void refusedFilesChangeNothing();
  void runningSequenceFollowsThePath();
  void runningSequenceRefusesSettingChanges_data();
  void runningSequenceRefusesSettingChanges();
  void pathEditorQueriesWorkOutsideConfigurationMode();

 private:
  // Writes the sets into the camera the way the editor does: configuration
  // mode, only exposure enabled, per set select, value, path, store.
  void writeSequence(Sequencer &sequencer, const QVector<SetSpec> &sets);
  // The sequencer, trigger-mode and live calls of the trace as short tokens:
  // "seq <command> [<int value>]", "trigger <mode>", "live on", "live off".
  QStringList traffic() const;

  std::unique_ptr<SimulatorSession> m_session;
  QSharedPointer<VexoCamera> m_camera;
  QTemporaryDir m_files;
};

// If the session cannot start, QFAIL here stops every test, because none of them can run without
// the simulated camera. m_files holds the sequence files that the tests save and load.
void TestSequencer::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  if (!m_session->ok()) QFAIL(m_session->error());
  QVERIFY(m_files.isValid());
}

// The trace is cleared last, so traffic() shows only the calls a test makes itself and none of the
// reset, open or trigger-mode setup.
void TestSequencer::init() {
  QVERIFY(m_session->reset());
  m_camera.reset(new VexoCamera(kColourUsbCamera));
  m_camera->setTriggerMode(kEditorMode, true);
  m_session->clearTrace();
}

// The camera is released before the next init resets the session it was opened in.
void TestSequencer::cleanup() {
  m_camera.reset();
}

// Uses the same order as Sequencer::writeSets. The trigger mode is switched before configuration
// mode is turned on, all features are turned off and then only Exposure is turned on, so each
// stored set holds exactly one value. The exit reverses the order.
void TestSequencer::writeSequence(Sequencer &sequencer, const QVector<SetSpec> &sets) {
  m_camera->setTriggerMode(kConfigureMode, true);
  sequencer.enableConfigurationMode(true);
  sequencer.enableAllFeatures(false);
  sequencer.enableFeature(SequencerFeatureId::Exposure, true);
  for (const SetSpec &set : sets) {
    sequencer.setSelectedSet(set.number);
    m_camera->setExposure(set.exposureMs);
    // The arguments are path 0, the next set, and trigger source 1.
    m_camera->setActivePath(0, set.next, 1);
    sequencer.saveSet();
  }
  m_camera->setTriggerMode(kEditorMode, true);
  sequencer.enableConfigurationMode(false);
}

// Turns the raw simulator trace into the short tokens that the traffic tests compare, keeping only
// sequencer, trigger-mode and live calls.
QStringList TestSequencer::traffic() const {
  return trafficTokens(m_session->trace(), TrafficCalls::SequencerAndLive);
}

// ---------------------------------------------------------------------------

void TestSequencer::constructorResetsTheSequence() {
  {
    // The first Sequencer lives in its own scope, so it is destroyed before the second one is
    // constructed; sets 0 and 3 stay stored in the camera.
    Sequencer first(m_camera);
    writeSequence(first, {{0, 5.0, 3}, {3, 6.0, 0}});
  }
  m_session->clearTrace();
  Sequencer sequencer(m_camera);
  // Constructing a Sequencer produces exactly one sequencer call. Afterwards only set 0 is left
  // and no feature is enabled, although the first Sequencer had stored two sets with exposure.
  QCOMPARE(traffic(), QStringList{QStringLiteral("seq 6")});
  const SequencerSetMap sets = sequencer.readSets();
  QCOMPARE(sets.keys(), QList<int>{0});  // set 0 leads back to itself again
  QVERIFY(sequencer.enabledFeatures().isEmpty());
}

void TestSequencer::failingResetLeavesNoSequencer() {
  // The simulator is told to fail a call with VEXO_INVALID_HANDLE, and the exception must pass out
  // of the constructor, so no Sequencer object is left to use.
  m_session->control().failCall(538, 0, 1, VEXO_INVALID_HANDLE);
  try {
    Sequencer sequencer(m_camera);
    QFAIL("the constructor returned although the reset failed");
  } catch (const VexoCameraException &e) {
    // The message is the error text followed by its numeric code in parentheses.
    QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid camera handle (1)"));
  }
}

void TestSequencer::startSetNamingItselfReadsOneSet() {
  Sequencer sequencer(m_camera);
  // Set 0 leads back to itself, so the walk ends after one set; set 1 is stored but never read.
  writeSequence(sequencer, {{0, 7.0, 0}, {1, 9.0, 0}});
  const SequencerSetMap sets = sequencer.readSets();
  QCOMPARE(sets.keys(), QList<int>{0});
  // Only Exposure was enabled by writeSequence, so set 0 holds that single feature.
  QCOMPARE(sets[0].keys(), QList<quint32>{SequencerFeatureId::Exposure});
  QCOMPARE(exposureOf(sets[0]), 7.0);
}

void TestSequencer::setsAreKeyedAscendingAndOnlyReachableOnes() {
  Sequencer sequencer(m_camera);
  // Path 0 -> 7 -> 3 -> 0; set 5 is stored but not on the path.
  writeSequence(sequencer, {{0, 4.0, 7}, {7, 5.0, 3}, {3, 6.0, 0}, {5, 8.0, 6}});
  const SequencerSetMap sets = sequencer.readSets();
  // The keys come out as 0, 3, 7, not in the path order 0, 7, 3, and set 5 is absent because the
  // path never reaches it.
  QCOMPARE(sets.keys(), (QList<int>{0, 3, 7}));
  QCOMPARE(exposureOf(sets[0]), 4.0);
  QCOMPARE(exposureOf(sets[7]), 5.0);
  QCOMPARE(exposureOf(sets[3]), 6.0);
}

void TestSequencer::pathNotLeadingBackEndsWithAnError() {
  Sequencer sequencer(m_camera);
  // 0 -> 1 -> 2 -> 1 -> 2 ...: the walk never reaches set 0 again.
  writeSequence(sequencer, {{0, 4.0, 1}, {1, 5.0, 2}, {2, 6.0, 1}});
  // The trace is cleared after writing, so the count below covers only the calls made by readSets.
  m_session->clearTrace();
  try {
    sequencer.readSets();
    QFAIL("readSets returned for a path without end");
  } catch (const std::runtime_error &e) {
    QCOMPARE(QString::fromUtf8(e.what()),
             QStringLiteral("The sequence's path does not lead back to its start set."));
  }
  // As many path reads as the camera has sets, then the walk stopped.
  const int count = traffic().count(QStringLiteral("seq 16 0"));
  // 32 is the set count the simulated camera reports (see
  // pathEditorQueriesWorkOutsideConfigurationMode), so the walk is bounded by that count instead
  // of cycling between sets 1 and 2 forever.
  QCOMPARE(count, 32);
}

void TestSequencer::featureValueSizes_data() {
  // Adds one row for each entry of sequencerFeatures, named after the feature, with the value size
  // that entry declares.
  QTest::addColumn<quint32>("feature");
  QTest::addColumn<int>("size");
  for (auto it = sequencerFeatures.cbegin(); it != sequencerFeatures.cend(); ++it)
    QTest::newRow(qPrintable(it->name)) << it.key() << int(it->valueSize);
}

void TestSequencer::featureValueSizes() {
  QFETCH(quint32, feature);
  QFETCH(int, size);
  Sequencer sequencer(m_camera);
  // Sets gain, AOI, offset and flash to non-default values, so that each feature's stored bytes
  // can be matched against the camera's getters.
  m_camera->setGain(30, 1, 2, 3);
  const QSize full = m_camera->aoiSizeMaximum();
  m_camera->setAoi(QRect(0, 0, full.width() / 2, full.height() / 2));
  m_camera->setAoiOffset(QPoint(16, 8));
  m_camera->setFlashMode(VEXO_FLASH_MODE_LOW_ACTIVE);
  // Stores the current camera values into set 0, which featureValue then reads back.
  sequencer.setSelectedSet(0);
  sequencer.saveSet();
  const QSharedPointer<FeatureBuffer> value = sequencer.featureValue(feature, quint64(size));
  QCOMPARE(int(value->size()), size);
  // Holds up to four 32-bit words. The memcpy copies at most 16 bytes, and words beyond the
  // value's size stay zero.
  int32_t words[4] = {};
  std::memcpy(words, value->data(), std::min<size_t>(value->size(), sizeof words));
  // Gain is checked through its first and fourth words (master and blue), and Flash through mode,
  // duration and delay. Every other feature is read as a double and compared with the exposure.
  switch (feature) {
    case SequencerFeatureId::Gain:
      QCOMPARE(words[0], m_camera->masterGain());
      QCOMPARE(words[3], m_camera->blueGain());
      break;
    case SequencerFeatureId::AoiOffsetX:
      QCOMPARE(words[0], m_camera->aoiOffset().x());
      break;
    case SequencerFeatureId::AoiOffsetY:
      QCOMPARE(words[0], m_camera->aoiOffset().y());
      break;
    case SequencerFeatureId::Flash:
      QCOMPARE(words[0], m_camera->flashMode());
      QCOMPARE(words[1], m_camera->flashDuration());
      QCOMPARE(words[2], m_camera->flashDelay());
      break;
    default: {
      double ms = 0;
      std::memcpy(&ms, value->data(), sizeof ms);
      QCOMPARE(ms, m_camera->exposure());
    }
  }
  // A wrong size is refused by the camera.
  QVERIFY_EXCEPTION_THROWN(sequencer.featureValue(feature, quint64(size) + 4), VexoCameraException);
}

void TestSequencer::enabledFeaturesInAscendingOrder() {
  Sequencer sequencer(m_camera);
  sequencer.enableFeature(SequencerFeatureId::Flash, true);
  sequencer.enableFeature(SequencerFeatureId::Gain, true);
  sequencer.enableFeature(SequencerFeatureId::AoiOffsetY, true);
  // The list is in ascending id order whatever the order of enabling; here it was Flash, Gain,
  // AoiOffsetY.
  QCOMPARE(sequencer.enabledFeatures(),
           (QList<quint32>{SequencerFeatureId::Gain, SequencerFeatureId::AoiOffsetY,
                           SequencerFeatureId::Flash}));
  QVERIFY(sequencer.isFeatureEnabled(SequencerFeatureId::Gain));
  QVERIFY(!sequencer.isFeatureEnabled(SequencerFeatureId::Exposure));
  sequencer.enableAllFeatures(true);
  // With all features enabled there are five: the ones named in this test plus Exposure and
  // AoiOffsetX.
  QCOMPARE(sequencer.enabledFeatures().size(), 5);
  sequencer.enableAllFeatures(false);
  QVERIFY(sequencer.enabledFeatures().isEmpty());
}

void TestSequencer::sequencerModeOnWhileLiveRestartsLive() {
  Sequencer sequencer(m_camera);
  m_camera->enableLiveVideo(true);
  m_session->clearTrace();
  sequencer.enableSequencerMode(true);
  QVERIFY(m_camera->isLiveVideoEnabled());
  QVERIFY(sequencer.isSequencerModeEnabled());
  const QStringList tokens = traffic();
  // indexOf finds the first live-off and lastIndexOf the final live-on. Requiring stop < mode <
  // start proves that live video was stopped before the mode change and started again after it.
  const int stop = tokens.indexOf(QStringLiteral("live off"));
  const int mode = tokens.indexOf(QStringLiteral("seq 1 1"));
  const int start = tokens.lastIndexOf(QStringLiteral("live on"));
  QVERIFY2(stop >= 0 && stop < mode && mode < start, qPrintable(tokens.join(" | ")));
  // Switching the mode off keeps live video running.
  sequencer.enableSequencerMode(false);
  QVERIFY(m_camera->isLiveVideoEnabled());
  QVERIFY(!sequencer.isSequencerModeEnabled());
}

void TestSequencer::sequencerModeOffSwitchesTriggerModeAroundLive() {
  Sequencer sequencer(m_camera);
  sequencer.enableSequencerMode(true);
  m_camera->enableLiveVideo(true);
  m_session->clearTrace();
  sequencer.enableSequencerMode(false);
  // Command 1 first, then the trigger-mode switch stops and restarts live.
  QCOMPARE(traffic(), (QStringList{"seq 1 0", "live off", "trigger 4104", "live on"}));
}

void TestSequencer::trafficOfLoadConfiguration() {
  Sequencer sequencer(m_camera);
  writeSequence(sequencer, {{0, 5.0, 1}, {1, 6.0, 0}});
  const QString path = m_files.filePath(QStringLiteral("traffic.xml"));
  sequencer.saveConfiguration(path);
  m_session->clearTrace();
  sequencer.loadConfiguration(path);
  // Loading is one sequencer call between a matching entry and exit; no sets are read or written
  // one by one.
  QCOMPARE(traffic(), (QStringList{"trigger 4098", "seq 3 1", "seq 7", "trigger 4104", "seq 3 0"}));
}

void TestSequencer::trafficOfReadSets() {
  Sequencer sequencer(m_camera);
  writeSequence(sequencer, {{0, 5.0, 2}, {2, 6.0, 0}});
  sequencer.enableFeature(SequencerFeatureId::AoiOffsetX, true);
  m_session->clearTrace();
  sequencer.readSets();
  // Before any set is read, the controller queries each of the five feature ids (1, 2, 4, 8 and
  // 16), whether enabled or not, and then selects set 0.
  QStringList expected{"trigger 4098", "seq 3 1", "seq 17"};
  for (int id : {1, 2, 4, 8, 16}) expected << QStringLiteral("seq 20 %1").arg(id) << "seq 23";
  expected << "seq 12"
           << "seq 13 0";
  // For each set on the path 0 -> 2 -> 0 there is a path read, a read pair for each enabled
  // feature in ascending id order, and then a seq 13 token whose value is the next set. The walk
  // ends when that value is 0 again.
  for (int set : {0, 2}) {
    expected << "seq 16 0";
    expected << "seq 20 1"
             << "seq 25"
             << "seq 20 4"
             << "seq 25";  // exposure, AOI offset x
    expected << "seq 14" << QStringLiteral("seq 13 %1").arg(set == 0 ? 2 : 0) << "seq 12";
  }
  // readSets leaves the way it entered: the trigger mode is switched back and then seq 3 0
  // follows.
  expected << "trigger 4104"
           << "seq 3 0";
  QCOMPARE(traffic(), expected);
}

void TestSequencer::trafficOfEnableSequencerMode_data() {
  QTest::addColumn<bool>("live");
  QTest::addColumn<bool>("enable");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("on, not live") << false << true << QStringList{"trigger 4098", "seq 1 1"};
  QTest::newRow("on, live") << true << true
                            << QStringList{"live off", "trigger 4098", "seq 1 1", "live on"};
  QTest::newRow("off, not live") << false << false << QStringList{"seq 1 0", "trigger 4104"};
}

void TestSequencer::trafficOfEnableSequencerMode() {
  QFETCH(bool, live);
  QFETCH(bool, enable);
  QFETCH(QStringList, expected);
  Sequencer sequencer(m_camera);
  // The "off" rows need the mode turned on first. Live video is started afterwards, so the
  // clearTrace below drops the restart that starting live would cause.
  if (!enable) sequencer.enableSequencerMode(true);
  if (live) m_camera->enableLiveVideo(true);
  m_session->clearTrace();
  sequencer.enableSequencerMode(enable);
  QCOMPARE(traffic(), expected);
}

void TestSequencer::failedLoadLeavesConfigurationMode() {
  Sequencer sequencer(m_camera);
  m_session->clearTrace();
  QVERIFY_EXCEPTION_THROWN(
      sequencer.loadConfiguration(m_files.filePath(QStringLiteral("does-not-exist.xml"))),
      VexoCameraException);
  // The trace stops after the failed load command. The exception skips the trigger-mode switch and
  // the closing seq 3 0, so the camera stays in configuration mode.
  QCOMPARE(traffic(), (QStringList{"trigger 4098", "seq 3 1", "seq 7"}));
  int32_t configuration = 0;
  // The camera is queried directly through its handle with a 4-byte buffer; a return of 0 means
  // the call succeeded.
  QCOMPARE(cl_sequencer(m_camera->handle(), VEXO_SEQ_GET_CONFIGURATION_MODE, &configuration, 4), 0);
  QCOMPARE(configuration, 1);
}

void TestSequencer::savedSequenceLoadsIntoAResetCamera() {
  Sequencer sequencer(m_camera);
  // The path is 0 -> 9 -> 4 -> 0, so all three sets are reachable.
  writeSequence(sequencer, {{0, 4.0, 9}, {9, 5.5, 4}, {4, 7.25, 0}});
  // Gain is enabled after writing, so readSets returns the gain values the sets hold in addition
  // to exposure, and the saved file must carry both.
  sequencer.enableFeature(SequencerFeatureId::Gain, true);
  const PlainSets written = plain(sequencer.readSets());
  QCOMPARE(written.keys(), (QList<int>{0, 4, 9}));
  const QList<quint32> features = sequencer.enabledFeatures();

  // A path with characters beyond Latin-1 travels as UTF-16.
  const QString path = m_files.filePath(QStringLiteral("Sequenz \u00fc\u4e2d.xml"));
  sequencer.saveConfiguration(path);
  QVERIFY(QFile::exists(path));

  // After reset only set 0 is reachable, as in constructorResetsTheSequence, so the comparison
  // after the load cannot pass on values left over from before.
  sequencer.reset();
  QCOMPARE(sequencer.readSets().keys(), QList<int>{0});
  sequencer.loadConfiguration(path);
  // The reloaded sets must equal the written ones byte for byte, and the enabled features must
  // match as well.
  QCOMPARE(plain(sequencer.readSets()), written);
  QCOMPARE(sequencer.enabledFeatures(), features);
}

// The example shown in the documentation is a sequence the camera accepts.
void TestSequencer::exampleSequenceFileLoads() {
  Sequencer sequencer(m_camera);
  // VEXO_EXAMPLE_SEQUENCE is a path given to loadConfiguration. The file must give three sets with
  // exposures 5, 10 and 20 ms and a gain of 20 in set 1.
  sequencer.loadConfiguration(QStringLiteral(VEXO_EXAMPLE_SEQUENCE));
  const SequencerSetMap sets = sequencer.readSets();
  QCOMPARE(sets.keys(), (QList<int>{0, 1, 2}));
  QCOMPARE(sequencer.enabledFeatures(),
           (QList<quint32>{SequencerFeatureId::Exposure, SequencerFeatureId::Gain}));
  QCOMPARE(exposureOf(sets[0]), 5.0);
  QCOMPARE(exposureOf(sets[1]), 10.0);
  QCOMPARE(exposureOf(sets[2]), 20.0);
  int32_t gain[4] = {};
  std::memcpy(gain, sets[1].value(SequencerFeatureId::Gain)->data(), sizeof gain);
  QCOMPARE(gain[0], 20);
}

void TestSequencer::refusedFilesChangeNothing_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("message");
  // Each row pairs a kind of bad file with the exact text of the exception it must cause, code
  // included.
  QTest::newRow("damaged") << "damaged"
                           << "The file cannot be opened. (51)";
  QTest::newRow("foreign model")
      << "foreign"
      << "The camera type defined in the .ini file does not match the current "
         "camera model. (180)";
}

void TestSequencer::refusedFilesChangeNothing() {
  QFETCH(QString, kind);
  QFETCH(QString, message);
  const QString path = m_files.filePath(kind + QStringLiteral(".xml"));
  if (kind == QLatin1String("foreign")) {
    // A valid sequence saved by a camera of another model.
    QSharedPointer<VexoCamera> other(new VexoCamera(kMonoUsbCamera));
    Sequencer otherSequencer(other);
    otherSequencer.saveConfiguration(path);
  } else {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The XML is cut off in the middle of a closing tag.
    file.write("<vexo_sequence format=\"1\" model=\"VX-U13C\"><start_set>0</sta");
  }

  Sequencer sequencer(m_camera);
  writeSequence(sequencer, {{0, 4.0, 2}, {2, 6.0, 0}});
  // Taken after the sequence is written and before the load, so the comparison below shows that
  // the refused load changed neither the sets nor the enabled features.
  const PlainSets before = plain(sequencer.readSets());
  try {
    sequencer.loadConfiguration(path);
    QFAIL("the file was accepted");
  } catch (const VexoCameraException &e) {
    QCOMPARE(QString::fromUtf8(e.what()), message);
  }
  QCOMPARE(plain(sequencer.readSets()), before);
  QCOMPARE(sequencer.enabledFeatures(), QList<quint32>{SequencerFeatureId::Exposure});
}

void TestSequencer::runningSequenceFollowsThePath() {
  // The frame gates of the camera run on a clock the test moves, so every
  // triggered frame is produced and none is dropped for coming too soon.
  m_camera->setFrameClock(&ManualClock::read);
  // The Sequencer is created after the clock is set.
  Sequencer sequencer(m_camera);
  const double normal = m_camera->exposure();
  // The exposures are a quarter, a half and the whole of the camera's current exposure, on the
  // path 0 -> 5 -> 2 -> 0, so each set has twice the exposure of the one before.
  writeSequence(sequencer, {{0, normal / 4, 5}, {5, normal / 2, 2}, {2, normal, 0}});

  // The spies collect every activeSetChanged and imageCaptured emission from here on.
  QSignalSpy sets(m_camera.data(), &VexoCamera::activeSetChanged);
  QSignalSpy images(m_camera.data(), &VexoCamera::imageCaptured);
  // Live video is started before sequencer mode, so the mode switch stops and restarts it, as
  // sequencerModeOnWhileLiveRestartsLive checks.
  m_camera->enableLiveVideo(true);
  sequencer.enableSequencerMode(true);
  QVERIFY(m_camera->isLiveVideoEnabled());
  // The capture thread starts its emission gate when it begins to run; its
  // first frame wait shows that it did, before the clock moves.
  m_session->clearTrace();
  QTRY_VERIFY_WITH_TIMEOUT(!m_session->calls(QStringLiteral("cl_wait_for_next_image")).isEmpty(),
                           20000);

  // Six frames make two full laps of the three-set path, which lets the same set be compared with
  // itself below.
  const int frames = 6;
  for (int i = 0; i < frames; ++i) {
    // The clock is advanced before each trigger so the frame gate lets the frame through. Waiting
    // for each image before the next trigger keeps the frames in order.
    ManualClock::advanceMs(100);
    m_camera->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(images.count(), i + 1, 20000);
  }
  sequencer.enableSequencerMode(false);
  m_camera->enableLiveVideo(false);

  QList<int> numbers;
  for (const QList<QVariant> &signal : sets) numbers << signal.at(0).toInt();
  // The active sets must follow the path twice: 0, 5, 2, then 0, 5, 2 again.
  QCOMPARE(numbers, (QList<int>{0, 5, 2, 0, 5, 2}));

  QList<double> brightness;
  for (const QList<QVariant> &signal : images)
    brightness << meanBrightness(*signal.at(0).value<QSharedPointer<QImage>>());
  // Each set doubles the exposure of the one before: the images get
  // brighter along the path and the same set looks the same each time.
  for (int i = 0; i < 3; ++i) {
    // A positive brightness keeps the ratio checks below from passing on black frames.
    QVERIFY2(brightness[i] > 0.0, qPrintable(QString::number(brightness[i])));
    // Frames i and i + 3 come from the same set and must agree within 10 %. For example, 40 and 43
    // pass, while 40 and 45 fail.
    QVERIFY2(qAbs(brightness[i] - brightness[i + 3]) < 0.1 * brightness[i],
             qPrintable(QStringLiteral("set %1: %2 vs %3")
                            .arg(numbers[i])
                            .arg(brightness[i])
                            .arg(brightness[i + 3])));
  }
  // A factor of 1.5 leaves margin below the doubling of exposure. For example, if set 0 gives 40,
  // set 5 must exceed 60, and set 2 must exceed 1.5 times that.
  QVERIFY2(
      brightness[1] > 1.5 * brightness[0] && brightness[2] > 1.5 * brightness[1],
      qPrintable(
          QStringLiteral("%1 %2 %3").arg(brightness[0]).arg(brightness[1]).arg(brightness[2])));
}

using CameraChange = std::function<void(VexoCamera &)>;
// Registers the std::function type so it can be a QTest data column.
Q_DECLARE_METATYPE(CameraChange)

void TestSequencer::runningSequenceRefusesSettingChanges_data() {
  // Each row holds a change to the camera and whether a running sequence must refuse it; the frame
  // rate is the only one accepted.
  QTest::addColumn<CameraChange>("change");
  QTest::addColumn<bool>("refused");
  QTest::newRow("exposure") << CameraChange([](VexoCamera &c) { c.setExposure(2.0); }) << true;
  QTest::newRow("gain") << CameraChange([](VexoCamera &c) { c.setGain(40, 1, 1, 1); }) << true;
  QTest::newRow("AOI offset") << CameraChange([](VexoCamera &c) {
    c.setAoiOffset({0, 0});
  }) << true;
  QTest::newRow("flash mode") << CameraChange([](VexoCamera &c) { c.setFlashMode(2); }) << true;
  QTest::newRow("flash delay") << CameraChange([](VexoCamera &c) { c.setFlashDelay(10); }) << true;
  QTest::newRow("image size") << CameraChange([](VexoCamera &c) {
    c.setAoi(QRect(QPoint(0, 0), c.aoiSizeMaximum() / 2));
  }) << true;
  QTest::newRow("frame rate") << CameraChange([](VexoCamera &c) { c.setFramerate(30.0); }) << false;
}

// While a sequence runs the camera keeps the values its sets hold and its
// image size; Stop still sets the frame rate before it switches the mode off.
void TestSequencer::runningSequenceRefusesSettingChanges() {
  QFETCH(CameraChange, change);
  QFETCH(bool, refused);
  Sequencer sequencer(m_camera);
  writeSequence(sequencer, {{0, 4.0, 1}, {1, 6.0, 0}});
  sequencer.enableSequencerMode(true);
  if (refused) {
    try {
      change(*m_camera);
      QFAIL("the change was accepted");
    } catch (const VexoCameraException &e) {
      // A refused change throws a VexoCameraException whose message ends in code 32.
      QVERIFY2(QByteArray(e.what()).endsWith("(32)"), e.what());
    }
  } else {
    change(*m_camera);
  }
  // Once the mode is off, the same change, refused or not, must go through without throwing.
  sequencer.enableSequencerMode(false);
  change(*m_camera);  // accepted again
}

// The path editor asks for counts, masks and paths of a set while neither
// configuration mode nor sequencer mode is on.
void TestSequencer::pathEditorQueriesWorkOutsideConfigurationMode() {
  Sequencer sequencer(m_camera);
  int32_t value = 0;
  // These direct queries run on a freshly constructed Sequencer with neither mode turned on. The
  // camera reports 32 sets, one path and the trigger-source mask 0x7.
  QCOMPARE(cl_sequencer(m_camera->handle(), VEXO_SEQ_GET_SET_COUNT, &value, 4), 0);
  QCOMPARE(value, 32);
  QCOMPARE(cl_sequencer(m_camera->handle(), VEXO_SEQ_GET_PATH_COUNT, &value, 4), 0);
  QCOMPARE(value, 1);
  QCOMPARE(cl_sequencer(m_camera->handle(), VEXO_SEQ_GET_TRIGGER_SOURCES, &value, 4), 0);
  QCOMPARE(value, 0x7);
  // 31 is the last valid set, since the 32 sets are numbered 0 to 31.
  sequencer.setSelectedSet(31);
  m_camera->setActivePath(0, 4, 2);
  // activePath reads back the path written just before; the second and third arguments of
  // setActivePath come back as next_set and trigger_source.
  const VexoSequencerPath path = m_camera->activePath();
  QCOMPARE(path.next_set, 4);
  QCOMPARE(path.trigger_source, 2);
  QCOMPARE(sequencer.selectedPath().next_set, 4);
  // Sets that do not exist are refused.
  QVERIFY_EXCEPTION_THROWN(sequencer.setSelectedSet(32), VexoCameraException);
  QVERIFY_EXCEPTION_THROWN(m_camera->setActivePath(0, 32, 1), VexoCameraException);
  // The refused selection of set 32 leaves set 31 selected.
  QCOMPARE(sequencer.selectedSet(), 31);
}

// Runs the tests with a QCoreApplication, without a GUI application object.
QTEST_GUILESS_MAIN(TestSequencer)
#include "tst_sequencer.moc"
