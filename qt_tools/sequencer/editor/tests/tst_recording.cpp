// tst_recording.cpp - the editor's Record action against the simulator:
// enabled only while the sequencer runs, records the run's frames in the
// format kept in the settings, shows its figures in the status bar, and a
// failing folder ends the recording with a message while the run goes on;
// a stop returns while a stalled disk still holds the queue, and a failure
// while the queue is written is shown.
#include <QDir>
#include <QLabel>
#include <cerrno>
#include <memory>

#include "mainwindow.h"
#include "mainwindowharness.h"
#include "qtogglebutton.h"
#include "recordingcontroller.h"
#include "sequencerfeatures.h"
#include "simulatorsession.h"
#include "stalledfiles.h"

class TestRecording : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void recordsTheRun_data();
  void recordsTheRun();
  void failingFolderEndsOnlyTheRecording();
  void stopWritesTheQueueWithoutBlockingTheWindow();
  void recordShowsItsStateInItsIcon();

 private:
  // A window on camera 1 with three sets of exposure in a closed ring, its recorder writing
  // below m_output.
  void openWindow();
  QAction *action(const char *name) const {
    return m_window->findChild<QAction *>(QString::fromLatin1(name));
  }
  QStringList csvRows(const QString &folder) const;
  // The paths frame `number` may have in `folder`, one per set the camera
  // may be in: the boxes' sets and those their paths lead to.
  static QStringList framePaths(const QString &folder, quint64 number);

  std::unique_ptr<SimulatorSession> m_session;
  QTemporaryDir m_settings;
  std::unique_ptr<QTemporaryDir> m_output;
  std::unique_ptr<ModalAnswerer> m_answerer;
  std::unique_ptr<MainWindow> m_window;
  RecordingController *m_controller = nullptr;
  int m_folderQuestions = 0;
};

void TestRecording::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  if (!m_session->ok()) QFAIL(m_session->error());
}

void TestRecording::init() {
  QVERIFY(m_session->reset());
  useTemporarySettings(m_settings);
  m_answerer = std::make_unique<ModalAnswerer>();
  m_output = std::make_unique<QTemporaryDir>();
  m_folderQuestions = 0;
}

void TestRecording::cleanup() {
  m_window.reset();
  m_answerer.reset();
}

void TestRecording::openWindow() {
  m_window = std::make_unique<MainWindow>();
  m_controller = new RecordingController(m_window.get());
  m_controller->setFolderChooser([this](QWidget *, const QString &) {
    ++m_folderQuestions;
    return m_output->path();
  });
  m_window->show();
  for (QToggleButton *button : m_window->findChildren<QToggleButton *>())
    if (button->id() == SequencerFeatureId::Exposure) button->setChecked(true);
  for (int i = 0; i < 3; ++i) action("action_addsequence")->trigger();
  window_probe::closeRing(m_window.get());
}

QStringList TestRecording::csvRows(const QString &folder) const {
  QFile file(QDir(folder).filePath(QStringLiteral("frames.csv")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  if (!rows.isEmpty()) rows.removeFirst();
  return rows;
}

QStringList TestRecording::framePaths(const QString &folder, quint64 number) {
  QStringList paths;
  for (int set = 0; set < 16; ++set)
    paths << QDir(folder).filePath(
        FrameRecorder::fileName(number, set, FrameRecorder::Format::Png));
  return paths;
}

void TestRecording::recordsTheRun_data() {
  QTest::addColumn<QString>("keptFormat");
  QTest::addColumn<QString>("extension");
  QTest::newRow("png") << "png"
                       << "png";
  QTest::newRow("tiff") << "tiff"
                        << "tif";
}

void TestRecording::recordsTheRun() {
  QFETCH(QString, keptFormat);
  QFETCH(QString, extension);
  QSettings().setValue(RecordingController::kFormatKey, keptFormat);
  openWindow();
  QAction *record = action("action_record");
  QVERIFY(record);
  QVERIFY(!record->isEnabled());  // nothing runs yet
  action("action_run")->setChecked(true);
  QVERIFY(record->isEnabled());

  for (int round = 0; round < 2; ++round) {
    record->setChecked(true);
    QVERIFY(m_controller->isRecording());
    const QString folder = m_controller->recordingFolder();
    QTRY_VERIFY_WITH_TIMEOUT(csvRows(folder).size() >= 3, 30000);
    auto *status = m_window->findChild<QLabel *>(QStringLiteral("label_recording"));
    QVERIFY(status && status->text().startsWith(QLatin1String("Recording: ")));
    record->setChecked(false);
    QVERIFY(!m_controller->isRecording());
    // The queue is written after the stop; Record comes back when it is.
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isWritingQueue(), 30000);
    QVERIFY(record->isEnabled());
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
    const QStringList rows = csvRows(folder);
    QCOMPARE(rows.size(), files.size());
    for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows[i].section(',', 9), files[i]);
    QVERIFY2(status->text().contains(QStringLiteral("%1 frames").arg(rows.size())),
             qPrintable(status->text()));
  }
  QCOMPARE(m_folderQuestions, 1);  // asked once

  // Stopping the run ends a recording and disables Record.
  record->setChecked(true);
  QVERIFY(m_controller->isRecording());
  action("action_run")->setChecked(false);
  QVERIFY(!m_controller->isRecording());
  QVERIFY(!record->isChecked());
  QVERIFY(!record->isEnabled());
}

