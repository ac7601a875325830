// vexoeventthread.cpp - stop handling shared by the camera event watchers.
#include "vexoeventthread.h"

VexoEventThread::VexoEventThread(int cameraHandle, int event)
    : m_cameraHandle(cameraHandle), m_event(event) {}

void VexoEventThread::start(QThread::Priority priority) {
  m_stop.exchange(false);
  QThread::start(priority);
}

bool VexoEventThread::wait(unsigned long timeMs) {
  const bool ended = QThread::wait(timeMs);
  if (ended) m_runEnd.joined();
  return ended;
}

void VexoEventThread::stop() {
  m_stop.exchange(true);
  wakeLoop();
}
