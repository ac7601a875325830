// recordingcontroller.cpp - the Record action, its format choice and status.
#include "recordingcontroller.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "framerecorder.h"
#include "mainwindow.h"
#include "styles.h"
#include "vexocamera.h"

namespace {
// The figures in the status bar are refreshed four times a second while a recorder exists.
constexpr int kStatusIntervalMs = 250;
}

const char RecordingController::kFolderKey[] = "recording/folder";
const char RecordingController::kFormatKey[] = "recording/format";

RecordingController::RecordingController(MainWindow *window) : QObject(window), m_window(window) {
  // The default chooser is the folder dialog; setFolderChooser replaces it.
  m_chooseFolder = [](QWidget *parent, const QString &start) {
    return QFileDialog::getExistingDirectory(parent, tr("Folder for Recordings"), start);
  };
  m_record = new QAction(tr("Record"), this);
  m_record->setObjectName(QStringLiteral("action_record"));
  m_record->setCheckable(true);
  // Record stays disabled until a run starts; updateRecordEnabled turns it on and off from then
  // on.
  m_record->setEnabled(false);
  m_record->setToolTip(tr("Write every frame of the run into a folder"));
  // A dot while off, the stop mark while recording: the tool bar shows the
  // state as Start Sequencer does.
  QIcon recordIcon;
  recordIcon.addFile(QStringLiteral(":/images/Icons8/Record.png"), QSize(), QIcon::Normal,
                     QIcon::Off);
  recordIcon.addFile(QStringLiteral(":/images/Icons8/Recording.png"), QSize(), QIcon::Normal,
                     QIcon::On);
  m_record->setIcon(recordIcon);
  m_record->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  // Connected to toggled, so a setChecked call from code also reaches onRecordToggled; for that
  // reason the code blocks signals wherever it only wants to reset the check mark.
  connect(m_record, &QAction::toggled, this, &RecordingController::onRecordToggled);

  auto *formats = new QActionGroup(this);
  m_png = new QAction(tr("PNG"), formats);
  m_png->setObjectName(QStringLiteral("action_record_png"));
  m_tiff = new QAction(tr("TIFF (uncompressed)"), formats);
  m_tiff->setObjectName(QStringLiteral("action_record_tiff"));
  for (QAction *format : {m_png, m_tiff}) format->setCheckable(true);
  // PNG is the starting value, so PNG is checked unless the stored name gives TIFF.
  FrameRecorder::Format kept = FrameRecorder::Format::Png;
  FrameRecorder::formatFromName(QSettings().value(kFormatKey).toString(), &kept);
  (kept == FrameRecorder::Format::Tiff ? m_tiff : m_png)->setChecked(true);
  // The group makes the two formats exclusive. The choice is saved at once, but only
  // startRecording reads it, so a change applies to the next recording.
  connect(formats, &QActionGroup::triggered, this, [this](QAction *chosen) {
    QSettings().setValue(kFormatKey,
                         FrameRecorder::formatName(chosen == m_tiff ? FrameRecorder::Format::Tiff
                                                                    : FrameRecorder::Format::Png));
  });

  if (auto *menu = window->findChild<QMenu *>(QStringLiteral("menuCamera"))) {
    menu->addSeparator();
    menu->addAction(m_record);
    QMenu *formatMenu = menu->addMenu(tr("Recording Format"));
    formatMenu->setObjectName(QStringLiteral("menu_record_format"));
    formatMenu->addActions(formats->actions());
  }
  if (auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("tb_mainwindow")))
    toolBar->addAction(m_record);
  // The label's parent is the window even when no status bar is found; m_status is a guarded
  // pointer, so the status code checks it before use.
  m_status = new QLabel(window);
  m_status->setObjectName(QStringLiteral("label_recording"));
  m_status->hide();
  if (auto *statusBar = window->findChild<QStatusBar *>(QStringLiteral("sb_mainwindow")))
    statusBar->addPermanentWidget(m_status);
  // The run as it really starts and stops, not the Start action's signal
  // (a refused Start springs back inside its own toggled signal).
  connect(window, &MainWindow::runStarted, this, [this] { onRunToggled(true); });
  connect(window, &MainWindow::runStopped, this, [this] { onRunToggled(false); });

  m_statusTimer.setInterval(kStatusIntervalMs);
  connect(&m_statusTimer, &QTimer::timeout, this, &RecordingController::showStatus);
}

// The tap comes off before stop(), so no new frames reach a recorder that is shutting down; a
// recorder still writing its queue is stopped too.
RecordingController::~RecordingController() {
  // The window goes: whatever is still queued is written before it does.
  if (m_recorder) {
    if (const QSharedPointer<VexoCamera> camera = m_tappedCamera.toStrongRef())
      camera->removeFrameTap(m_recorder.get());
    m_recorder->stop();
  }
  if (m_draining) m_draining->stop();
}

void RecordingController::onRunToggled(bool running) {
  m_runActive = running;
  // Unchecking reaches onRecordToggled(false), which calls stopRecording; if nothing is recording,
  // that call returns at once.
  if (!running) m_record->setChecked(false);  // the recording ends with the run
  updateRecordEnabled();
}

// The order is the live recorder first, then the one writing its queue, then the figures kept from
// the last one that finished.
RecorderCounts RecordingController::counts() const {
  if (m_recorder) return m_recorder->counts();
  if (m_draining) return m_draining->counts();
  return m_lastCounts;
}

void RecordingController::updateRecordEnabled() {
  // A new recording waits until the last one has written its queue.
  m_record->setEnabled(m_runActive && !m_draining);
}

