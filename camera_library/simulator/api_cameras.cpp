// api_cameras.cpp - opening and closing cameras, the camera list, camera
// and sensor information, and the library-wide operations.
#include <cstdio>

#include "operations.h"
#include "simulator.h"

namespace vexo_sim::ops {

namespace {
// These strings go through snprintf into fixed-size fields, which cuts them to the field size and
// always ends them with a zero.
const char kMaker[] = "Norvane";
const char kCameraVersion[] = "V4.91";
const char kCameraDate[] = "01.06.2026";
// The name gives the unit: 520 is a pixel size of 5.20 micrometres.
constexpr uint16_t kPixelSizeHundredthsUm = 520;
constexpr int32_t kErrorReportQuery = VEXO_GET_CURRENT;
}  // namespace

int32_t cl_open_camera(VEXO_HCAM *camera, VexoWindow *window) {
  return Simulator::instance().open(camera, window);
}

int32_t cl_close_camera(VEXO_HCAM camera) {
  return Simulator::instance().close(camera);
}

int32_t cl_get_number_of_cameras(int32_t *count) {
  return Simulator::instance().numberOfCameras(count);
}

int32_t cl_get_camera_list(VexoCameraList *list) {
  return Simulator::instance().cameraList(list);
}

// The handle is checked before info, so an invalid handle together with a null info returns
// VEXO_INVALID_HANDLE.
int32_t cl_get_camera_info(VEXO_HCAM camera, VexoCameraInfo *info) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (!info) return VEXO_NULL_POINTER;
  // The lambda returns the model by value, so the fields below are formatted from a local copy.
  const CameraModel model = device->withCamera([](SimulatedCamera &c) { return c.model(); });
  // Zero-initialised, so any field not set below and any bytes after each string's terminator are
  // zero.
  VexoCameraInfo out{};
  std::snprintf(out.serial, sizeof(out.serial), "%s", model.serial.c_str());
  std::snprintf(out.maker, sizeof(out.maker), "%s", kMaker);
  std::snprintf(out.version, sizeof(out.version), "%s", kCameraVersion);
  std::snprintf(out.date, sizeof(out.date), "%s", kCameraDate);
  // cameraId is narrowed to 8 bits; higher bits are dropped.
  out.camera_id = static_cast<uint8_t>(model.cameraId);
  out.type = model.ethernet ? VEXO_CAMERA_TYPE_ETH : VEXO_CAMERA_TYPE_USB;
  *info = out;
  return VEXO_SUCCESS;
}

int32_t cl_get_sensor_info(VEXO_HCAM camera, VexoSensorInfo *info) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (!info) return VEXO_NULL_POINTER;
  const CameraModel model = device->withCamera([](SimulatedCamera &c) { return c.model(); });
  VexoSensorInfo out{};
  out.sensor_id = model.sensorId;
  std::snprintf(out.model, sizeof(out.model), "%s", model.sensorModel.c_str());
  out.color_mode = model.color ? VEXO_SENSOR_COLOR_BAYER : VEXO_SENSOR_COLOR_MONO;
  out.max_width = static_cast<uint32_t>(model.maxWidth);
  out.max_height = static_cast<uint32_t>(model.maxHeight);
  out.master_gain = model.hasMasterGain ? 1 : 0;
  out.red_gain = out.green_gain = out.blue_gain = model.hasColorGains ? 1 : 0;
  // Every simulated sensor reports a global shutter, whatever the model says.
  out.global_shutter = 1;
  out.pixel_size = kPixelSizeHundredthsUm;
  *info = out;
  return VEXO_SUCCESS;
}

int32_t cl_get_driver_version() {
  // As in the query branches elsewhere, markValueResult comes before a return that is a value
  // rather than a status code.
  markValueResult();
  return Simulator::instance().driverVersion();
}

int32_t cl_device_config(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // Getting the memory mode is the only command; every other command is refused before data is
  // looked at.
  if (command != VEXO_DEVICE_CONFIG_GET_MEMORY_MODE) return VEXO_INVALID_PARAMETER;
  // A nonzero code from checkBlock is passed back unchanged and nothing is written.
  if (int32_t code = checkBlock<uint32_t>(data, size)) return code;
  const bool memoryMode =
      device->withCamera([](SimulatedCamera &c) { return c.model().memoryMode; });
  writeBlock<uint32_t>(data, memoryMode ? 1 : 0);
  return VEXO_SUCCESS;
}

// Camera 0 switches the report for every camera; 0x8000 asks for the state.
int32_t cl_set_error_report(VEXO_HCAM camera, int32_t mode) {
  Simulator &sim = Simulator::instance();
  std::shared_ptr<CameraDevice> device;
  // Handle 0 skips the lookup, so device stays null; that null later picks the path that switches
  // every camera.
  if (camera != 0) {
    device = sim.device(camera);
    if (!device) return VEXO_INVALID_HANDLE;
  }
  if (mode == kErrorReportQuery) {
    markValueResult();
    // For handle 0 this asks errorReportFor(0); the answer is returned as 1 or 0, not as a status
    // code.
    return sim.errorReportFor(camera) ? 1 : 0;
  }
  // Only 0 (off) and 1 (on) can be set; any other mode is refused before anything changes.
  if (mode != 0 && mode != 1) return VEXO_INVALID_PARAMETER;
  if (device)
    device->errorReport = mode == 1;
  else
    sim.setErrorReportForAll(mode == 1);
  return VEXO_SUCCESS;
}

int32_t cl_get_duration(VEXO_HCAM camera, uint32_t mode, int32_t *duration) {
  // Firmware upload is the only duration; the handle is checked inside firmwareUploadDuration, not
  // here.
  if (mode != VEXO_DURATION_FIRMWARE_UPLOAD) return VEXO_INVALID_PARAMETER;
  return Simulator::instance().firmwareUploadDuration(camera, duration);
}

}  // namespace vexo_sim::ops
