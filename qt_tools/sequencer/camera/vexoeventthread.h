// vexoeventthread.h - base of the threads that watch one event of one opened
// camera (removal, reconnection) and turn it into a Qt signal.
#pragma once

#include <QThread>
#include <atomic>
#include <climits>

#include "runendfence.h"

class VexoEventThread : public QThread {
  Q_OBJECT

 public:
  VexoEventThread(int cameraHandle, int event);

  // Starts the loop with the stop flag cleared. The flag is cleared here,
  // before the thread exists, not inside run(): a stop() made between this
  // call and the loop's first pass therefore still ends the loop. Use this
  // start, not QThread::start through a base pointer, for a restart.
  void start(QThread::Priority priority = QThread::InheritPriority);

  // Asks the loop to end after its current pass. Any thread may call it.
  void stop();
  // Joins the thread (QThread::wait) and makes what its run() did visible
  // to the caller.
  bool wait(unsigned long timeMs = ULONG_MAX);

  // Undoes the event registration; called after the thread has been joined.
  // Throws VexoCameraException when the library refuses.
  virtual void disconnectEvent() = 0;

  int cameraHandle() const { return m_cameraHandle; }
  int event() const { return m_event; }

 signals:
  void eventEmitted();
  void eventTimeout();

 protected:
  bool stopRequested() const { return m_stop.load(); }
  // run() of a derived class holds a RunEndGuard on this for its whole body.
  RunEndFence &runEndFence() { return m_runEnd; }
  // Called by stop() after the flag is set, so that a loop blocked in a wait
  // can notice the request at once instead of at the end of its wait.
  virtual void wakeLoop() {}

 private:
  const int m_cameraHandle;
  const int m_event;
  // Set by stop() in any thread, read once per pass by the loop.
  std::atomic<bool> m_stop{false};
  RunEndFence m_runEnd;
};
