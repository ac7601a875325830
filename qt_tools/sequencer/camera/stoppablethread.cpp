// stoppablethread.cpp - stop request and join of the camera code's worker
// threads.
#include "stoppablethread.h"

void StoppableThread::stop() {
  requestInterruption();
  wakeLoop();
}

bool StoppableThread::join(unsigned long timeMs) {
  const bool ended = wait(timeMs);
  if (ended) (void)m_runEnds.load(std::memory_order_acquire);
  return ended;
}

void StoppableThread::stopAndJoin() {
  stop();
  join();
}
