// End-to-end tests of vexo-sequence against the simulator: the program runs
// as a process in the test's simulated world (VEXO_SIM_STATE), as on a rig
// without a screen (no display, no Qt platform named), records, checks
// files, stops on SIGINT and refuses an output it cannot write. It needs no
// Qt Widgets library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>

#include "privatetmpfs.h"
#include "sequencer.h"
#include "simulatorsession.h"
#include "vexocamera.h"
#include "vexosequencetests.h"

namespace {

const QList<SetSpec> kRing = {{0, 1.0, 1}, {1, 3.0, 2}, {2, 8.0, 0}};

}  // namespace

class TestVexoSequence : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void runRecordsTheRing_data();
  void runRecordsTheRing();
  void checkFindsProblems_data();
  void checkFindsProblems();
  void signalEndsTheRunCleanly_data();
  void signalEndsTheRunCleanly();
  void unwritableOutputFolder_data();
  void unwritableOutputFolder();
  void outputFolderWithARecording_data();
  void outputFolderWithARecording();
  void twoRunsIntoOneFolder();
  void lastFramesThatCannotBeWritten();
  void numbersOutOfRange_data();
  void numbersOutOfRange();
  void writeErrorsEndTheRunHonestly_data();
  void writeErrorsEndTheRunHonestly();
  void runsWithoutScreenOrWidgets();

 private:
  // Runs the program to its end; its standard error in *errors.
  int run(const QStringList &arguments, QString *output = nullptr, QString *errors = nullptr);
  void start(QProcess &process, const QStringList &arguments,
             const QString &program = QStringLiteral(VEXO_SEQUENCE_PROGRAM));

  QScopedPointer<SimulatorSession> m_session;
  QTemporaryDir m_files;
};

void TestVexoSequence::init() {
  m_session.reset(new SimulatorSession);
  if (!m_session->ok()) QSKIP(m_session->error());
}

void TestVexoSequence::start(QProcess &process, const QStringList &arguments,
                             const QString &program) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VEXO_SIM_STATE"), m_session->statePath());
  for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(display));
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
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

  QVector<double> brightness;
  verifyRecordedRing(out, extension, kRing, 30, true, &brightness);
  if (QTest::currentTestFailed()) return;
  // Longer exposures, brighter images.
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

void TestVexoSequence::signalEndsTheRunCleanly_data() {
  QTest::addColumn<int>("signal");       // sent with kill(); 0: none
  QTest::addColumn<bool>("readerGone");  // the reader of standard error goes away
  QTest::addColumn<QString>("told");     // on standard error
  QTest::newRow("SIGINT") << int(SIGINT) << false << "stopped by SIGINT";
  // The terminal closed.
  QTest::newRow("SIGHUP") << int(SIGHUP) << false << "stopped by SIGHUP";
  QTest::newRow("SIGPIPE") << int(SIGPIPE) << false << "stopped by SIGPIPE";
  // `vexo-sequence run ... 2>&1 | head`: the next progress line meets a
  // pipe nobody reads, and the kernel sends SIGPIPE.
  QTest::newRow("reader of its output gone") << 0 << true << QString();
}

