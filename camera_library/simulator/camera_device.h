// camera_device.h - one camera opened by this process: its settings and
// rules, its capture engine, its in-use lock and its error-report switch.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "capture_engine.h"
#include "event_hub.h"
#include "shared_state.h"
#include "simulated_camera.h"

namespace vexo_sim {

class CameraDevice {
 public:
  CameraDevice(VEXO_HCAM handle, const CameraModel &model, CameraLock lock,
               const VexoWindow *openWindow, EventHub *events);
  ~CameraDevice();  // stops capture and frees the camera for others
  CameraDevice(const CameraDevice &) = delete;
  CameraDevice &operator=(const CameraDevice &) = delete;

  VEXO_HCAM handle() const { return handle_; }
  uint32_t deviceId() const { return deviceId_; }
  const VexoWindow *openWindow() const { return openWindow_; }

  // Runs f(SimulatedCamera &) with the settings mutex held and returns its
  // result. f must not call into capture().
  template <typename F>
  auto withCamera(F f) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    return f(camera_);
  }

  // The same for a change of settings; afterwards the capture engine is
  // told to look at them again.
  template <typename F>
  auto changeCamera(F f) {
    auto result = withCamera(f);
    capture_.wake();
    return result;
  }

  CaptureEngine &capture() { return capture_; }

  // False while the camera is pulled out, and while it comes back until the
  // library has written the handle's settings back: the ordinal table then
  // refuses a program's operations on this handle.
  bool present() const { return present_.load(); }

  // The camera was pulled out: calls are refused and capture stops; whether
  // live capture was on is kept for the camera's return.
  void pulledOut();
  // The camera is back, power-cycled: its device state (settings, sequencer)
  // is the power-on state of its model and capture runs again, live capture
  // off; the memories stay. Returns what the handle had set and whether
  // live capture was on, for the library to write back
  // (writeBackAfterPowerCycle). Programs are still refused.
  struct HandleState {
    CameraSettings settings;
    bool live = false;
  };
  HandleState powerOn();
  // The library has written the handle's settings back: programs reach the
  // camera again.
  void answerPrograms() { present_ = true; }

  std::atomic<bool> errorReport{false};

 private:
  const VEXO_HCAM handle_;
  const uint32_t deviceId_;
  const VexoWindow *const openWindow_;  // borrowed; kept for the caller's sake only
  CameraLock lock_;
  std::atomic<bool> present_{true};
  bool liveWhenPulledOut_ = false;  // plug changes are serialised by the simulator
  // Guards camera_. Taken inside the capture engine's mutex (the producer
  // reads the frame setup), never the other way round.
  std::mutex settingsMutex_;
  SimulatedCamera camera_;
  CaptureEngine capture_;  // declared last: its thread uses camera_
};

}  // namespace vexo_sim
