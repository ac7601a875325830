// api_capture.cpp - live capture, single captures and triggers.
#include "operations.h"
#include "simulator.h"

namespace vexo_sim::ops {

// With VEXO_GET_CURRENT: 1 while live capture runs, else 0.
int32_t cl_start_live(VEXO_HCAM camera, int32_t wait) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (wait == VEXO_GET_CURRENT) {
    markValueResult();
    return device->capture().isLive() ? 1 : 0;
  }
  return device->capture().startLive(wait);
}

// Every stop is immediate; a frame being taken is completed into its
// memory but no further frame starts.
int32_t cl_stop_live(VEXO_HCAM camera, int32_t wait) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (wait != VEXO_DONT_WAIT && wait != VEXO_WAIT && wait != VEXO_FORCE_VIDEO_STOP)
    return VEXO_INVALID_PARAMETER;
  return device->capture().stopLive();
}

int32_t cl_capture_frame(VEXO_HCAM camera, int32_t wait) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().captureFrame(wait);
}

// With VEXO_GET_CURRENT: the current trigger mode.
int32_t cl_set_trigger_mode(VEXO_HCAM camera, int32_t mode) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (mode == VEXO_GET_CURRENT) {
    markValueResult();
    return device->withCamera([](SimulatedCamera &c) { return c.settings().triggerMode; });
  }
  return device->changeCamera([mode](SimulatedCamera &c) { return c.setTriggerMode(mode); });
}

int32_t cl_force_trigger(VEXO_HCAM camera) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().forceTrigger();
}

// With VEXO_GET_CURRENT: the current display mode.
int32_t cl_set_display_mode(VEXO_HCAM camera, int32_t mode) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (mode == VEXO_GET_CURRENT) {
    markValueResult();
    return device->withCamera([](SimulatedCamera &c) { return c.settings().displayMode; });
  }
  return device->withCamera([mode](SimulatedCamera &c) { return c.setDisplayMode(mode); });
}

}  // namespace vexo_sim::ops
