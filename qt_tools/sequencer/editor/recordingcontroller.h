// recordingcontroller.h - the editor's Record action: while the sequencer
// runs, every frame of the run goes through FrameRecorder into a folder
// (asked for once, then a new sub-folder per recording), the status bar
// shows "Recording: N frames, M dropped", and the file format (PNG or TIFF)
// is kept in the settings.
//
// It adds itself to the main window's tool bar and Camera menu and follows
// the window's run (runStarted, runStopped); the window needs no code of its
// own for it.
// Threads: GUI thread; the recorder's worker reports failures queued.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWeakPointer>
#include <functional>
#include <memory>

class FrameRecorder;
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
  // Ends a recording in progress (all queued frames are written).
  ~RecordingController() override;

  QAction *recordAction() const { return m_record; }
  // The folder recordings go into; asks with a folder dialog when empty.
  // A test replaces the dialog.
  using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;
  void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
  // The sub-folder of the recording in progress (or the last one).
  QString recordingFolder() const { return m_recordingFolder; }
  bool isRecording() const { return m_recorder != nullptr; }

 private:
  void onRunToggled(bool running);
  void onRecordToggled(bool on);
  bool startRecording();
  void stopRecording();
  void onRecordingFailed(const QString &message);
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
  std::unique_ptr<FrameRecorder> m_recorder;
  QWeakPointer<VexoCamera> m_tappedCamera;
};
