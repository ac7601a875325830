// mainwindowfiles.cpp - the main window's file commands: sequence files
// (.xml, in the GUI thread) and camera configuration files (.ini, in a job
// on Qt's global thread pool with a busy dialog).
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QtConcurrent>
#include <stdexcept>

#include "dialoghabits.h"
#include "mainwindow.h"
#include "properties/path.h"
#include "qtogglebutton.h"
#include "sequencedocument.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "styles.h"
#include "ui_mainwindow.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

// Runs a modal file dialog; the first selected file, or an empty string
// when the dialog was not accepted.
QString chooseSequenceFile(QWidget *parent, const QString &caption, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, caption, QDir::currentPath(),
                     MainWindow::tr("Extensible Markup Language (*.xml)"));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                     : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

// The background jobs. Each takes a weak reference to the camera and holds
// it strongly only while it runs: the task object that QtConcurrent keeps
// its arguments in goes some time after the future has finished, in the
// pool's thread, and must not be the one that destroys the camera. The
// window waits for a running job before it lets go of its camera, so the
// camera always ends in the GUI thread.
bool saveCameraConfiguration(QString fileName, QWeakPointer<VexoCamera> weakCamera) {
  const QSharedPointer<VexoCamera> camera = weakCamera.toStrongRef();
  if (!camera) return false;
  fileName = MainWindow::withExtension(fileName, QStringLiteral(".ini"));
  try {
    camera->parameterSetSave(fileName);
  } catch (const VexoCameraException &) {
    return false;
  }
  return true;
}

bool loadCameraConfiguration(QString fileName, QWeakPointer<VexoCamera> weakCamera) {
  const QSharedPointer<VexoCamera> camera = weakCamera.toStrongRef();
  if (!camera) return false;
  bool wasLive = false;
  try {
    wasLive = camera->isLiveVideoEnabled();
    camera->parameterSetLoad(fileName);
  } catch (const VexoCameraException &) {
    // A refused file leaves the camera's parameters as they were; live
    // capture, stopped for the load, runs again as before.
    try {
      if (wasLive && !camera->isLiveVideoEnabled()) camera->enableLiveVideo(true);
    } catch (const VexoCameraException &) {
    }
    return false;
  }
  return true;
}

}  // namespace

QString MainWindow::withExtension(const QString &name, const QString &extension) {
  const QRegularExpression rule(QRegularExpression::escape(extension) + QStringLiteral("$"));
  return name.contains(rule) ? name : name + extension;
}

void MainWindow::on_action_save_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!m_camera || !m_sequencer) return;
  const QString fileName =
      chooseSequenceFile(this, tr("Save Configuration to File"), QFileDialog::AcceptSave);
  if (fileName.isEmpty()) return;
  saveSequence(fileName);
}

void MainWindow::saveSequence(const QString &fileName) {
  try {
    writeSequence();
  } catch (const VexoCameraException &) {
    returnToEditingState();
    showCriticalFromWindow(tr("Configuration could not be saved.\n\nDid you remove the Camera?"));
    return;
  } catch (const std::runtime_error &e) {
    // No set box: the file is still written from the camera's sequence.
    showWarningMessage(this, QString::fromUtf8(e.what()), tr("Vexo Sequencer"));
  }
  try {
    m_sequencer->saveConfiguration(withExtension(fileName, QStringLiteral(".xml")));
    m_document->setFile(withExtension(fileName, QStringLiteral(".xml")));
  } catch (const VexoCameraException &) {
    showCriticalFromWindow(tr("Configuration could not be saved."));
  }
}

void MainWindow::openRecentSequence(const QString &fileName) {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!m_camera || !m_sequencer) return;
  if (!confirmDiscard()) return;
  newSequence();
  loadSequence(fileName);
}

void MainWindow::on_action_load_triggered() {
  if (m_configurationJobActive) return;  // the job owns the camera until it ends
  if (!m_camera || !m_sequencer) return;
  const QString fileName =
      chooseSequenceFile(this, tr("Load Configuration File"), QFileDialog::AcceptOpen);
  if (fileName.isEmpty()) return;
  if (!confirmDiscard()) return;
  newSequence();
  loadSequence(fileName);
}

