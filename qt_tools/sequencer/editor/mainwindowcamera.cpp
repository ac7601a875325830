// mainwindowcamera.cpp - the main window's camera workflows: choosing and
// opening the camera, removal and reconnection, the sets and features, the
// run commands (Start Sequencer, Live, Trigger), the active-set mark and the
// camera dialogs.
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
  m_singleTriggerArmed = false;
  setControlsEnabled(false);
  ui->action_opencamera->setEnabled(true);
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
  m_singleTriggerArmed = false;
  m_cameraRemoved = false;
  m_markedSet = nullptr;
  // A run cut short by a removal may have left Live on; the next camera
  // starts in the editing state.
  {
    const QSignalBlocker blockLive(ui->action_capture);
    const QSignalBlocker blockRun(ui->action_run);
    ui->action_capture->setChecked(false);
    ui->action_run->setChecked(false);
  }
  ui->action_run->setText(tr("Start Sequencer"));
  ui->action_capture->setEnabled(false);
  ui->actionAction_SingleForceTrigger->setEnabled(false);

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
  m_cameraRemoved = false;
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
    setControlsEnabled(true);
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

bool MainWindow::sequencerModeOn(bool whenUnknown) {
  if (!m_sequencer) return false;
  try {
    return m_sequencer->isSequencerModeEnabled();
  } catch (const VexoCameraException &) {
    return whenUnknown;
  }
}

void MainWindow::sequencerSetSelectedEvent(bool selected) {
  if (!sequencerModeOn(true)) ui->action_deleteset->setEnabled(selected);
}

bool MainWindow::startSequencer() {
  try {
    m_camera->setFramerate(m_framerate);
    m_sequencer->reset();
    m_sequencer->writeSets(sets(), false);
  } catch (const VexoCameraException &) {
    returnToEditingState();
    return false;
  } catch (const std::runtime_error &) {
    return false;
  }
  ui->action_deleteset->setEnabled(false);
  ui->action_run->setText(tr("Stop Sequencer"));
  return true;
}

void MainWindow::stopSequencer() {
  // Whatever state the run was in (Live off leaves sequencer mode off
  // already), no box stays marked.
  clearActiveMarks();
  try {
    if (m_camera) m_camera->setFramerate(kStopFramerate);
  } catch (const VexoCameraException &) {
    // The camera keeps its rate; the run stops all the same.
  }
  ui->action_deleteset->setEnabled(workspace()->hasSelectedSet());
  ui->action_run->setText(tr("Start Sequencer"));
}

