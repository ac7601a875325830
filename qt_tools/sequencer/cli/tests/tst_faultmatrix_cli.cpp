// The fault matrix of vexo-sequence: `run --out` against each fault that
// really happens to a run on a rig - the camera pulled out for good, the
// camera pulled out and put back (a power cycle), a disk that fills, the
// output folder removed, SIGTERM and SIGHUP. Each row says how the run must
// end (exit status, within a bound), what it must tell on standard error,
// and checks that what it reports as kept is complete on disk.
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>

#include "sequencer.h"
#include "simulatorsession.h"
#include "vexocamera.h"
#include "vexosequencetests.h"

namespace {

enum class Fault {
  CameraRemoved,
  CameraPowerCycled,
  DiskFull,
  OutputFolderRemoved,
  Sigterm,
  Sighup
};

// Start set 1, so that "from the start set" is not the same as "from set 0".
constexpr int kStartSet = 1;
const QList<SetSpec> kRing = {{0, 1.0, 1}, {1, 3.0, 2}, {2, 8.0, 0}};
// The ring's sets from the start set on.
int ringSet(int step) {
  static const int order[] = {1, 2, 0};
  return order[step % 3];
}

// A tmpfs this small holds about three of the simulated camera's 1280x1024
// colour frames (PNG, 3.9 MB each).
constexpr const char *kFullDiskSize = "12m";

}  // namespace

Q_DECLARE_METATYPE(Fault)

class tst_faultmatrix : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void run_data();
  void run();

 private:
  // Mounting a small tmpfs in a private mount namespace: the reason it
  // cannot be done here, or empty.
  QString fullDiskUnavailable();
  // The camera as the next program finds it: in its editing state.
  void verifyCameraInEditingState();

  QScopedPointer<SimulatorSession> m_session;
};

void tst_faultmatrix::init() {
  m_session.reset(new SimulatorSession);
  if (!m_session->ok()) QSKIP(m_session->error());
}

void tst_faultmatrix::run_data() {
  QTest::addColumn<Fault>("fault");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QStringList>("told");  // on standard error
  QTest::addColumn<int>("boundSeconds");  // from the fault to the end
  QTest::newRow("run --out / camera removed")
      << Fault::CameraRemoved << 1
      << QStringList{"camera 1 removed", "did not come back within 6 s"} << 60;
  QTest::newRow("run --out / camera power-cycled")
      << Fault::CameraPowerCycled << 0
      << QStringList{"camera 1 removed", "camera 1 is back", "start set 1"} << 60;
  QTest::newRow("run --out / disk full")
      << Fault::DiskFull << 2 << QStringList{"No space left on device"} << 60;
  QTest::newRow("run --out / output folder removed")
      << Fault::OutputFolderRemoved << 2
      << QStringList{"output folder was removed", "nothing written is kept"} << 60;
  QTest::newRow("run --out / SIGTERM")
      << Fault::Sigterm << 0 << QStringList{"stopped by SIGTERM"} << 60;
  QTest::newRow("run --out / SIGHUP")
      << Fault::Sighup << 0 << QStringList{"stopped by SIGHUP"} << 60;
}

