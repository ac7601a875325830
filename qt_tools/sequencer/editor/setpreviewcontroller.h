// setpreviewcontroller.h - the set previews of the editor: while the
// sequencer runs, each set box shows the last image taken with its set and
// its brightness figures. View > Set Previews shows or hides them; the
// choice is kept in the settings.
//
// Like the recording, it adds itself to the main window (a View menu before
// Help) and follows the window's run (runStarted, runStopped).
// Threads: GUI thread; the tap works on the capture thread and wakes this
// object queued.
#pragma once

#include <QObject>
#include <QWeakPointer>
#include <memory>

class MainWindow;
class QAction;
class SetPreviewTap;
class VexoCamera;

class SetPreviewController : public QObject {
  Q_OBJECT

 public:
  // Settings key of the View menu's choice (shown unless the user hid them).
  static const char kVisibleKey[];

  // Adds View > Set Previews to `window` (a child of it) and shows or hides
  // the previews as kept.
  explicit SetPreviewController(MainWindow *window);
  // Takes the tap off the camera before it goes.
  ~SetPreviewController() override;

  QAction *visibleAction() const { return m_visible; }
  // True while frames of a run reach the previews.
  bool isTapping() const { return !m_tappedCamera.isNull(); }

 private:
  void onRunToggled(bool running);
  void onVisibleToggled(bool visible);
  void attach();
  void detach();
  // Shows the previews made since the last call in their boxes.
  void showFresh();

  MainWindow *const m_window;
  QAction *m_visible = nullptr;
  std::unique_ptr<SetPreviewTap> m_tap;
  QWeakPointer<VexoCamera> m_tappedCamera;
};
