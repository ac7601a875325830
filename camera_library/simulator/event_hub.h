// event_hub.h - who wants to hear of which camera event: event objects
// (eventfd descriptors, cl_init_event and friends) and windows
// (cl_enable_message), and the delivery of events to them.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "vexo_api.h"

namespace vexo_sim {

class EventHub {
 public:
  // Event objects. Handle 0 takes the all-camera events 129 and 130; a
  // camera handle takes 0, 3, 9 and 128. The caller checks the handle.
  int32_t initEvent(VEXO_HCAM camera, int fd, int32_t which);
  int32_t exitEvent(VEXO_HCAM camera, int32_t which);
  int32_t enableEvent(VEXO_HCAM camera, int32_t which);
  int32_t disableEvent(VEXO_HCAM camera, int32_t which);

  // Windows: which is 0, 3, 4 or 0x1000; a null window stops the posting.
  int32_t enableMessage(VEXO_HCAM camera, int32_t which, const VexoWindow *window);

  // Forgets every registration of a camera (it closed), or all of them.
  void forgetCamera(VEXO_HCAM camera);
  void forgetAll();

  // Sets every enabled event object registered for (camera, event).
  void signal(VEXO_HCAM camera, int32_t event);
  // Posts VEXO_WM_CAMERA_MESSAGE with `message` to the window registered
  // for (camera, message).
  void post(VEXO_HCAM camera, int32_t message);

 private:
  struct Registration {
    int fd = -1;
    bool enabled = false;
  };
  using Key = std::pair<VEXO_HCAM, int32_t>;

  // Guards both maps. It is held while an event object is written or a
  // window's post callback runs, so that once exitEvent/enableMessage(null)
  // returned, nothing is delivered to that descriptor or window any more.
  // Recursive, so that a post callback that calls back into the event
  // functions on the same thread does not deadlock.
  std::recursive_mutex mutex_;
  std::map<Key, Registration> events_;
  std::map<Key, const VexoWindow *> windows_;
};

}  // namespace vexo_sim
