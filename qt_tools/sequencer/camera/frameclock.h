// frameclock.h - the monotonic clock that paces frame production, with a
// seam for tests: a FrameTimer reads time through a plain function pointer
// that a test may replace with a clock it advances by hand.
#pragma once

#include <QtGlobal>

// Returns monotonic time in nanoseconds.
using FrameClockSource = qint64 (*)();

// The system's monotonic clock (std::chrono::steady_clock).
qint64 systemFrameClock();

// An elapsed-time timer in whole milliseconds, like QElapsedTimer, on a
// replaceable clock. Not thread-safe: one thread uses it at a time.
class FrameTimer {
 public:
  explicit FrameTimer(FrameClockSource clock = &systemFrameClock) : m_source(clock) {}

  void setSource(FrameClockSource clock) { m_source = clock; }
  FrameClockSource source() const { return m_source; }

  void start() { m_startNs = m_source(); }
  void invalidate() { m_startNs = kInvalid; }
  bool isValid() const { return m_startNs != kInvalid; }
  // Whole milliseconds since start(); a timer that is not running reports
  // an elapsed time longer than any gate.
  qint64 elapsedMs() const {
    return isValid() ? (m_source() - m_startNs) / 1000000 : Q_INT64_C(0x7fffffffffff);
  }

 private:
  static constexpr qint64 kInvalid = Q_INT64_C(-0x7fffffffffffffff) - 1;
  FrameClockSource m_source;
  qint64 m_startNs = kInvalid;
};
