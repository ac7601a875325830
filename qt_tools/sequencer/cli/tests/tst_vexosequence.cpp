// End-to-end tests of vexo-sequence against the simulator: the program runs
// as a process in the test's simulated world (VEXO_SIM_STATE), records,
// checks files, stops on SIGINT and refuses an output it cannot write.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "imagebrightness.h"
#include "sequencer.h"
#include "simulatorsession.h"
#include "vexocamera.h"

namespace {

struct SetSpec {
  int number;
  double exposureMs;
  int next;
};

// A sequence file of the documented format, for `model`.
QByteArray sequenceFile(const QString &model, int startSet, const QList<SetSpec> &sets) {
  QByteArray xml = "<?xml version=\"1.0\"?>\n<vexo_sequence format=\"1\" model=\"" +
                   model.toUtf8() + "\">\n  <start_set>" + QByteArray::number(startSet) +
                   "</start_set>\n  <features exposure=\"1\" gain=\"1\" aoi_offset_x=\"0\" "
                   "aoi_offset_y=\"0\" flash=\"0\" />\n";
  for (const SetSpec &set : sets) {
    xml +=
        "  <set number=\"" + QByteArray::number(set.number) + "\">\n    <exposure ms=\"" +
        QByteArray::number(set.exposureMs) +
        "\" />\n    <gain master=\"0\" red=\"0\" green=\"0\" blue=\"0\" />\n"
        "    <aoi_offset x=\"0\" y=\"0\" />\n    <flash mode=\"0\" duration=\"0\" delay=\"0\" />\n"
        "    <path next=\"" +
        QByteArray::number(set.next) + "\" trigger_source=\"1\" />\n  </set>\n";
  }
  return xml + "</vexo_sequence>\n";
}

const QList<SetSpec> kRing = {{0, 1.0, 1}, {1, 3.0, 2}, {2, 8.0, 0}};

bool writeFile(const QString &path, const QByteArray &content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QStringList csvRows(const QString &folder) {
  QFile file(QDir(folder).filePath(QStringLiteral("frames.csv")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  if (!rows.isEmpty()) rows.removeFirst();  // the header
  return rows;
}

}  // namespace

class TestVexoSequence : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void runRecordsTheRing_data();
  void runRecordsTheRing();
  void checkFindsProblems_data();
  void checkFindsProblems();
  void sigintLeavesCameraUsable();
  void unwritableOutputFolder_data();
  void unwritableOutputFolder();

 private:
  // Runs the program to its end; its standard error in *errors.
  int run(const QStringList &arguments, QString *output = nullptr, QString *errors = nullptr);
  void start(QProcess &process, const QStringList &arguments);

  QScopedPointer<SimulatorSession> m_session;
  QTemporaryDir m_files;
};

void TestVexoSequence::init() {
  m_session.reset(new SimulatorSession);
  if (!m_session->ok()) QSKIP(m_session->error());
}

void TestVexoSequence::start(QProcess &process, const QStringList &arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VEXO_SIM_STATE"), m_session->statePath());
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(VEXO_SEQUENCE_PROGRAM), arguments);
}

int TestVexoSequence::run(const QStringList &arguments, QString *output, QString *errors) {
  QProcess process;
  start(process, arguments);
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
  if (errors) *errors = QString::fromUtf8(process.readAllStandardError());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestVexoSequence::runRecordsTheRing_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("extension");
  QTest::newRow("png") << "png"
                       << "png";
  QTest::newRow("tiff") << "tiff"
                        << "tif";
}

void TestVexoSequence::runRecordsTheRing() {
  QFETCH(QString, format);
  QFETCH(QString, extension);
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  const QString out = m_files.filePath(QStringLiteral("out-") + format);
  QString errors;
  QCOMPARE(run({"run", file, "--camera", "1", "--frames", "30", "--period", "50", "--out", out,
                "--format", format},
               nullptr, &errors),
           0);

  const QStringList images =
      QDir(out).entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
  QCOMPARE(images.size(), 30);
  const QStringList rows = csvRows(out);
  QCOMPARE(rows.size(), 30);
  double brightness[3] = {0, 0, 0};
  int counted[3] = {0, 0, 0};
  for (int i = 0; i < 30; ++i) {
    const QStringList fields = rows[i].split(',');
    QCOMPARE(fields.size(), 10);
    const int set = fields[1].toInt();
    QCOMPARE(set, i % 3);  // the ring from its start set, no frame missing
    QCOMPARE(fields[0].toInt(), i + 1);
    QCOMPARE(fields[2].toDouble(), kRing[set].exposureMs);
    QCOMPARE(fields[9], images[i]);
    QVERIFY(images[i].contains(QStringLiteral("_set%1.").arg(set, 2, 10, QLatin1Char('0'))));
    const QImage image(QDir(out).filePath(images[i]));
    QVERIFY(!image.isNull());
    brightness[set] += meanBrightness(image);
    ++counted[set];
  }
  // Longer exposures, brighter images.
  for (int set = 0; set < 3; ++set) brightness[set] /= counted[set];
  QVERIFY2(
      brightness[0] < brightness[1] && brightness[1] < brightness[2],
      qPrintable(
          QStringLiteral("%1 %2 %3").arg(brightness[0]).arg(brightness[1]).arg(brightness[2])));
}

void TestVexoSequence::checkFindsProblems_data() {
  QTest::addColumn<QByteArray>("content");  // empty: no such file
  QTest::addColumn<QStringList>("target");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QStringList>("mentions");
  const QStringList camera{"--camera", "1"};
  const QByteArray ring = sequenceFile("VX-U13C", 0, kRing);
  QTest::newRow("valid") << ring << camera << 0 << QStringList{"valid"};
  QTest::newRow("valid for the model")
      << ring << QStringList{"--model", "VX-U13C"} << 0 << QStringList{"valid"};
  QTest::newRow("open ring") << sequenceFile("VX-U13C", 0, {{0, 1.0, 1}, {1, 3.0, 2}, {2, 8.0, 5}})
                             << camera << 1 << QStringList{"set 2", "5"};
  QTest::newRow("loop without the start set")
      << sequenceFile("VX-U13C", 0, {{0, 1.0, 1}, {1, 3.0, 2}, {2, 8.0, 1}}) << camera << 1
      << QStringList{"set 2", "start set 0"};
  QTest::newRow("unreachable set")
      << sequenceFile("VX-U13C", 0, {{0, 1.0, 1}, {1, 3.0, 0}, {4, 8.0, 0}}) << camera << 1
      << QStringList{"set 4", "not reachable"};
  // 250 ms is longer than a frame period at the run's 5 frames per second.
  QTest::newRow("exposure out of range") << sequenceFile("VX-U13C", 0, {{0, 1.0, 1}, {1, 250.0, 0}})
                                         << camera << 1 << QStringList{"set 1", "exposure", "250"};
  QTest::newRow("another model") << sequenceFile("VX-U50M", 0, kRing) << camera << 1
                                 << QStringList{"VX-U50M"};
  QTest::newRow("another model, no camera")
      << ring << QStringList{"--model", "VX-E23C"} << 1 << QStringList{"VX-E23C"};
  QTest::newRow("damaged file") << ring.left(ring.size() / 2) << camera << 1
                                << QStringList{"damaged"};
  QTest::newRow("no such file") << QByteArray() << camera << 2 << QStringList{"cannot read"};
  QTest::newRow("no such camera") << ring << QStringList{"--camera", "77"} << 2
                                  << QStringList{"77"};
}

void TestVexoSequence::checkFindsProblems() {
  QFETCH(QByteArray, content);
  QFETCH(QStringList, target);
  QFETCH(int, exitCode);
  QFETCH(QStringList, mentions);
  const QString file = m_files.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".xml");
  if (!content.isEmpty()) QVERIFY(writeFile(file, content));
  QString output, errors;
  QCOMPARE(run(QStringList{"check", file} + target, &output, &errors), exitCode);
  const QString text = output + errors;
  for (const QString &mention : mentions) QVERIFY2(text.contains(mention), qPrintable(text));

