// mainwindow.cpp - the main window's shell: the form, the stored geometry,
// the property toggles, the run state's commands, the About boxes and the
// close and exit paths.
#include "mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStatusBar>

#include "aboutbox.h"
#include "qtogglebutton.h"
#include "sequencedocument.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "styles.h"
#include "ui_mainwindow.h"
#include "vexoautotriggerthread.h"
#include "vexocamera.h"
#include "vexocameradialog.h"
#include "windowplacement.h"

namespace {
const char kGeometryKey[] = "main/geometry";
const char kStateKey[] = "main/windowState";
const char kDisplayKey[] = "displaywidget/geometry";
const char kEventKey[] = "event/geometry";
const char kPropertyKey[] = "property/geometry";
}  // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow) {
  initSequencerResources();
  ui->setupUi(this);
  // The "Events" dock is part of the form but has no use: it goes with the
  // first pass of the event loop and is never shown.
  ui->dw_event->deleteLater();
  setStyleSheet(loadStyleSheet(QStringLiteral("base.qss")));
  // The legacy settings group lives in the Windows registry; on this
  // platform there is no registry, and a settings object opened on that
  // literal path would only create a stray file, so the step is left out.
  const bool firstStart = !QSettings().contains(kGeometryKey);
  readSettings();
  if (firstStart) placeForFirstStart(this, ui->dw_property, ui->dw_cameraview);
  applyStandardShortcuts(this);
  m_document = new SequenceDocument(this, workspace(), ui->m_file, ui->action_exitapp);
  connect(m_document, &SequenceDocument::openRequested, this, &MainWindow::openRecentSequence);

  connect(workspace(), &SequencerWorkspace::sequencerSetSelectedEvent, this,
          &MainWindow::sequencerSetSelectedEvent);
  connect(&m_loadWatcher, &QFutureWatcher<bool>::finished, this,
          &MainWindow::loadCameraConfigurationFinished);
  connect(&m_saveWatcher, &QFutureWatcher<bool>::finished, this,
          &MainWindow::saveCameraConfigurationFinished);

  buildPropertyList();
  m_cameraDialog = new VexoCameraDialog(this);
  // Nothing that needs a camera is usable before one is open (a cancelled
  // first choice leaves it so).
  applyRunState();
  openCamera();
  raise();
}

MainWindow::~MainWindow() {
  // A configuration job holds its own reference to the camera and calls it
  // from a pool thread: let it end before the window and its camera go.
  m_saveWatcher.waitForFinished();
  m_loadWatcher.waitForFinished();
  // The worker is asked to stop and joined (never terminated: a thread cut
  // off inside a library call could leave the camera locked).
  replaceAutoTrigger({});
  delete ui;
  ui = nullptr;
}

void MainWindow::readSettings() {
  QSettings settings;
  restoreGeometry(settings.value(kGeometryKey).toByteArray());
  restoreState(settings.value(kStateKey).toByteArray(), 0);
  ui->dw_cameraview->restoreGeometry(settings.value(kDisplayKey).toByteArray());
  // Read like the others; the dock is gone by the time the window closes,
  // so this key is never written.
  const QByteArray eventGeometry = settings.value(kEventKey).toByteArray();
  if (ui->dw_event) ui->dw_event->restoreGeometry(eventGeometry);
  ui->dw_property->restoreGeometry(settings.value(kPropertyKey).toByteArray());
  ui->dw_property->setVisible(true);
  ui->dw_cameraview->setVisible(true);
}

void MainWindow::writeSettings() {
  QSettings settings;
  settings.setValue(kGeometryKey, saveGeometry());
  settings.setValue(kStateKey, saveState(0));
  settings.setValue(kDisplayKey, ui->dw_cameraview->saveGeometry());
  settings.setValue(kPropertyKey, ui->dw_property->saveGeometry());
}

void MainWindow::closeEvent(QCloseEvent *event) {
  writeSettings();
  QMainWindow::closeEvent(event);
}