void TestVexoSequence::signalEndsTheRunCleanly() {
  QFETCH(int, signal);
  QFETCH(bool, readerGone);
  QFETCH(QString, told);
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  const QString out = m_files.filePath(QStringLiteral("interrupted, ") +
                                       QString::fromLatin1(QTest::currentDataTag()));
  const QStringList arguments{"run", file,       "--seconds", "600",   "--camera",
                              "1",   "--period", "50",        "--out", out};
  QProcess process;
  // The reader: a FIFO the program's standard error goes into, read by this
  // test until it closes its end.
  const QString fifo = m_files.filePath(QStringLiteral("stderr.fifo"));
  int reader = -1;
  if (readerGone) {
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    start(process,
          QStringList{"-c", "fifo=$1; shift; exec \"$@\" 2>\"$fifo\"", "sh", fifo,
                      QStringLiteral(VEXO_SEQUENCE_PROGRAM)} +
              arguments,
          QStringLiteral("sh"));
  } else {
    start(process, arguments);
  }
  QVERIFY(process.waitForStarted());
  // Interrupted in the middle: once frames are being written.
  QTRY_VERIFY_WITH_TIMEOUT(csvRows(out).size() >= 5, 60000);
  if (signal != 0) QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
  if (readerGone) {
    char drained[4096];
    while (::read(reader, drained, sizeof drained) > 0) {
    }
    ::close(reader);
  }
  QVERIFY(process.waitForFinished(60000));
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 0);
  if (!told.isEmpty()) {
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(told), qPrintable(errors));
  }

  // frames.csv is complete: one row per image file, as the summary says.
  verifyKeptFrames(out, QString::fromUtf8(process.readAllStandardOutput()));
  if (QTest::currentTestFailed()) return;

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
  QTest::addColumn<QString>("place");  // in the test's folder, or absolute
  // Permissions bind normal users only: skipped as root.
  QTest::newRow("folder without write permission") << "locked";
  // sysfs takes no new files from anyone, root included.
  QTest::newRow("kernel's folder") << "/sys";
  QTest::newRow("folder below a file") << "plain/run";
}

void TestVexoSequence::unwritableOutputFolder() {
  QFETCH(QString, place);
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  const QString out = QDir::isAbsolutePath(place) ? place : m_files.filePath(place);
  if (place == QLatin1String("locked")) {
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ExeOwner));
    if (::access(out.toLocal8Bit().constData(), W_OK) == 0)
      QSKIP("permissions do not bind this user (root); the folder stays writable");
  } else if (place.startsWith(QLatin1String("plain/"))) {
    QVERIFY(writeFile(m_files.filePath(QStringLiteral("plain")), "x"));
  } else {
    QFile probe(QDir(out).filePath(QStringLiteral("vexo-sequence-probe")));
    if (probe.open(QIODevice::WriteOnly)) {
      probe.remove();
      QSKIP("this machine lets a file be created there (no sysfs mounted)");
    }
  }
  QString errors;
  QCOMPARE(run({"run", file, "--camera", "1", "--frames", "3", "--out", out}, nullptr, &errors), 2);
  QVERIFY2(errors.contains(out), qPrintable(errors));
  QVERIFY2(!QFileInfo::exists(QDir(out).filePath(QStringLiteral("frames.csv"))),
           qPrintable(errors));
  // The camera was never touched: still free for the next program.
  auto camera = QSharedPointer<VexoCamera>::create(1);
  QVERIFY(!Sequencer(camera).isSequencerModeEnabled());
}

void TestVexoSequence::outputFolderWithARecording_data() {
  QTest::addColumn<QStringList>("earlier");  // files in the folder before the run
  QTest::addColumn<int>("exitCode");
  QTest::newRow("frames.csv of an earlier run") << QStringList{"frames.csv"} << 2;
  QTest::newRow("images of an earlier run, no frames.csv")
      << QStringList{"000001_set00.png", "000002_set01.png"} << 2;
  QTest::newRow("a TIFF image of an earlier run") << QStringList{"000007_set02.tif"} << 2;
  // What is not a recording does not keep a run out.
  QTest::newRow("empty folder") << QStringList{} << 0;
  QTest::newRow("other files") << QStringList{"notes.txt", "setup.ini"} << 0;
}

