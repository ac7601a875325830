// runendfence.h - makes the end of a worker thread's run() visible to the
// thread that joins it.
//
// QThread::wait() synchronises inside Qt with primitives that ThreadSanitizer
// cannot see, so everything the worker did would look unordered with what the
// joining thread does next. A release store when run() ends and an acquire
// load after a successful wait() state the same ordering where the race
// detector sees it; they cost nothing worth measuring.
#pragma once

#include <atomic>

class RunEndFence {
 public:
  // Called by the worker as the last thing in run().
  void runEnded() { m_ends.fetch_add(1, std::memory_order_release); }
  // Called by the joining thread after wait() returned true.
  void joined() const { (void)m_ends.load(std::memory_order_acquire); }

 private:
  std::atomic<unsigned> m_ends{0};
};

// Marks the end of run() on every way out of it.
class RunEndGuard {
 public:
  explicit RunEndGuard(RunEndFence &fence) : m_fence(fence) {}
  ~RunEndGuard() { m_fence.runEnded(); }
  RunEndGuard(const RunEndGuard &) = delete;
  RunEndGuard &operator=(const RunEndGuard &) = delete;

 private:
  RunEndFence &m_fence;
};
