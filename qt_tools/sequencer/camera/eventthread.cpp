// eventthread.cpp - the device arrival / removal watcher of the camera list.
#include "eventthread.h"

#include "vexo_api.h"

EventThread::EventThread(int event, QObject *parent) : StoppableThread(parent), m_event(event) {}

EventThread::~EventThread() {
  stopAndJoin();
}

void EventThread::run() {
  RunScope scope(*this);
  cl_init_event(0, m_deviceEvent.descriptor(), m_event);
  cl_enable_event(0, m_event);
  while (!stopRequested()) {
    const int signalled = EventObject::waitAny(m_stopEvent, m_deviceEvent);
    if (signalled == 1) {
      emit eventSignaled();
    } else if (signalled != 0) {
      break;  // a failed wait
    }
    // The stop event: the loop condition decides (a late wake is ignored).
  }
  cl_disable_event(0, m_event);
  cl_exit_event(0, m_event);
}

void EventThread::stop() {
  StoppableThread::stop();
}

void EventThread::wakeLoop() {
  m_stopEvent.set();
}
