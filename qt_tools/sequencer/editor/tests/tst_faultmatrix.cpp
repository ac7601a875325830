// tst_faultmatrix.cpp - the editor's fault matrix: each long operation
// (a run, a recording, a camera configuration save or load) meets each
// fault that really happens to it (the camera pulled out for good, the
// camera pulled out and put back - power-cycled -, a disk that fills, the
// output folder removed). Every row checks that the operation ends or
// recovers within a bound, that the user is told (message box, status bar)
// and that what is reported as kept is on disk, complete, with counts that
// add up. Rows on a full disk run again in a child of this program on a
// small tmpfs in a private mount namespace (skipped where that is not
// allowed).
#include <sys/statvfs.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <cerrno>
#include <mutex>

#include "frametap.h"
#include "mainwindowfixture.h"
#include "privatetmpfs.h"
#include "recordingcontroller.h"
#include "vexoautotriggerthread.h"
#include "vexocamera.h"

namespace {

constexpr int kOrdinalParameterSet = 510;
constexpr int kBoundMs = 30000;  // generous: a busy machine under a sanitizer
const QString kRemoved = QStringLiteral("Camera removed!\nPlease reconnect the Camera.");
const QString kReconnected = QStringLiteral("Camera reconnected.");
const QString kSaveFailed = QStringLiteral("Camera Configuration could not be save!");
const QString kLoadFailed = QStringLiteral("Camera Configuration could not be load!");
const QList<int> kRing{0, 1, 2};  // set 0 -> 1 -> 2 -> 0

// A closed ring of three sets with exposure, as a sequence file.
QByteArray ringFile() {
  QByteArray xml =
      "<?xml version=\"1.0\"?>\n<vexo_sequence format=\"1\" model=\"VX-U13C\">\n"
      "  <start_set>0</start_set>\n  <features exposure=\"1\" gain=\"0\" aoi_offset_x=\"0\" "
      "aoi_offset_y=\"0\" flash=\"0\" />\n";
  for (int i = 0; i < kRing.size(); ++i)
    xml += QStringLiteral(
               "  <set number=\"%1\">\n    <exposure ms=\"%2\" />\n"
               "    <gain master=\"0\" red=\"0\" green=\"0\" blue=\"0\" />\n"
               "    <aoi_offset x=\"0\" y=\"0\" />\n"
               "    <flash mode=\"0\" duration=\"0\" delay=\"0\" />\n"
               "    <path next=\"%3\" trigger_source=\"1\" />\n  </set>\n")
               .arg(kRing[i])
               .arg(5 * (i + 1))
               .arg(kRing[(i + 1) % kRing.size()])
               .toUtf8();
  return xml + "</vexo_sequence>\n";
}

bool writeFile(const QString &path, const QByteArray &content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Fills the disk of `folder` with a ballast file until `leaveBytes` are
// free (or none).
bool fillDisk(const QString &folder, qint64 leaveBytes) {
  struct statvfs disk;
  if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0) return false;
  qint64 toWrite = qint64(disk.f_bavail) * qint64(disk.f_frsize) - leaveBytes;
  QFile ballast(QDir(folder).filePath(QStringLiteral("ballast")));
  if (!ballast.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const QByteArray block(64 * 1024, 'b');
  while (toWrite > 0) {
    const qint64 written = ballast.write(block.constData(), qMin<qint64>(block.size(), toWrite));
    if (written <= 0) break;  // full
    toWrite -= written;
  }
  return true;
}

// The set of every frame the camera delivers (before the display gate).
class SetLog : public FrameTap {
 public:
  void frameArrived(const VexoImageInfo &info, const char *, int, int, int, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sets << int(info.sequencer_set);
  }
  QList<int> sets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sets;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sets.clear();
  }

 private:
  mutable std::mutex m_mutex;
  QList<int> m_sets;
};

// Empty when every step of `sets` goes along kRing, else the first wrong step.
QString offTheRing(const QList<int> &sets) {
  for (int i = 1; i < sets.size(); ++i) {
    const int from = kRing.indexOf(sets[i - 1]);
    if (from < 0 || sets[i] != kRing[(from + 1) % kRing.size()])
      return QStringLiteral("%1 -> %2 at frame %3").arg(sets[i - 1]).arg(sets[i]).arg(i + 1);
  }
  return QString();
}

// The frames of a run. A frame the camera took before Start (in the editing
// state, with the set it showed then) can reach the window after Start on a
// slow machine, its camera timestamp a second before the next one's: it is
// not part of the run and does not follow its ring.
QList<int> runFrames(const QList<int> &sets) {
  if (sets.size() > 1 && !offTheRing(sets.mid(0, 2)).isEmpty()) return sets.mid(1);
  return sets;
}

QStringList csvRows(const QString &folder) {
  QFile file(QDir(folder).filePath(QStringLiteral("frames.csv")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  if (!rows.isEmpty()) rows.removeFirst();
  return rows;
}

}  // namespace

class TestFaultMatrix : public QObject, public MainWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void faultMatrix_data();
  void faultMatrix();

 private:
  void loadRing();
  void runRow(const QString &fault);
  void recordingRow(const QString &fault, const QString &base, int cause);
  void configurationRow(bool save, const QString &fault, const QString &base);
  // Checks a finished recording: counts add up, frames.csv lists complete
  // images and nothing else; the frames' sets follow the ring when asked.
  void verifyRecording(const QString &folder, bool followsRing);
  bool told(const QString &text) const { return m_answerer->texts().contains(text); }

  SetLog m_setLog;
  RecordingController *m_recording = nullptr;
};

void TestFaultMatrix::initTestCase() {
  if (!startSession()) QFAIL(sessionError());
}

void TestFaultMatrix::init() {
  resetWorldWithFiles();
  m_setLog.clear();
}

void TestFaultMatrix::cleanup() {
  if (m_session) m_session->control().holdCall(kOrdinalParameterSet, 0);
  if (m_window && m_window->camera()) m_window->camera()->removeFrameTap(&m_setLog);
  m_recording = nullptr;
  endTest();
}

void TestFaultMatrix::faultMatrix_data() {
  QTest::addColumn<QString>("operation");
  QTest::addColumn<QString>("fault");
  QTest::addColumn<int>("cause");  // errno a write error must name; 0: none
  const QStringList cameraFaults{"camera removed", "camera power-cycled"};
  for (const QString &fault : cameraFaults)
    QTest::newRow(qPrintable("run / " + fault)) << "run" << fault << 0;
  for (const QString &fault : cameraFaults)
    QTest::newRow(qPrintable("recording / " + fault)) << "recording" << fault << 0;
  QTest::newRow("recording / disk full") << "recording"
                                         << "disk full" << ENOSPC;
  QTest::newRow("recording / output folder removed") << "recording"
                                                     << "output folder removed" << ENOENT;
  for (const char *operation : {"configuration save", "configuration load"})
    for (const char *fault : {"camera removed", "disk full", "output folder removed"})
      QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(operation, fault)))
          << operation << fault << 0;
}

