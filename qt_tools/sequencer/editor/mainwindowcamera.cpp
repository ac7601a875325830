// mainwindowcamera.cpp - the main window's camera workflows: choosing and
// opening the camera, removal and reconnection, the sets and features, the
// run commands (Start Sequencer, Live, Trigger) as moves between the run
// states, the path check before a start, the active-set mark and the camera
// dialogs.
#include <QAction>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <cmath>
#include <stdexcept>

#include "acquisitiondialog.h"
#include "dialoghabits.h"
#include "imagesizedialog.h"
#include "mainwindow.h"
#include "qdisplaywidget.h"
#include "qtogglebutton.h"
#include "sequencer.h"
#include "sequencering.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "styles.h"
#include "ui_mainwindow.h"
#include "vexoautotriggerthread.h"
#include "vexocamera.h"
#include "vexocameradialog.h"
#include "vexocameraexception.h"

namespace {
constexpr int kMaximumSets = 32;
constexpr double kStartFramerate = Sequencer::kRunFramerate;
constexpr double kStopFramerate = 30.0;
constexpr double kFastestTriggerRate = 10.0;
}  // namespace

quint64 MainWindow::triggerPeriodMs(double fps) {
  // No period follows from a rate of 0, a negative one or NaN (the
  // comparison is false for NaN); the caller keeps the last one then.
  if (!(fps > 0.0)) return 0;
  return quint64(1000.0 / std::min(fps, kFastestTriggerRate));
}

void MainWindow::showCriticalFromWindow(const QString &text) {
  showCriticalMessage(this, text, tr("Vexo Sequencer"));
}

void MainWindow::replaceAutoTrigger(QSharedPointer<VexoAutoTriggerThread> worker) {
  // A worker asked to stop may still sleep out its period: join it before
  // its last reference goes, so no running thread is ever destroyed.
  if (m_autoTrigger) {
    m_autoTrigger->stop();
    m_autoTrigger->wait();
  }
  m_autoTrigger = std::move(worker);
}

void MainWindow::releaseCamera() {
  replaceAutoTrigger({});
  m_sequencer.reset();
  m_camera.reset();
  enterRunState(RunState::NoCamera);
  showMessage(tr("No camera opened"));
}

void MainWindow::openCamera() {
  if (m_cameraDialog->exec() != QDialog::Accepted) {
    showMessage(tr("No camera opened"));
    return;
  }
  // Every holder of the previous camera lets go of it first (a running
  // configuration job, trigger worker, sequencer, window), so that it is
  // closed here, in the GUI thread, before the new one opens: the same
  // camera may well be chosen again.
  m_saveWatcher.waitForFinished();
  m_loadWatcher.waitForFinished();
  replaceAutoTrigger({});
  m_sequencer.reset();
  m_camera.reset();
  m_markedSet = nullptr;
  // A run cut short by a removal may have left Live on; without a camera
  // nothing runs, and the next camera starts in Editing.
  enterRunState(RunState::NoCamera);

  QSharedPointer<VexoCamera> camera;
  try {
    const BusyCursor busy;  // a slow camera takes a while to open
    camera.reset(new VexoCamera(int(m_cameraDialog->selectedDeviceId())));
  } catch (const VexoCameraException &e) {
    showCriticalFromWindow(QString::fromUtf8(e.what()));
    releaseCamera();
    return;
  }
  bool memoryMode = true;
  try {
    memoryMode = camera->isMemoryModeEnabled();
  } catch (const VexoCameraException &) {
    memoryMode = true;  // an unanswered query counts as enabled
  }
  if (!memoryMode) {
    showCriticalFromWindow(tr("Vexo Sequencer is only supported with Memory mode enabled!"));
    camera.reset();
    releaseCamera();
    return;
  }
  bool supported = false;
  try {
    supported = camera->isSequencerSupported();
  } catch (const VexoCameraException &) {
    supported = false;
  }
  if (!supported) {
    showCriticalFromWindow(tr("Vexo Sequencer is not supported for this camera model!"));
    camera.reset();
    releaseCamera();
    return;
  }

  m_camera = camera;
  m_framerate = kStartFramerate;
  connect(camera.data(), &VexoCamera::cameraRemoved, this, &MainWindow::showCameraRemovedDialog);
  connect(camera.data(), &VexoCamera::cameraReconnected, this,
          &MainWindow::hideCameraRemovedDialog);
  connect(camera.data(), &VexoCamera::imageCaptured, ui->cameraview, &QDisplayWidget::setImage);
  connect(camera.data(), &VexoCamera::newFramerate, this, &MainWindow::onFramerateChanged);
  // The mark follows the picture on the screen, not the capture, so that
  // mark and picture agree while the display thread scales.
  connect(ui->cameraview, &QDisplayWidget::pictureShown, this, &MainWindow::onActiveSetChanged,
          Qt::UniqueConnection);

  // The remaining steps talk to the camera as well; a failure there leaves
  // no half-opened camera behind.
  try {
    m_sequencer = QSharedPointer<Sequencer>::create(camera);
    workspace()->updateAllSettings();
    enterRunState(RunState::Editing);
    camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
    camera->enableLiveVideo(true);
    replaceAutoTrigger(
        QSharedPointer<VexoAutoTriggerThread>::create(camera, quint64(1000.0 / m_framerate)));
  } catch (const VexoCameraException &e) {
    showCriticalFromWindow(QString::fromUtf8(e.what()));
    camera.reset();
    releaseCamera();
    return;
  }
  QString name;
  try {
    name = camera->getName();
  } catch (const VexoCameraException &) {
    // The camera is open all the same; only its name is missing.
  }
  showMessage(tr("%1 opened").arg(name));
}