void tst_faultmatrix::run() {
  QFETCH(Fault, fault);
  QFETCH(int, exitCode);
  QFETCH(QStringList, told);
  QFETCH(int, boundSeconds);

  QTemporaryDir files;
  QVERIFY(files.isValid());
  const QString file = files.filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, sequenceFile(QStringLiteral("VX-U13C"), kStartSet, kRing)));
  const QString out = files.filePath(QStringLiteral("out"));
  // Where the kept frames are read: the output folder, or for the full
  // disk the copy taken inside the namespace before its tmpfs went away.
  QString kept = out;

  // Long enough never to end by itself in the faults that end it; the
  // power-cycled run ends by its frame count.
  const QString frames =
      fault == Fault::CameraPowerCycled ? QStringLiteral("30") : QStringLiteral("100000");
  QStringList arguments{"run",  file,       "--camera", "1",     "--frames",
                        frames, "--period", "50",       "--out", out};
  // The camera's faults: a short wait for its return.
  if (fault == Fault::CameraRemoved || fault == Fault::CameraPowerCycled)
    arguments << QStringLiteral("--reconnect-wait") << QStringLiteral("6");
  ProgramRun program(m_session->statePath());
  if (fault == Fault::DiskFull) {
    const QString reason = fullDiskUnavailable();
    if (!reason.isEmpty()) QSKIP(qPrintable(reason));
    QVERIFY(QDir().mkpath(out));
    kept = files.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkpath(kept));
    // The program runs in a mount namespace of its own, with a small tmpfs
    // on its output folder; what it kept is copied out before it vanishes.
    const QString script = QStringLiteral(
        "out=$1; kept=$2; size=$3; shift 3; mount -t tmpfs -o size=$size vexo-full \"$out\" || "
        "exit 97; \"$@\"; status=$?; cp -a \"$out\"/. \"$kept\"/ || exit 98; exit $status");
    program.start(
        QStringList{"-m", "sh", "-c", script, "sh", out, kept, QString::fromLatin1(kFullDiskSize),
                    QStringLiteral(VEXO_SEQUENCE_PROGRAM)} +
            arguments,
        QStringLiteral("unshare"));
  } else {
    program.start(arguments);
  }

  // The fault comes in the middle of the run, once frames are being written
  // (the full disk brings its own).
  if (fault != Fault::DiskFull) {
    QTRY_VERIFY2_WITH_TIMEOUT(csvRows(out).size() >= 4 || !program.running(),
                              qPrintable(program.errors()), 60000);
    QVERIFY2(program.running(), qPrintable(program.errors()));
  }
  switch (fault) {
    case Fault::CameraRemoved:
      QCOMPARE(m_session->control().unplug(1), 0);
      // Told at once: while the run still waits for the camera.
      QVERIFY2(program.waitForError(QStringLiteral("camera 1 removed"), 6000) && program.running(),
               qPrintable(program.errors()));
      break;
    case Fault::CameraPowerCycled:
      QCOMPARE(m_session->control().unplug(1), 0);
      QVERIFY2(program.waitForError(QStringLiteral("camera 1 removed"), 6000),
               qPrintable(program.errors()));
      QThread::msleep(1500);  // a gap in the frames' times that stands out
      QCOMPARE(m_session->control().plug(1), 0);
      break;
    case Fault::DiskFull:
      break;
    case Fault::OutputFolderRemoved: {
      // rm -rf while the recorder writes: repeated until the folder is gone.
      QElapsedTimer clock;
      clock.start();
      while (QFileInfo::exists(out) && clock.elapsed() < 20000) QDir(out).removeRecursively();
      QVERIFY(!QFileInfo::exists(out));
      break;
    }
    case Fault::Sigterm:
      QCOMPARE(::kill(pid_t(program.process().processId()), SIGTERM), 0);
      break;
    case Fault::Sighup:
      QCOMPARE(::kill(pid_t(program.process().processId()), SIGHUP), 0);
      break;
  }

  // (a) The run ends within the bound; (b) the user is told.
  const int status = program.finish(boundSeconds * 1000);
  const QString errors = program.errors();
  if (fault == Fault::DiskFull && (status == 97 || status == 98))
    QSKIP("the tmpfs could not be mounted or read back");
  QVERIFY2(status == exitCode,
           qPrintable(QStringLiteral("exit %1\n%2%3").arg(status).arg(program.output(), errors)));
  for (const QString &text : told) QVERIFY2(errors.contains(text), qPrintable(errors));

  // (c) What is reported as kept is there, complete and listed.
  if (fault == Fault::OutputFolderRemoved) {
    QVERIFY(!QFileInfo::exists(out));
  } else {
    verifyKeptFrames(kept, program.output());
    if (QTest::currentTestFailed()) return;
  }
  if (fault == Fault::CameraPowerCycled) {
    // Every frame, and the gap: the largest step in the camera's timestamps
    // (frames the camera took before it left may reach the host after its
    // return, so the host times do not place the gap; a camera that really
    // lost power may count from 0 again, so the step may go back).
    const QStringList rows = csvRows(out);
    QCOMPARE(rows.size(), 30);
    int gapAt = -1;
    qint64 gapMs = 0;
    for (int i = 1; i < rows.size(); ++i) {
      const qint64 step =
          rows[i].split(',')[7].toLongLong() - rows[i - 1].split(',')[7].toLongLong();
      if (qAbs(step) / 1000 > gapMs) {
        gapMs = qAbs(step) / 1000;
        gapAt = i;
      }
    }
    QVERIFY2(gapMs >= 1000, qPrintable(QString::number(gapMs)));
    // The ring from the start set before the gap, and again after it: the
    // sequence was written into the camera that came back.
    for (int i = 0; i < rows.size(); ++i) {
      const int step = i < gapAt ? i : i - gapAt;
      QVERIFY2(rows[i].split(',')[1].toInt() == ringSet(step),
               qPrintable(QStringLiteral("frame %1 (gap before frame %2): %3")
                              .arg(i + 1)
                              .arg(gapAt + 1)
                              .arg(rows[i])));
    }
  }
  if (fault == Fault::CameraRemoved) {
    QCOMPARE(m_session->control().plug(1), 0);
    return;  // the camera was gone when the run ended: nothing was put back
  }
  verifyCameraInEditingState();
}

QString tst_faultmatrix::fullDiskUnavailable() {
  QTemporaryDir probe;
  QProcess unshare;
  unshare.start(QStringLiteral("unshare"),
                {"-m", "sh", "-c", "mount -t tmpfs -o size=1m vexo-probe \"$0\"", probe.path()});
  if (!unshare.waitForStarted(30000)) return QStringLiteral("unshare is not installed");
  unshare.waitForFinished(30000);
  if (unshare.exitStatus() != QProcess::NormalExit || unshare.exitCode() != 0)
    return QStringLiteral(
               "a private mount namespace with a tmpfs is not allowed here (needs root): %1")
        .arg(QString::fromLocal8Bit(unshare.readAllStandardError()).trimmed());
  return QString();
}

void tst_faultmatrix::verifyCameraInEditingState() {
  auto camera = QSharedPointer<VexoCamera>::create(1);
  Sequencer sequencer(camera);
  QVERIFY(!sequencer.isSequencerModeEnabled());
}

QTEST_GUILESS_MAIN(tst_faultmatrix)
#include "tst_faultmatrix_cli.moc"
