// stoppablethread.h - what the camera code's worker threads share: a stop
// request that belongs to one run of the thread, and a join that makes what
// the run did visible to the joining thread.
//
// start() and wait() stay QThread's own. A stop request counts for the run
// begun by the latest start(), from that call until run() returns: a stop()
// between start() and the loop's first pass is kept, one made while the
// thread does not run is forgotten, because QThread::start() clears the
// request (QThread's interruption request, which Qt sets and clears under
// the thread's own lock, so no stop can fall between a run's end and the
// next start).
//
// QThread::wait() synchronises inside Qt with primitives ThreadSanitizer
// cannot see, so everything the worker did would look unordered with what
// the joining thread does next. join() adds a release store when run() ends
// and an acquire load after a successful wait, which state that ordering
// where the race detector sees it.
#pragma once

#include <QThread>
#include <atomic>
#include <climits>

class StoppableThread : public QThread {
 public:
  // Asks the loop to end after its current pass and wakes it if it waits.
  // Any thread may call it.
  virtual void stop();
  // Joins the thread (QThread::wait) and makes what its run() did visible
  // to the caller. False when the time ran out.
  bool join(unsigned long timeMs = ULONG_MAX);

 protected:
  explicit StoppableThread(QObject *parent = nullptr) : QThread(parent) {}

  // Read by the loop once per pass.
  bool stopRequested() const { return isInterruptionRequested(); }
  // Called by stop() after the request is made, so that a loop blocked in a
  // wait can notice it at once. A wake that arrives when no stop is pending
  // (a late one, after the run it was meant for) must be harmless: the loop
  // checks stopRequested() before it ends.
  virtual void wakeLoop() {}
  // For the destructors of derived classes, while their members still exist.
  void stopAndJoin();

  // Held by run() for its whole body: marks the end of the run on every way
  // out of it.
  class RunScope {
   public:
    explicit RunScope(StoppableThread &thread) : m_thread(thread) {}
    ~RunScope() { m_thread.m_runEnds.fetch_add(1, std::memory_order_release); }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

   private:
    StoppableThread &m_thread;
  };

 private:
  std::atomic<unsigned> m_runEnds{0};
};