void MainWindow::on_action_opencamera_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!sets().isEmpty()) {
    if (!confirmDiscard()) return;
    newSequence();
  }
  openCamera();
}

void MainWindow::on_action_new_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!confirmDiscard()) return;
  newSequence();
}

void MainWindow::propertyItemToggled(quint32 id, bool checked) {
  if (!m_camera || m_configurationJobActive) {
    // Nothing can be selected without a camera, nor changed while a job
    // owns it: the toggle shows the selection as it is. (Its signal runs
    // this slot once more, which finds the state already right.)
    if (!m_camera) m_selectedFeatures.removeAll(id);
    if (QToggleButton *button = m_propertyButtons.value(id))
      button->setChecked(m_camera && m_selectedFeatures.contains(id));
    return;
  }
  if (checked) {
    workspace()->addProperty(m_camera, id);
    m_selectedFeatures.append(id);
  } else {
    workspace()->removeProperty(id);
    m_selectedFeatures.removeAll(id);
  }
}

void MainWindow::on_action_addsequence_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!m_camera || !m_sequencer) return;
  if (sets().size() >= kMaximumSets) {
    showWarningMessage(this, tr("Maximal Number of Sequencer Sets reached."), tr("Vexo Sequencer"));
    return;
  }
  QList<quint32> ids;
  for (quint64 id : qAsConst(m_selectedFeatures)) ids.append(quint32(id));
  workspace()->addSet(m_camera, m_sequencer, ids);
}

void MainWindow::on_action_deleteset_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  workspace()->removeSelectedSet();
}

void MainWindow::sequencerSetSelectedEvent(bool selected) {
  ui->action_deleteset->setEnabled(!m_configurationJobActive &&
                                   runStateCommands(m_runState).deleteSet && selected);
}

bool MainWindow::confirmPathRing() {
  const QList<SequencerSet *> boxes = sets();
  QMap<int, int> nextOfSet;
  QMap<int, SequencerSet *> boxOfSet;
  for (SequencerSet *box : boxes) {
    nextOfSet.insert(int(box->number()), box->pathNextSet());
    boxOfSet.insert(int(box->number()), box);
  }
  // The camera starts at its start set, set 0 after the reset of a Start:
  // the first box.
  const int startSet = int(boxes.first()->number());
  QStringList lines;
  QMap<SequencerSet *, QString> brokenPaths;
  for (const SequenceRingProblem &ring : checkSequenceRing(startSet, nextOfSet)) {
    QString line;
    switch (ring.kind) {
      case SequenceRingProblem::Kind::LeavesSequence:
        line = ring.next < 0 ? tr("Set %1 has no next set.").arg(ring.set)
                             : tr("Set %1 leads to set %2, which no box holds: the camera runs "
                                  "set %2 with its defaults.")
                                   .arg(ring.set)
                                   .arg(ring.next);
        brokenPaths.insert(boxOfSet.value(ring.set), line);
        break;
      case SequenceRingProblem::Kind::LoopWithoutStart:
        line = tr("Set %1 leads back to set %2, a loop without the start set %3.")
                   .arg(ring.set)
                   .arg(ring.next)
                   .arg(startSet);
        brokenPaths.insert(boxOfSet.value(ring.set), line);
        break;
      case SequenceRingProblem::Kind::Unreachable:
        line = tr("Set %1 is never reached from the start set %2.").arg(ring.set).arg(startSet);
        break;
    }
    lines << line;
  }
  for (SequencerSet *box : boxes) box->showPathProblem(brokenPaths.value(box));
  if (lines.isEmpty()) return true;
  const QString text = tr("The path does not lead through every set and back to the start "
                          "set:\n%1\n\nStart the Sequencer anyway?")
                           .arg(lines.join(QLatin1Char('\n')));
  return askQuestion(this, text, QMessageBox::Yes, QMessageBox::No, tr("Vexo Sequencer")) ==
         QMessageBox::Yes;
}

