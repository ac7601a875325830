// frameclock.cpp - the system clock behind FrameTimer.
#include "frameclock.h"

#include <chrono>

qint64 systemFrameClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