void TestFaultMatrix::faultMatrix() {
  QFETCH(QString, operation);
  QFETCH(QString, fault);
  QFETCH(int, cause);
  QString base = m_files->path();
  if (fault == QLatin1String("disk full")) {
    base = privateTmpfsFolder();
    if (base.isEmpty()) {
      RUN_ROW_ON_PRIVATE_TMPFS(operation == QLatin1String("recording") ? 32768 : 1024);
      return;
    }
  }
  m_window = makeWindow();
  QVERIFY(m_window->camera());
  m_window->camera()->addFrameTap(&m_setLog);
  if (operation == QLatin1String("run")) {
    runRow(fault);
  } else if (operation == QLatin1String("recording")) {
    recordingRow(fault, base, cause);
  } else {
    configurationRow(operation == QLatin1String("configuration save"), fault, base);
  }
}

void TestFaultMatrix::loadRing() {
  const QString file = m_files->filePath(QStringLiteral("ring.xml"));
  QVERIFY(writeFile(file, ringFile()));
  m_answerer->fileNames.enqueue(file);
  action("action_load")->trigger();
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  QCOMPARE(workspace()->sets().size(), kRing.size());
}

void TestFaultMatrix::runRow(const QString &fault) {
  loadRing();
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  QTRY_VERIFY_WITH_TIMEOUT(m_setLog.sets().size() >= 2, kBoundMs);
  m_session->control().unplug(1);
  // The run ends at once, and says why.
  QTRY_VERIFY_WITH_TIMEOUT(m_window->isCameraRemoved(), kBoundMs);
  QTRY_VERIFY_WITH_TIMEOUT(told(kRemoved), kBoundMs);
  QVERIFY(!action("action_run")->isChecked());
  QVERIFY(!action("action_run")->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->autoTriggerThread()->isRunning(), kBoundMs);
  if (fault == QLatin1String("camera removed")) {
    QVERIFY(action("action_opencamera")->isEnabled());  // another camera may be chosen
    return;
  }
  // Power-cycled: back with its power-on state; Start writes the ring again
  // and every frame follows it from the start set.
  m_session->control().plug(1);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isCameraRemoved(), kBoundMs);
  QTRY_VERIFY_WITH_TIMEOUT(told(kReconnected), kBoundMs);
  m_setLog.clear();
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  QTRY_VERIFY_WITH_TIMEOUT(m_setLog.sets().size() >= 7, kBoundMs);
  action("action_run")->setChecked(false);
  const QList<int> sets = runFrames(m_setLog.sets());
  QCOMPARE(sets.first(), kRing.first());
  QVERIFY2(offTheRing(sets).isEmpty(), qPrintable(offTheRing(sets)));
}