// A folder that holds a recording is refused, never added to: old images
// would stay beside the new ones and frames.csv would start again.
void TestVexoSequence::outputFolderWithARecording() {
  QFETCH(QStringList, earlier);
  QFETCH(int, exitCode);
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  const QString out = m_files.filePath(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(QDir().mkpath(out));
  for (const QString &name : earlier)
    QVERIFY(writeFile(QDir(out).filePath(name), "earlier " + name.toUtf8()));

  QString output, errors;
  QCOMPARE(run({"run", file, "--camera", "1", "--frames", "6", "--period", "50", "--out", out},
               &output, &errors),
           exitCode);
  if (exitCode != 0) {
    QVERIFY2(errors.contains(out) && errors.contains("already holds a recording"),
             qPrintable(errors));
    // Nothing of the earlier run changed, nothing was added.
    QStringList names = QDir(out).entryList(QDir::Files, QDir::Name);
    QStringList expected = earlier;
    expected.sort();
    QCOMPARE(names, expected);
    for (const QString &name : earlier) {
      QFile kept(QDir(out).filePath(name));
      QVERIFY(kept.open(QIODevice::ReadOnly));
      QCOMPARE(kept.readAll(), "earlier " + name.toUtf8());
    }
    // The camera was never touched.
    auto camera = QSharedPointer<VexoCamera>::create(1);
    QVERIFY(!Sequencer(camera).isSequencerModeEnabled());
  } else {
    verifyRecordedRing(out, QStringLiteral("png"), kRing, 6, true);
  }
}

// Two runs started on one folder: the second is refused, the first records
// on undisturbed.
void TestVexoSequence::twoRunsIntoOneFolder() {
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  const QString out = m_files.filePath(QStringLiteral("shared"));
  QProcess first;
  start(first, {"run", file, "--camera", "1", "--frames", "24", "--period", "50", "--out", out});
  QVERIFY(first.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(csvRows(out).size() >= 2, 60000);
  // The second on another camera, so that only the folder stands between them.
  const QString second = m_files.filePath(QStringLiteral("mono.xml"));
  QVERIFY(writeFile(second, sequenceFile(QStringLiteral("VX-U50M"), 0, kRing)));
  QString errors;
  QCOMPARE(run({"run", second, "--camera", "2", "--frames", "6", "--period", "50", "--out", out},
               nullptr, &errors),
           2);
  QVERIFY2(errors.contains("already holds a recording"), qPrintable(errors));
  QVERIFY(first.waitForFinished(120000));
  QCOMPARE(first.exitCode(), 0);
  verifyRecordedRing(out, QStringLiteral("png"), kRing, 24, true);
}

// The last frames of a run fail to be written (a folder stands where their
// image files go): the failure is told while the queue drains, the run
// exits 2, and the summary counts those frames as failed.
void TestVexoSequence::lastFramesThatCannotBeWritten() {
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  const QString out = m_files.filePath(QStringLiteral("blocked"));
  // The last frame, 12, of the ring from set 0: set 2. The run has ended
  // when its write fails, or ends while it is written.
  QVERIFY(QDir().mkpath(QDir(out).filePath(QStringLiteral("000012_set02.png"))));
  QString output, errors;
  QCOMPARE(run({"run", file, "--camera", "1", "--frames", "12", "--period", "50", "--out", out},
               &output, &errors),
           2);
  QVERIFY2(errors.contains("000012_set02.png"), qPrintable(errors));
  RunSummary summary;
  QVERIFY2(parseSummary(output, &summary), qPrintable(output));
  QCOMPARE(summary.captured, 12);
  QCOMPARE(summary.written, 11);
  QCOMPARE(summary.failed, 1);
  QCOMPARE(summary.dropped, 0);
  QCOMPARE(csvRows(out).size(), 11);
}

void TestVexoSequence::numbersOutOfRange_data() {
  QTest::addColumn<QString>("program");  // empty: vexo-sequence
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("mentions");  // on standard error
  const QString ring = QStringLiteral("ring.xml");
  const QStringList run{"run", ring, "--frames", "3"};
  auto row = [&](const char *name, const QStringList &arguments, const QString &option,
                 const QString &value) {
    QTest::newRow(name) << QString() << arguments << QStringList{option, value};
  };
  row("camera far too large", run + QStringList{"--camera", "1e10"}, "--camera", "1e10");
  // 32769 | the open-by-device-id bit would be device 1.
  row("camera past the device-id bits", run + QStringList{"--camera", "32769"}, "--camera",
      "32769");
  row("camera not a number", run + QStringList{"--camera", "abc"}, "--camera", "abc");
  row("camera with a fraction", run + QStringList{"--camera", "1.5"}, "--camera", "1.5");
  row("camera empty", run + QStringList{"--camera", ""}, "--camera", "");
  row("period far too large", run + QStringList{"--camera", "1", "--period", "1e12"}, "--period",
      "1e12");
  row("period zero", run + QStringList{"--camera", "1", "--period", "0"}, "--period", "0");
  row("period with a fraction", run + QStringList{"--camera", "1", "--period", "50.5"}, "--period",
      "50.5");
  row("frames far too large", QStringList{"run", ring, "--camera", "1", "--frames", "1e30"},
      "--frames", "1e30");
  row("frames negative", QStringList{"run", ring, "--camera", "1", "--frames", "-3"}, "--frames",
      "-3");
  row("seconds infinite", QStringList{"run", ring, "--camera", "1", "--seconds", "inf"},
      "--seconds", "inf");
  row("seconds not a number", QStringList{"run", ring, "--camera", "1", "--seconds", "nan"},
      "--seconds", "nan");
  row("seconds far too large", QStringList{"run", ring, "--camera", "1", "--seconds", "1e300"},
      "--seconds", "1e300");
  row("reconnect wait negative", run + QStringList{"--camera", "1", "--reconnect-wait", "-1"},
      "--reconnect-wait", "-1");
  row("reconnect wait too long", run + QStringList{"--camera", "1", "--reconnect-wait", "1e6"},
      "--reconnect-wait", "1e6");
  row("check: camera far too large", QStringList{"check", ring, "--camera", "1e10"}, "--camera",
      "1e10");
  row("check: period far too large",
      QStringList{"check", ring, "--camera", "1", "--period", "1e12"}, "--period", "1e12");
  // The editor's own option: a device id or an error, never ignored.
  for (const char *value : {"abc", "1e10", "99999999999", "0"})
    QTest::newRow(qPrintable(QStringLiteral("VexoSequencer --camera %1").arg(value)))
        << QStringLiteral(VEXO_SEQUENCER_PROGRAM) << QStringList{"--camera", value}
        << QStringList{"--camera", value};
}

// A number out of range or not a number is a clear error with exit 2, and
// no camera is touched.
void TestVexoSequence::numbersOutOfRange() {
  QFETCH(QString, program);
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, mentions);
  QVERIFY(writeFile(m_files.filePath(QStringLiteral("ring.xml")),
                    sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  ProgramRun process(m_session->statePath());
  process.process().setWorkingDirectory(m_files.path());
  if (program.isEmpty()) {
    process.start(arguments);
  } else {
    // The editor is a widget program: it needs a platform, offscreen here.
    QProcessEnvironment environment = process.process().processEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.process().setProcessEnvironment(environment);
    process.start(arguments, program);
  }
  const int status = process.finish(60000);
  const QString errors = process.errors();
  QVERIFY2(status == 2, qPrintable(QStringLiteral("exit %1: %2").arg(status).arg(errors)));
  for (const QString &mention : mentions) QVERIFY2(errors.contains(mention), qPrintable(errors));
  auto camera = QSharedPointer<VexoCamera>::create(1);
  QVERIFY(!Sequencer(camera).isSequencerModeEnabled());
}

void TestVexoSequence::writeErrorsEndTheRunHonestly_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<int>("reason");  // the errno the message names
  // 10 MiB of tmpfs hold two of the camera's 3.9 MB images.
  QTest::newRow("disk full") << "full" << ENOSPC;
  // Directories named like the last two frames' files (the camera's set
  // in the name may be any of the ring's).
  QTest::newRow("last frames' names taken by directories") << "directories" << EISDIR;
}

void TestVexoSequence::writeErrorsEndTheRunHonestly() {
  QFETCH(QString, fault);
  QFETCH(int, reason);
  const QString file = m_files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), 0, kRing)));
  const int frames = 10;
  const QStringList arguments{
      "run", file, "--camera", "1", "--frames", QString::number(frames), "--period", "50"};
  // A folder of its own for each row: a run refuses a folder that holds
  // another run's recording.
  QString out = m_files.filePath(QStringLiteral("out-") + fault);
  QString text;
  int exitCode = -1;
  if (fault == QLatin1String("full")) {
    // The program runs on the tmpfs in a namespace of its own; what it left
    // there is copied out before the namespace (and the tmpfs) goes.
    QTemporaryDir mountPoint;
    const QString script = QStringLiteral(
        "\"$@\" --out \"$VEXO_TEST_TMPFS/out\"; status=$?; cp -r \"$VEXO_TEST_TMPFS/out\" \"$0\"; "
        "exit $status");
    const private_tmpfs::Outcome outcome = private_tmpfs::runOnTmpfs(
        mountPoint.path(), 10240,
        QStringList{"sh", "-c", script, out, QStringLiteral(VEXO_SEQUENCE_PROGRAM)} + arguments,
        120000, &exitCode);
    if (!outcome.skipReason.isEmpty()) QSKIP(qPrintable(outcome.skipReason));
    text = outcome.output;
  } else {
    QVERIFY(QDir().mkpath(out));
    for (int number = frames - 1; number <= frames; ++number)
      for (const SetSpec &set : kRing)
        QVERIFY(QDir(out).mkdir(QStringLiteral("%1_set%2.png")
                                    .arg(number, 6, 10, QLatin1Char('0'))
                                    .arg(set.number, 2, 10, QLatin1Char('0'))));
    QString output, errors;
    exitCode = run(arguments + QStringList{"--out", out}, &output, &errors);
    text = output + errors;
  }
  // The run ends with the cannot-write exit, names the cause and accounts
  // for every frame it captured.
  QVERIFY2(exitCode == 2, qPrintable(text));
  QVERIFY2(text.contains(qt_error_string(reason)), qPrintable(text));
  const QRegularExpressionMatch summary =
      QRegularExpression(
          QStringLiteral("(\\d+) frames in \\S+ s, (\\d+) written, (\\d+) dropped, (\\d+) failed"))
          .match(text);
  QVERIFY2(summary.hasMatch(), qPrintable(text));
  const int captured = summary.captured(1).toInt();
  const int written = summary.captured(2).toInt();
  const int failed = summary.captured(4).toInt();
  QCOMPARE(written + summary.captured(3).toInt() + failed, captured);
  QVERIFY2(failed >= 1, qPrintable(text));
  // What frames.csv lists is on disk, complete; nothing else is.
  const QStringList rows = csvRows(out);
  QCOMPARE(rows.size(), written);
  QStringList listed;
  for (const QString &row : rows) {
    const QString name = row.section(',', 9);
    QVERIFY2(!QImage(QDir(out).filePath(name)).isNull(), qPrintable(name));
    listed << name;
  }
  QCOMPARE(QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name), listed);
}

// The program is for rigs without a screen: neither it nor a library it
// loads at start is Qt Widgets, and it lists the cameras with no display.
void TestVexoSequence::runsWithoutScreenOrWidgets() {
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {QStringLiteral(VEXO_SEQUENCE_PROGRAM)});
  QVERIFY(ldd.waitForFinished(60000));
  const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
  QVERIFY2(ldd.exitCode() == 0 && libraries.contains(QLatin1String("libQt5Core")),
           qPrintable(libraries));
  QVERIFY2(!libraries.contains(QLatin1String("libQt5Widgets")), qPrintable(libraries));

  QString output;
  QCOMPARE(run({"list", "--json"}, &output), 0);
  QVERIFY2(output.contains(QLatin1String("\"device_id\": 1,")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestVexoSequence)
#include "tst_vexosequence.moc"
