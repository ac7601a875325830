// vexoautotriggerthread.h - fires the software trigger of one camera at a
// fixed interval while the sequencer runs continuously.
#pragma once

#include <QSharedPointer>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "stoppablethread.h"

class VexoCamera;

class VexoAutoTriggerThread : public StoppableThread {
 public:
  // The pause between two triggers: interval - 1 ms in the program. A test
  // may replace it (it is called with the milliseconds to sleep). Without a
  // replacement the pause ends at once when stop() is called, so that a
  // stop and join never waits out a period.
  using Sleeper = void (*)(unsigned long milliseconds);

  VexoAutoTriggerThread(QSharedPointer<VexoCamera> camera, quint64 intervalMs);
  // Stops and joins the loop if it still runs.
  ~VexoAutoTriggerThread() override;

  // start(), stop() and join(): StoppableThread. A stop ends the loop after
  // its current trigger; a pause in progress ends at once.

  // Milliseconds between triggers; may change while the loop runs.
  void setInterval(quint64 intervalMs) { m_intervalMs.store(intervalMs); }
  quint64 interval() const { return m_intervalMs.load(); }

  void setSleeper(Sleeper sleeper) { m_sleeper = sleeper; }

 protected:
  void run() override;
  void wakeLoop() override;

 private:
  // Sleeps `milliseconds` unless a stop request comes first.
  void pause(unsigned long milliseconds);

  QSharedPointer<VexoCamera> m_camera;  // kept alive while this thread exists
  // Written by the GUI thread, read once per pass by the loop.
  std::atomic<quint64> m_intervalMs;
  Sleeper m_sleeper = nullptr;  // set before start; null: pause()
  // Guards nothing but the wait in pause(): stop() takes it before it
  // notifies, so a wake cannot fall between the loop's check of the stop
  // request and its wait.
  std::mutex m_pauseMutex;
  std::condition_variable m_pauseWake;
};
