// recordingcontroller.h - the editor's Record action: while the sequencer
// runs, every frame of the run goes through FrameRecorder into a folder
// (asked for once, then a new sub-folder per recording), the status bar
// shows the frames written, dropped and failed, and the file format (PNG or
// TIFF) is kept in the settings.
//
// Stopping a recording does not wait for the disk: the recorder writes what
// is still queued on its own thread while the status bar counts down the
// frames left; Record stays disabled until it has finished. A write error,
// while recording or while the queue is written, ends the recording and is
// shown in a message box with the figures. Only the window's destruction
// waits for a queue still being written.
//
// It adds itself to the main window's tool bar and Camera menu and follows
// the window's run (runStarted, runStopped); the window needs no code of its
// own for it.
// Threads: GUI thread; the recorder's worker reports its end queued.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWeakPointer>
#include <functional>
#include <memory>

#include "framerecorder.h"

class MainWindow;
class QAction;
class QLabel;
class QWidget;
class VexoCamera;

class RecordingController : public QObject {
  Q_OBJECT

 public:
  // Settings keys.
  static const char kFolderKey[];
  static const char kFormatKey[];

  // Adds Record and the format choice to `window` (a child of it).
  explicit RecordingController(MainWindow *window);
  // Ends a recording in progress and waits until all queued frames are
  // written.
  ~RecordingController() override;

  QAction *recordAction() const { return m_record; }
  // The folder recordings go into; asks with a folder dialog when empty.
  // A test replaces the dialog.
  using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;
  void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
  // The sub-folder of the recording in progress (or the last one).
  QString recordingFolder() const { return m_recordingFolder; }
  bool isRecording() const { return m_recorder != nullptr; }
  // True from the stop of a recording until its queued frames are written.
  bool isWritingQueue() const { return m_draining != nullptr; }
  // The figures of the recording in progress, of the one writing its
  // queue, or else of the last one.
  RecorderCounts counts() const;

 private:
  void onRunToggled(bool running);
  void onRecordToggled(bool on);
  bool startRecording();
  // Takes the recorder off the camera and lets it write its queue; returns
  // at once.
  void stopRecording();
  // The recorder's worker has ended: after a stop, or after a write error.
  void onRecorderFinished(FrameRecorder *recorder);
  void updateRecordEnabled();
  void showStatus();

  MainWindow *const m_window;
  QAction *m_record = nullptr;
  QAction *m_png = nullptr;
  QAction *m_tiff = nullptr;
  QPointer<QLabel> m_status;  // owned by the status bar
  QTimer m_statusTimer;
  FolderChooser m_chooseFolder;
  QString m_folder;  // asked once per session
  QString m_recordingFolder;
  bool m_runActive = false;
  std::unique_ptr<FrameRecorder> m_recorder;  // the recording in progress
  std::unique_ptr<FrameRecorder> m_draining;  // a stopped one writing its queue
  RecorderCounts m_lastCounts;                // of the last one that finished
  QWeakPointer<VexoCamera> m_tappedCamera;
};