  // The same verdict as JSON.
  QCOMPARE(run(QStringList{"check", file, "--json"} + target, &output), exitCode);
  QVERIFY2(output.contains(exitCode == 0 ? "\"valid\": true" : "\"valid\": false"),
           qPrintable(output));
}

void TestVexoSequence::sigintLeavesCameraUsable() {
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  const QString out = m_files.filePath(QStringLiteral("interrupted"));
  QProcess process;
  start(process,
        {"run", file, "--camera", "1", "--seconds", "600", "--period", "50", "--out", out});
  QVERIFY(process.waitForStarted());
  // Interrupted in the middle: once frames are being written.
  QTRY_VERIFY_WITH_TIMEOUT(csvRows(out).size() >= 5, 60000);
  QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
  QVERIFY(process.waitForFinished(60000));
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 0);

  // frames.csv is complete: one row per image file.
  const QStringList rows = csvRows(out);
  const QStringList images = QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files);
  QCOMPARE(rows.size(), images.size());

  // The next program opens the camera, finds it in its editing state and
  // captures with a software trigger.
  auto camera = QSharedPointer<VexoCamera>::create(1);
  Sequencer sequencer(camera);
  QVERIFY(!sequencer.isSequencerModeEnabled());
  QSignalSpy captured(camera.data(), &VexoCamera::imageCaptured);
  camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
  camera->enableLiveVideo(true);
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        camera->trigger();
        return !captured.isEmpty();
      }(),
      10000);
  camera->enableLiveVideo(false);
}

void TestVexoSequence::unwritableOutputFolder_data() {
  QTest::addColumn<bool>("readOnly");
  QTest::newRow("read-only folder") << true;
  QTest::newRow("folder below a file") << false;
}

void TestVexoSequence::unwritableOutputFolder() {
  QFETCH(bool, readOnly);
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  QString out;
  if (readOnly) {
    out = m_files.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ExeOwner));
    if (::access(out.toLocal8Bit().constData(), W_OK) == 0)
      QSKIP("permissions do not bind this user (root); the folder stays writable");
  } else {
    QVERIFY(writeFile(m_files.filePath(QStringLiteral("plain")), "x"));
    out = m_files.filePath(QStringLiteral("plain/run"));
  }
  QString errors;
  QCOMPARE(run({"run", file, "--camera", "1", "--frames", "3", "--out", out}, nullptr, &errors), 2);
  QVERIFY2(errors.contains(out), qPrintable(errors));
  // The camera was never touched: still free for the next program.
  auto camera = QSharedPointer<VexoCamera>::create(1);
  QVERIFY(!Sequencer(camera).isSequencerModeEnabled());
}

QTEST_GUILESS_MAIN(TestVexoSequence)
#include "tst_vexosequence.moc"