void TestRecording::failingFolderEndsOnlyTheRecording() {
  openWindow();
  action("action_run")->setChecked(true);
  QAction *record = action("action_record");
  record->setChecked(true);
  const QString folder = m_controller->recordingFolder();
  QTRY_VERIFY_WITH_TIMEOUT(csvRows(folder).size() >= 1, 30000);
  // The folder goes away under the recording (an unplugged disk).
  QVERIFY(QDir(folder).removeRecursively());
  QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isRecording(), 30000);
  QVERIFY(!record->isChecked());
  QTRY_COMPARE_WITH_TIMEOUT(m_answerer->boxes.size(), 1, kSlowMachineWaitMs);
  QCOMPARE(m_answerer->boxes[0].icon, QMessageBox::Critical);
  QVERIFY2(m_answerer->boxes[0].text.contains(QDir::toNativeSeparators(folder)),
           qPrintable(m_answerer->boxes[0].text));
  QVERIFY(action("action_run")->isChecked());  // the run goes on
  QVERIFY(record->isEnabled());
}

void TestRecording::stopWritesTheQueueWithoutBlockingTheWindow() {
  openWindow();
  action("action_run")->setChecked(true);
  QAction *record = action("action_record");
  record->setChecked(true);
  const QString folder = m_controller->recordingFolder();
  // The disk stops answering at frame 4, and the names of frames 5 and 6
  // are taken by directories: the queue written after the stop fails there.
  StalledFiles stalled(framePaths(folder, 4), 20000);
  QVERIFY(stalled.ok());
  for (quint64 number : {5, 6})
    for (const QString &path : framePaths(folder, number)) QVERIFY(QDir().mkdir(path));
  QTRY_VERIFY_WITH_TIMEOUT(m_controller->counts().captured >= 8, 30000);
  QCOMPARE(m_controller->counts().written, quint64(3));

  record->setChecked(false);
  // Back in the window's event loop while the writer still waits.
  QVERIFY2(!stalled.gaveUp(), "stopping the recording waited for the disk");
  QVERIFY(!m_controller->isRecording());
  QVERIFY(m_controller->isWritingQueue());
  QVERIFY(!record->isEnabled());  // until the queue is written
  auto *status = m_window->findChild<QLabel *>(QStringLiteral("label_recording"));
  QVERIFY(status);
  QTRY_VERIFY2(status->text().startsWith(QLatin1String("Writing the recording: ")),
               qPrintable(status->text()));
  const RecorderCounts stopped = m_controller->counts();
  QVERIFY2(status->text().contains(QStringLiteral("%1 frames left").arg(stopped.pending())),
           qPrintable(status->text()));

  stalled.release();
  QTRY_VERIFY_WITH_TIMEOUT(!m_controller->isWritingQueue(), 60000);
  QVERIFY(stalled.passed());
  // The failure is shown, with its cause, and every frame is accounted for.
  QList<ShownBox> errors;
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        errors.clear();
        for (const ShownBox &box : qAsConst(m_answerer->boxes))
          if (box.icon == QMessageBox::Critical) errors << box;
        return !errors.isEmpty();
      }(),
      kSlowMachineWaitMs);
  QCOMPARE(errors.size(), 1);
  const QString text = errors[0].text;
  QVERIFY2(text.contains(qt_error_string(EISDIR)), qPrintable(text));
  QVERIFY2(text.contains(QDir::toNativeSeparators(folder)), qPrintable(text));
  const RecorderCounts counts = m_controller->counts();
  QCOMPARE(counts.captured, stopped.captured);
  QCOMPARE(counts.written, quint64(4));
  QCOMPARE(counts.written + counts.dropped + counts.failed, counts.captured);
  QVERIFY(counts.failed >= 2);  // frame 5 and what was queued behind it
  QCOMPARE(quint64(csvRows(folder).size()), counts.written);
  QCOMPARE(status->text(), QStringLiteral("Recording ended: %1 frames written, %2 dropped, %3 "
                                          "failed of %4 captured")
                               .arg(counts.written)
                               .arg(counts.dropped)
                               .arg(counts.failed)
                               .arg(counts.captured));
  QVERIFY(action("action_run")->isChecked());  // the run goes on
  QVERIFY(record->isEnabled());
}

// Record sits in the tool bar with an icon like the other commands, and the
// icon tells recording from not recording.
void TestRecording::recordShowsItsStateInItsIcon() {
  openWindow();
  QAction *record = action("action_record");
  QVERIFY(!record->icon().isNull());
  const QImage off = record->icon().pixmap(32, QIcon::Normal, QIcon::Off).toImage();
  const QImage on = record->icon().pixmap(32, QIcon::Normal, QIcon::On).toImage();
  QVERIFY(!off.isNull() && !on.isNull());
  QVERIFY(off != on);
  QCOMPARE(record->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
}

QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
