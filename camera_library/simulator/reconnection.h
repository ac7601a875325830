// reconnection.h - what the library does when an open camera comes back.
//
// A camera that was pulled out and plugged back has been power-cycled: the
// device holds its power-on state (CameraDevice::powerOn). The library keeps
// what was set through the handle and writes it back through the same
// operations a program uses, so that a setting the camera refuses keeps its
// power-on value; then it starts live capture again if it was on. The
// sequencer's sets and paths, its features, start set and modes live only
// in the camera and stay in their power-on state. Each write shows in the
// call trace as "reconnect: name(arguments) = result" (vexo_api.h, the
// comment after VEXO_CAMERA_NOT_PRESENT).
#pragma once

#include "camera_device.h"
#include "camera_settings.h"

namespace vexo_sim {

// Writes `kept` (the settings the handle had before the camera was pulled
// out) back to the camera of `device`, whose device state is its power-on
// state, and starts live capture when `wasLive`. Called before the camera
// answers programs again and before the reconnect event.
void writeBackAfterPowerCycle(CameraDevice &device, const CameraSettings &kept, bool wasLive);

}  // namespace vexo_sim
