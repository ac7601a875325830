// camera.cpp - one open camera over Aravis: construction, the plain state it
// starts from and leaves, loss and reconnection, feature access and the
// information records. The other parts of the camera live beside it
// (image_memory, capture, colour, geometry, exposure_and_gain).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "backend.h"
#include "camera_internal.h"
#include "pixel_convert.h"

namespace vexo_arv {

// ---------------------------------------------------------------------------
// Construction

Camera::Camera(VEXO_HCAM handle, const DeviceEntry &entry, ArvCamera *camera, VexoWindow *window)
    : handle_(handle),
      entry_(entry),
      camera_(camera),
      device_(arv_camera_get_device(camera)),
      window_(window) {
  // The constructor holds the camera's own mutex around initialize(), because every feature
  // accessor it calls expects that mutex to be held. device_ is taken from the camera in the
  // initializer list so that writable() and executeAndWait() can reach the feature nodes during
  // initialize().
  std::lock_guard<std::mutex> guard(mutex_);
  initialize();
}

// Brings a freshly connected device into the library's starting state.
void Camera::initialize() {
  // initialize() also runs from reconnect(), so state left by an earlier connection is cleared
  // here before the device is read again.
  pixelFormats_.clear();
  pixelFormat_ = 0;
  color_ = false;
  binning_ = subsampling_ = 0;
  triggerMode_ = VEXO_TRIGGER_OFF;
  forcedTrigger_ = ForcedTrigger::OnLine;
  frameRateSet_ = 0;
  ErrorSlot ignored;
  // The camera may still be sending from before it was opened. The error is collected in a slot
  // that is never read, because a camera that was not acquiring must not make the open fail.
  arv_camera_stop_acquisition(camera_, ignored.out());
  guint count = 0;
  ErrorSlot error;
  // color_ becomes true as soon as the camera offers one known format other than Mono8 or Mono16.
  // For example, a list of Mono8 and BayerRG8 gives a colour camera, while Mono8 and Mono16 alone
  // give a mono one.
  gint64 *formats = arv_camera_dup_available_pixel_formats(camera_, &count, error.out());
  for (guint i = 0; formats && i < count; ++i) {
    const uint32_t f = static_cast<uint32_t>(formats[i]);
    pixelFormats_.push_back(f);
    if (f != kMono8 && f != kMono16 && isKnownFormat(f)) color_ = true;
  }
  g_free(formats);
  // On a reconnect, entry_ already carries the serial found earlier, so it is read from the camera
  // only when still empty. DeviceID is used when DeviceSerialNumber cannot be read.
  if (entry_.serial.empty()) {
    std::string serial;
    if (getString("DeviceSerialNumber", &serial) || getString("DeviceID", &serial))
      entry_.serial = serial;
  }
  if (entry_.model.empty()) getString("DeviceModelName", &entry_.model);
  // Binning and decimation go back to 1 before the region is sized. This makes maxWidth() and
  // maxHeight() describe the full sensor, in line with binning_ and subsampling_ being reset to 0
  // above.
  if (has("BinningHorizontal")) {
    setInt("BinningHorizontal", 1);
    setInt("BinningVertical", 1);
  }
  if (has("DecimationHorizontal")) {
    setInt("DecimationHorizontal", 1);
    setInt("DecimationVertical", 1);
  }
  resetToPlainState();
  triggerLine_ = discoverTriggerLine();
  // TriggerMode is written Off twice. The first write covers whichever selector the camera had
  // selected; the second covers FrameStart once it has been selected.
  if (has("TriggerMode")) {
    setString("TriggerMode", "Off");
    if (hasEnumEntry("TriggerSelector", "FrameStart")) setString("TriggerSelector", "FrameStart");
    setString("TriggerMode", "Off");
  }
  if (has("AcquisitionMode")) setString("AcquisitionMode", "Continuous");
  colorMode_ = color_ ? VEXO_CM_BGR8_PACKED : VEXO_CM_MONO8;
  // pixelFormatFor() gives 0 when the camera offers no matching format. In that case the camera
  // keeps the format it already has.
  if (uint32_t f = pixelFormatFor(colorMode_)) applyPixelFormat(f);
  // A fresh camera reads out the whole sensor.
  Geometry full;
  // The whole sensor becomes the region, so a fresh or reconnected camera starts from the full
  // image.
  full.width = maxWidth();
  full.height = maxHeight();
  setRegion(full);
  double us = 0;
  // The exposure feature is read in microseconds and stored in milliseconds. For example, 10000 µs
  // becomes a defaultExposureMs_ of 10.
  if (const char *f = exposureFeature(); f && getFloat(f, &us)) defaultExposureMs_ = us / 1000.0;
  int64_t sets = 0, ignoredMin = 0;
  // The selector's maximum is the highest set index, so bounds of 0..31 give 32 sets. When either
  // feature is missing, sets keeps the size it already had.
  if (has("SequencerMode") && intBounds("SequencerSetSelector", &ignoredMin, &sets))
    sequence_.sets.resize(static_cast<size_t>(sets + 1));
  refreshCachedValues();
}

// This runs on every open and reconnect. It also runs in shutdown() unless the camera was lost,
// since a lost device cannot be written.
void Camera::resetToPlainState() {
  if (has("SequencerMode")) setString("SequencerMode", "Off");
  if (has("SequencerConfigurationMode")) setString("SequencerConfigurationMode", "Off");
  if (has("ChunkModeActive")) setBool("ChunkModeActive", false);
  // Automatic functions would override the exposure and gain the programs set.
  for (const char *feature : {"ExposureAuto", "GainAuto", "BalanceWhiteAuto"})
    if (hasEnumEntry(feature, "Off")) setString(feature, "Off");
  // The flags are cleared even when a write above failed, so the library's view of the camera is
  // always the plain state.
  sequencerRunning_ = configurationMode_ = chunkSet_ = false;
}

// The result is empty when the camera offers no TriggerSource entry that starts with Line. A named
// line the camera lacks falls back to Line0 or the first LineN entry.
std::string Camera::discoverTriggerLine() {
  const std::vector<std::string> sources = enumEntries("TriggerSource");
  auto offered = [&](const std::string &name) {
    return std::find(sources.begin(), sources.end(), name) != sources.end();
  };
  if (const char *named = std::getenv("VEXO_ARAVIS_TRIGGER_LINE"); named && *named) {
    if (offered(named)) return named;
    std::fprintf(stderr,
                 "vexo_api (aravis): VEXO_ARAVIS_TRIGGER_LINE=%s is not a TriggerSource "
                 "of camera %s; using the camera's first line\n",
                 named, entry_.serial.c_str());
  }
  if (offered("Line0")) return "Line0";
  for (const std::string &source : sources)
    if (source.rfind("Line", 0) == 0) return source;
  return std::string();
}

// shutdown() and release() set camera_ to null after their own unref, so the destructor unrefs
// only a camera that neither of them released.
Camera::~Camera() {
  if (camera_) g_object_unref(camera_);
}

// Acquisition is stopped first so that no frame thread still uses the stream. The signal handlers
// tied to this object are then disconnected, so the device's signals stop reaching this camera
// before it goes.
void Camera::shutdown(std::unique_lock<std::mutex> &lock) {
  stopAcquisition(lock);
  if (camera_ && !lost_) resetToPlainState();
  if (device_) g_signal_handlers_disconnect_by_data(device_, this);
  if (chunkParser_) g_object_unref(chunkParser_);
  chunkParser_ = nullptr;
  for (auto &[id, memory] : memories_) std::free(memory->address);
  memories_.clear();
  if (camera_) g_object_unref(camera_);
  camera_ = nullptr;
  device_ = nullptr;
}

// release() takes the mutex itself, so callers must not hold it. Once camera_ is null, has()
// returns false, and every feature access fails until reconnect() installs a new camera.
void Camera::release() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Live capture starts again on the camera that comes back.
  if (live_) resumeLive_ = true;
  stopAcquisition(lock);
  live_ = false;
  pendingCaptures_ = 0;
  if (device_) g_signal_handlers_disconnect_by_data(device_, this);
  if (chunkParser_) g_object_unref(chunkParser_);
  chunkParser_ = nullptr;
  if (camera_) g_object_unref(camera_);
  camera_ = nullptr;
  device_ = nullptr;
}

