// simulator.h - the process-wide simulator: the population of cameras, the
// cameras this process opened (by handle), the shared state directory and
// its watcher, events, the call trace and the library-wide switches.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "call_trace.h"
#include "camera_device.h"
#include "camera_model.h"
#include "device_watcher.h"
#include "event_hub.h"
#include "shared_state.h"

namespace vexo_sim {

class Simulator {
 public:
  // The one instance, created on first use. Any thread.
  static Simulator &instance();
  ~Simulator();

  // Opens a camera for a selector (see cl_open_camera); *camera gets the
  // handle, or for VEXO_STARTER_FW_UPLOAD_NEEDED the selector of that camera.
  int32_t open(VEXO_HCAM *camera, const VexoWindow *window);
  int32_t close(VEXO_HCAM camera);
  // The opened camera, or null for a handle this process has not open.
  std::shared_ptr<CameraDevice> device(VEXO_HCAM camera);

  // True for the handle of an open camera that is pulled out.
  bool removed(VEXO_HCAM camera);

  int32_t numberOfCameras(int32_t *count);
  int32_t cameraList(VexoCameraList *list);
  // Firmware-upload time for an open handle or a device selector.
  int32_t firmwareUploadDuration(VEXO_HCAM camera, int32_t *ms);
  // The file of the parameter set stored in a camera.
  std::string storedParameterSetPath(uint32_t deviceId);

  EventHub &events() { return events_; }
  CallTrace &trace() { return trace_; }

  // The error report: camera 0 switches it for every open camera and for
  // the cameras opened later; a camera's own switch overrides that. Calls
  // that concern no open camera follow the switch for all.
  void setErrorReportForAll(bool on);
  bool errorReportFor(VEXO_HCAM camera);
  int32_t driverVersion() const { return driverVersion_; }
  void setDriverVersion(int32_t version) { driverVersion_ = version; }

  // Test functions (vexo_sim_control.h).
  int32_t reset(const char *configPath);
  int32_t setPlugged(uint32_t deviceId, bool plugged);
  int32_t transferError(uint32_t deviceId);

 private:
  Simulator();
  // Reads the plug markers and raises the events of every change.
  void refreshPlugState();
  bool knownDevice(uint32_t deviceId);
  std::unique_ptr<DeviceWatcher> startWatcher(const std::string &directory);

  EventHub events_;
  CallTrace trace_;
  std::atomic<bool> errorReportAll_{false};
  std::atomic<int32_t> driverVersion_;

  // Serialises plug-state changes from start to end (reading the markers,
  // updating unplugged_, raising events), so that the events of quick
  // successive changes arrive in order. Taken before mutex_.
  std::mutex plugMutex_;
  // Guards population_, state_, devices_ and unplugged_.
  std::mutex mutex_;
  std::vector<CameraModel> population_;
  std::shared_ptr<SharedState> state_;
  std::map<VEXO_HCAM, std::shared_ptr<CameraDevice>> devices_;
  std::set<uint32_t> unplugged_;  // as last seen

  // Serialises reset() and guards watcher_, which is replaced outside the
  // other mutexes (its thread takes them).
  std::mutex resetMutex_;
  std::unique_ptr<DeviceWatcher> watcher_;
};

}  // namespace vexo_sim
