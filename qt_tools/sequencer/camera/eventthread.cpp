// eventthread.cpp - the device arrival / removal watcher of the camera list.
#include "eventthread.h"

#include "vexo_api.h"

EventThread::EventThread(int event, QObject *parent) : QThread(parent), m_event(event) {}

EventThread::~EventThread() {
  stop();
  wait();
}

bool EventThread::wait(unsigned long timeMs) {
  const bool ended = QThread::wait(timeMs);
  if (ended) m_runEnd.joined();
  return ended;
}

void EventThread::run() {
  RunEndGuard runEnd(m_runEnd);
  cl_init_event(0, m_deviceEvent.descriptor(), m_event);
  cl_enable_event(0, m_event);
  while (EventObject::waitAny(m_stopEvent, m_deviceEvent) == 1) emit eventSignaled();
  cl_disable_event(0, m_event);
  cl_exit_event(0, m_event);
}

void EventThread::stop() {
  m_stopEvent.set();
}
