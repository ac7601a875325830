// tst_filelocale.cpp - the camera configuration and sequence files the
// editor saves and loads are the same whatever the user's locale. The test
// runs under LC_ALL=de_DE.UTF-8 (see CMakeLists.txt); the application object
// adopts it, as the program does at start, so numbers would be written with
// a decimal comma if the library used the C locale of the moment.
#include <QFile>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstring>
#include <memory>

#include "cameraerrors.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "simulatorsession.h"
#include "vexocamera.h"

namespace {

constexpr int kColourUsbCamera = 1;

QByteArray readAll(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

bool writeAll(const QString &path, const QByteArray &content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(content) == content.size();
}

// The same text with one "key=value" line replaced.
QByteArray withLine(const QByteArray &text, const QByteArray &key, const QByteArray &line) {
  QList<QByteArray> lines = text.split('\n');
  for (QByteArray &current : lines)
    if (current.startsWith(key + '=')) current = line;
  return lines.join('\n');
}

}  // namespace

class TestFileLocale : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void configurationFileUsesDecimalPoints();
  void configurationFileOfAnotherDesktopLoads_data();
  void configurationFileOfAnotherDesktopLoads();
  void sequenceFileRoundTrip();

 private:
  std::unique_ptr<SimulatorSession> m_session;
  QSharedPointer<VexoCamera> m_camera;
  QTemporaryDir m_files;
};

void TestFileLocale::initTestCase() {
  // QCoreApplication has set the C locale from LC_ALL; without a locale that
  // uses a decimal comma the test would prove nothing.
  if (std::strcmp(std::localeconv()->decimal_point, ",") != 0)
    QSKIP(
        "no locale with a decimal comma (run with LC_ALL=de_DE.UTF-8, which "
        "scripts/install-deps.sh generates)");
  m_session = std::make_unique<SimulatorSession>();
  if (!m_session->ok()) QFAIL(m_session->error());
  QVERIFY(m_files.isValid());
}

void TestFileLocale::init() {
  QVERIFY(m_session->reset());
  m_camera.reset(new VexoCamera(kColourUsbCamera));
}

void TestFileLocale::cleanup() {
  m_camera.reset();
}

void TestFileLocale::configurationFileUsesDecimalPoints() {
  m_camera->setFramerate(7.5);
  m_camera->setExposure(12.25);
  const QString path = m_files.filePath(QStringLiteral("decimal.ini"));
  m_camera->parameterSetSave(path);
  const QByteArray text = readAll(path);
  QVERIFY2(text.contains("\nframe_rate=7.5\n"), text.constData());
  QVERIFY2(text.contains("\nexposure_ms="), text.constData());
  QVERIFY2(!text.contains(','), text.constData());
}

// Files written elsewhere: by a program under the C locale, or with plain
// whole numbers. Each loads and gives the values it holds.
void TestFileLocale::configurationFileOfAnotherDesktopLoads_data() {
  QTest::addColumn<QByteArray>("frameRateLine");
  QTest::addColumn<QByteArray>("exposureLine");
  QTest::addColumn<double>("frameRate");
  QTest::addColumn<double>("exposure");
  QTest::newRow("fractions") << QByteArray("frame_rate=12.5") << QByteArray("exposure_ms=20.5")
                             << 12.5 << 20.5;
  QTest::newRow("whole numbers") << QByteArray("frame_rate=10") << QByteArray("exposure_ms=40")
                                 << 10.0 << 40.0;
}

void TestFileLocale::configurationFileOfAnotherDesktopLoads() {
  QFETCH(QByteArray, frameRateLine);
  QFETCH(QByteArray, exposureLine);
  QFETCH(double, frameRate);
  QFETCH(double, exposure);
  // The values the camera applies for them, to compare with after the load.
  m_camera->setFramerate(frameRate);
  m_camera->setExposure(exposure);
  const double appliedFrameRate = m_camera->framerate();
  const double appliedExposure = m_camera->exposure();

  const QString path = m_files.filePath(QStringLiteral("other.ini"));
  m_camera->parameterSetSave(path);
  QVERIFY(writeAll(path, withLine(withLine(readAll(path), "frame_rate", frameRateLine),
                                  "exposure_ms", exposureLine)));
  m_camera->setFramerate(5.0);
  m_camera->setExposure(3.0);
  m_camera->parameterSetLoad(path);
  QCOMPARE(m_camera->framerate(), appliedFrameRate);
  QCOMPARE(m_camera->exposure(), appliedExposure);
}

void TestFileLocale::sequenceFileRoundTrip() {
  Sequencer sequencer(m_camera);
  m_camera->setTriggerMode(VEXO_TRIGGER_LO_HI, true);
  sequencer.enableConfigurationMode(true);
  sequencer.enableAllFeatures(false);
  sequencer.enableFeature(SequencerFeatureId::Exposure, true);
  sequencer.setSelectedSet(0);
  m_camera->setExposure(7.25);
  m_camera->setActivePath(0, 0, 1);
  sequencer.saveSet();
  const double stored = m_camera->exposure();

  const QString path = m_files.filePath(QStringLiteral("sequence.xml"));
  sequencer.saveConfiguration(path);
  const QByteArray text = readAll(path);
  QVERIFY2(text.contains("<exposure ms=\""), text.constData());
  QVERIFY2(!text.contains(','), text.constData());

  sequencer.reset();
  sequencer.loadConfiguration(path);
  const SequencerSetMap sets = sequencer.readSets();
  QVERIFY(sets.contains(0));
  double ms = 0.0;
  std::memcpy(&ms, sets[0].value(SequencerFeatureId::Exposure)->data(), sizeof ms);
  QCOMPARE(ms, stored);
}

QTEST_MAIN(TestFileLocale)
#include "tst_filelocale.moc"
