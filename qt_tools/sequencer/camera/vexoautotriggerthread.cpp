// vexoautotriggerthread.cpp - the periodic software trigger.
#include "vexoautotriggerthread.h"

#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {
void sleepMilliseconds(unsigned long milliseconds) {
  QThread::msleep(milliseconds);
}
}  // namespace

VexoAutoTriggerThread::VexoAutoTriggerThread(QSharedPointer<VexoCamera> camera, quint64 intervalMs)
    : m_camera(std::move(camera)), m_intervalMs(intervalMs), m_sleeper(&sleepMilliseconds) {}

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
    const quint32 pause = quint32(interval == 0 ? 0 : interval - 1);
    m_sleeper(pause);
  }
}