// The camera that comes back has been power-cycled: it holds its power-on
// state. The handle's settings are written back before the reconnection is
// reported (vexo_api.h); the sequencer's memory starts empty, as the
// camera's does, for the program to write again.
void Camera::reconnect(ArvCamera *camera) {
  // release() locks mutex_ on its own, and std::mutex is not recursive, so it must run before the
  // lock below is taken.
  release();  // whatever is left of the old connection
  std::unique_lock<std::mutex> lock(mutex_);
  // The wanted settings are captured before initialize() resets binning_, frameRateSet_,
  // triggerMode_ and the other fields to their defaults.
  const HandleSettings wanted = handleSettings();
  camera_ = camera;
  device_ = arv_camera_get_device(camera);
  sequencerRunning_ = configurationMode_ = false;
  // Only the number of sets is kept from the old sequence; the stored sets and their paths start
  // empty.
  const size_t sets = sequence_.sets.size();
  sequence_ = Sequence();
  sequence_.sets.resize(sets);
  selectedSet_ = 0;
  selectedFeature_ = VEXO_SEQ_FEATURE_EXPOSURE;
  initialize();
  // markLost() fires only on a change from false to true, so clearing the flag here lets a later
  // loss be reported again.
  lost_ = false;
  reapply(lock, wanted);
  events_.signal(VEXO_EVENT_DEVICE_RECONNECTED);
  events_.post(VEXO_MESSAGE_DEVICE_RECONNECTED);
}

