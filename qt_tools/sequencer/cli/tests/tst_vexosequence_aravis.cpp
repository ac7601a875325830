// vexo-sequence against the camera library over Aravis: the test serves the
// GigE Vision fake with the sequencer registers on 127.0.0.1, and the program
// runs a three-set ring on it through the GenICam sequencer features and
// records it, as it would on a rig with a real camera.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "gv_fake.h"
#include "vexosequencetests.h"

namespace {

constexpr const char *kSerial = "VXSEQ01";

}  // namespace

class TestVexoSequenceAravis : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void runRecordsTheRing();

 private:
  // Runs the program to its end with the Aravis library reaching only the
  // fake; its standard output in *output, its standard error in *errors.
  int run(const QStringList &arguments, QString *output, QString *errors);

  std::unique_ptr<vexo_arv_fake::GvFake> m_fake;
  QTemporaryDir m_files;
};

void TestVexoSequenceAravis::initTestCase() {
  vexo_arv_fake::GvFake::Options options;
  options.sequencer = true;
  options.serial = kSerial;
  m_fake = std::make_unique<vexo_arv_fake::GvFake>(options);
  QVERIFY2(m_fake->running(), "the GigE Vision fake did not start (see standard error)");
}

void TestVexoSequenceAravis::cleanupTestCase() {
  m_fake.reset();
}

int TestVexoSequenceAravis::run(const QStringList &arguments, QString *output, QString *errors) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VEXO_API_LIBRARY"), QStringLiteral(VEXO_ARAVIS_LIBRARY));
  environment.insert(QStringLiteral("VEXO_ARAVIS_INTERFACES"),
                     QString::fromLatin1(vexo_arv_fake::kLoopbackAddress));
  for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(display));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(VEXO_SEQUENCE_PROGRAM), arguments);
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  *output = QString::fromUtf8(process.readAllStandardOutput());
  *errors = QString::fromUtf8(process.readAllStandardError());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestVexoSequenceAravis::runRecordsTheRing() {
  // The fake as `list` shows it: its device id and model.
  QString output, errors;
  QCOMPARE(run({"list", "--json"}, &output, &errors), 0);
  QJsonObject camera;
  for (const QJsonValue &entry : QJsonDocument::fromJson(output.toUtf8()).array())
    if (entry.toObject().value(QStringLiteral("serial")).toString() == QLatin1String(kSerial))
      camera = entry.toObject();
  QVERIFY2(!camera.isEmpty(), qPrintable(output + errors));
  QVERIFY(camera.value(QStringLiteral("available")).toBool());
  const QString deviceId = QString::number(camera.value(QStringLiteral("device_id")).toInt());
  const QString model = camera.value(QStringLiteral("model")).toString();

  // Rising exposure and gain along the ring.
  const QList<SetSpec> ring = {{0, 2.0, 1, 0}, {1, 4.0, 2, 50}, {2, 8.0, 0, 100}};
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(model, 0, ring)));
  QCOMPARE(run({"check", file, "--camera", deviceId}, &output, &errors), 0);

  const QString out = m_files.filePath(QStringLiteral("out"));
  const int firedBefore = m_fake->framesFired();
  QVERIFY2(
      run({"run", file, "--camera", deviceId, "--frames", "30", "--period", "50", "--out", out},
          &output, &errors) == 0,
      qPrintable(errors));
  QVERIFY2(output.contains(QLatin1String("30 frames")), qPrintable(output));
  QVERIFY(m_fake->framesFired() - firedBefore >= 30);

  // The fake's test pattern does not follow exposure or gain, so unlike
  // with the simulator the images' brightness tells the sets nothing here.
  // On a busy machine the disk may not keep up with the stream: frames the
  // summary counts as dropped are missing from the folder, nothing else.
  verifyRecordedRing(out, QStringLiteral("png"), ring, 30, false, nullptr, droppedFrames(output));
  if (QTest::currentTestFailed()) return;

  // frames.csv has the exposure and gain of each image's set, as the
  // library reports them with the image (the camera switches its values per
  // frame; the library's copy of the camera's own values does not).
  const QStringList rows = csvRows(out);
  for (int i = 0; i < rows.size(); ++i) {
    const QStringList fields = rows[i].split(QLatin1Char(','));
    const SetSpec &set = ring[(fields.value(0).toInt() - 1) % ring.size()];
    QCOMPARE(fields.value(2).toDouble(), set.exposureMs);
    QCOMPARE(fields.value(3).toInt(), set.gain);
  }

  // The camera is back in its editing state: sequencer off, triggered.
  QCOMPARE(m_fake->registerValue(vexo_arv_fake::GvFake::kSequencerModeRegister), 0u);
  QCOMPARE(m_fake->registerValue(vexo_arv_fake::GvFake::kTriggerModeRegister), 1u);
}

QTEST_GUILESS_MAIN(TestVexoSequenceAravis)
#include "tst_vexosequence_aravis.moc"
