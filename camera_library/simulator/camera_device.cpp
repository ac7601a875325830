// camera_device.cpp - one opened camera.
#include "camera_device.h"

namespace vexo_sim {

CameraDevice::CameraDevice(VEXO_HCAM handle, const CameraModel &model, CameraLock lock,
                           const VexoWindow *openWindow, EventHub *events)
    : handle_(handle),
      deviceId_(model.deviceId),
      openWindow_(openWindow),
      lock_(std::move(lock)),
      camera_(model),
      capture_([this] { return withCamera([](SimulatedCamera &c) { return c.frameSetup(); }); },
               [this, events, handle](int32_t event) {
                 // The frame was taken (or lost on its way): a running
                 // sequence moves on to the next set of its path.
                 withCamera([](SimulatedCamera &c) { c.sequencerFrameTaken(); });
                 events->signal(handle, event);
                 events->post(handle, event);  // message 0 and 3 use the event numbers
               },
               makeTestPatternGenerator()) {}

CameraDevice::~CameraDevice() {
  capture_.shutdown();
}

void CameraDevice::pulledOut() {
  present_ = false;
  liveWhenPulledOut_ = capture_.powerOff();
}

CameraDevice::HandleState CameraDevice::powerOn() {
  HandleState kept;
  kept.settings = withCamera([](SimulatedCamera &c) {
    const CameraSettings settings = c.settings();
    c.powerCycle();
    return settings;
  });
  kept.live = liveWhenPulledOut_;
  liveWhenPulledOut_ = false;
  capture_.powerOn();
  return kept;
}

}  // namespace vexo_sim
