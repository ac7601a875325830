// vexoeventthread.h - base of the threads that watch one event of one opened
// camera (removal, reconnection) and turn it into a Qt signal.
#pragma once

#include "stoppablethread.h"

class VexoEventThread : public StoppableThread {
  Q_OBJECT

 public:
  VexoEventThread(int cameraHandle, int event);

  // start(), stop() and join(): StoppableThread. A derived loop checks
  // stopRequested() once per pass and may override wakeLoop() to end a
  // wait early.

  // Undoes the event registration; called after the thread has been joined.
  // Throws VexoCameraException when the library refuses.
  virtual void disconnectEvent() = 0;

  int cameraHandle() const { return m_cameraHandle; }
  int event() const { return m_event; }

 signals:
  // Watcher thread: the event was signalled, or the wait timed out;
  // queued to GUI receivers.
  void eventEmitted();
  void eventTimeout();

 private:
  const int m_cameraHandle;
  const int m_event;
};
