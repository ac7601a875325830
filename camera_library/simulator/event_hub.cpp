// event_hub.cpp - registration and delivery of camera events.
#include "event_hub.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace vexo_sim {

namespace {

// Handle 0 accepts only the removal and new-device events. A nonzero handle accepts frame,
// transfer-failed, reconnected and remove. Any other pair gives VEXO_INVALID_PARAMETER.
bool validEvent(VEXO_HCAM camera, int32_t which) {
  if (camera == 0) return which == VEXO_EVENT_REMOVAL || which == VEXO_EVENT_NEW_DEVICE;
  return which == VEXO_EVENT_FRAME || which == VEXO_EVENT_TRANSFER_FAILED ||
         which == VEXO_EVENT_DEVICE_RECONNECTED || which == VEXO_EVENT_REMOVE;
}

bool validMessage(int32_t which) {
  return which == VEXO_MESSAGE_FRAME || which == VEXO_MESSAGE_TRANSFER_FAILED ||
         which == VEXO_MESSAGE_DEVICE_RECONNECTED || which == VEXO_MESSAGE_DEVICE_REMOVED;
}

}  // namespace

int32_t EventHub::initEvent(VEXO_HCAM camera, int fd, int32_t which) {
  if (!validEvent(camera, which)) return VEXO_INVALID_PARAMETER;
  // F_GETFD fails on a descriptor that is not open in this process, so such a descriptor is
  // refused before anything is registered.
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return VEXO_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Registering the same (camera, which) again replaces the descriptor and leaves it disabled.
  // There is one registration per key.
  events_[{camera, which}] = Registration{fd, false};
  return VEXO_SUCCESS;
}

int32_t EventHub::exitEvent(VEXO_HCAM camera, int32_t which) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return events_.erase({camera, which}) ? VEXO_SUCCESS : VEXO_INVALID_PARAMETER;
}

int32_t EventHub::enableEvent(VEXO_HCAM camera, int32_t which) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = events_.find({camera, which});
  if (it == events_.end()) return VEXO_INVALID_PARAMETER;
  it->second.enabled = true;
  return VEXO_SUCCESS;
}

int32_t EventHub::disableEvent(VEXO_HCAM camera, int32_t which) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = events_.find({camera, which});
  if (it == events_.end()) return VEXO_INVALID_PARAMETER;
  it->second.enabled = false;
  return VEXO_SUCCESS;
}

int32_t EventHub::enableMessage(VEXO_HCAM camera, int32_t which, const VexoWindow *window) {
  if (!validMessage(which)) return VEXO_INVALID_PARAMETER;
  // A window without a post callback is refused before the map changes.
  if (window && !window->post) return VEXO_NULL_POINTER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (window)
    windows_[{camera, which}] = window;
  else
    windows_.erase({camera, which});
  return VEXO_SUCCESS;
}

void EventHub::forgetCamera(VEXO_HCAM camera) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (auto it = events_.begin(); it != events_.end();)
    it = it->first.first == camera ? events_.erase(it) : std::next(it);
  for (auto it = windows_.begin(); it != windows_.end();)
    it = it->first.first == camera ? windows_.erase(it) : std::next(it);
}

void EventHub::forgetAll() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  events_.clear();
  windows_.clear();
}

void EventHub::signal(VEXO_HCAM camera, int32_t event) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = events_.find({camera, event});
  // An unknown or disabled registration is skipped, and its counter stays unchanged.
  if (it == events_.end() || !it->second.enabled) return;
  const uint64_t one = 1;
  // This adds 1 to the eventfd counter. Signals that arrive before the reader reads add up into
  // one wake-up.
  ssize_t n = write(it->second.fd, &one, sizeof(one));
  (void)n;  // a full counter is already signalled
}

void EventHub::post(VEXO_HCAM camera, int32_t message) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = windows_.find({camera, message});
  if (it == windows_.end()) return;
  const VexoWindow *window = it->second;
  // The message number goes in the first parameter and 0 in the second. The callback runs under
  // the lock.
  window->post(window->context, VEXO_WM_CAMERA_MESSAGE, static_cast<uintptr_t>(message), 0);
}

}  // namespace vexo_sim