// live comes from resumeLive_, not live_, because release() has already set live_ to false.
Camera::HandleSettings Camera::handleSettings() const {
  HandleSettings s;
  s.colorMode = colorMode_;
  s.binning = binning_;
  s.subsampling = subsampling_;
  s.region = region_;
  s.frameRate = frameRateSet_;
  s.values = cached_;
  s.triggerMode = triggerMode_;
  s.live = resumeLive_;
  return s;
}

// Each setting goes through the operation a program would call, in the
// order the camera needs (format and binning before the AOI, the trigger
// before live). A setting the camera refuses keeps its power-on value,
// which the getters report; the reason goes to the error report.
void Camera::reapply(std::unique_lock<std::mutex> &lock, const HandleSettings &wanted) {
  // resumeLive_ is cleared first, so a later loss sets it again only from live_.
  resumeLive_ = false;
  // A failure is printed only while the error report is on. takeFailureReason() takes the reason
  // recorded by the failing write.
  auto report = [&](const char *what, int32_t result) {
    if (result == VEXO_SUCCESS || !errorReport_) return;
    std::fprintf(stderr, "vexo_api: camera %s came back; %s not written back = %d: %s\n",
                 entry_.serial.c_str(), what, result, takeFailureReason().c_str());
  };
  report("colour mode", colorMode(lock, wanted.colorMode));
  report("binning", binning(lock, wanted.binning, false));
  report("subsampling", binning(lock, wanted.subsampling, true));
  report("AOI", setRegion(wanted.region));
  // A frameRate of 0 means the rate was never set through the handle, so the camera keeps its own
  // rate.
  if (wanted.frameRate > 0) {
    double applied = 0;
    report("frame rate", setFrameRate(wanted.frameRate, &applied));
  }
  double ms = wanted.values.exposureMs;
  if (ms > 0) report("exposure", exposure(VEXO_EXPOSURE_SET, &ms, sizeof(ms)));
  static const char *const kSelectors[] = {"All", "Red", "Green", "Blue"};
  int32_t gains[4];
  // A channel the camera has no gain feature for is passed as VEXO_GAIN_IGNORE instead of the
  // stored value.
  for (int i = 0; i < 4; ++i) {
    std::string feature;
    gains[i] = gainFeature(kSelectors[i], &feature) ? wanted.values.gain[i] : VEXO_GAIN_IGNORE;
  }
  bool isValue = false;
  report("gains", gain(gains[0], gains[1], gains[2], gains[3], &isValue));
  report("trigger mode", setTriggerMode(lock, wanted.triggerMode));
  // Live capture restarts only when a memory is there to be filled.
  if (wanted.live && hasTarget()) report("live capture", startLive(lock, VEXO_DONT_WAIT));
}

