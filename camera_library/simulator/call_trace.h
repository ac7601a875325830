// call_trace.h - the per-process record of camera calls and the failures a
// test asked to inject, both applied in one place for every operation (see
// ordinal_table.cpp).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace vexo_sim {

class CallTrace {
 public:
  // After `skip` calls of the operation, the next `count` fail with
  // `result`; count 0 removes the injection.
  void injectFailure(int32_t ordinal, int32_t skip, int32_t count, int32_t result);
  // Counts one call of the operation; true with *result set when it must
  // fail.
  bool takeFailure(int32_t ordinal, int32_t *result);

  // While an operation is held, each of its calls waits at its start until
  // the hold is lifted (hold false) or the trace is reset: a test can keep a
  // background job inside a camera call as long as it needs.
  void hold(int32_t ordinal, bool on);
  // Blocks the calling thread while the operation is held.
  void waitWhileHeld(int32_t ordinal);
  // The number of calls now waiting at the operation's hold.
  int32_t heldCalls(int32_t ordinal) const;

  // Appends one line (without '\n'). The oldest lines are dropped beyond
  // kMaxLines, so a long-running program does not grow without end.
  void append(std::string line);
  void clearLines();
  // The whole trace, one '\n'-terminated line per call.
  std::string text() const;
  // Clears the lines and every injection.
  void reset();

  static constexpr size_t kMaxLines = 100000;

 private:
  struct Injection {
    int32_t skip = 0, count = 0, result = 0;
  };

  // Guards lines_, injections_, held_ and waiting_.
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
  std::map<int32_t, Injection> injections_;
  std::map<int32_t, bool> held_;
  std::map<int32_t, int32_t> waiting_;
  std::condition_variable released_;
};

}  // namespace vexo_sim
