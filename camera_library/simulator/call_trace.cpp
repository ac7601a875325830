// call_trace.cpp - call trace and failure injection.
#include "call_trace.h"

namespace vexo_sim {

void CallTrace::injectFailure(int32_t ordinal, int32_t skip, int32_t count, int32_t result) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A count of zero or below removes any injection for the ordinal; otherwise a new entry replaces
  // any earlier one, and a negative skip is clamped to 0.
  if (count <= 0) {
    injections_.erase(ordinal);
    return;
  }
  injections_[ordinal] = Injection{skip < 0 ? 0 : skip, count, result};
}

bool CallTrace::takeFailure(int32_t ordinal, int32_t *result) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = injections_.find(ordinal);
  if (it == injections_.end()) return false;
  Injection &injection = it->second;
  // Skipped calls pass first: with skip 2 and count 1, the first two calls pass and the third
  // fails.
  if (injection.skip > 0) {
    --injection.skip;
    return false;
  }
  *result = injection.result;
  // The entry is erased once its last failing call is taken, so later calls of the operation pass
  // again.
  if (--injection.count == 0) injections_.erase(it);
  return true;
}

void CallTrace::hold(int32_t ordinal, bool on) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (on)
      held_[ordinal] = true;
    else
      held_.erase(ordinal);
  }
  // Notified after the lock is released; each waiter re-checks held_ under the mutex before it
  // returns.
  released_.notify_all();
}

void CallTrace::waitWhileHeld(int32_t ordinal) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!held_.count(ordinal)) return;
  // waiting_ counts the threads blocked here, so that heldCalls can report them; each waiter
  // decrements its own count, and the entry goes at zero.
  ++waiting_[ordinal];
  released_.wait(lock, [&] { return !held_.count(ordinal); });
  if (--waiting_[ordinal] == 0) waiting_.erase(ordinal);
}

int32_t CallTrace::heldCalls(int32_t ordinal) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = waiting_.find(ordinal);
  return it == waiting_.end() ? 0 : it->second;
}

void CallTrace::append(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(std::move(line));
  // Only the newest kMaxLines lines are kept; each append beyond that drops one line from the
  // front.
  if (lines_.size() > kMaxLines) lines_.pop_front();
}

void CallTrace::clearLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

std::string CallTrace::text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string all;
  for (const std::string &line : lines_) {
    all += line;
    all += '\n';
  }
  return all;
}

void CallTrace::reset() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
    injections_.clear();
    // Clearing held_ lets every thread blocked in waitWhileHeld pass its predicate; waiting_ is
    // left for those threads to decrement.
    held_.clear();
  }
  released_.notify_all();
}

}  // namespace vexo_sim
