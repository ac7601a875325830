// vexowindowseventthread.h - watches one camera event through a kernel event
// object that the camera library signals (an eventfd on this platform).
#pragma once

#include "eventobject.h"
#include "vexoeventthread.h"

class VexoWindowsEventThread : public VexoEventThread {
  Q_OBJECT

 public:
  // Registers and enables `event` of the camera `cameraHandle` with a fresh
  // event object. Throws VexoCameraException when the library refuses; a
  // registration made before the failure is undone first. waitTimeoutMs is
  // the length of one wait (one pass of the loop), 1000 ms in the program.
  VexoWindowsEventThread(int cameraHandle, int event, int waitTimeoutMs = 1000);
  // Stops and joins the loop if it still runs; undoes a registration that
  // disconnectEvent() did not undo.
  ~VexoWindowsEventThread() override;

  // Disables and unregisters the event and closes the event object. Every
  // step is tried; the first failure is thrown afterwards.
  void disconnectEvent() override;

 protected:
  void run() override;
  void wakeLoop() override;

 private:
  EventObject m_eventObject;
  // Set by stop() to end a wait early; not known to the library.
  EventObject m_wakeEvent;
  const int m_waitTimeoutMs;
  bool m_registered = false;  // GUI thread only
};