void RecordingController::onRecordToggled(bool on) {
  // Skips a toggle that matches the current state, for example a setChecked(false) after the
  // recording has already stopped.
  if (on == isRecording()) return;
  if (!on) {
    stopRecording();
    return;
  }
  // A refused start springs the action back to unchecked with signals blocked, so this slot does
  // not run again for the reset.
  if (m_draining || !startRecording()) {
    const QSignalBlocker block(m_record);
    m_record->setChecked(false);
  }
}

bool RecordingController::startRecording() {
  const QSharedPointer<VexoCamera> camera = m_window->camera();
  if (!camera) return false;
  // The folder is asked for only while m_folder is empty; the one chosen is saved as the dialog's
  // starting place for next time.
  if (m_folder.isEmpty()) {
    const QString start = QSettings().value(kFolderKey, QDir::homePath()).toString();
    m_folder = m_chooseFolder(m_window, start);
    if (m_folder.isEmpty()) return false;  // cancelled
    QSettings().setValue(kFolderKey, m_folder);
  }
  // Each recording gets a folder of its own, named by its start.
  m_recordingFolder = QDir(m_folder).filePath(
      QStringLiteral("recording-") +
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
  const FrameRecorder::Format format =
      m_tiff->isChecked() ? FrameRecorder::Format::Tiff : FrameRecorder::Format::Png;
  auto recorder = std::make_unique<FrameRecorder>(m_recordingFolder, format);
  QString error;
  // On failure the recorder is destroyed when the function returns, and the folder is forgotten,
  // so the next attempt asks for it again.
  if (!recorder->start(&error)) {
    m_folder.clear();  // ask again next time
    showCriticalMessage(m_window, error, tr("Vexo Sequencer"));
    return false;
  }
  // The raw pointer identifies which recorder finished, because it moves from m_recorder to
  // m_draining. The queued connection runs the handler on the GUI thread after the worker has
  // emitted.
  FrameRecorder *const started = recorder.get();
  connect(
      started, &FrameRecorder::finished, this, [this, started] { onRecorderFinished(started); },
      Qt::QueuedConnection);
  m_recorder = std::move(recorder);
  // The camera gets the raw pointer; m_recorder keeps ownership, so the tap must be removed before
  // the recorder is destroyed.
  camera->addFrameTap(m_recorder.get());
  // A weak reference, so a camera that is already gone is simply skipped when the tap is removed.
  m_tappedCamera = camera;
  // The figures show at once instead of after the first 250 ms tick.
  showStatus();
  if (m_status) m_status->show();
  m_statusTimer.start();
  return true;
}

void RecordingController::stopRecording() {
  if (!m_recorder) return;
  if (const QSharedPointer<VexoCamera> camera = m_tappedCamera.toStrongRef())
    camera->removeFrameTap(m_recorder.get());
  m_tappedCamera.clear();
  // The queue is written on the recorder's thread; finished() comes when it
  // is done, and the status bar counts down meanwhile.
  m_recorder->requestStop();
  // Once moved, isRecording() is false and Record is disabled. The timer keeps running, so the
  // status bar counts down the frames left.
  m_draining = std::move(m_recorder);
  showStatus();
  updateRecordEnabled();
}

void RecordingController::onRecorderFinished(FrameRecorder *recorder) {
  // Finishing while still the live recorder means the worker ended by itself. The check mark is
  // cleared with signals blocked, and stopRecording then moves the recorder to m_draining, so the
  // code below handles it in this same call.
  if (recorder == m_recorder.get()) {
    // A write error ended the recording while it ran; the run goes on.
    {
      const QSignalBlocker block(m_record);
      m_record->setChecked(false);
    }
    stopRecording();
  }
  // A finished signal from any other recorder is ignored.
  if (!m_draining || recorder != m_draining.get()) return;
  m_draining->stop();  // the worker has ended: joins at once
  // Counts, failure and error text are read before reset() destroys the recorder.
  const RecorderCounts counts = m_lastCounts = m_draining->counts();
  const bool failed = m_draining->hasFailed();
  const QString error = m_draining->errorString();
  m_draining.reset();
  m_statusTimer.stop();
  if (m_status)  // the final figures stay in the status bar
    m_status->setText(tr("Recording ended: %1 frames written, %2 dropped, %3 failed of %4 captured")
                          .arg(counts.written)
                          .arg(counts.dropped)
                          .arg(counts.failed)
                          .arg(counts.captured));
  updateRecordEnabled();
  // Only a failed recording shows a message box, with the figures, and makes the next recording
  // ask for a folder again.
  if (!failed) return;
  m_folder.clear();  // ask again next time
  showCriticalMessage(m_window,
                      error + QStringLiteral("\n\n") +
                          tr("Of %1 frames captured, %2 were written, %3 dropped and %4 not "
                             "written because of the error.")
                              .arg(counts.captured)
                              .arg(counts.written)
                              .arg(counts.dropped)
                              .arg(counts.failed),
                      tr("Vexo Sequencer"));
}

void RecordingController::showStatus() {
  if (!m_status) return;
  if (m_recorder) {
    const RecorderCounts counts = m_recorder->counts();
    m_status->setText(tr("Recording: %1 frames written, %2 dropped, %3 failed")
                          .arg(counts.written)
                          .arg(counts.dropped)
                          .arg(counts.failed));
  } else if (m_draining) {
    const RecorderCounts counts = m_draining->counts();
    m_status->setText(
        tr("Writing the recording: %1 frames left (%2 written, %3 dropped, %4 failed)")
            .arg(counts.pending())
            .arg(counts.written)
            .arg(counts.dropped)
            .arg(counts.failed));
  }
}