void MainWindow::startRun() {
  if (m_selectedFeatures.isEmpty()) {
    showInformationMessage(this, tr("Please select a property to run the Sequencer."),
                           tr("Vexo Sequencer"));
    applyRunState();  // Start springs back
    return;
  }
  // No set box: nothing to run (and nothing is sent to the camera).
  if (sets().isEmpty() || !confirmPathRing() || m_runState != RunState::Editing) {
    // (The camera may have gone while the question was open.)
    applyRunState();
    return;
  }
  try {
    m_camera->setFramerate(m_framerate);
    m_sequencer->reset();
    m_sequencer->writeSets(sets(), false);
  } catch (const VexoCameraException &) {
    returnToEditingState();
    applyRunState();
    return;
  } catch (const std::runtime_error &) {
    applyRunState();
    return;
  }
  switchLive(true);
}

void MainWindow::stopRun() {
  // Whatever state the run was in, no box stays marked.
  clearActiveMarks();
  try {
    if (m_camera) m_camera->setFramerate(kStopFramerate);
  } catch (const VexoCameraException &) {
    // The camera keeps its rate; the run stops all the same.
  }
  // Live off, once: sequencer mode off (with the software trigger), the
  // trigger worker stopped.
  try {
    m_sequencer->enableSequencerMode(false);
  } catch (const VexoCameraException &) {
    // The run stops all the same; a camera that is gone says so itself.
  }
  stopAutoTrigger();
  enterRunState(RunState::Editing);
}

void MainWindow::switchLive(bool on) {
  const bool wasArmed = m_runState == RunState::RunningSingleTriggerArmed;
  auto switchMode = [this](bool enable) {
    try {
      m_sequencer->enableSequencerMode(enable);
      return true;
    } catch (const VexoCameraException &) {
      return false;
    } catch (const std::runtime_error &) {
      return false;
    }
  };
  // An armed single trigger runs in sequencer mode: off first, so that the
  // switch below starts the sequence afresh.
  if (on && wasArmed) switchMode(false);
  if (switchMode(on)) {
    if (on)
      startAutoTrigger();
    else
      stopAutoTrigger();
    enterRunState(on ? RunState::RunningLive : RunState::RunningSingleTrigger);
    return;
  }
  // Turned back once; when that fails as well (the camera is gone) the
  // state still shows the turned-back one, and the removal follows.
  const bool turnedBack = switchMode(!on);
  if (on)
    stopAutoTrigger();
  else if (turnedBack)
    startAutoTrigger();
  enterRunState(on ? RunState::RunningSingleTrigger : RunState::RunningLive);
}

void MainWindow::on_action_run_toggled(bool toggled) {
  // The action says what the user asked for; the state what runs.
  if (toggled == isRunning()) return;
  const bool usable = !m_configurationJobActive && m_camera && m_sequencer &&
                      (m_runState == RunState::Editing || isRunning());
  if (!usable) {
    // A job owns the camera, or no camera is there: Start springs back.
    applyRunState();
    return;
  }
  if (toggled)
    startRun();
  else
    stopRun();
}

void MainWindow::stopAutoTrigger() {
  if (m_autoTrigger) m_autoTrigger->stop();
}

void MainWindow::startAutoTrigger() {
  if (!m_autoTrigger) return;
  // A worker that was asked to stop may still be finishing its last pass;
  // join it so the start below really runs the loop again.
  if (m_autoTrigger->isRunning()) {
    m_autoTrigger->stop();
    m_autoTrigger->wait();
  }
  m_autoTrigger->start(QThread::InheritPriority);
}

void MainWindow::on_action_capture_toggled(bool on) {
  if (m_configurationJobActive || !isRunning()) {
    // A job owns the camera, or no run is there to switch: Live springs
    // back to what the state shows.
    const QSignalBlocker block(ui->action_capture);
    ui->action_capture->setChecked(!on);
    return;
  }
  if (on == (m_runState == RunState::RunningLive)) return;
  switchLive(on);
}

bool MainWindow::armSingleTrigger() {
  try {
    m_sequencer->reset();
    m_sequencer->writeSets(sets(), false);
    m_sequencer->enableSequencerMode(true);
  } catch (const VexoCameraException &) {
    // Configuration mode off and the software trigger again; the next
    // Trigger tries once more.
    returnToEditingState();
    return false;
  } catch (const std::runtime_error &) {
    return false;
  }
  enterRunState(RunState::RunningSingleTriggerArmed);
  return true;
}

void MainWindow::on_actionAction_SingleForceTrigger_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (m_selectedFeatures.isEmpty()) {
    showInformationMessage(this, tr("Please select a property to run the Sequencer."),
                           tr("Vexo Sequencer"));
    return;
  }
  // The first Trigger after Live went off writes the sequence: the camera
  // left sequencer mode then, and may have lost the sequence since.
  if (m_runState == RunState::RunningSingleTrigger && !armSingleTrigger()) return;
  if (m_runState != RunState::RunningSingleTriggerArmed) return;
  try {
    m_camera->trigger();
  } catch (const VexoCameraException &) {
  }
}

