// call_trace.h - the per-process record of camera calls and the failures a
// test asked to inject, both applied in one place for every operation (see
// ordinal_table.cpp).
#pragma once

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

  // Guards lines_ and injections_.
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
  std::map<int32_t, Injection> injections_;
};

}  // namespace vexo_sim