void TestFaultMatrix::recordingRow(const QString &fault, const QString &base, int cause) {
  m_recording = new RecordingController(m_window.get());
  m_recording->setFolderChooser([base](QWidget *, const QString &) { return base; });
  loadRing();
  action("action_run")->setChecked(true);
  QAction *record = action("action_record");
  record->setChecked(true);
  QVERIFY(m_recording->isRecording());
  const QString folder = m_recording->recordingFolder();
  QTRY_VERIFY_WITH_TIMEOUT(m_recording->counts().written >= 2, kBoundMs);

  const bool cameraFault = fault.startsWith(QLatin1String("camera"));
  if (cameraFault) {
    m_session->control().unplug(1);
  } else if (fault == QLatin1String("disk full")) {
    // Room for about one and a half more images.
    const QString first = QDir(folder).filePath(csvRows(folder).first().section(',', 9));
    QVERIFY(fillDisk(base, QFileInfo(first).size() * 3 / 2));
  } else {
    QVERIFY(QDir(folder).removeRecursively());
  }
  // The recording ends within the bound, its queue written.
  QTRY_VERIFY_WITH_TIMEOUT(!m_recording->isRecording() && !m_recording->isWritingQueue(), kBoundMs);
  QVERIFY(!record->isChecked());
  if (cameraFault) {
    QTRY_VERIFY_WITH_TIMEOUT(told(kRemoved), kBoundMs);
    QVERIFY(!action("action_run")->isChecked());
    QVERIFY(!record->isEnabled());
  } else {
    // Told with the file and the system's reason; the run goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!m_answerer->boxes.isEmpty(), kBoundMs);
    const ShownBox box = m_answerer->boxes.last();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.contains(qt_error_string(cause)), qPrintable(box.text));
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(folder)), qPrintable(box.text));
    QVERIFY(m_recording->counts().failed >= 1);
    QVERIFY(action("action_run")->isChecked());
    QVERIFY(record->isEnabled());
  }
  verifyRecording(folder, false);
  if (QTest::currentTestFailed() || fault != QLatin1String("camera power-cycled")) return;

  // Power-cycled: after the return a new recording of a new run follows the
  // ring in every frame.
  m_session->control().plug(1);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isCameraRemoved(), kBoundMs);
  QTRY_VERIFY_WITH_TIMEOUT(told(kReconnected), kBoundMs);
  action("action_run")->setChecked(true);
  record->setChecked(true);
  QVERIFY(m_recording->isRecording());
  const QString second = m_recording->recordingFolder();
  QVERIFY(second != folder);
  QTRY_VERIFY_WITH_TIMEOUT(m_recording->counts().written >= 7, kBoundMs);
  record->setChecked(false);
  QTRY_VERIFY_WITH_TIMEOUT(!m_recording->isWritingQueue(), kBoundMs);
  verifyRecording(second, true);
}