void MainWindow::on_action_run_toggled(bool toggled) {
  if (m_configurationJobActive) {
    // The job owns the camera until it ends: the action springs back.
    const QSignalBlocker block(ui->action_run);
    ui->action_run->setChecked(!toggled);
    return;
  }
  if (toggled && m_selectedFeatures.isEmpty()) {
    showInformationMessage(this, tr("Please select a property to run the Sequencer."),
                           tr("Vexo Sequencer"));
    ui->action_run->setChecked(false);
    return;
  }
  if (m_cameraRemoved) return;
  if (!m_camera || !m_sequencer) {
    // No camera behind the action: nothing may run.
    if (toggled) ui->action_run->setChecked(false);
    return;
  }
  setEditingEnabled(!toggled);
  if (toggled) {
    if (!startSequencer()) {
      ui->action_run->setChecked(false);
      return;
    }
  } else {
    stopSequencer();
  }
  // The Live handler runs once: through the action's signal when its state
  // changes, directly when it already had it. A second run would switch the
  // mode again, restarting live capture under the trigger worker it had
  // just started.
  const bool liveChanges = ui->action_capture->isChecked() != toggled;
  ui->action_capture->setEnabled(toggled);
  ui->action_capture->setChecked(toggled);
  if (!liveChanges) on_action_capture_toggled(toggled);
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

void MainWindow::on_action_capture_toggled(bool arg1) {
  if (m_configurationJobActive) {
    const QSignalBlocker block(ui->action_capture);
    ui->action_capture->setChecked(!arg1);
    return;
  }
  if (!m_sequencer) return;
  if (m_singleTriggerArmed) {
    try {
      m_sequencer->enableSequencerMode(false);
    } catch (const VexoCameraException &) {
      // The switch below sets the mode once more.
    }
    m_singleTriggerArmed = false;
  }
  ui->actionAction_SingleForceTrigger->setEnabled(ui->action_run->isChecked() && !arg1);
  bool switched = true;
  try {
    m_sequencer->enableSequencerMode(arg1);
  } catch (const VexoCameraException &) {
    switched = false;
  } catch (const std::runtime_error &) {
    switched = false;
  }
  if (!switched) {
    // Turned back once: the slot runs again with the opposite value. When
    // that fails as well (the camera is gone), it stays where it is.
    if (!m_revertingLive) {
      m_revertingLive = true;
      ui->action_capture->setChecked(!arg1);
      m_revertingLive = false;
    }
    return;
  }
  if (arg1) {
    startAutoTrigger();
  } else if (m_autoTrigger) {
    m_autoTrigger->stop();
  }
}

void MainWindow::on_actionAction_SingleForceTrigger_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (m_selectedFeatures.isEmpty()) {
    showInformationMessage(this, tr("Please select a property to run the Sequencer."),
                           tr("Vexo Sequencer"));
    return;
  }
  if (m_cameraRemoved || !m_camera || !m_sequencer) return;
  if (!m_singleTriggerArmed) {
    try {
      m_sequencer->reset();
      m_sequencer->writeSets(sets(), false);
    } catch (const VexoCameraException &) {
    } catch (const std::runtime_error &) {
    }
    try {
      m_sequencer->enableSequencerMode(true);
    } catch (const VexoCameraException &) {
    }
    m_singleTriggerArmed = true;
  }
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
  // Frames still queued when the camera went away mark nothing.
  if (m_cameraRemoved || !sequencerModeOn(false)) return;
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
  m_cameraRemoved = true;
  setControlsEnabled(false);
  ui->action_deleteset->setEnabled(false);
  // The camera is gone, so the query may well fail: that counts as a
  // running sequencer, and the run is stopped.
  if (sequencerModeOn(true)) {
    ui->action_run->setChecked(false);  // returns at once: camera removed
    m_singleTriggerArmed = false;
    ui->action_run->setText(tr("Start Sequencer"));
    clearActiveMarks();
    setEditingEnabled(false);
    if (m_autoTrigger) m_autoTrigger->stop();
    ui->action_opencamera->setEnabled(true);
    ui->action_deleteset->setEnabled(false);
  }
  showCriticalFromWindow(tr("Camera removed!\nPlease reconnect the Camera."));
}

void MainWindow::hideCameraRemovedDialog() {
  if (m_configurationJobActive) {
    m_deferredCameraEvents.append(false);
    return;
  }
  m_cameraRemoved = false;
  try {
    if (m_camera) m_camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
  } catch (const VexoCameraException &) {
  }
  // Back to editing: a run cut short by the removal leaves Live switched
  // off (sequencer mode off, no triggers) and both run buttons disabled.
  if (!ui->action_run->isChecked()) {
    ui->action_capture->setChecked(false);
    ui->action_capture->setEnabled(false);
    ui->actionAction_SingleForceTrigger->setEnabled(false);
  }
  setControlsEnabled(true);
  showInformationMessage(this, tr("Camera reconnected."), tr("Vexo Sequencer"));
}

void MainWindow::on_action_settings_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!m_camera) return;
  auto *dialog = new AcquisitionDialog(m_camera, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_acquisitionDialog = dialog;
  dialog->open();
  const bool sequencerOff = !sequencerModeOn(true);
  dialog->setGroupsEnabled(sequencerOff, true, sequencerOff);
}

void MainWindow::on_action_imagesize_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!m_camera) return;
  auto *dialog = new ImageSizeDialog(m_camera, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_imageSizeDialog = dialog;
  dialog->open();
  dialog->setControlsEnabled(!sequencerModeOn(true));
}