// Runs on Aravis's heartbeat thread or the watcher: it takes no camera lock,
// since closing the camera waits for the heartbeat thread while holding it.
void Camera::markLost() {
  // Both the heartbeat thread and the watcher may report the same loss. exchange() lets only the
  // first one signal the events and tell the registry.
  if (lost_.exchange(true)) return;
  events_.signal(VEXO_EVENT_REMOVE);
  events_.post(VEXO_MESSAGE_DEVICE_REMOVED);
  // This wakes any thread waiting on delivered_ so that it sees the loss. It runs without the
  // camera lock, as the comment above explains.
  delivered_.notify_all();
  Registry::instance().cameraLost(entry_.deviceId);
}

// ---------------------------------------------------------------------------
// Features

bool Camera::has(const char *feature) {
  // has() returns false once camera_ is null, which makes every accessor below fail cleanly after
  // release() or shutdown().
  ErrorSlot error;
  return camera_ && arv_camera_is_feature_available(camera_, feature, error.out()) && !error;
}

bool Camera::hasEnumEntry(const char *feature, const char *entry) {
  for (const std::string &e : enumEntries(feature))
    if (e == entry) return true;
  return false;
}

std::vector<std::string> Camera::enumEntries(const char *feature) {
  std::vector<std::string> entries;
  // A missing feature gives an empty list, so hasEnumEntry() reports false for it.
  if (!has(feature)) return entries;
  guint count = 0;
  ErrorSlot error;
  const char **names =
      arv_camera_dup_available_enumerations_as_strings(camera_, feature, &count, error.out());
  for (guint i = 0; names && i < count; ++i) entries.push_back(names[i]);
  g_free(names);
  return entries;
}

bool Camera::getInt(const char *feature, int64_t *value) {
  if (!has(feature)) return false;
  ErrorSlot error;
  const gint64 v = arv_camera_get_integer(camera_, feature, error.out());
  // On any failure *value is left untouched, so callers rely on the default they set beforehand.
  // For example, sensorInfo() reports 0 when SensorWidth cannot be read.
  if (error) return false;
  *value = v;
  return true;
}

bool Camera::setInt(const char *feature, int64_t value) {
  // writable() runs before the write and sets lastWriteLocked_, which decides what writeFailure()
  // returns. The same pattern holds for setFloat, setString, setBool and execute.
  if (!has(feature) || !writable(feature)) return false;
  ErrorSlot error;
  arv_camera_set_integer(camera_, feature, value, error.out());
  if (error) setFailureReason(std::string(feature) + ": " + error.message());
  return !error;
}

bool Camera::intBounds(const char *feature, int64_t *minimum, int64_t *maximum) {
  if (!has(feature)) return false;
  ErrorSlot error;
  gint64 lo = 0, hi = 0;
  arv_camera_get_integer_bounds(camera_, feature, &lo, &hi, error.out());
  if (error) return false;
  *minimum = lo;
  *maximum = hi;
  return true;
}