void TestFaultMatrix::verifyRecording(const QString &folder, bool followsRing) {
  const RecorderCounts counts = m_recording->counts();
  QCOMPARE(counts.written + counts.dropped + counts.failed, counts.captured);
  auto *status = m_window->findChild<QLabel *>(QStringLiteral("label_recording"));
  QVERIFY(status);
  QCOMPARE(
      status->text(),
      QStringLiteral("Recording ended: %1 frames written, %2 dropped, %3 failed of %4 captured")
          .arg(counts.written)
          .arg(counts.dropped)
          .arg(counts.failed)
          .arg(counts.captured));
  if (!QFileInfo::exists(folder)) return;  // removed with all it held
  const QStringList rows = csvRows(folder);
  QCOMPARE(quint64(rows.size()), counts.written);
  QStringList listed;
  QList<int> sets;
  for (const QString &row : rows) {
    const QString name = row.section(',', 9);
    QVERIFY2(!QImage(QDir(folder).filePath(name)).isNull(), qPrintable(name + " is not complete"));
    listed << name;
    sets << row.section(',', 1, 1).toInt();
  }
  QCOMPARE(QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name), listed);
  if (followsRing) {
    // Record comes on once the run has started, so the first frame recorded
    // may be of any set (the capture thread does not wait for the click);
    // from there on every frame follows the ring.
    QCOMPARE(counts.dropped, quint64(0));
    // On failure the rows themselves (frame, set, timestamps) tell more than
    // the two sets.
    QVERIFY2(offTheRing(runFrames(sets)).isEmpty(),
             qPrintable(offTheRing(sets) + QStringLiteral(" in frames.csv:\n") +
                        rows.mid(0, 12).join(QLatin1Char('\n'))));
  }
}

void TestFaultMatrix::configurationRow(bool save, const QString &fault, const QString &base) {
  const QString folder = QDir(base).filePath(QStringLiteral("configuration"));
  QVERIFY(QDir().mkpath(folder));
  const QString file = QDir(folder).filePath(QStringLiteral("camera.ini"));
  const double saved = m_window->camera()->exposure();
  if (!save) {
    // A file to load, saved from the camera as it is; then the camera changes.
    m_answerer->fileNames.enqueue(file);
    action("action_saveCameraConfiguration")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kBoundMs);
    QVERIFY(QFile::exists(file));
    m_window->camera()->setExposure(saved / 2);
  }
  const double before = m_window->camera()->exposure();
  if (fault == QLatin1String("disk full")) QVERIFY(fillDisk(base, 0));
  // The camera call is held at its start, so that the fault comes while
  // the job runs.
  const bool held = fault != QLatin1String("disk full");
  if (held) QCOMPARE(m_session->control().holdCall(kOrdinalParameterSet, 1), 0);
  m_answerer->clear();
  m_answerer->fileNames.enqueue(file);
  const QString saveTarget = file;
  if (save) QFile::remove(saveTarget);
  action(save ? "action_saveCameraConfiguration" : "action_loadCameraConfiguration")->trigger();
  if (held) {
    QTRY_VERIFY_WITH_TIMEOUT(m_session->control().heldCalls(kOrdinalParameterSet) == 1, kBoundMs);
    if (fault == QLatin1String("camera removed"))
      m_session->control().unplug(1);
    else
      QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(m_session->control().holdCall(kOrdinalParameterSet, 0), 0);
  }
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kBoundMs);
  const QString failed = save ? kSaveFailed : kLoadFailed;
  if (fault == QLatin1String("camera removed")) {
    QTRY_VERIFY_WITH_TIMEOUT(told(kRemoved) && told(failed), kBoundMs);
    QVERIFY(m_window->isCameraRemoved());
    if (save) QVERIFY(!QFile::exists(saveTarget));  // nothing half-written stays
    return;
  }
  if (save) {
    // Told, and no file stays that would pass for a saved configuration.
    QTRY_VERIFY_WITH_TIMEOUT(told(failed), kBoundMs);
    QVERIFY2(!QFile::exists(saveTarget), qPrintable(saveTarget));
    if (fault == QLatin1String("output folder removed")) QVERIFY(!QFileInfo::exists(folder));
    return;
  }
  if (fault == QLatin1String("disk full")) {
    // Loading needs no room: it succeeds on a full disk.
    QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
    QCOMPARE(m_window->camera()->exposure(), saved);
  } else {
    // The file went before it was read: told, the camera as it was.
    QTRY_VERIFY_WITH_TIMEOUT(told(failed), kBoundMs);
    QCOMPARE(m_window->camera()->exposure(), before);
  }
  QVERIFY(m_window->camera()->isLiveVideoEnabled());
  QVERIFY(action("action_loadCameraConfiguration")->isEnabled());
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