void MainWindow::buildPropertyList() {
  for (auto it = sequencerFeatures.cbegin(); it != sequencerFeatures.cend(); ++it)
    m_features.insert(it.key(), qMakePair(it.value().name, it.value().valueSize));
  // QMap walks its keys in ascending order: Exposure, Gain, AOI Offset X,
  // AOI Offset Y, Flash.
  for (auto it = m_features.cbegin(); it != m_features.cend(); ++it) {
    auto *button = new QToggleButton(unsigned(it.key()), it.value().first);
    connect(button, &QToggleButton::toggle, this, &MainWindow::propertyItemToggled);
    ui->l_property_content->addWidget(button);
    m_propertyButtons.insert(it.key(), button);
  }
  ui->l_property_content->addItem(
      new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

SequencerWorkspace *MainWindow::workspace() const {
  return ui->gv_main->workspace();
}

QList<SequencerSet *> MainWindow::sets() const {
  return workspace()->sets();
}

void MainWindow::switchAllPropertiesOff() {
  // Each change emits toggle(id, false) and so runs propertyItemToggled.
  for (QToggleButton *button : qAsConst(m_propertyButtons)) button->setChecked(false);
}

bool MainWindow::confirmDiscard() {
  if (sets().isEmpty()) return true;
  return askQuestion(this, tr("Do you want to discard your current Configuration?"),
                     QMessageBox::Yes, QMessageBox::No, tr("Vexo Sequencer")) == QMessageBox::Yes;
}

void MainWindow::newSequence() {
  workspace()->clear();
  // The boxes go by deferred deletion, and their editors hold the camera
  // and the sequencer; let them go now, so that a camera chosen next (the
  // same one, maybe) is not still held open by boxes nobody sees.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  switchAllPropertiesOff();
  if (m_document) m_document->clear();
}

void MainWindow::showMessage(const QString &text) {
  ui->sb_mainwindow->showMessage(text);
}

void MainWindow::enterRunState(RunState state) {
  const bool wasRunning = isRunning();
  m_runState = state;
  applyRunState();
  if (!wasRunning && isRunning()) emit runStarted();
  if (wasRunning && !isRunning()) emit runStopped();
}

void MainWindow::applyRunState() {
  const RunStateCommands &row = runStateCommands(m_runState);
  // A configuration job owns the camera until it has reported back: every
  // command that would touch the camera is off meanwhile. A job starts only
  // in a state without kept commands, and the state does not change before
  // it ends, so the row applied after the job gives every command back.
  const bool free = !m_configurationJobActive;
  for (QAction *action : {ui->action_addsequence, ui->action_load, ui->action_new, ui->action_save})
    action->setEnabled(free && row.editing);
  for (QToggleButton *button : qAsConst(m_propertyButtons)) button->setEnabled(free && row.editing);
  ui->gv_main->setWorkspaceEnabled(row.editing);
  // A click into a box writes its values to the camera.
  ui->gv_main->setEnabled(free);
  ui->action_opencamera->setEnabled(free && row.openCamera);
  ui->action_deleteset->setEnabled(free && row.deleteSet && workspace()->hasSelectedSet());
  for (QAction *action : {ui->action_settings, ui->action_imagesize,
                          ui->action_saveCameraConfiguration, ui->action_loadCameraConfiguration})
    action->setEnabled(free && row.cameraDialogs);
  // The run actions change state here only; their signals are for the user.
  const QSignalBlocker blockRun(ui->action_run);
  const QSignalBlocker blockLive(ui->action_capture);
  ui->action_run->setEnabled(free && row.start);
  ui->action_run->setChecked(row.startChecked);
  ui->action_run->setText(row.startChecked ? tr("Stop Sequencer") : tr("Start Sequencer"));
  if (row.live != CommandState::Kept)
    ui->action_capture->setEnabled(free && row.live == CommandState::On);
  if (row.liveChecked != CommandState::Kept)
    ui->action_capture->setChecked(row.liveChecked == CommandState::On);
  if (row.trigger != CommandState::Kept)
    ui->actionAction_SingleForceTrigger->setEnabled(free && row.trigger == CommandState::On);
  showWhatToDoNext();
}

namespace {
// "Add Set (Ctrl+Shift+A)": a command as the user finds it, with its key.
QString commandWithKey(const QAction *action, const QString &text) {
  const QString key = action->shortcut().toString(QKeySequence::NativeText);
  return key.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, key);
}

QString commandWithKey(const QAction *action) {
  return commandWithKey(action, action->text());
}
}  // namespace

void MainWindow::showWhatToDoNext() {
  // Shown only while the workspace is empty, or before the first image.
  if (m_runState == RunState::NoCamera) {
    ui->gv_main->setEmptyHint(
        tr("No camera is open. Choose one with %1.").arg(commandWithKey(ui->action_opencamera)));
    ui->cameraview->setPlaceholderText(tr("No camera is open."));
    return;
  }
  ui->gv_main->setEmptyHint(
      tr("The sequence has no sets yet. Add one with %1, or load a sequence file with %2.")
          .arg(commandWithKey(ui->action_addsequence), commandWithKey(ui->action_load)));
  ui->cameraview->setPlaceholderText(
      tr("The camera image appears here once the sequence runs: %1, then %2 or %3.")
          // The Start action reads "Stop Sequencer" while a run waits for
          // its first image.
          .arg(commandWithKey(ui->action_run, tr("Start Sequencer")),
               commandWithKey(ui->action_capture),
               commandWithKey(ui->actionAction_SingleForceTrigger)));
}

void MainWindow::on_le_property_search_textChanged(const QString &text) {
  for (QToggleButton *button : qAsConst(m_propertyButtons))
    button->setVisible(button->text().contains(text, Qt::CaseInsensitive));
}

void MainWindow::on_action_Cameraapplication_triggered() {
  auto *about = new AboutBox(this);
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->show();
}

void MainWindow::on_action_Cameraqt_triggered() {
  QMessageBox::aboutQt(this, QString());
}

void MainWindow::on_action_exitapp_triggered() {
  QCoreApplication::exit(0);
}

void MainWindow::on_action_undo_triggered() {
  // Undo is never enabled; there is nothing to undo.
}