int64_t Camera::intIncrement(const char *feature) {
  if (!has(feature)) return 1;
  ErrorSlot error;
  const gint64 inc = arv_camera_get_integer_increment(camera_, feature, error.out());
  // A failed read, or an increment below 1, gives 1, so callers that step or round by the
  // increment never use 0.
  return error || inc < 1 ? 1 : inc;
}

bool Camera::getFloat(const char *feature, double *value) {
  if (!has(feature)) return false;
  ErrorSlot error;
  const double v = arv_camera_get_float(camera_, feature, error.out());
  if (error) return false;
  *value = v;
  return true;
}

bool Camera::setFloat(const char *feature, double value) {
  if (!has(feature) || !writable(feature)) return false;
  ErrorSlot error;
  arv_camera_set_float(camera_, feature, value, error.out());
  if (error) setFailureReason(std::string(feature) + ": " + error.message());
  return !error;
}

bool Camera::floatBounds(const char *feature, double *minimum, double *maximum) {
  if (!has(feature)) return false;
  ErrorSlot error;
  // Unlike intBounds(), this writes straight into the outputs, so they may be changed even when
  // false is returned.
  arv_camera_get_float_bounds(camera_, feature, minimum, maximum, error.out());
  return !error;
}

bool Camera::getString(const char *feature, std::string *value) {
  if (!has(feature)) return false;
  ErrorSlot error;
  const char *v = arv_camera_get_string(camera_, feature, error.out());
  // A null string from Aravis counts as a failure, just like an error.
  if (error || !v) return false;
  *value = v;
  return true;
}

bool Camera::setString(const char *feature, const char *value) {
  if (!has(feature) || !writable(feature)) return false;
  ErrorSlot error;
  arv_camera_set_string(camera_, feature, value, error.out());
  if (error) setFailureReason(std::string(feature) + ": " + error.message());
  return !error;
}

bool Camera::setBool(const char *feature, bool value) {
  if (!has(feature) || !writable(feature)) return false;
  ErrorSlot error;
  arv_camera_set_boolean(camera_, feature, value, error.out());
  if (error) setFailureReason(std::string(feature) + ": " + error.message());
  return !error;
}

bool Camera::getBool(const char *feature, bool *value) {
  if (!has(feature)) return false;
  ErrorSlot error;
  const gboolean v = arv_camera_get_boolean(camera_, feature, error.out());
  if (error) return false;
  *value = v;
  return true;
}

bool Camera::execute(const char *feature) {
  if (!has(feature) || !writable(feature)) return false;
  ErrorSlot error;
  arv_camera_execute_command(camera_, feature, error.out());
  if (error) setFailureReason(std::string(feature) + ": " + error.message());
  return !error;
}

