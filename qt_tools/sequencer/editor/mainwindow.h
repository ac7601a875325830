// mainwindow.h - the sequencer editor's main window: the form, the property
// toggles, the camera and its sequencer, the run commands and the file
// commands.
//
// Threads: GUI thread only. Camera signals from the capture and watcher
// threads arrive queued; the camera configuration jobs run on Qt's global
// thread pool and report through the two future watchers.
#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include "mainwindowrunstate.h"

class AcquisitionDialog;
class ImageSizeDialog;
class QProgressDialog;
class QToggleButton;
class Sequencer;
class SequenceDocument;
class SequencerSet;
class SequencerWorkspace;
class VexoAutoTriggerThread;
class VexoCamera;
class VexoCameraDialog;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the form, restores the stored geometry and runs the camera choice
  // (a modal dialog) before the window is shown.
  explicit MainWindow(QWidget *parent = nullptr);
  // Waits for a running configuration job and joins the trigger worker
  // before the camera goes.
  ~MainWindow() override;

  // The open camera and its sequencer (null when none); for the tests.
  QSharedPointer<VexoCamera> camera() const { return m_camera; }
  QSharedPointer<Sequencer> sequencer() const { return m_sequencer; }
  QSharedPointer<VexoAutoTriggerThread> autoTriggerThread() const { return m_autoTrigger; }
  VexoCameraDialog *cameraDialog() const { return m_cameraDialog; }
  // Feature ids whose toggle is on, in the order they were switched on.
  QList<quint64> selectedFeatures() const { return m_selectedFeatures; }
  bool isCameraRemoved() const { return m_runState == RunState::CameraRemoved; }
  // The run state (mainwindowrunstate.h says what each enables).
  RunState runState() const { return m_runState; }
  // True from the moment a run has really started (the sequence written,
  // the camera switched) until it has stopped; runStarted and runStopped
  // mark the two moments.
  bool isRunning() const { return runStateCommands(m_runState).running; }
  // True while a camera configuration job runs.
  bool isConfigurationJobRunning() const { return m_configurationJobActive; }
  // The workspace of set boxes, and its boxes in set order.
  SequencerWorkspace *workspace() const;
  QList<SequencerSet *> sets() const;

  // The trigger period for a reported frame rate: 1000 / min(fps, 10) ms,
  // or 0 when the rate gives no meaningful period (0, negative, NaN).
  static quint64 triggerPeriodMs(double fps);
  // The name with `extension` (".xml", ".ini") appended unless it already
  // ends with it (case-sensitive).
  static QString withExtension(const QString &name, const QString &extension);

 signals:
  // A run has started: the sequence is in the camera and it runs (Live or
  // single trigger). Emitted once per run, after the camera was switched.
  void runStarted();
  // The run has ended (Stop, or the camera was removed or came back
  // power-cycled). Emitted once per run, after the camera was switched back.
  void runStopped();

 public slots:
  void onFramerateChanged(double fps);
  void onActiveSetChanged(int nActiveSet);

 protected:
  void closeEvent(QCloseEvent *event) override;

 private slots:
  void sequencerSetSelectedEvent(bool selected);
  void propertyItemToggled(quint32 id, bool checked);

  void on_action_opencamera_triggered();
  void on_action_new_triggered();
  void on_action_run_toggled(bool toggled);
  void on_action_capture_toggled(bool arg1);
  void on_actionAction_SingleForceTrigger_triggered();
  void on_action_addsequence_triggered();
  void on_action_deleteset_triggered();
  void on_le_property_search_textChanged(const QString &text);
  void on_action_settings_triggered();
  void on_action_imagesize_triggered();
  void on_action_Cameraapplication_triggered();
  void on_action_Cameraqt_triggered();
  void on_action_exitapp_triggered();
  void on_action_undo_triggered();
  void showCameraRemovedDialog();
  void hideCameraRemovedDialog();

  void on_action_save_triggered();
  void on_action_load_triggered();
  void on_action_saveCameraConfiguration_triggered();
  void on_action_loadCameraConfiguration_triggered();
  void loadCameraConfigurationFinished();
  void saveCameraConfigurationFinished();
  // Recent Files: asks before discarding the sets, then loads `fileName`.
  void openRecentSequence(const QString &fileName);

 private:
  // Shell (mainwindow.cpp).
  void readSettings();
  void writeSettings();
  void buildPropertyList();
  void switchAllPropertiesOff();
  // Asks before discarding set boxes; false when the user keeps them.
  bool confirmDiscard();
  void newSequence();

  // Run state (mainwindow.cpp). The one place the state changes: applies
  // the new state's row and tells whether a run started or stopped.
  void enterRunState(RunState state);
  // Enables and checks the commands as the state's row says; while a
  // configuration job runs every command that touches the camera is off.
  void applyRunState();
  // The hints of an empty workspace and of the camera image before its
  // first picture: what the user does next in this state.
  void showWhatToDoNext();

  // Camera and run (mainwindowcamera.cpp).
  void openCamera();
  // Drops the camera, its sequencer and the trigger worker (joined) and
  // shows "No camera opened".
  void releaseCamera();
  void replaceAutoTrigger(QSharedPointer<VexoAutoTriggerThread> worker);
  void startAutoTrigger();
  void stopAutoTrigger();
  // Start Sequencer: checks the features, the sets and their path, writes
  // the sequence and switches Live on. Any refusal or failure leaves the
  // window in Editing.
  void startRun();
  // Stop Sequencer from any running state: back to Editing.
  void stopRun();
  // Live on or off during a run; a failed switch is turned back once.
  void switchLive(bool on);
  // Single trigger: writes the sets and switches sequencer mode on (the
  // first Trigger after Live went off); false when that failed.
  bool armSingleTrigger();
  // Walks the boxes' paths from the first box (the start set): a path that
  // leaves the sequence or misses sets is named in a question, and each box
  // whose Set Next breaks the ring shows it in red. True when the ring is
  // closed or the user starts anyway.
  bool confirmPathRing();
  // After a reconnection the camera has been power-cycled: sequencer mode
  // off and the software trigger, whatever it kept. Failures are dropped.
  void putCameraInEditingMode();
  void showMessage(const QString &text);
  void showCriticalFromWindow(const QString &text);
  // Takes every active mark off the set boxes (no camera call).
  void clearActiveMarks();
  // Empties the camera's sequence and writes every set box into it, with
  // the camera at the run's frame rate for the writing (a set's values are
  // valid at that rate, and may not be at the live rate of the moment); the
  // live rate is restored after. Throws as Sequencer::writeSets.
  void writeSequence();
  // After a failed sequence write or load: configuration mode off, the
  // software trigger, live capture on; failures are dropped. The camera
  // then delivers images again.
  void returnToEditingState();

  // Files (mainwindowfiles.cpp).
  void saveSequence(const QString &fileName);
  void loadSequence(const QString &fileName);
  void startConfigurationJob(bool save, const QString &fileName);
  void finishConfigurationJob(QFutureWatcher<bool> &watcher, const QString &failureText);
  void showProgressDialog(const QString &label);

  Ui::MainWindow *ui;  // owned
  QMap<quint64, QPair<QString, quint64>> m_features;
  QList<quint64> m_selectedFeatures;
  QSharedPointer<VexoCamera> m_camera;
  QSharedPointer<Sequencer> m_sequencer;
  QMap<quint64, QToggleButton *> m_propertyButtons;
  QSharedPointer<VexoAutoTriggerThread> m_autoTrigger;
  QPointer<ImageSizeDialog> m_imageSizeDialog;
  QPointer<AcquisitionDialog> m_acquisitionDialog;
  QPointer<QProgressDialog> m_progressDialog;
  // The box that carries the active-set mark, if any.
  QPointer<SequencerSet> m_markedSet;
  VexoCameraDialog *m_cameraDialog = nullptr;  // child of the window
  SequenceDocument *m_document = nullptr;      // child: title, changed mark, Recent Files
  RunState m_runState = RunState::NoCamera;
  QFutureWatcher<bool> m_saveWatcher;
  QFutureWatcher<bool> m_loadWatcher;
  double m_framerate = 5.0;
  // From the start of a configuration job until its finished slot ran.
  // While a job runs nothing else may change the camera: every command that
  // touches it is off (applyRunState), and removal and reconnection
  // reported meanwhile are handled after the job.
  bool m_configurationJobActive = false;
  // Removal (true) and reconnection (false) reported during a job, in order.
  QList<bool> m_deferredCameraEvents;
};
