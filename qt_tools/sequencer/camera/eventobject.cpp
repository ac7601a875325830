// eventobject.cpp - eventfd-based event objects.
#include "eventobject.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

// EFD_NONBLOCK lets reset() return at once when the counter is already zero. A failed eventfd
// leaves m_fd at -1, which the other public methods check.
EventObject::EventObject() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EventObject::~EventObject() {
  close();
}

void EventObject::close() {
  if (m_fd >= 0) ::close(m_fd);
  // Storing -1 makes a later close(), such as the destructor's after an explicit one, do nothing.
  m_fd = -1;
}

void EventObject::set() {
  if (m_fd < 0) return;
  const uint64_t one = 1;
  // A full counter (EAGAIN) already means "signalled"; nothing else to do.
  [[maybe_unused]] ssize_t written = ::write(m_fd, &one, sizeof(one));
}

void EventObject::reset() {
  uint64_t value = 0;
  // Non-blocking read: clears the counter, or fails with EAGAIN when another
  // waiter already took the signal.
  [[maybe_unused]] ssize_t got = ::read(m_fd, &value, sizeof(value));
}

EventObject::WaitResult EventObject::wait(int timeoutMs) {
  if (m_fd < 0) return WaitResult::Failed;
  pollfd entry{m_fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return WaitResult::TimedOut;
  // Readiness without POLLIN, such as POLLERR alone, counts as Failed rather than Signalled.
  if (ready < 0 || !(entry.revents & POLLIN)) return WaitResult::Failed;
  reset();
  return WaitResult::Signalled;
}

EventObject::WaitResult EventObject::wait(int timeoutMs, EventObject &interrupt) {
  if (m_fd < 0 || interrupt.m_fd < 0) return WaitResult::Failed;
  pollfd entries[2] = {{m_fd, POLLIN, 0}, {interrupt.m_fd, POLLIN, 0}};
  int ready;
  do {
    ready = ::poll(entries, 2, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return WaitResult::TimedOut;
  if (ready < 0) return WaitResult::Failed;
  // This event is tested first, so it wins when both are ready. The interrupt then stays signalled
  // and ends the next wait at once.
  if (entries[0].revents & POLLIN) {
    reset();
    return WaitResult::Signalled;
  }
  if (entries[1].revents & POLLIN) {
    interrupt.reset();
    return WaitResult::Interrupted;
  }
  return WaitResult::Failed;
}

int EventObject::waitAny(EventObject &first, EventObject &second) {
  if (first.m_fd < 0 || second.m_fd < 0) return -1;
  pollfd entries[2] = {{first.m_fd, POLLIN, 0}, {second.m_fd, POLLIN, 0}};
  int ready;
  do {
    ready = ::poll(entries, 2, -1);
  } while (ready < 0 && errno == EINTR);
  // With an infinite timeout poll cannot return 0, so this only catches errors.
  if (ready <= 0) return -1;
  if (entries[0].revents & POLLIN) {
    first.reset();
    return 0;
  }
  if (entries[1].revents & POLLIN) {
    second.reset();
    return 1;
  }
  // Reached when poll reported only error flags for both descriptors.
  return -1;
}
