// camera.cpp - one open camera over Aravis: feature access, image memories,
// capture into them, geometry, exposure, gain, frame rate and colour.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "pixel_convert.h"

namespace vexo_arv {

namespace {

// The shortest wait of a waiting single capture.
constexpr int kCaptureWaitMs = 4000;
// Buffers of the stream when frames are copied: enough for a burst of
// frames while the frame thread waits for the camera's lock.
constexpr int kCopyBuffers = 10;
// The largest image memory handed out.
constexpr size_t kMaxMemoryBytes = size_t(1) << 30;

class ErrorSlot {
 public:
  ~ErrorSlot() {
    if (error_) g_error_free(error_);
  }
  GError **out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string message() const { return error_ && error_->message ? error_->message : ""; }

 private:
  GError *error_ = nullptr;
};

int32_t bitsOfMode(int32_t mode) {
  switch (mode) {
    case VEXO_CM_RGBA8_PACKED:
      return 32;
    case VEXO_CM_BGR8_PACKED:
    case VEXO_CM_RGB8_PACKED:
      return 24;
    case VEXO_CM_UYVY_PACKED:
    case VEXO_CM_MONO16:
    case VEXO_CM_BGR565_PACKED:
      return 16;
    case VEXO_CM_BGR5_PACKED:
      return 15;
    default:
      return 8;
  }
}

bool validColorMode(int32_t mode) {
  switch (mode) {
    case VEXO_CM_RGBA8_PACKED:
    case VEXO_CM_BGR8_PACKED:
    case VEXO_CM_BGR565_PACKED:
    case VEXO_CM_BGR5_PACKED:
    case VEXO_CM_MONO8:
    case VEXO_CM_SENSOR_RAW8:
    case VEXO_CM_UYVY_PACKED:
    case VEXO_CM_MONO16:
    case VEXO_CM_RGB8_PACKED:
      return true;
    default:
      return false;
  }
}

int32_t pitchOf(int32_t width, int32_t bpp) {
  const int32_t bytes = (bpp + 7) / 8;
  return (width * bytes + 3) & ~3;
}

// Factor bits of a binning or subsampling word, per direction.
struct FactorBit {
  int factor;
  int32_t horizontal, vertical;
};
constexpr FactorBit kFactorBits[] = {
    {2, VEXO_FACTOR_H2X, VEXO_FACTOR_V2X},   {3, VEXO_FACTOR_H3X, VEXO_FACTOR_V3X},
    {4, VEXO_FACTOR_H4X, VEXO_FACTOR_V4X},   {5, VEXO_FACTOR_H5X, VEXO_FACTOR_V5X},
    {6, VEXO_FACTOR_H6X, VEXO_FACTOR_V6X},   {8, VEXO_FACTOR_H8X, VEXO_FACTOR_V8X},
    {16, VEXO_FACTOR_H16X, VEXO_FACTOR_V16X}};

// The factor a word gives in one direction: 1 for none, 0 for several bits.
int factorOf(int32_t word, bool horizontal) {
  int factor = 1, count = 0;
  for (const FactorBit &b : kFactorBits)
    if (word & (horizontal ? b.horizontal : b.vertical)) {
      factor = b.factor;
      ++count;
    }
  return count > 1 ? 0 : factor;
}

template <typename T>
int32_t writeValue(void *data, uint32_t size, const T &value) {
  if (!data) return VEXO_NULL_POINTER;
  if (size < sizeof(T)) return VEXO_INVALID_PARAMETER;
  std::memcpy(data, &value, sizeof(T));
  return VEXO_SUCCESS;
}

template <typename T>
int32_t readValue(const void *data, uint32_t size, T *value) {
  if (!data) return VEXO_NULL_POINTER;
  if (size < sizeof(T)) return VEXO_INVALID_PARAMETER;
  std::memcpy(value, data, sizeof(T));
  return VEXO_SUCCESS;
}

void copyText(char *dst, size_t room, const std::string &text) {
  std::memset(dst, 0, room);
  std::memcpy(dst, text.data(), std::min(room - 1, text.size()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

Camera::Camera(VEXO_HCAM handle, const DeviceEntry &entry, ArvCamera *camera, VexoWindow *window)
    : handle_(handle),
      entry_(entry),
      camera_(camera),
      device_(arv_camera_get_device(camera)),
      window_(window) {
  std::lock_guard<std::mutex> guard(mutex_);
  initialize();
}

// Brings a freshly connected device into the library's starting state.
void Camera::initialize() {
  pixelFormats_.clear();
  pixelFormat_ = 0;
  color_ = false;
  binning_ = subsampling_ = 0;
  triggerMode_ = VEXO_TRIGGER_OFF;
  ErrorSlot ignored;
  arv_camera_stop_acquisition(camera_, ignored.out());
  guint count = 0;
  ErrorSlot error;
  gint64 *formats = arv_camera_dup_available_pixel_formats(camera_, &count, error.out());
  for (guint i = 0; formats && i < count; ++i) {
    const uint32_t f = static_cast<uint32_t>(formats[i]);
    pixelFormats_.push_back(f);
    if (f != kMono8 && f != kMono16 && isKnownFormat(f)) color_ = true;
  }
  g_free(formats);
  if (entry_.serial.empty()) {
    std::string serial;
    if (getString("DeviceSerialNumber", &serial) || getString("DeviceID", &serial))
      entry_.serial = serial;
  }
  if (entry_.model.empty()) getString("DeviceModelName", &entry_.model);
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
  if (has("TriggerMode")) {
    setString("TriggerMode", "Off");
    if (hasEnumEntry("TriggerSelector", "FrameStart")) setString("TriggerSelector", "FrameStart");
    setString("TriggerMode", "Off");
  }
  if (has("AcquisitionMode")) setString("AcquisitionMode", "Continuous");
  colorMode_ = color_ ? VEXO_CM_BGR8_PACKED : VEXO_CM_MONO8;
  if (uint32_t f = pixelFormatFor(colorMode_)) applyPixelFormat(f);
  // A fresh camera reads out the whole sensor.
  Geometry full;
  full.width = maxWidth();
  full.height = maxHeight();
  setRegion(full);
  double us = 0;
  if (const char *f = exposureFeature(); f && getFloat(f, &us)) defaultExposureMs_ = us / 1000.0;
  int64_t sets = 0, ignoredMin = 0;
  if (has("SequencerMode") && intBounds("SequencerSetSelector", &ignoredMin, &sets))
    sequence_.sets.resize(static_cast<size_t>(sets + 1));
  refreshCachedValues();
}

void Camera::resetToPlainState() {
  if (has("SequencerMode")) setString("SequencerMode", "Off");
  if (has("SequencerConfigurationMode")) setString("SequencerConfigurationMode", "Off");
  if (has("ChunkModeActive")) setBool("ChunkModeActive", false);
  // Automatic functions would override the exposure and gain the programs set.
  for (const char *feature : {"ExposureAuto", "GainAuto", "BalanceWhiteAuto"})
    if (hasEnumEntry(feature, "Off")) setString(feature, "Off");
  sequencerRunning_ = configurationMode_ = chunkSet_ = false;
}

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

Camera::~Camera() {
  if (camera_) g_object_unref(camera_);
}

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

void Camera::release() {
  std::unique_lock<std::mutex> lock(mutex_);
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

void Camera::reconnect(ArvCamera *camera) {
  std::unique_lock<std::mutex> lock(mutex_);
  stopAcquisition(lock);
  live_ = false;
  pendingCaptures_ = 0;
  if (device_) g_signal_handlers_disconnect_by_data(device_, this);
  if (chunkParser_) g_object_unref(chunkParser_);
  chunkParser_ = nullptr;
  if (camera_) g_object_unref(camera_);
  camera_ = camera;
  device_ = arv_camera_get_device(camera);
  sequencerRunning_ = configurationMode_ = false;
  initialize();
  lost_ = false;
  events_.signal(VEXO_EVENT_DEVICE_RECONNECTED);
  events_.post(VEXO_MESSAGE_DEVICE_RECONNECTED);
}

// Runs on Aravis's heartbeat thread or the watcher: it takes no camera lock,
// since closing the camera waits for the heartbeat thread while holding it.
void Camera::markLost() {
  if (lost_.exchange(true)) return;
  events_.signal(VEXO_EVENT_REMOVE);
  events_.post(VEXO_MESSAGE_DEVICE_REMOVED);
  delivered_.notify_all();
  Registry::instance().cameraLost(entry_.deviceId);
}

// ---------------------------------------------------------------------------
// Features

bool Camera::has(const char *feature) {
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
  if (error) return false;
  *value = v;
  return true;
}

bool Camera::setInt(const char *feature, int64_t value) {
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
  arv_camera_get_float_bounds(camera_, feature, minimum, maximum, error.out());
  return !error;
}

bool Camera::getString(const char *feature, std::string *value) {
  if (!has(feature)) return false;
  ErrorSlot error;
  const char *v = arv_camera_get_string(camera_, feature, error.out());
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

bool Camera::writable(const char *feature) {
  lastWriteLocked_ = false;
  ArvGcNode *node = device_ ? arv_device_get_feature(device_, feature) : nullptr;
  if (!node || !ARV_IS_GC_FEATURE_NODE(node)) return true;
  ArvGcFeatureNode *f = ARV_GC_FEATURE_NODE(node);
  ErrorSlot error;
  const bool locked = arv_gc_feature_node_is_locked(f, error.out()) && !error;
  const ArvGcAccessMode access = arv_gc_feature_node_get_actual_access_mode(f);
  if (!locked && access != ARV_GC_ACCESS_MODE_RO) return true;
  lastWriteLocked_ = true;
  setFailureReason(std::string(feature) + (locked ? " is locked" : " is read-only") +
                   " on the camera");
  return false;
}

// ---------------------------------------------------------------------------
// Information

int32_t Camera::cameraInfo(VexoCameraInfo *info) {
  VexoCameraInfo out{};
  copyText(out.serial, sizeof(out.serial), entry_.serial);
  std::string text;
  copyText(out.maker, sizeof(out.maker),
           getString("DeviceVendorName", &text) ? text : entry_.vendor);
  text.clear();
  if (!getString("DeviceFirmwareVersion", &text)) getString("DeviceVersion", &text);
  copyText(out.version, sizeof(out.version), text);
  copyText(out.date, sizeof(out.date), "");
  out.camera_id = static_cast<uint8_t>(entry_.cameraId);
  out.type = entry_.ethernet ? VEXO_CAMERA_TYPE_ETH : VEXO_CAMERA_TYPE_USB;
  std::memcpy(info, &out, sizeof(out));
  return VEXO_SUCCESS;
}

int32_t Camera::sensorInfo(VexoSensorInfo *info) {
  VexoSensorInfo out{};
  std::string name;
  if (!getString("SensorName", &name)) name = entry_.model;
  copyText(out.model, sizeof(out.model), name);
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
  out.global_shutter = getString("SensorShutterMode", &shutter) && shutter == "Global" ? 1 : 0;
  double pixelUm = 0;
  if (getFloat("SensorPixelWidth", &pixelUm)) out.pixel_size = static_cast<uint16_t>(pixelUm * 100);
  std::memcpy(info, &out, sizeof(out));
  return VEXO_SUCCESS;
}

// ---------------------------------------------------------------------------
// Image memories

ImageMemory *Camera::memoryById(int32_t id) {
  auto it = memories_.find(id);
  return it == memories_.end() ? nullptr : it->second.get();
}

int32_t Camera::allocate(int32_t width, int32_t height, int32_t bpp, char **memory, int32_t *id) {
  if (width <= 0 || height <= 0) return VEXO_INVALID_PARAMETER;
  if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return VEXO_INVALID_PARAMETER;
  if (width > 65536 || height > 65536) return VEXO_INVALID_PARAMETER;
  const int32_t pitch = pitchOf(width, bpp);
  const size_t size = static_cast<size_t>(pitch) * height;
  if (size > kMaxMemoryBytes) return VEXO_INVALID_PARAMETER;
  auto m = std::make_unique<ImageMemory>();
  m->address = static_cast<uint8_t *>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
  if (!m->address) return VEXO_OUT_OF_MEMORY;
  std::memset(m->address, 0, size);
  m->id = nextMemoryId_++;
  m->size = size;
  m->width = width;
  m->height = height;
  m->bitsPerPixel = bpp;
  m->pitch = pitch;
  *memory = reinterpret_cast<char *>(m->address);
  *id = m->id;
  memories_[m->id] = std::move(m);
  return VEXO_SUCCESS;
}

int32_t Camera::setActive(char *memory, int32_t id) {
  ImageMemory *m = memoryById(id);
  if (!m || reinterpret_cast<char *>(m->address) != memory) return VEXO_INVALID_MEMORY_POINTER;
  activeId_ = id;
  return VEXO_SUCCESS;
}

int32_t Camera::freeMemory(std::unique_lock<std::mutex> &lock, char *memory, int32_t id) {
  ImageMemory *m = memoryById(id);
  if (!m || reinterpret_cast<char *>(m->address) != memory) return VEXO_INVALID_MEMORY_POINTER;
  const bool wasLive = live_;
  stopAcquisition(lock);
  ring_.erase(std::remove(ring_.begin(), ring_.end(), id), ring_.end());
  ready_.erase(std::remove(ready_.begin(), ready_.end(), id), ready_.end());
  if (activeId_ == id) activeId_ = 0;
  std::free(m->address);
  memories_.erase(id);
  if (ring_.empty()) queueMode_ = false;
  if (wasLive && hasTarget()) return startAcquisition(lock);
  live_ = false;
  return VEXO_SUCCESS;
}

int32_t Camera::inquire(char *memory, int32_t id, int32_t *w, int32_t *h, int32_t *bpp,
                        int32_t *pitch) {
  ImageMemory *m = memoryById(id);
  if (!m || reinterpret_cast<char *>(m->address) != memory) return VEXO_INVALID_MEMORY_POINTER;
  if (w) *w = m->width;
  if (h) *h = m->height;
  if (bpp) *bpp = m->bitsPerPixel;
  if (pitch) *pitch = m->pitch;
  return VEXO_SUCCESS;
}

int32_t Camera::activeMemory(void **memory) {
  ImageMemory *m = memoryById(activeId_);
  if (!m) return VEXO_NO_ACTIVE_IMG_MEM;
  *memory = m->address;
  return VEXO_SUCCESS;
}

int32_t Camera::activePitch(int32_t *pitch) {
  ImageMemory *m = memoryById(activeId_);
  if (!m) return VEXO_NO_ACTIVE_IMG_MEM;
  *pitch = m->pitch;
  return VEXO_SUCCESS;
}

int32_t Camera::addBuffer(char *memory, int32_t id) {
  ImageMemory *m = memoryById(id);
  if (!m || reinterpret_cast<char *>(m->address) != memory) return VEXO_INVALID_MEMORY_POINTER;
  if (std::find(ring_.begin(), ring_.end(), id) != ring_.end()) return VEXO_CANT_ADD_TO_SEQUENCE;
  if (acquiring_) return VEXO_CAPTURE_RUNNING;
  ring_.push_back(id);
  return VEXO_SUCCESS;
}

int32_t Camera::clearBuffers(std::unique_lock<std::mutex> &lock) {
  const bool wasLive = live_;
  stopAcquisition(lock);
  for (int32_t id : ring_)
    if (ImageMemory *m = memoryById(id)) m->locked = false;
  ring_.clear();
  ringNext_ = 0;
  ready_.clear();
  queueMode_ = false;
  if (wasLive && hasTarget()) return startAcquisition(lock);
  live_ = false;
  return VEXO_SUCCESS;
}

int32_t Camera::initQueue(int32_t mode) {
  if (mode != 0) return VEXO_INVALID_PARAMETER;
  if (ring_.empty()) return VEXO_SEQUENCE_LIST_EMPTY;
  queueMode_ = true;
  ready_.clear();
  for (int32_t id : ring_)
    if (ImageMemory *m = memoryById(id)) m->locked = false;
  return VEXO_SUCCESS;
}

int32_t Camera::waitForNext(std::unique_lock<std::mutex> &lock, uint32_t timeoutMs, char **memory,
                            int32_t *id) {
  if (!queueMode_) return VEXO_INVALID_MODE;
  const bool got = delivered_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
    return !ready_.empty() || !queueMode_ || lost_.load();
  });
  if (!queueMode_) return VEXO_INVALID_MODE;
  if (!got || ready_.empty()) return lost_ ? VEXO_IO_REQUEST_FAILED : VEXO_TIMED_OUT;
  const int32_t next = ready_.front();
  ready_.pop_front();
  ImageMemory *m = memoryById(next);
  *memory = reinterpret_cast<char *>(m->address);
  *id = next;
  return VEXO_SUCCESS;
}

int32_t Camera::unlock(int32_t id, char *memory) {
  ImageMemory *m = memoryById(id);
  if (!m || (memory && reinterpret_cast<char *>(m->address) != memory))
    return VEXO_INVALID_MEMORY_POINTER;
  m->locked = false;
  ready_.erase(std::remove(ready_.begin(), ready_.end(), id), ready_.end());
  if (direct_ && stream_ && !m->inStream) {
    m->inStream = true;
    arv_stream_push_buffer(
        stream_, arv_buffer_new_full(m->size, m->address, GINT_TO_POINTER(m->id), nullptr));
  }
  return VEXO_SUCCESS;
}

int32_t Camera::imageInfo(int32_t id, VexoImageInfo *info, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(VexoImageInfo))) return VEXO_WRONG_STRUCT_SIZE;
  ImageMemory *m = memoryById(id);
  if (!m) return VEXO_INVALID_MEMORY_POINTER;
  if (!m->filled) return VEXO_IMAGE_NOT_PRESENT;
  std::memcpy(info, &m->info, sizeof(VexoImageInfo));
  return VEXO_SUCCESS;
}

int32_t Camera::render(int32_t id, VexoWindow *window, int32_t mode) {
  if (!window) window = window_;
  if (!window || !window->draw) return VEXO_NULL_POINTER;
  ImageMemory *m = memoryById(id == 0 ? activeId_ : id);
  if (!m) return id == 0 ? VEXO_NO_ACTIVE_IMG_MEM : VEXO_INVALID_MEMORY_POINTER;
  // The memory's bytes are read in the current colour mode when their
  // sizes agree, otherwise in the mode its depth implies.
  int32_t drawMode = colorMode_;
  if (bitsOfMode(drawMode) != m->bitsPerPixel)
    drawMode = m->bitsPerPixel == 32   ? VEXO_CM_RGBA8_PACKED
               : m->bitsPerPixel == 24 ? VEXO_CM_BGR8_PACKED
               : m->bitsPerPixel == 16 ? VEXO_CM_MONO16
                                       : VEXO_CM_MONO8;
  std::vector<uint8_t> bgrx(static_cast<size_t>(m->width) * m->height * 4);
  toBgrx(m->address, m->width, m->height, m->pitch, drawMode, bgrx.data());
  window->draw(window->context, bgrx.data(), m->width, m->height, m->width * 4, mode);
  return VEXO_SUCCESS;
}

// ---------------------------------------------------------------------------
// Capture

bool Camera::hasTarget() const {
  return !ring_.empty() || activeId_ != 0;
}

bool Camera::allLocked() const {
  if (!queueMode_ || ring_.empty()) return false;
  for (int32_t id : ring_) {
    auto it = memories_.find(id);
    if (it != memories_.end() && !it->second->locked) return false;
  }
  return true;
}

ImageMemory *Camera::nextTarget() {
  if (ring_.empty()) return memoryById(activeId_);
  for (size_t i = 0; i < ring_.size(); ++i) {
    const size_t index = (ringNext_ + i) % ring_.size();
    ImageMemory *m = memoryById(ring_[index]);
    if (m && !m->locked) {
      ringNext_ = index + 1;
      return m;
    }
  }
  return nullptr;
}

int32_t Camera::startAcquisition(std::unique_lock<std::mutex> &lock) {
  if (lost_) return VEXO_CAMERA_NOT_PRESENT;
  if (acquiring_) return VEXO_SUCCESS;
  // GigE Vision: the largest packet the path to the camera carries.
  if (ARV_IS_GV_DEVICE(device_)) {
    ErrorSlot packetError;
    arv_camera_gv_auto_packet_size(camera_, packetError.out());
  }
  ErrorSlot error;
  const guint payload = arv_camera_get_payload(camera_, error.out());
  if (error || payload == 0) {
    setFailureReason("PayloadSize: " + (error ? error.message() : std::string("0")));
    return VEXO_IO_REQUEST_FAILED;
  }
  ErrorSlot streamError;
  stream_ = arv_camera_create_stream(camera_, nullptr, nullptr, streamError.out());
  if (!stream_) {
    setFailureReason("stream: " + streamError.message());
    return VEXO_IO_REQUEST_FAILED;
  }
  // Frames go straight into the caller's memories when every target holds
  // the camera's frame byte for byte; otherwise they are copied.
  const Geometry g = region();
  std::vector<ImageMemory *> targets;
  if (!ring_.empty()) {
    for (int32_t id : ring_)
      if (ImageMemory *m = memoryById(id)) targets.push_back(m);
  } else if (ImageMemory *m = memoryById(activeId_)) {
    targets.push_back(m);
  }
  direct_ = !targets.empty() && isPassThrough(pixelFormat_, colorMode_) &&
            std::getenv("VEXO_ARAVIS_NO_DIRECT") == nullptr;
  for (ImageMemory *m : targets)
    direct_ = direct_ && m->width == g.width && m->height == g.height &&
              m->pitch == g.width * formatBytesPerPixel(pixelFormat_) && m->size >= payload &&
              m->bitsPerPixel == bitsOfMode(colorMode_);
  if (direct_) {
    for (ImageMemory *m : targets) {
      m->inStream = !m->locked;
      if (m->inStream)
        arv_stream_push_buffer(
            stream_, arv_buffer_new_full(m->size, m->address, GINT_TO_POINTER(m->id), nullptr));
    }
  } else {
    for (int i = 0; i < kCopyBuffers; ++i)
      arv_stream_push_buffer(stream_, arv_buffer_new(payload, nullptr));
  }
  stopFrames_ = std::make_shared<std::atomic<bool>>(false);
  frameThread_ =
      std::thread([this, stream = stream_, stop = stopFrames_] { frameLoop(stream, stop); });
  // TLParamsLocked tells cameras that have it that the transport
  // parameters are fixed while the stream runs.
  if (has("TLParamsLocked")) setInt("TLParamsLocked", 1);
  acquiring_ = true;
  ErrorSlot startError;
  arv_camera_start_acquisition(camera_, startError.out());
  if (!startError) return VEXO_SUCCESS;
  // A start the camera refused leaves nothing running: a later start
  // starts again from the beginning.
  const std::string reason = "AcquisitionStart: " + startError.message();
  cameraStopped_ = true;  // nothing to stop on the camera
  stopAcquisition(lock);
  setFailureReason(reason);
  return VEXO_IO_REQUEST_FAILED;
}

void Camera::restoreTriggerLine() {
  if (!restoreLine_) return;
  restoreLine_ = false;
  writeTrigger(triggerLine_.c_str(), nullptr, true);
}

bool Camera::writeTrigger(const char *source, const char *activation, bool on) {
  bool ok = setString("TriggerMode", "Off");
  if (hasEnumEntry("TriggerSelector", "FrameStart"))
    ok = ok && setString("TriggerSelector", "FrameStart");
  if (!on) return ok;
  ok = ok && setString("TriggerSource", source);
  if (activation && has("TriggerActivation")) ok = ok && setString("TriggerActivation", activation);
  return ok && setString("TriggerMode", "On");
}

void Camera::reportStreamLosses(ArvStream *stream) {
  guint64 completed = 0, failures = 0, underruns = 0, resent = 0, missing = 0;
  arv_stream_get_statistics(stream, &completed, &failures, &underruns);
  if (ARV_IS_GV_STREAM(stream))
    arv_gv_stream_get_statistics(ARV_GV_STREAM(stream), &resent, &missing);
  if (failures == 0 && underruns == 0 && missing == 0) return;
  // Failures with resent or missing packets point at the network; underruns
  // at the host not giving buffers back in time.
  const std::string text = "stream of camera " + entry_.serial +
                           " stopped with losses: completed " + std::to_string(completed) +
                           ", failures " + std::to_string(failures) + ", underruns " +
                           std::to_string(underruns) + ", resent packets " +
                           std::to_string(resent) + ", missing packets " + std::to_string(missing);
  if (errorReport_) std::fprintf(stderr, "vexo_api: %s\n", text.c_str());
}

void Camera::stopAcquisition(std::unique_lock<std::mutex> &lock) {
  restoreTriggerLine();
  if (!acquiring_) return;
  acquiring_ = false;
  ErrorSlot error;
  if (camera_ && !cameraStopped_) arv_camera_stop_acquisition(camera_, error.out());
  cameraStopped_ = false;
  if (camera_ && has("TLParamsLocked")) setInt("TLParamsLocked", 0);
  // This run's thread and stream leave the camera at once, so that a start
  // while the thread winds down gets its own.
  std::thread thread = std::move(frameThread_);
  ArvStream *stream = stream_;
  stream_ = nullptr;
  if (stopFrames_) *stopFrames_ = true;
  for (auto &[id, m] : memories_) m->inStream = false;
  direct_ = false;
  lock.unlock();
  if (thread.joinable()) thread.join();
  if (stream) {
    reportStreamLosses(stream);
    g_object_unref(stream);
  }
  lock.lock();
}

int32_t Camera::withAcquisitionPaused(std::unique_lock<std::mutex> &lock,
                                      const std::function<int32_t()> &f) {
  const bool was = acquiring_;
  stopAcquisition(lock);
  const int32_t result = f();
  if (was && (live_ || pendingCaptures_ > 0) && hasTarget()) startAcquisition(lock);
  return result;
}

void Camera::frameLoop(ArvStream *stream, std::shared_ptr<std::atomic<bool>> stop) {
  while (!*stop) {
    ArvBuffer *buffer = arv_stream_timeout_pop_buffer(stream, 50000);
    if (!buffer) continue;
    std::lock_guard<std::mutex> guard(mutex_);
    if (stream == stream_)
      deliver(buffer);
    else
      g_object_unref(buffer);  // the run was stopped meanwhile
  }
}

void Camera::deliver(ArvBuffer *buffer) {
  const bool directBuffer = direct_;
  ImageMemory *own =
      directBuffer ? memoryById(GPOINTER_TO_INT(arv_buffer_get_user_data(buffer))) : nullptr;
  auto giveBack = [&] {
    if (!stream_) {
      g_object_unref(buffer);
      return;
    }
    if (directBuffer) {
      if (own && !own->locked) {
        own->inStream = true;
        arv_stream_push_buffer(stream_, buffer);
      } else {
        if (own) own->inStream = false;
        g_object_unref(buffer);
      }
    } else {
      arv_stream_push_buffer(stream_, buffer);
    }
  };
  const bool wanted = live_ || pendingCaptures_ > 0;
  // Every frame the camera took moves the sequence on, delivered or not.
  const int32_t set = readSequencerSet(buffer);
  if (arv_buffer_get_status(buffer) != ARV_BUFFER_STATUS_SUCCESS) {
    if (wanted) {
      events_.signal(VEXO_EVENT_TRANSFER_FAILED);
      events_.post(VEXO_MESSAGE_TRANSFER_FAILED);
    }
    if (pendingCaptures_ > 0) {
      pendingCaptures_ = 0;
      lastCaptureResult_ = VEXO_TRANSFER_ERROR;
      ++deliveredCount_;
      delivered_.notify_all();
    }
    giveBack();
    return;
  }
  ++frameCounter_;
  if (!wanted) {
    giveBack();
    return;
  }
  ImageMemory *target = directBuffer ? own : nextTarget();
  if (!target) {  // every memory is locked: the frame is lost
    giveBack();
    return;
  }
  const int width = arv_buffer_get_image_width(buffer);
  const int height = arv_buffer_get_image_height(buffer);
  if (!directBuffer) {
    size_t size = 0;
    const uint8_t *data = static_cast<const uint8_t *>(arv_buffer_get_image_data(buffer, &size));
    const uint32_t format = arv_buffer_get_image_pixel_format(buffer);
    const int stride = width * formatBytesPerPixel(format);
    if (data && size >= static_cast<size_t>(stride) * height)
      convertFrame(data, width, height, stride, format, target->address, target->width,
                   target->height, target->pitch, colorMode_);
  }
  VexoImageInfo &info = target->info;
  info = VexoImageInfo{};
  info.frame_number = frameCounter_;
  info.timestamp_us = arv_buffer_get_timestamp(buffer) / 1000;
  info.width = std::min(width, target->width);
  info.height = std::min(height, target->height);
  info.color_mode = colorMode_;
  info.bits_per_pixel = target->bitsPerPixel;
  info.exposure_ms = cached_.exposureMs;
  std::memcpy(info.gain, cached_.gain, sizeof(info.gain));
  info.aoi_x = cached_.aoiX;
  info.aoi_y = cached_.aoiY;
  info.trigger_mode = triggerMode_;
  info.sequencer_set = static_cast<uint8_t>(set);
  target->filled = true;
  if (queueMode_ && !ring_.empty()) {
    target->locked = true;
    ready_.push_back(target->id);
  }
  giveBack();
  restoreTriggerLine();
  ++deliveredCount_;
  if (pendingCaptures_ > 0) {
    pendingCaptures_ = 0;
    lastCaptureResult_ = VEXO_SUCCESS;
    if (!live_) {
      // A single capture is complete: the camera stops sending.
      ErrorSlot error;
      arv_camera_stop_acquisition(camera_, error.out());
      cameraStopped_ = true;
    }
  }
  delivered_.notify_all();
  events_.signal(VEXO_EVENT_FRAME);
  events_.post(VEXO_MESSAGE_FRAME);
}

// The set a frame was taken with: from the frame's chunk data where the
// camera sends it; otherwise the library follows the sequence itself from
// the start set along the stored paths, one step per frame. Reading
// SequencerSetActive here would be wrong (cameras move it on when a frame
// ends) and would cost a register read per frame.
int32_t Camera::readSequencerSet(ArvBuffer *buffer) {
  if (!sequencerRunning_) return 0;
  const int32_t expected = expectedSet_;
  const SequenceSet *set = expected >= 0 && static_cast<size_t>(expected) < sequence_.sets.size()
                               ? &sequence_.sets[static_cast<size_t>(expected)]
                               : nullptr;
  if (set && set->stored && set->paths[0].triggerSource != VEXO_SEQ_TRIGGER_SOURCE_OFF)
    expectedSet_ = set->paths[0].nextSet;
  if (chunkSet_ && chunkParser_ && arv_buffer_has_chunks(buffer)) {
    ErrorSlot error;
    const gint64 chunk = arv_chunk_parser_get_integer_value(chunkParser_, buffer,
                                                            "ChunkSequencerSetActive", error.out());
    if (!error) return static_cast<int32_t>(chunk);
  }
  return expected;
}

int32_t Camera::resumeCamera() {
  if (!cameraStopped_) return VEXO_SUCCESS;
  ErrorSlot error;
  arv_camera_start_acquisition(camera_, error.out());
  cameraStopped_ = false;
  return error ? VEXO_IO_REQUEST_FAILED : VEXO_SUCCESS;
}

int32_t Camera::startLive(std::unique_lock<std::mutex> &lock, int32_t wait) {
  if (wait == VEXO_GET_CURRENT) return live_ ? 1 : 0;
  if (wait != VEXO_DONT_WAIT && wait != VEXO_WAIT) return VEXO_INVALID_PARAMETER;
  if (!hasTarget()) return VEXO_NO_ACTIVE_IMG_MEM;
  if (lost_) return VEXO_IO_REQUEST_FAILED;
  live_ = true;
  if (acquiring_) return resumeCamera();
  const int32_t r = startAcquisition(lock);
  if (r != VEXO_SUCCESS) live_ = false;
  return r;
}

int32_t Camera::stopLive(std::unique_lock<std::mutex> &lock, int32_t wait) {
  if (wait != VEXO_DONT_WAIT && wait != VEXO_WAIT && wait != VEXO_FORCE_VIDEO_STOP)
    return VEXO_INVALID_PARAMETER;
  live_ = false;
  pendingCaptures_ = 0;
  stopAcquisition(lock);
  return VEXO_SUCCESS;
}

int32_t Camera::captureFrame(std::unique_lock<std::mutex> &lock, int32_t wait) {
  if (wait != VEXO_DONT_WAIT && wait != VEXO_WAIT) return VEXO_INVALID_PARAMETER;
  if (!hasTarget()) return VEXO_NO_ACTIVE_IMG_MEM;
  if (lost_) return VEXO_IO_REQUEST_FAILED;
  if (allLocked()) return VEXO_SEQUENCE_BUF_ALREADY_LOCKED;
  live_ = false;
  pendingCaptures_ = 1;
  const uint64_t before = deliveredCount_;
  int32_t r = acquiring_ ? resumeCamera() : startAcquisition(lock);
  if (r != VEXO_SUCCESS) {
    pendingCaptures_ = 0;
    return r;
  }
  if (direct_) {
    // A memory that came back from the last capture goes in again.
    for (auto &[id, m] : memories_)
      if (!m->inStream && !m->locked &&
          (id == activeId_ || std::find(ring_.begin(), ring_.end(), id) != ring_.end()))
        unlock(id, nullptr);
  }
  if (wait != VEXO_WAIT) return VEXO_SUCCESS;
  double us = 0;
  if (const char *f = exposureFeature()) getFloat(f, &us);
  double fps = 1;
  getFloat("AcquisitionFrameRate", &fps);
  const int patienceMs =
      std::max(kCaptureWaitMs, static_cast<int>(3 * (us / 1000.0 + 1000.0 / std::max(fps, 0.01))));
  const bool done = delivered_.wait_for(lock, std::chrono::milliseconds(patienceMs),
                                        [&] { return deliveredCount_ != before || lost_.load(); });
  if (lost_) return VEXO_IO_REQUEST_FAILED;
  if (!done) {
    pendingCaptures_ = 0;
    stopAcquisition(lock);
    return VEXO_TIMED_OUT;
  }
  return lastCaptureResult_;
}

int32_t Camera::setTriggerMode(std::unique_lock<std::mutex> &lock, int32_t mode) {
  if (mode == VEXO_GET_CURRENT) return triggerMode_;
  if (mode != VEXO_TRIGGER_OFF && mode != VEXO_TRIGGER_HI_LO && mode != VEXO_TRIGGER_LO_HI &&
      mode != VEXO_TRIGGER_SOFTWARE)
    return VEXO_INVALID_PARAMETER;
  if (mode == triggerMode_) return VEXO_SUCCESS;
  if (!has("TriggerMode"))
    return mode == VEXO_TRIGGER_OFF ? VEXO_SUCCESS : VEXO_NOT_SUPPORTED_BY_MODEL;
  const std::string source = mode == VEXO_TRIGGER_SOFTWARE ? "Software" : triggerLine_;
  if (mode != VEXO_TRIGGER_OFF &&
      (source.empty() || !hasEnumEntry("TriggerSource", source.c_str())))
    return VEXO_NOT_SUPPORTED_BY_MODEL;
  const char *activation = mode == VEXO_TRIGGER_LO_HI   ? "RisingEdge"
                           : mode == VEXO_TRIGGER_HI_LO ? "FallingEdge"
                                                        : nullptr;
  if (activation && has("TriggerActivation") && !hasEnumEntry("TriggerActivation", activation))
    return VEXO_NOT_SUPPORTED_BY_MODEL;
  return withAcquisitionPaused(lock, [&]() -> int32_t {
    restoreLine_ = false;
    if (!writeTrigger(source.c_str(), activation, mode != VEXO_TRIGGER_OFF)) return writeFailure();
    triggerMode_ = mode;
    return VEXO_SUCCESS;
  });
}

int32_t Camera::forceTrigger() {
  if (triggerMode_ == VEXO_TRIGGER_OFF) return VEXO_TRIGGER_NOT_ACTIVATED;
  if (!live_ && pendingCaptures_ == 0) return VEXO_NO_SUCCESS;
  if (triggerMode_ == VEXO_TRIGGER_SOFTWARE)
    return execute("TriggerSoftware") ? VEXO_SUCCESS : writeFailure();
  // In a hardware mode the forced trigger stands in for the line's edge:
  // the source turns to Software until the triggered frame has arrived
  // (cameras take a new source only with the trigger mode off).
  if (!hasEnumEntry("TriggerSource", "Software")) return VEXO_NOT_SUPPORTED_BY_MODEL;
  if (!restoreLine_ && !writeTrigger("Software", nullptr, true)) return writeFailure();
  restoreLine_ = true;
  return execute("TriggerSoftware") ? VEXO_SUCCESS : writeFailure();
}

// ---------------------------------------------------------------------------
// Colour

uint32_t Camera::pixelFormatFor(int32_t mode) {
  const std::vector<uint32_t> bayers = {kBayerRG8, kBayerGR8, kBayerGB8, kBayerBG8};
  std::vector<uint32_t> preference;
  switch (mode) {
    case VEXO_CM_MONO8:
      preference = {kMono8, kBayerRG8, kBayerGR8,   kBayerGB8,  kBayerBG8,
                    kBgr8,  kRgb8,     kYuv422Uyvy, kYuv422Yuyv};
      break;
    case VEXO_CM_RGB8_PACKED:
      preference = {kRgb8,     kBgr8,       kBayerRG8,   kBayerGR8, kBayerGB8,
                    kBayerBG8, kYuv422Uyvy, kYuv422Yuyv, kMono8};
      break;
    case VEXO_CM_BGR8_PACKED:
    case VEXO_CM_RGBA8_PACKED:
      preference = {kBgr8,     kRgb8,       kBayerRG8,   kBayerGR8, kBayerGB8,
                    kBayerBG8, kYuv422Uyvy, kYuv422Yuyv, kMono8};
      break;
    case VEXO_CM_SENSOR_RAW8:
      preference = bayers;
      break;
    case VEXO_CM_UYVY_PACKED:
      preference = {kYuv422Uyvy, kYuv422Yuyv};
      break;
    case VEXO_CM_MONO16:
      preference = {kMono16};
      break;
    default:
      return 0;
  }
  // Colour goes over the cable as Bayer (a third of RGB's bytes) and is
  // demosaiced here, unless VEXO_ARAVIS_PREFER_BAYER=0 asks for the
  // camera's own RGB.
  const char *bayer = std::getenv("VEXO_ARAVIS_PREFER_BAYER");
  if (!(bayer && *bayer == '0') && (mode == VEXO_CM_RGB8_PACKED || mode == VEXO_CM_BGR8_PACKED ||
                                    mode == VEXO_CM_RGBA8_PACKED)) {
    std::stable_partition(preference.begin(), preference.end(),
                          [](uint32_t f) { return isBayer8(f); });
  }
  for (uint32_t f : preference)
    if (std::find(pixelFormats_.begin(), pixelFormats_.end(), f) != pixelFormats_.end() &&
        canConvert(f, mode))
      return f;
  return 0;
}

int32_t Camera::applyPixelFormat(uint32_t format) {
  if (format == pixelFormat_) return VEXO_SUCCESS;
  ErrorSlot error;
  if (!writable("PixelFormat")) return writeFailure();
  arv_camera_set_pixel_format(camera_, static_cast<ArvPixelFormat>(format), error.out());
  if (error) {
    setFailureReason("PixelFormat: " + error.message());
    return VEXO_IO_REQUEST_FAILED;
  }
  pixelFormat_ = format;
  return VEXO_SUCCESS;
}

int32_t Camera::colorMode(std::unique_lock<std::mutex> &lock, int32_t mode) {
  if (mode == VEXO_GET_CURRENT) return colorMode_;
  if (!validColorMode(mode)) return VEXO_INVALID_COLOR_FORMAT;
  const uint32_t format = pixelFormatFor(mode);
  if (format == 0) return VEXO_NOT_SUPPORTED_BY_MODEL;
  if (format == pixelFormat_ && mode == colorMode_) return VEXO_SUCCESS;
  return withAcquisitionPaused(lock, [&]() -> int32_t {
    const int32_t r = applyPixelFormat(format);
    if (r == VEXO_SUCCESS) colorMode_ = mode;
    return r;
  });
}

int32_t Camera::colorDepth(int32_t *bpp, int32_t *mode) {
  *bpp = 32;
  *mode = VEXO_CM_RGBA8_PACKED;
  return VEXO_SUCCESS;
}

// ---------------------------------------------------------------------------
// Geometry

Camera::Geometry Camera::region() {
  Geometry g;
  getInt("OffsetX", &g.x);
  getInt("OffsetY", &g.y);
  getInt("Width", &g.width);
  getInt("Height", &g.height);
  return g;
}

int32_t Camera::maxWidth() {
  int64_t w = 0;
  if (getInt("WidthMax", &w)) return static_cast<int32_t>(w);
  int64_t sensor = 0, bin = 1, dec = 1;
  getInt("SensorWidth", &sensor);
  getInt("BinningHorizontal", &bin);
  getInt("DecimationHorizontal", &dec);
  return static_cast<int32_t>(sensor / std::max<int64_t>(1, bin) / std::max<int64_t>(1, dec));
}

int32_t Camera::maxHeight() {
  int64_t h = 0;
  if (getInt("HeightMax", &h)) return static_cast<int32_t>(h);
  int64_t sensor = 0, bin = 1, dec = 1;
  getInt("SensorHeight", &sensor);
  getInt("BinningVertical", &bin);
  getInt("DecimationVertical", &dec);
  return static_cast<int32_t>(sensor / std::max<int64_t>(1, bin) / std::max<int64_t>(1, dec));
}

int32_t Camera::setRegion(const Geometry &g) {
  int64_t minW = 1, minH = 1, ignored = 0;
  intBounds("Width", &minW, &ignored);
  intBounds("Height", &minH, &ignored);
  const int64_t incW = intIncrement("Width"), incH = intIncrement("Height");
  const int64_t incX = intIncrement("OffsetX"), incY = intIncrement("OffsetY");
  if (g.width < minW || g.height < minH || g.x < 0 || g.y < 0) return VEXO_INVALID_PARAMETER;
  if (g.x + g.width > maxWidth() || g.y + g.height > maxHeight()) return VEXO_INVALID_PARAMETER;
  if ((g.width - minW) % incW || (g.height - minH) % incH || g.x % incX || g.y % incY)
    return VEXO_INVALID_PARAMETER;
  const bool offsets = has("OffsetX") && has("OffsetY");
  if (!offsets && (g.x != 0 || g.y != 0)) return VEXO_NOT_SUPPORTED_BY_MODEL;
  const Geometry now = region();
  // Only what changes is written (a size write is refused while frames
  // flow), in an order in which every step is a valid AOI: offsets first
  // when the new place holds the current size, else the size first when
  // the current place holds the new size, else through the origin.
  auto writeOffsets = [&](int64_t x, int64_t y) {
    return (x == now.x || setInt("OffsetX", x)) && (y == now.y || setInt("OffsetY", y));
  };
  auto writeSize = [&] {
    return (g.width == now.width || setInt("Width", g.width)) &&
           (g.height == now.height || setInt("Height", g.height));
  };
  bool ok = true;
  if (!offsets) {
    ok = writeSize();
  } else if (g.x + now.width <= maxWidth() && g.y + now.height <= maxHeight()) {
    ok = writeOffsets(g.x, g.y) && writeSize();
  } else if (now.x + g.width <= maxWidth() && now.y + g.height <= maxHeight()) {
    ok = writeSize() && writeOffsets(g.x, g.y);
  } else {
    ok = writeOffsets(0, 0) && setInt("Width", g.width) && setInt("Height", g.height) &&
         setInt("OffsetX", g.x) && setInt("OffsetY", g.y);
  }
  // The cached AOI follows what the camera holds now, accepted or not.
  const Geometry held = region();
  cached_.aoiX = static_cast<int32_t>(held.x);
  cached_.aoiY = static_cast<int32_t>(held.y);
  return ok ? VEXO_SUCCESS : writeFailure();
}

int32_t Camera::aoi(std::unique_lock<std::mutex> &lock, uint32_t command, void *data,
                    uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  const Geometry g = region();
  auto point = [&](int64_t x, int64_t y) {
    return writeValue(data, size, VexoPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)});
  };
  auto change = [&](const Geometry &wanted) -> int32_t {
    if (sequencerRunning_) return VEXO_INVALID_MODE;
    // Only a position change can go on while frames flow.
    if (wanted.width == g.width && wanted.height == g.height) return setRegion(wanted);
    return withAcquisitionPaused(lock, [&]() -> int32_t { return setRegion(wanted); });
  };
  switch (command) {
    case VEXO_AOI_SET_RECT: {
      VexoAoiRect r{};
      if (int32_t e = readValue(data, size, &r)) return e;
      return change(Geometry{r.x, r.y, r.width, r.height});
    }
    case VEXO_AOI_GET_RECT:
      return writeValue(data, size,
                        VexoAoiRect{static_cast<int32_t>(g.x), static_cast<int32_t>(g.y),
                                    static_cast<int32_t>(g.width), static_cast<int32_t>(g.height)});
    case VEXO_AOI_SET_POS: {
      VexoPoint p{};
      if (int32_t e = readValue(data, size, &p)) return e;
      return change(Geometry{p.x, p.y, g.width, g.height});
    }
    case VEXO_AOI_GET_POS:
      return point(g.x, g.y);
    case VEXO_AOI_SET_SIZE: {
      VexoPoint p{};
      if (int32_t e = readValue(data, size, &p)) return e;
      return change(Geometry{g.x, g.y, p.x, p.y});
    }
    case VEXO_AOI_GET_SIZE:
      return point(g.width, g.height);
    case VEXO_AOI_GET_POS_MIN:
      return point(0, 0);
    case VEXO_AOI_GET_SIZE_MIN: {
      int64_t minW = 1, minH = 1, ignored = 0;
      intBounds("Width", &minW, &ignored);
      intBounds("Height", &minH, &ignored);
      return point(minW, minH);
    }
    case VEXO_AOI_GET_POS_MAX:
      return point(maxWidth() - g.width, maxHeight() - g.height);
    case VEXO_AOI_GET_SIZE_MAX:
      return point(maxWidth(), maxHeight());
    case VEXO_AOI_GET_POS_INC:
      return point(intIncrement("OffsetX"), intIncrement("OffsetY"));
    case VEXO_AOI_GET_SIZE_INC:
      return point(intIncrement("Width"), intIncrement("Height"));
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

int32_t Camera::binning(std::unique_lock<std::mutex> &lock, int32_t mode, bool decimation) {
  const char *hName = decimation ? "DecimationHorizontal" : "BinningHorizontal";
  const char *vName = decimation ? "DecimationVertical" : "BinningVertical";
  int32_t &current = decimation ? subsampling_ : binning_;
  int64_t hMin = 1, hMax = 1, vMin = 1, vMax = 1;
  const bool available = intBounds(hName, &hMin, &hMax) && intBounds(vName, &vMin, &vMax);
  int32_t supported = 0;
  if (available)
    for (const FactorBit &b : kFactorBits) {
      if (b.factor >= hMin && b.factor <= hMax) supported |= b.horizontal;
      if (b.factor >= vMin && b.factor <= vMax) supported |= b.vertical;
    }
  if (mode == VEXO_GET_CURRENT) return current;
  if (mode == VEXO_GET_SUPPORTED) return supported;
  if (mode < 0 || (mode & ~0x3FFF)) return VEXO_INVALID_PARAMETER;
  const int h = factorOf(mode, true), v = factorOf(mode, false);
  if (h == 0 || v == 0) return VEXO_INVALID_PARAMETER;
  if (mode != 0 && !available) return VEXO_NOT_SUPPORTED_BY_MODEL;
  if ((mode & ~supported) != 0) return VEXO_INVALID_PARAMETER;
  if (sequencerRunning_) return VEXO_INVALID_MODE;
  if (mode == current) return VEXO_SUCCESS;
  return withAcquisitionPaused(lock, [&]() -> int32_t {
    if (available && !(setInt(hName, h) && setInt(vName, v))) return VEXO_IO_REQUEST_FAILED;
    current = mode;
    Geometry full;
    full.width = maxWidth();
    full.height = maxHeight();
    return setRegion(full);
  });
}

int32_t Camera::pixelClock(uint32_t command, void *data, uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  // GenICam cameras have no selectable pixel clock: the list holds the
  // camera's own clock (DeviceClockFrequency in MHz, 0 when it names none).
  double hz = 0;
  getFloat("DeviceClockFrequency", &hz);
  int64_t hzInt = 0;
  if (hz == 0 && getInt("DeviceClockFrequency", &hzInt)) hz = static_cast<double>(hzInt);
  const uint32_t clock = static_cast<uint32_t>(std::lround(hz / 1e6));
  switch (command) {
    case VEXO_PIXELCLOCK_GET_NUMBER:
      return writeValue(data, size, uint32_t{1});
    case VEXO_PIXELCLOCK_GET_LIST:
    case VEXO_PIXELCLOCK_GET_DEFAULT:
    case VEXO_PIXELCLOCK_GET:
      return writeValue(data, size, clock);
    case VEXO_PIXELCLOCK_GET_RANGE:
      return writeValue(data, size, VexoPixelClockRange{clock, clock, 0});
    case VEXO_PIXELCLOCK_SET: {
      uint32_t wanted = 0;
      if (int32_t e = readValue(data, size, &wanted)) return e;
      return wanted == clock ? VEXO_SUCCESS : VEXO_INVALID_PIXEL_CLOCK;
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

int32_t Camera::imageFormat(std::unique_lock<std::mutex> &lock, uint32_t command, void *data,
                            uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  // One format: the whole sensor at the current binning.
  switch (command) {
    case VEXO_IMGFRMT_GET_NUM_ENTRIES:
      return writeValue(data, size, uint32_t{1});
    case VEXO_IMGFRMT_GET_ARBITRARY_AOI_SUPPORTED:
      return writeValue(data, size, uint32_t{1});
    case VEXO_IMGFRMT_GET_LIST: {
      if (size < 24) return VEXO_INVALID_PARAMETER;
      VexoImageFormatList *list = static_cast<VexoImageFormatList *>(data);
      if (list->entry_size != sizeof(VexoImageFormatInfo)) return VEXO_WRONG_STRUCT_SIZE;
      if (VEXO_IMAGE_FORMAT_LIST_SIZE(list->count) > size) return VEXO_INVALID_PARAMETER;
      if (list->count < 1) return VEXO_INVALID_PARAMETER;
      VexoImageFormatInfo info{};
      info.format_id = 1;
      info.width = static_cast<uint32_t>(maxWidth());
      info.height = static_cast<uint32_t>(maxHeight());
      info.capture_modes = 0;
      info.scaler_factor = 1.0;
      const std::string name =
          std::to_string(info.width) + "x" + std::to_string(info.height) + " full sensor";
      copyText(info.name, sizeof(info.name), name);
      std::memcpy(&list->formats[0], &info, sizeof(info));
      list->count = 1;
      return VEXO_SUCCESS;
    }
    case VEXO_IMGFRMT_SET_FORMAT: {
      int32_t id = 0;
      if (int32_t e = readValue(data, size, &id)) return e;
      if (id != 1) return VEXO_INVALID_PARAMETER;
      return withAcquisitionPaused(lock, [&]() -> int32_t {
        Geometry full;
        full.width = maxWidth();
        full.height = maxHeight();
        return setRegion(full);
      });
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

// ---------------------------------------------------------------------------
// Timing, exposure, gain

const char *Camera::exposureFeature() {
  if (has("ExposureTime")) return "ExposureTime";
  if (has("ExposureTimeAbs")) return "ExposureTimeAbs";
  return nullptr;
}

int32_t Camera::setFrameRate(double fps, double *applied) {
  if (!(fps > 0) || std::isinf(fps)) return VEXO_INVALID_PARAMETER;
  const char *feature = has("AcquisitionFrameRate")      ? "AcquisitionFrameRate"
                        : has("AcquisitionFrameRateAbs") ? "AcquisitionFrameRateAbs"
                                                         : nullptr;
  if (!feature) return VEXO_NOT_SUPPORTED_BY_MODEL;
  if (has("AcquisitionFrameRateEnable")) setBool("AcquisitionFrameRateEnable", true);
  double lo = 0, hi = 0;
  if (floatBounds(feature, &lo, &hi)) fps = std::clamp(fps, lo, hi);
  if (!setFloat(feature, fps)) return VEXO_IO_REQUEST_FAILED;
  double now = fps;
  getFloat(feature, &now);
  *applied = now;
  return VEXO_SUCCESS;
}

int32_t Camera::frameRate(double *fps) {
  if (getFloat("AcquisitionFrameRate", fps) || getFloat("AcquisitionFrameRateAbs", fps))
    return VEXO_SUCCESS;
  return VEXO_NOT_SUPPORTED_BY_MODEL;
}

int32_t Camera::frameTimeRange(double *shortest, double *longest, double *increment) {
  double lo = 0, hi = 0;
  if (!floatBounds("AcquisitionFrameRate", &lo, &hi) &&
      !floatBounds("AcquisitionFrameRateAbs", &lo, &hi))
    return VEXO_NOT_SUPPORTED_BY_MODEL;
  *shortest = hi > 0 ? 1.0 / hi : 0.0;
  *longest = lo > 0 ? 1.0 / lo : 10.0;
  *increment = 0.0;
  return VEXO_SUCCESS;
}

int32_t Camera::exposure(uint32_t command, void *data, uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  const char *feature = exposureFeature();
  double lo = 0, hi = 0;
  if (feature) floatBounds(feature, &lo, &hi);
  const double incMs = 0.001;
  switch (command) {
    case VEXO_EXPOSURE_GET_CAPS:
      return writeValue(data, size, uint32_t{feature ? 1u : 0u});
    case VEXO_EXPOSURE_GET_DEFAULT:
      return writeValue(data, size, defaultExposureMs_);
    case VEXO_EXPOSURE_GET_RANGE_MIN:
      return writeValue(data, size, lo / 1000.0);
    case VEXO_EXPOSURE_GET_RANGE_MAX:
      return writeValue(data, size, hi / 1000.0);
    case VEXO_EXPOSURE_GET_RANGE_INC:
      return writeValue(data, size, incMs);
    case VEXO_EXPOSURE_GET_RANGE: {
      if (size < 24) return VEXO_INVALID_PARAMETER;
      const double range[3] = {lo / 1000.0, hi / 1000.0, incMs};
      std::memcpy(data, range, sizeof(range));
      return VEXO_SUCCESS;
    }
    case VEXO_EXPOSURE_GET: {
      double us = 0;
      if (feature) getFloat(feature, &us);
      return writeValue(data, size, us / 1000.0);
    }
    case VEXO_EXPOSURE_SET: {
      double ms = 0;
      if (int32_t e = readValue(data, size, &ms)) return e;
      if (std::isnan(ms) || ms < 0) return VEXO_INVALID_EXPOSURE_TIME;
      if (!feature) return VEXO_NOT_SUPPORTED_BY_MODEL;
      if (sequencerRunning_) return VEXO_INVALID_MODE;
      double us = ms == 0 ? hi : std::clamp(ms * 1000.0, lo, hi);
      if (!setFloat(feature, us)) {
        std::string automatic;
        if (getString("ExposureAuto", &automatic) && automatic != "Off")
          return VEXO_AUTO_EXPOSURE_RUNNING;
        return writeFailure();
      }
      getFloat(feature, &us);
      cached_.exposureMs = us / 1000.0;
      return writeValue(data, size, cached_.exposureMs);
    }
    case VEXO_EXPOSURE_GET_LONG_EXPOSURE_ENABLE:
      return writeValue(data, size, uint32_t{0});
    case VEXO_EXPOSURE_SET_LONG_EXPOSURE_ENABLE: {
      uint32_t on = 0;
      if (int32_t e = readValue(data, size, &on)) return e;
      if (on > 1) return VEXO_INVALID_PARAMETER;
      return on == 0 ? VEXO_SUCCESS : VEXO_NOT_SUPPORTED_BY_MODEL;
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

// Selects the gain channel (GainSelector: All, Red, Green, Blue) and names the
// feature holding its value: Gain in dB, else GainRaw. False when the camera
// has no such gain.
bool Camera::gainFeature(const char *selector, std::string *name) {
  const bool master = std::strcmp(selector, "All") == 0;
  // Colour gains: GainSelector Red/Green/Blue where the camera has them,
  // else the white balance ratios.
  if (!master && !hasEnumEntry("GainSelector", selector) &&
      hasEnumEntry("BalanceRatioSelector", selector) && has("BalanceRatio")) {
    setString("BalanceRatioSelector", selector);
    *name = "BalanceRatio";
    return true;
  }
  if (has("GainSelector")) {
    if (hasEnumEntry("GainSelector", selector)) {
      setString("GainSelector", selector);
    } else if (master) {
      // A selector without "All": the master gain is the camera's plain Gain.
      std::vector<std::string> entries = enumEntries("GainSelector");
      if (entries.empty() || entries.front() == "Red" || entries.front() == "Green" ||
          entries.front() == "Blue")
        return false;
      setString("GainSelector", entries.front().c_str());
    } else {
      return false;
    }
  } else if (!master) {
    return false;
  }
  if (has("Gain")) {
    *name = "Gain";
    return true;
  }
  if (has("GainRaw")) {
    *name = "GainRaw";
    return true;
  }
  return false;
}

int32_t Camera::gainPercent(const char *selector) {
  std::string feature;
  if (!gainFeature(selector, &feature)) return -1;
  double value = 0, lo = 0, hi = 0;
  if (feature != "GainRaw") {
    getFloat(feature.c_str(), &value);
    floatBounds(feature.c_str(), &lo, &hi);
  } else {
    int64_t v = 0, l = 0, h = 0;
    getInt("GainRaw", &v);
    intBounds("GainRaw", &l, &h);
    value = static_cast<double>(v), lo = static_cast<double>(l), hi = static_cast<double>(h);
  }
  if (hi <= lo) return 0;
  return static_cast<int32_t>(std::lround((value - lo) * 100.0 / (hi - lo)));
}

int32_t Camera::setGainPercent(const char *selector, int32_t percent) {
  std::string feature;
  if (!gainFeature(selector, &feature)) return VEXO_NOT_SUPPORTED_BY_MODEL;
  if (feature != "GainRaw") {
    double lo = 0, hi = 0;
    floatBounds(feature.c_str(), &lo, &hi);
    return setFloat(feature.c_str(), lo + (hi - lo) * percent / 100.0) ? VEXO_SUCCESS
                                                                       : writeFailure();
  }
  int64_t lo = 0, hi = 0;
  intBounds("GainRaw", &lo, &hi);
  return setInt("GainRaw", lo + std::llround(static_cast<double>(hi - lo) * percent / 100.0))
             ? VEXO_SUCCESS
             : writeFailure();
}

int32_t Camera::gain(int32_t master, int32_t red, int32_t green, int32_t blue, bool *isValue) {
  static const char *const kSelectors[] = {"All", "Red", "Green", "Blue"};
  if (master >= VEXO_GET_GAIN_MASTER && master <= VEXO_GET_GAIN_BLUE) {
    *isValue = true;
    const int32_t percent = gainPercent(kSelectors[master - VEXO_GET_GAIN_MASTER]);
    return percent < 0 ? 0 : percent;
  }
  const int32_t values[4] = {master, red, green, blue};
  for (int i = 0; i < 4; ++i)
    if (values[i] != VEXO_GAIN_IGNORE && (values[i] < 0 || values[i] > 100))
      return VEXO_INVALID_PARAMETER;
  std::string feature;
  for (int i = 0; i < 4; ++i)
    if (values[i] != VEXO_GAIN_IGNORE && !gainFeature(kSelectors[i], &feature))
      return VEXO_NOT_SUPPORTED_BY_MODEL;
  if (sequencerRunning_) return VEXO_INVALID_MODE;
  for (int i = 0; i < 4; ++i)
    if (values[i] != VEXO_GAIN_IGNORE) {
      if (int32_t r = setGainPercent(kSelectors[i], values[i])) return r;
      cached_.gain[i] = values[i];
    }
  return VEXO_SUCCESS;
}

int32_t Camera::autoParameter(int32_t parameter, double *value, double *) {
  if (!value) return VEXO_NULL_POINTER;
  const char *feature = nullptr;
  bool set = false;
  switch (parameter) {
    case VEXO_SET_ENABLE_AUTO_GAIN:
      set = true;
      [[fallthrough]];
    case VEXO_GET_ENABLE_AUTO_GAIN:
      feature = "GainAuto";
      break;
    case VEXO_SET_ENABLE_AUTO_SHUTTER:
      set = true;
      [[fallthrough]];
    case VEXO_GET_ENABLE_AUTO_SHUTTER:
      feature = "ExposureAuto";
      break;
    case VEXO_SET_ENABLE_AUTO_WHITEBALANCE:
      set = true;
      [[fallthrough]];
    case VEXO_GET_ENABLE_AUTO_WHITEBALANCE:
      feature = "BalanceWhiteAuto";
      break;
    case VEXO_SET_ENABLE_AUTO_SENSOR_WHITEBALANCE:
      set = true;
      [[fallthrough]];
    case VEXO_GET_ENABLE_AUTO_SENSOR_WHITEBALANCE:
      feature = nullptr;  // no GenICam counterpart: always off
      break;
    default:
      return VEXO_INVALID_PARAMETER;
  }
  if (!set) {
    std::string mode;
    *value = feature && getString(feature, &mode) && mode != "Off" ? 1.0 : 0.0;
    return VEXO_SUCCESS;
  }
  if (*value != 0.0 && *value != 1.0) return VEXO_INVALID_PARAMETER;
  if (*value == 0.0) {
    if (feature && has(feature)) setString(feature, "Off");
    return VEXO_SUCCESS;
  }
  if (!feature || !hasEnumEntry(feature, "Continuous")) return VEXO_NOT_SUPPORTED_BY_MODEL;
  return setString(feature, "Continuous") ? VEXO_SUCCESS : VEXO_IO_REQUEST_FAILED;
}

int32_t Camera::flash(uint32_t command, void *data, uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  // A flash output needs a line wired to ExposureActive, which cameras name
  // differently; the backend keeps the flash off and its values aside.
  switch (command) {
    case VEXO_FLASH_GET_PARAMS_MIN:
      return writeValue(data, size, VexoFlashParams{0, 0});
    case VEXO_FLASH_GET_PARAMS_MAX:
      return writeValue(data, size, VexoFlashParams{1000000, 1000000});
    case VEXO_FLASH_GET_PARAMS_INC:
      return writeValue(data, size, VexoFlashParams{1, 1});
    case VEXO_FLASH_GET_PARAMS:
      return writeValue(data, size, flashParams_);
    case VEXO_FLASH_SET_PARAMS: {
      VexoFlashParams p{};
      if (int32_t e = readValue(data, size, &p)) return e;
      if (p.delay < 0 || p.delay > 1000000 || p.duration > 1000000) return VEXO_INVALID_PARAMETER;
      flashParams_ = p;
      return VEXO_SUCCESS;
    }
    case VEXO_FLASH_GET_MODE:
      return writeValue(data, size, static_cast<uint32_t>(flashMode_));
    case VEXO_FLASH_SET_MODE: {
      uint32_t mode = 0;
      if (int32_t e = readValue(data, size, &mode)) return e;
      if (mode > VEXO_FLASH_MODE_CONSTANT_LOW) return VEXO_INVALID_PARAMETER;
      return mode == VEXO_FLASH_MODE_OFF ? VEXO_SUCCESS : VEXO_NOT_SUPPORTED_BY_MODEL;
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

SequenceValues Camera::currentValues() {
  SequenceValues v;
  double us = 0;
  if (const char *f = exposureFeature()) getFloat(f, &us);
  v.exposureMs = us / 1000.0;
  static const char *const kSelectors[] = {"All", "Red", "Green", "Blue"};
  for (int i = 0; i < 4; ++i) v.gain[i] = std::max(0, gainPercent(kSelectors[i]));
  int64_t x = 0, y = 0;
  getInt("OffsetX", &x);
  getInt("OffsetY", &y);
  v.aoiX = static_cast<int32_t>(x);
  v.aoiY = static_cast<int32_t>(y);
  v.flash[0] = flashMode_;
  v.flash[1] = static_cast<int32_t>(flashParams_.duration);
  v.flash[2] = flashParams_.delay;
  return v;
}

void Camera::refreshCachedValues() {
  cached_ = currentValues();
}

}  // namespace vexo_arv
