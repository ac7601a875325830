// device_watcher.cpp - watches the state directory for plug markers.
#include "device_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace vexo_sim {

namespace {
// Without inotify, run() polls only the stop descriptor with this timeout. Every timeout runs the
// callback, so a rescan happens at least this often.
constexpr int kPollIntervalMs = 200;
}

DeviceWatcher::DeviceWatcher(const std::string &directory, std::function<void()> onChange)
    : directory_(directory), onChange_(std::move(onChange)) {
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  inotifyFd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // If the watch cannot be added, the inotify descriptor is closed and set to -1, and run() falls
  // back to timed polling.
  if (inotifyFd_ >= 0 &&
      inotify_add_watch(inotifyFd_, directory_.c_str(),
                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB) < 0) {
    close(inotifyFd_);
    inotifyFd_ = -1;
  }
  // The thread starts only after both descriptors are set, because run() reads them without a
  // lock.
  thread_ = std::thread([this] { run(); });
}

DeviceWatcher::~DeviceWatcher() {
  const uint64_t one = 1;
  if (stopFd_ >= 0) {
    ssize_t n = write(stopFd_, &one, sizeof(one));
    (void)n;
  }
  // The thread is joined before the descriptors close, so run() never polls a closed descriptor.
  if (thread_.joinable()) thread_.join();
  if (inotifyFd_ >= 0) close(inotifyFd_);
  if (stopFd_ >= 0) close(stopFd_);
}

void DeviceWatcher::run() {
  for (;;) {
    struct pollfd fds[2] = {{stopFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
    const int count = inotifyFd_ >= 0 ? 2 : 1;
    const int ready = poll(fds, count, inotifyFd_ >= 0 ? -1 : kPollIntervalMs);
    if (ready < 0) continue;  // interrupted
    // Stop is checked before inotify, so destruction wins even while events are pending.
    if (fds[0].revents) return;
    if (inotifyFd_ >= 0) {
      if (!fds[1].revents) continue;
      // Drain the events; which file changed does not matter, the callback
      // rescans.
      alignas(struct inotify_event) char buffer[4096];
      // The descriptor is non-blocking, so the loop ends when read returns -1 once the queue is
      // empty.
      while (read(inotifyFd_, buffer, sizeof(buffer)) > 0) {
      }
    }
    onChange_();
  }
}

}  // namespace vexo_sim