// The command's pValue child is polled every millisecond until it reads 0 or kCommandWaitMs has
// passed. Only a timeout returns false, with a reason recorded.
bool Camera::executeAndWait(const char *feature) {
  if (!execute(feature)) return false;
  ArvGcNode *node = device_ ? arv_device_get_feature(device_, feature) : nullptr;
  // When the feature node cannot be found, the command is taken as done as soon as it has been
  // executed.
  if (!node) return true;
  for (ArvDomNode *child = arv_dom_node_get_first_child(ARV_DOM_NODE(node)); child;
       child = arv_dom_node_get_next_sibling(child)) {
    if (!ARV_IS_GC_PROPERTY_NODE(child)) continue;
    ArvGcPropertyNode *value = ARV_GC_PROPERTY_NODE(child);
    const char *name = arv_dom_node_get_node_name(child);
    if (!name || std::strcmp(name, "pValue") != 0) continue;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandWaitMs);
    for (;;) {
      ErrorSlot error;
      const gint64 v = arv_gc_property_node_get_int64(value, error.out());
      if (error || v == 0) return true;  // unreadable: taken as done
      if (std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    setFailureReason(std::string(feature) + " did not complete");
    return false;
  }
  // When the node has no pValue property, there is nothing to poll and the command counts as done.
  return true;
}

bool Camera::writable(const char *feature) {
  lastWriteLocked_ = false;
  ArvGcNode *node = device_ ? arv_device_get_feature(device_, feature) : nullptr;
  // A feature without a feature node cannot be checked, so the write itself decides whether it
  // succeeds.
  if (!node || !ARV_IS_GC_FEATURE_NODE(node)) return true;
  ArvGcFeatureNode *f = ARV_GC_FEATURE_NODE(node);
  ErrorSlot error;
  // An error while reading the lock state counts as unlocked.
  const bool locked = arv_gc_feature_node_is_locked(f, error.out()) && !error;
  const ArvGcAccessMode access = arv_gc_feature_node_get_actual_access_mode(f);
  // Only a locked or read-only feature is refused; write-only and read-write features pass.
  if (!locked && access != ARV_GC_ACCESS_MODE_RO) return true;
  lastWriteLocked_ = true;
  setFailureReason(std::string(feature) + (locked ? " is locked" : " is read-only") +
                   " on the camera");
  return false;
}

// ---------------------------------------------------------------------------
// Information

int32_t Camera::cameraInfo(VexoCameraInfo *info) {
  // The record is built in a zeroed local copy and copied out in one step, so fields this code
  // does not set reach the caller as zero.
  VexoCameraInfo out{};
  copyText(out.serial, sizeof(out.serial), entry_.serial);
  std::string text;
  copyText(out.maker, sizeof(out.maker),
           getString("DeviceVendorName", &text) ? text : entry_.vendor);
  text.clear();
  // The version falls back to DeviceVersion and stays empty when neither feature can be read.
  if (!getString("DeviceFirmwareVersion", &text)) getString("DeviceVersion", &text);
  copyText(out.version, sizeof(out.version), text);
  copyText(out.date, sizeof(out.date), "");
  // cameraId is truncated to 8 bits, so a camera id of 300 is reported as 44.
  out.camera_id = static_cast<uint8_t>(entry_.cameraId);
  out.type = entry_.ethernet ? VEXO_CAMERA_TYPE_ETH : VEXO_CAMERA_TYPE_USB;
  std::memcpy(info, &out, sizeof(out));
  return VEXO_SUCCESS;
}

int32_t Camera::sensorInfo(VexoSensorInfo *info) {
  VexoSensorInfo out{};
  std::string name;
  // SensorName falls back to the model name taken from the device list or the camera.
  if (!getString("SensorName", &name)) name = entry_.model;
  copyText(out.model, sizeof(out.model), name);
  // The colour mode follows the pixel formats checked in initialize(), not a feature of the
  // sensor.
  out.color_mode = color_ ? VEXO_SENSOR_COLOR_BAYER : VEXO_SENSOR_COLOR_MONO;
  int64_t w = 0, h = 0;
  getInt("SensorWidth", &w);
  getInt("SensorHeight", &h);
  out.max_width = static_cast<uint32_t>(w);
  out.max_height = static_cast<uint32_t>(h);
  std::string feature;
  out.master_gain = gainFeature("All", &feature) ? 1 : 0;
  out.red_gain = gainFeature("Red", &feature) ? 1 : 0;
  out.green_gain = gainFeature("Green", &feature) ? 1 : 0;
  out.blue_gain = gainFeature("Blue", &feature) ? 1 : 0;
  std::string shutter;
  // Anything other than a readable "Global" value is reported as a rolling shutter (0).
  out.global_shutter = getString("SensorShutterMode", &shutter) && shutter == "Global" ? 1 : 0;
  double pixelUm = 0;
  // The pixel size is given in hundredths of a micrometre, truncated toward zero, so 5.5 µm
  // becomes 550. A camera without SensorPixelWidth reports 0.
  if (getFloat("SensorPixelWidth", &pixelUm)) out.pixel_size = static_cast<uint16_t>(pixelUm * 100);
  std::memcpy(info, &out, sizeof(out));
  return VEXO_SUCCESS;
}

}  // namespace vexo_arv
