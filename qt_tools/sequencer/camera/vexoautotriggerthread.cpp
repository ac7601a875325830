// vexoautotriggerthread.cpp - the periodic software trigger.
#include "vexoautotriggerthread.h"

#include "vexocamera.h"
#include "vexocameraexception.h"

#include <chrono>

VexoAutoTriggerThread::VexoAutoTriggerThread(QSharedPointer<VexoCamera> camera, quint64 intervalMs)
    : m_camera(std::move(camera)), m_intervalMs(intervalMs) {}

VexoAutoTriggerThread::~VexoAutoTriggerThread() {
  stopAndJoin();
}

void VexoAutoTriggerThread::run() {
  RunScope scope(*this);
  while (!stopRequested()) {
    try {
      m_camera->trigger();
    } catch (const VexoCameraException &) {
      // A refused trigger (live capture restarting, camera gone) is dropped.
    }
    // interval - 1 ms, taken as a 32-bit value; an interval of 0 sleeps 0.
    const quint64 interval = m_intervalMs.load();
    const quint32 pauseMs = quint32(interval == 0 ? 0 : interval - 1);
    if (m_sleeper)
      m_sleeper(pauseMs);
    else
      pause(pauseMs);
  }
}

void VexoAutoTriggerThread::pause(unsigned long milliseconds) {
  std::unique_lock<std::mutex> lock(m_pauseMutex);
  m_pauseWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                       [this] { return stopRequested(); });
}

void VexoAutoTriggerThread::wakeLoop() {
  // Taking the lock orders the stop request before a waiting loop's check.
  { std::lock_guard<std::mutex> lock(m_pauseMutex); }
  m_pauseWake.notify_all();
}