void MainWindow::loadSequence(const QString &fileName) {
  const BusyCursor busy;  // a long sequence takes a while to rebuild
  QString failure;
  try {
    m_sequencer->loadConfiguration(fileName);
    QMap<int, VexoSequencerPath> paths;
    const SequencerSetMap loaded = m_sequencer->readSets(&paths);
    for (auto it = sequencerFeatures.cbegin(); it != sequencerFeatures.cend(); ++it) {
      // Each change runs propertyItemToggled, so the selected features end
      // up as the enabled ones in ascending id order.
      m_propertyButtons.value(it.key())->setChecked(m_sequencer->isFeatureEnabled(it.key()));
    }
    // The boxes are numbered 0, 1, 2, ... in ascending order of the file's
    // set numbers, which need not be those: each box's path leads to the box
    // that holds the file's next set, so the ring stays the file's.
    QMap<int, int> boxOfSet;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
      boxOfSet.insert(it.key(), boxOfSet.size());
      workspace()->addSetWithValues(m_camera, m_sequencer, it.value());
    }
    const QList<SequencerSet *> boxes = sets();
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
      SequencerSet *box = boxes.value(boxOfSet.value(it.key()));
      auto *path = box ? qobject_cast<Properties::Path *>(box->pathProperty()) : nullptr;
      if (path) path->showPath(boxOfSet.value(it.value().next_set), it.value().trigger_source);
    }
    // The camera now holds the sets under the boxes' numbers.
    writeSequence();
    m_document->setFile(fileName);
  } catch (const VexoCameraException &) {
    failure = tr("Configuration could not be loaded.");
  } catch (const std::runtime_error &e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure.isEmpty()) return;
  // Nothing half-loaded stays: no boxes, no toggles, an empty sequence, and
  // the camera back in its editing state with the image coming.
  newSequence();
  try {
    m_sequencer->reset();
  } catch (const VexoCameraException &) {
  }
  returnToEditingState();
  showCriticalFromWindow(failure);
}

void MainWindow::on_action_saveCameraConfiguration_triggered() {
  if (!m_camera || isConfigurationJobRunning()) return;
  const QString fileName =
      QFileDialog::getSaveFileName(this, tr("Save"), QString(), tr("Configuration File (*.ini)"));
  if (fileName.isEmpty() || !m_camera) return;
  showProgressDialog(tr("Save Camera Configuration.."));
  startConfigurationJob(true, fileName);
}

void MainWindow::on_action_loadCameraConfiguration_triggered() {
  if (!m_camera || isConfigurationJobRunning()) return;
  const QString fileName =
      QFileDialog::getOpenFileName(this, tr("Load"), QString(), tr("Configuration File (*.ini)"));
  if (fileName.isEmpty() || !m_camera) return;
  showProgressDialog(tr("Loading Camera Configuration.."));
  startConfigurationJob(false, fileName);
}

void MainWindow::startConfigurationJob(bool save, const QString &fileName) {
  // The job stops and restarts capture and reallocates the image ring on a
  // pool thread: nothing else may touch the camera until it reports back.
  m_configurationJobActive = true;
  applyRunState();
  if (save) {
    m_saveWatcher.setFuture(
        QtConcurrent::run(&saveCameraConfiguration, fileName, m_camera.toWeakRef()));
  } else {
    m_loadWatcher.setFuture(
        QtConcurrent::run(&loadCameraConfiguration, fileName, m_camera.toWeakRef()));
  }
}

void MainWindow::finishConfigurationJob(QFutureWatcher<bool> &watcher, const QString &failureText) {
  if (m_progressDialog) m_progressDialog->deleteLater();
  const bool saved = watcher.future().result();
  m_configurationJobActive = false;
  applyRunState();
  // A removal or reconnection reported during the job is handled now, in
  // the order it came.
  const QList<bool> events = m_deferredCameraEvents;
  m_deferredCameraEvents.clear();
  for (bool removed : events) {
    if (removed)
      showCameraRemovedDialog();
    else
      hideCameraRemovedDialog();
  }
  if (!saved) showCriticalFromWindow(failureText);
}

void MainWindow::saveCameraConfigurationFinished() {
  finishConfigurationJob(m_saveWatcher, tr("Camera Configuration could not be save!"));
}

void MainWindow::loadCameraConfigurationFinished() {
  finishConfigurationJob(m_loadWatcher, tr("Camera Configuration could not be load!"));
}

void MainWindow::showProgressDialog(const QString &label) {
  auto *dialog =
      new QProgressDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
  dialog->setRange(0, 0);
  dialog->setCancelButton(nullptr);
  dialog->setLabelText(label);
  dialog->setStyleSheet(loadStyleSheet(QStringLiteral("base.qss")));
  m_progressDialog = dialog;
  dialog->setModal(false);
  dialog->show();
  dialog->resize(300, 65);
}
