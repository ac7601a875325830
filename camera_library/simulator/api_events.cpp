// api_events.cpp - event objects and window messages.
#include "operations.h"
#include "simulator.h"

namespace vexo_sim::ops {

namespace {

// Handle 0 stands for all cameras; any other must be open.
bool validEventHandle(VEXO_HCAM camera) {
  // Camera 0 needs no open device; any other handle must find one.
  return camera == 0 || Simulator::instance().device(camera) != nullptr;
}

}  // namespace

// Only the handle is checked here; which and event are judged by the event registry.
int32_t cl_init_event(VEXO_HCAM camera, VEXO_EVENT event, int32_t which) {
  if (!validEventHandle(camera)) return VEXO_INVALID_HANDLE;
  return Simulator::instance().events().initEvent(camera, event, which);
}

int32_t cl_exit_event(VEXO_HCAM camera, int32_t which) {
  if (!validEventHandle(camera)) return VEXO_INVALID_HANDLE;
  return Simulator::instance().events().exitEvent(camera, which);
}

int32_t cl_enable_event(VEXO_HCAM camera, int32_t which) {
  if (!validEventHandle(camera)) return VEXO_INVALID_HANDLE;
  return Simulator::instance().events().enableEvent(camera, which);
}

int32_t cl_disable_event(VEXO_HCAM camera, int32_t which) {
  if (!validEventHandle(camera)) return VEXO_INVALID_HANDLE;
  return Simulator::instance().events().disableEvent(camera, which);
}

int32_t cl_enable_message(VEXO_HCAM camera, int32_t which, VexoWindow *window) {
  // Unlike the four event calls, handle 0 has no special case here; it goes through device() like
  // any other handle.
  if (!Simulator::instance().device(camera)) return VEXO_INVALID_HANDLE;
  return Simulator::instance().events().enableMessage(camera, which, window);
}

}  // namespace vexo_sim::ops
