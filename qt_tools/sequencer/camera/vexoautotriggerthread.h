// vexoautotriggerthread.h - fires the software trigger of one camera at a
// fixed interval while the sequencer runs continuously.
#pragma once

#include <QSharedPointer>
#include <QThread>
#include <atomic>
#include <climits>

#include "runendfence.h"

class VexoCamera;

class VexoAutoTriggerThread : public QThread {
 public:
  // The pause between two triggers: interval - 1 ms in the program. A test
  // may replace it (it is called with the milliseconds to sleep).
  using Sleeper = void (*)(unsigned long milliseconds);

  VexoAutoTriggerThread(QSharedPointer<VexoCamera> camera, quint64 intervalMs);
  // Stops and joins the loop if it still runs.
  ~VexoAutoTriggerThread() override;

  // Starts the loop with the stop flag cleared. Clearing happens here, before
  // the thread runs, so a stop() made before the loop's first pass is kept.
  void start(QThread::Priority priority = QThread::InheritPriority);
  // Asks the loop to end after its current pass. Any thread may call it.
  void stop();
  // Joins the thread (QThread::wait) and makes what its run() did visible
  // to the caller.
  bool wait(unsigned long timeMs = ULONG_MAX);

  // Milliseconds between triggers; may change while the loop runs.
  void setInterval(quint64 intervalMs) { m_intervalMs.store(intervalMs); }
  quint64 interval() const { return m_intervalMs.load(); }

  void setSleeper(Sleeper sleeper) { m_sleeper = sleeper; }

 protected:
  void run() override;

 private:
  QSharedPointer<VexoCamera> m_camera;  // kept alive while this thread exists
  // Set by stop() in any thread, read once per pass by the loop.
  std::atomic<bool> m_stop{false};
  // Written by the GUI thread, read once per pass by the loop.
  std::atomic<quint64> m_intervalMs;
  Sleeper m_sleeper;  // set before start
  RunEndFence m_runEnd;
};