void MainWindow::onFramerateChanged(double fps) {
  if (!m_autoTrigger) return;
  const quint64 period = triggerPeriodMs(fps);
  if (period > 0) m_autoTrigger->setInterval(period);
}

void MainWindow::onActiveSetChanged(int nActiveSet) {
  // Only frames of a running sequence mark a box: frames still queued when
  // the run stopped, Live went off or the camera went away mark nothing.
  if (!runStateCommands(m_runState).sequencerMode || !m_sequencer) return;
  SequencerSet *active = nullptr;
  for (SequencerSet *set : sets())
    if (int(set->number()) == nActiveSet) active = set;
  // Restyling a box costs milliseconds (its editors are polished again), and
  // this runs for every shown frame: only the box that loses the mark and
  // the one that gets it are restyled. The active box is marked again even
  // when it stays the same, as the pointer passing over it resets its look.
  if (m_markedSet && m_markedSet != active) m_sequencer->markSetActive(m_markedSet, false);
  if (active) m_sequencer->markSetActive(active, true);
  m_markedSet = active;
}

void MainWindow::writeSequence() {
  // No set box: writeSets says so before any camera call.
  if (sets().isEmpty()) m_sequencer->writeSets(sets(), false);
  const double liveRate = m_camera->framerate();
  const bool changeRate = !qFuzzyCompare(liveRate, kStartFramerate);
  if (changeRate) m_camera->setFramerate(kStartFramerate);
  try {
    m_sequencer->reset();
    m_sequencer->writeSets(sets(), false);
  } catch (...) {
    try {
      if (changeRate) m_camera->setFramerate(liveRate);
    } catch (const VexoCameraException &) {
    }
    throw;
  }
  if (changeRate) m_camera->setFramerate(liveRate);
}

void MainWindow::returnToEditingState() {
  if (!m_camera || !m_sequencer) return;
  try {
    m_sequencer->enableConfigurationMode(false);
  } catch (const VexoCameraException &) {
  }
  try {
    m_camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
  } catch (const VexoCameraException &) {
  }
  try {
    if (!m_camera->isLiveVideoEnabled()) m_camera->enableLiveVideo(true);
  } catch (const VexoCameraException &) {
  }
}

void MainWindow::clearActiveMarks() {
  m_markedSet = nullptr;
  if (!m_sequencer) return;
  for (SequencerSet *set : sets()) m_sequencer->markSetActive(set, false);
}

void MainWindow::showCameraRemovedDialog() {
  if (m_configurationJobActive) {
    m_deferredCameraEvents.append(true);
    return;
  }
  // The run ends with the camera, whatever the camera would answer now (a
  // camera that is already back has been power-cycled and runs nothing).
  if (isRunning()) {
    clearActiveMarks();
    stopAutoTrigger();
  }
  enterRunState(RunState::CameraRemoved);
  showCriticalFromWindow(tr("Camera removed!\nPlease reconnect the Camera."));
}

void MainWindow::putCameraInEditingMode() {
  if (!m_camera || !m_sequencer) return;
  try {
    m_sequencer->enableSequencerMode(false);  // and the software trigger
    return;
  } catch (const VexoCameraException &) {
  }
  try {
    m_camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
  } catch (const VexoCameraException &) {
  }
}

void MainWindow::hideCameraRemovedDialog() {
  if (m_configurationJobActive) {
    m_deferredCameraEvents.append(false);
    return;
  }
  // The camera comes back power-cycled: its sequence and sequencer mode are
  // gone. A run its removal was not seen for ends here; the next Start (or
  // Trigger) writes the sequence again.
  if (isRunning()) {
    clearActiveMarks();
    stopAutoTrigger();
  }
  putCameraInEditingMode();
  enterRunState(m_camera && m_sequencer ? RunState::Editing : RunState::NoCamera);
  showInformationMessage(this, tr("Camera reconnected."), tr("Vexo Sequencer"));
}

void MainWindow::on_action_settings_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!m_camera) return;
  auto *dialog = new AcquisitionDialog(m_camera, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_acquisitionDialog = dialog;
  dialog->open();
  const bool sequencerOff = !runStateCommands(m_runState).sequencerMode;
  dialog->setGroupsEnabled(sequencerOff, true, sequencerOff);
}

void MainWindow::on_action_imagesize_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!m_camera) return;
  auto *dialog = new ImageSizeDialog(m_camera, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_imageSizeDialog = dialog;
  dialog->open();
  dialog->setControlsEnabled(!runStateCommands(m_runState).sequencerMode);
}
