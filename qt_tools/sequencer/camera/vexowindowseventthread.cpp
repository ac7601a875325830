// vexowindowseventthread.cpp - the camera event watcher's loop and
// registration.
#include "vexowindowseventthread.h"

#include <QtGlobal>

#include "cameraerrors.h"

namespace {
// Passed as the file name to checkCameraResult by the calls below.
const char kSourceFile[] = "..\\qt_tools\\sequencer\\vexowindowseventthread";
}

VexoWindowsEventThread::VexoWindowsEventThread(int cameraHandle, int event, int waitTimeoutMs)
    : VexoEventThread(cameraHandle, event), m_waitTimeoutMs(waitTimeoutMs) {
  // If registering fails, nothing is registered yet, so the exception can leave at once.
  checkCameraResult(cl_init_event(cameraHandle, m_eventObject.descriptor(), event), kSourceFile,
                    "VexoWindowsEventThread::VexoWindowsEventThread", __LINE__);
  const int enabled = cl_enable_event(cameraHandle, event);
  if (enabled != 0) cl_exit_event(cameraHandle, event);  // undo the registration
  checkCameraResult(enabled, kSourceFile, "VexoWindowsEventThread::VexoWindowsEventThread",
                    __LINE__);
  // Set only after both steps succeeded; disconnectEvent and the destructor act only while it is
  // true.
  m_registered = true;
}

VexoWindowsEventThread::~VexoWindowsEventThread() {
  // The loop is joined first, so no wait is still using the event object that disconnectEvent
  // closes.
  stopAndJoin();
  if (m_registered) {
    // A destructor must not throw, so an unregistering failure is only logged.
    try {
      disconnectEvent();
    } catch (const std::exception &failure) {
      qWarning("Camera event %d: unregistering failed: %s", event(), failure.what());
    }
  }
}

void VexoWindowsEventThread::run() {
  RunScope scope(*this);
  while (!stopRequested()) {
    // Each pass waits up to m_waitTimeoutMs on the camera's event, or on the wake event set by
    // wakeLoop.
    switch (m_eventObject.wait(m_waitTimeoutMs, m_wakeEvent)) {
      case EventObject::WaitResult::TimedOut:
        emit eventTimeout();
        break;
      case EventObject::WaitResult::Signalled:
        emit eventEmitted();
        break;
      case EventObject::WaitResult::Failed:
      case EventObject::WaitResult::Interrupted:  // the loop condition decides
        break;
    }
  }
}

void VexoWindowsEventThread::wakeLoop() {
  m_wakeEvent.set();
}

void VexoWindowsEventThread::disconnectEvent() {
  if (!m_registered) return;
  // Cleared before the calls, so a failed disconnect is not tried again by the destructor.
  m_registered = false;
  // Both results are kept before either is checked, so every step runs; the disable failure is
  // thrown first.
  const int disabled = cl_disable_event(cameraHandle(), event());
  const int exited = cl_exit_event(cameraHandle(), event());
  m_eventObject.close();
  checkCameraResult(disabled, kSourceFile, "VexoWindowsEventThread::disconnectEvent", __LINE__);
  checkCameraResult(exited, kSourceFile, "VexoWindowsEventThread::disconnectEvent", __LINE__);
}
