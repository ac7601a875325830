// api.cpp - the operations of vexo_api.h over Aravis and the library's one
// exported entry, vexo_api_proc_by_ordinal.
#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "backend.h"

namespace vexo_arv {
namespace {

// The version this backend reports: 4.91, build 2000.
constexpr int32_t kDriverVersion = (4 << 24) | (91 << 16) | 2000;

// Set by an operation whose result is a value, not a result code.
thread_local bool t_valueResult = false;

// Marks the result as a value rather than a result code, so `invoke` does not report a nonzero
// value as a failure. The flag is thread-local, so calls on other threads cannot set or clear it.
int32_t value(int32_t v) {
  t_valueResult = true;
  return v;
}

// Runs f on an open camera. A removed camera answers
// VEXO_CAMERA_NOT_PRESENT until it is back, except to the calls a program
// needs to wind down or to hear of the return (windDown).
template <typename F>
int32_t withCamera(VEXO_HCAM handle, F f, bool windDown = false) {
  // The copied `shared_ptr` keeps the Camera alive until `f` returns, even if the registry drops
  // it in the meantime.
  std::shared_ptr<Camera> camera = Registry::instance().camera(handle);
  // A handle the registry does not know gets VEXO_INVALID_HANDLE before any lock is taken.
  if (!camera) return VEXO_INVALID_HANDLE;
  // The camera's mutex is held while `f` runs. The lock itself is passed on, so operations that
  // take it (`waitForNext`, `startLive`, `freeMemory` and others) can act on it; the rest simply
  // run under it.
  std::unique_lock<std::mutex> lock(camera->mutex());
  // Setup and teardown of events and messages, and freeing image memory, pass `windDown` = true,
  // so a program can still release resources and hear of the reconnection while the camera is
  // gone.
  if (camera->lost() && !windDown) {
    // Only recorded here; `invoke` prints it if error reporting is on for this handle.
    setFailureReason("camera " + camera->entry().serial + " is not present");
    return VEXO_CAMERA_NOT_PRESENT;
  }
  return f(*camera, lock);
}

// Zero-fills the whole field, then copies at most room − 1 bytes, so the result always ends in a
// NUL. For example, room 4 and "ABCDEF" give "ABC". `room` must be at least 1.
void copyText(char *dst, size_t room, const std::string &text) {
  std::memset(dst, 0, room);
  std::memcpy(dst, text.data(), std::min(room - 1, text.size()));
}

// `F_GETFD` fails with -1 on a descriptor that is not open, so a closed or never-opened number is
// rejected even if it is not negative.
bool validDescriptor(int fd) {
  return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

// Events that belong to one camera. `withSinks` allows only these on a nonzero handle.
bool cameraEvent(int32_t which) {
  return which == VEXO_EVENT_FRAME || which == VEXO_EVENT_TRANSFER_FAILED ||
         which == VEXO_EVENT_DEVICE_RECONNECTED || which == VEXO_EVENT_REMOVE;
}

// Events not tied to a camera. They are allowed only with handle 0.
bool globalEvent(int32_t which) {
  return which == VEXO_EVENT_REMOVAL || which == VEXO_EVENT_NEW_DEVICE;
}

// Runs f on the event sinks of a camera or, for handle 0, the global ones.
template <typename F>
int32_t withSinks(VEXO_HCAM handle, int32_t which, F f) {
  // Handle 0 selects the registry's global sinks. There is no camera lock here, only the sinks'
  // own mutex.
  if (handle == 0) {
    if (!globalEvent(which)) return VEXO_INVALID_PARAMETER;
    EventSinks &sinks = Registry::instance().globalEvents();
    std::lock_guard<std::mutex> guard(sinks.mutex);
    return f(sinks);
  }
  // With a camera handle, its mutex is taken first and then its events mutex. Keep that order
  // anywhere both are taken.
  return withCamera(
      handle,
      [&](Camera &c, std::unique_lock<std::mutex> &) {
        // The cast gives both returns of the lambda the type `int32_t`, so its return type can be
        // deduced.
        if (!cameraEvent(which)) return static_cast<int32_t>(VEXO_INVALID_PARAMETER);
        std::lock_guard<std::mutex> guard(c.events().mutex);
        return f(c.events());
      },
      true);
}

}  // namespace

namespace ops {

int32_t cl_open_camera(VEXO_HCAM *camera, VexoWindow *window) {
  return Registry::instance().open(camera, window);
}

int32_t cl_close_camera(VEXO_HCAM camera) {
  return Registry::instance().close(camera);
}

// Counts whatever devices the registry lists at this moment, opened or not.
int32_t cl_get_number_of_cameras(int32_t *count) {
  if (!count) return VEXO_NULL_POINTER;
  *count = static_cast<int32_t>(Registry::instance().devices().size());
  return VEXO_SUCCESS;
}

// On entry `list->count` is how many entries the caller has room for; on return it is how many
// were filled. With 5 devices and count 3, three are filled and count stays 3. With count 0,
// nothing is written and 0 is returned.
int32_t cl_get_camera_list(VexoCameraList *list) {
  if (!list) return VEXO_NULL_POINTER;
  if (list->count < 0) return VEXO_INVALID_PARAMETER;
  // A local snapshot, so the loop works on one consistent list.
  const std::vector<DeviceEntry> devices = Registry::instance().devices();
  const size_t room = static_cast<size_t>(list->count);
  size_t filled = 0;
  for (; filled < devices.size() && filled < room; ++filled) {
    const DeviceEntry &d = devices[filled];
    VexoCameraListEntry e{};
    e.camera_id = d.cameraId;
    e.device_id = d.deviceId;
    e.in_use = d.inUseElsewhere ? 1 : 0;
    copyText(e.serial, sizeof(e.serial), d.serial);
    copyText(e.model, sizeof(e.model), d.model);
    // For example, vendor "Acme" and model "X1" give "Acme X1"; with an empty vendor it is just
    // the model.
    copyText(e.full_model, sizeof(e.full_model),
             d.vendor.empty() ? d.model : d.vendor + " " + d.model);
    std::memcpy(&list->entries[filled], &e, sizeof(e));
  }
  // Written back even when fewer devices exist than there was room for, so the caller knows how
  // many entries hold data.
  list->count = static_cast<int32_t>(filled);
  return VEXO_SUCCESS;
}

// A null `info` is checked only after the camera is found and present, so an unknown or removed
// camera's error takes precedence.
int32_t cl_get_camera_info(VEXO_HCAM camera, VexoCameraInfo *info) {
  return withCamera(
      camera, [&](Camera &c, auto &) { return info ? c.cameraInfo(info) : VEXO_NULL_POINTER; });
}

int32_t cl_get_sensor_info(VEXO_HCAM camera, VexoSensorInfo *info) {
  return withCamera(
      camera, [&](Camera &c, auto &) { return info ? c.sensorInfo(info) : VEXO_NULL_POINTER; });
}

// 4 << 24 is 67108864 and 91 << 16 is 5963776; adding 2000 gives 73074640. The 2000 fits in the
// low 16 bits. `value` keeps this nonzero return from being printed as an error.
int32_t cl_get_driver_version(void) {
  return value(kDriverVersion);
}

// Checks run in this order: command, then data, then size. Only the memory-mode query is accepted,
// and it needs at least 4 bytes.
int32_t cl_device_config(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  return withCamera(camera, [&](Camera &, auto &) -> int32_t {
    if (command != VEXO_DEVICE_CONFIG_GET_MEMORY_MODE) return VEXO_INVALID_PARAMETER;
    if (!data) return VEXO_NULL_POINTER;
    if (size < 4) return VEXO_INVALID_PARAMETER;
    // GenICam cameras have no switchable memory mode; every frame is kept
    // in an image memory of the library, which is what the programs check.
    const uint32_t on = 1;
    std::memcpy(data, &on, 4);
    return VEXO_SUCCESS;
  });
}

// For a bad mode, a nonzero unknown handle reports VEXO_INVALID_HANDLE and anything else
// VEXO_INVALID_PARAMETER.
int32_t cl_set_error_report(VEXO_HCAM camera, int32_t mode) {
  if (mode != 0 && mode != 1)
    return camera != 0 && !Registry::instance().camera(camera) ? VEXO_INVALID_HANDLE
                                                               : VEXO_INVALID_PARAMETER;
  // Handle 0 sets the setting used for calls that carry no camera (see `cameraOf`); no camera
  // lookup or presence check is made.
  if (camera == 0) {
    Registry::instance().setGlobalErrorReport(mode == 1);
    return VEXO_SUCCESS;
  }
  return withCamera(camera, [&](Camera &c, auto &) {
    c.setErrorReport(mode == 1);
    return VEXO_SUCCESS;
  });
}

// Valid arguments still end in VEXO_NOT_SUPPORTED; a null pointer or a wrong mode are told apart
// first.
int32_t cl_get_duration(VEXO_HCAM camera, uint32_t mode, int32_t *duration) {
  return withCamera(camera, [&](Camera &, auto &) -> int32_t {
    if (!duration) return VEXO_NULL_POINTER;
    if (mode != VEXO_DURATION_FIRMWARE_UPLOAD) return VEXO_INVALID_PARAMETER;
    return VEXO_NOT_SUPPORTED;  // GenICam cameras need no starter firmware
  });
}

int32_t cl_alloc_image_mem(VEXO_HCAM camera, int32_t width, int32_t height, int32_t bits,
                           char **memory, int32_t *id) {
  return withCamera(camera, [&](Camera &c, auto &) {
    if (!memory || !id) return static_cast<int32_t>(VEXO_NULL_POINTER);
    return c.allocate(width, height, bits, memory, id);
  });
}

int32_t cl_set_image_mem(VEXO_HCAM camera, char *memory, int32_t id) {
  return withCamera(camera, [&](Camera &c, auto &) { return c.setActive(memory, id); });
}

int32_t cl_free_image_mem(VEXO_HCAM camera, char *memory, int32_t id) {
  // Passes `windDown`, so memory can be freed on a removed camera.
  return withCamera(
      camera, [&](Camera &c, auto &lock) { return c.freeMemory(lock, memory, id); }, true);
}

int32_t cl_inquire_image_mem(VEXO_HCAM camera, char *memory, int32_t id, int32_t *width,
                             int32_t *height, int32_t *bits, int32_t *pitch) {
  return withCamera(
      camera, [&](Camera &c, auto &) { return c.inquire(memory, id, width, height, bits, pitch); });
}

int32_t cl_get_image_mem(VEXO_HCAM camera, void **memory) {
  return withCamera(camera, [&](Camera &c, auto &) {
    return memory ? c.activeMemory(memory) : VEXO_NULL_POINTER;
  });
}

int32_t cl_get_image_mem_pitch(VEXO_HCAM camera, int32_t *pitch) {
  return withCamera(
      camera, [&](Camera &c, auto &) { return pitch ? c.activePitch(pitch) : VEXO_NULL_POINTER; });
}

int32_t cl_add_buffer(VEXO_HCAM camera, char *memory, int32_t id) {
  return withCamera(camera, [&](Camera &c, auto &) { return c.addBuffer(memory, id); });
}

int32_t cl_clear_buffers(VEXO_HCAM camera) {
  return withCamera(camera, [&](Camera &c, auto &lock) { return c.clearBuffers(lock); });
}

int32_t cl_init_image_queue(VEXO_HCAM camera, int32_t mode) {
  return withCamera(camera, [&](Camera &c, auto &) { return c.initQueue(mode); });
}

int32_t cl_wait_for_next_image(VEXO_HCAM camera, uint32_t timeout, char **memory, int32_t *id) {
  return withCamera(camera, [&](Camera &c, auto &lock) {
    if (!memory || !id) return static_cast<int32_t>(VEXO_NULL_POINTER);
    return c.waitForNext(lock, timeout, memory, id);
  });
}

int32_t cl_unlock_buffer(VEXO_HCAM camera, int32_t id, char *memory) {
  return withCamera(camera, [&](Camera &c, auto &) { return c.unlock(id, memory); });
}

int32_t cl_get_image_info(VEXO_HCAM camera, int32_t id, VexoImageInfo *info, int32_t size) {
  return withCamera(camera, [&](Camera &c, auto &) {
    return info ? c.imageInfo(id, info, size) : VEXO_NULL_POINTER;
  });
}

int32_t cl_render_image(VEXO_HCAM camera, int32_t id, VexoWindow *window, int32_t mode) {
  return withCamera(camera, [&](Camera &c, auto &) {
    if (window && !window->draw) return static_cast<int32_t>(VEXO_NULL_POINTER);
    return c.render(id, window, mode);
  });
}

// Only the `VEXO_GET_CURRENT` query returns a value. Any other `wait` returns a result code, which
// `invoke` may report.
int32_t cl_start_live(VEXO_HCAM camera, int32_t wait) {
  return withCamera(camera, [&](Camera &c, auto &lock) {
    const int32_t r = c.startLive(lock, wait);
    return wait == VEXO_GET_CURRENT ? value(r) : r;
  });
}

int32_t cl_stop_live(VEXO_HCAM camera, int32_t wait) {
  return withCamera(camera, [&](Camera &c, auto &lock) { return c.stopLive(lock, wait); });
}

int32_t cl_capture_frame(VEXO_HCAM camera, int32_t wait) {
  return withCamera(camera, [&](Camera &c, auto &lock) { return c.captureFrame(lock, wait); });
}

int32_t cl_set_trigger_mode(VEXO_HCAM camera, int32_t mode) {
  return withCamera(camera, [&](Camera &c, auto &lock) {
    const int32_t r = c.setTriggerMode(lock, mode);
    return mode == VEXO_GET_CURRENT ? value(r) : r;
  });
}

int32_t cl_force_trigger(VEXO_HCAM camera) {
  return withCamera(camera, [&](Camera &c, auto &) { return c.forceTrigger(); });
}

// Only the DIB mode exists: the query returns it as a value, setting it succeeds, and any other
// mode is a parameter error.
int32_t cl_set_display_mode(VEXO_HCAM camera, int32_t mode) {
  return withCamera(camera, [&](Camera &, auto &) -> int32_t {
    if (mode == VEXO_GET_CURRENT) return value(VEXO_SET_DM_DIB);
    return mode == VEXO_SET_DM_DIB ? VEXO_SUCCESS : VEXO_INVALID_PARAMETER;
  });
}

int32_t cl_color_mode(VEXO_HCAM camera, int32_t mode) {
  return withCamera(camera, [&](Camera &c, auto &lock) {
    const int32_t r = c.colorMode(lock, mode);
    return mode == VEXO_GET_CURRENT ? value(r) : r;
  });
}

int32_t cl_get_color_depth(VEXO_HCAM camera, int32_t *bits, int32_t *mode) {
  return withCamera(camera, [&](Camera &c, auto &) {
    return bits && mode ? c.colorDepth(bits, mode) : VEXO_NULL_POINTER;
  });
}

int32_t cl_image_format(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  return withCamera(
      camera, [&](Camera &c, auto &lock) { return c.imageFormat(lock, command, data, size); });
}

int32_t cl_aoi(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  return withCamera(camera,
                    [&](Camera &c, auto &lock) { return c.aoi(lock, command, data, size); });
}

// Binning and subsampling share `Camera::binning`; the last argument selects subsampling. Both
// queries return values, not codes.
int32_t cl_binning(VEXO_HCAM camera, int32_t mode) {
  return withCamera(camera, [&](Camera &c, auto &lock) {
    const int32_t r = c.binning(lock, mode, false);
    return mode == VEXO_GET_CURRENT || mode == VEXO_GET_SUPPORTED ? value(r) : r;
  });
}

int32_t cl_subsampling(VEXO_HCAM camera, int32_t mode) {
  return withCamera(camera, [&](Camera &c, auto &lock) {
    const int32_t r = c.binning(lock, mode, true);
    return mode == VEXO_GET_CURRENT || mode == VEXO_GET_SUPPORTED ? value(r) : r;
  });
}

int32_t cl_pixel_clock(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  return withCamera(camera, [&](Camera &c, auto &) { return c.pixelClock(command, data, size); });
}

int32_t cl_set_frame_rate(VEXO_HCAM camera, double fps, double *applied) {
  return withCamera(camera, [&](Camera &c, auto &) {
    return applied ? c.setFrameRate(fps, applied) : VEXO_NULL_POINTER;
  });
}

int32_t cl_get_frame_rate(VEXO_HCAM camera, double *fps) {
  return withCamera(camera,
                    [&](Camera &c, auto &) { return fps ? c.frameRate(fps) : VEXO_NULL_POINTER; });
}

int32_t cl_get_frame_time_range(VEXO_HCAM camera, double *shortest, double *longest,
                                double *increment) {
  return withCamera(camera, [&](Camera &c, auto &) {
    return shortest && longest && increment ? c.frameTimeRange(shortest, longest, increment)
                                            : VEXO_NULL_POINTER;
  });
}

int32_t cl_exposure(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  return withCamera(camera, [&](Camera &c, auto &) { return c.exposure(command, data, size); });
}

// Whether the result is a value depends on the arguments, so `Camera::gain` reports that through
// `isValue`.
int32_t cl_hardware_gain(VEXO_HCAM camera, int32_t master, int32_t red, int32_t green,
                         int32_t blue) {
  return withCamera(camera, [&](Camera &c, auto &) {
    bool isValue = false;
    const int32_t r = c.gain(master, red, green, blue, &isValue);
    return isValue ? value(r) : r;
  });
}

int32_t cl_auto_parameter(VEXO_HCAM camera, int32_t parameter, double *v, double *v2) {
  return withCamera(camera, [&](Camera &c, auto &) { return c.autoParameter(parameter, v, v2); });
}

int32_t cl_flash(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  return withCamera(camera, [&](Camera &c, auto &) { return c.flash(command, data, size); });
}

int32_t cl_sequencer(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  return withCamera(camera,
                    [&](Camera &c, auto &lock) { return c.sequencer(lock, command, data, size); });
}

int32_t cl_parameter_set(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  return withCamera(
      camera, [&](Camera &c, auto &lock) { return c.parameterSet(lock, command, data, size); });
}

// Registering a descriptor again replaces the old one and leaves the event disabled until
// `cl_enable_event` is called.
int32_t cl_init_event(VEXO_HCAM camera, VEXO_EVENT event, int32_t which) {
  const int32_t r = withSinks(camera, which, [&](EventSinks &sinks) -> int32_t {
    if (!validDescriptor(event)) return VEXO_INVALID_PARAMETER;
    sinks.fds[which] = event;
    sinks.enabled.erase(which);
    return VEXO_SUCCESS;
  });
  // Called only on success, after the sink and camera locks are released.
  if (r == VEXO_SUCCESS) Registry::instance().ensureWatcher();
  return r;
}

int32_t cl_exit_event(VEXO_HCAM camera, int32_t which) {
  return withSinks(camera, which, [&](EventSinks &sinks) -> int32_t {
    // `erase` returns how many entries were removed, so an event never initialised gives
    // VEXO_INVALID_PARAMETER.
    if (!sinks.fds.erase(which)) return VEXO_INVALID_PARAMETER;
    sinks.enabled.erase(which);
    return VEXO_SUCCESS;
  });
}

int32_t cl_enable_event(VEXO_HCAM camera, int32_t which) {
  return withSinks(camera, which, [&](EventSinks &sinks) -> int32_t {
    // An event must have a descriptor from `cl_init_event` before it can be enabled or disabled.
    if (!sinks.fds.count(which)) return VEXO_INVALID_PARAMETER;
    sinks.enabled.insert(which);
    return VEXO_SUCCESS;
  });
}

int32_t cl_disable_event(VEXO_HCAM camera, int32_t which) {
  return withSinks(camera, which, [&](EventSinks &sinks) -> int32_t {
    if (!sinks.fds.count(which)) return VEXO_INVALID_PARAMETER;
    sinks.enabled.erase(which);
    return VEXO_SUCCESS;
  });
}

// A null window removes the message for `which`; a window without a `post` function is refused.
// Uses `windDown`, so it still works while the camera is removed.
int32_t cl_enable_message(VEXO_HCAM camera, int32_t which, VexoWindow *window) {
  const int32_t r = withCamera(
      camera,
      [&](Camera &c, auto &) -> int32_t {
        if (which != VEXO_MESSAGE_FRAME && which != VEXO_MESSAGE_TRANSFER_FAILED &&
            which != VEXO_MESSAGE_DEVICE_RECONNECTED && which != VEXO_MESSAGE_DEVICE_REMOVED)
          return VEXO_INVALID_PARAMETER;
        if (window && !window->post) return VEXO_NULL_POINTER;
        std::lock_guard<std::mutex> guard(c.events().mutex);
        if (window)
          c.events().windows[which] = window;
        else
          c.events().windows.erase(which);
        return VEXO_SUCCESS;
      },
      true);
  // The watcher is ensured only when a window was set, not when one was removed.
  if (r == VEXO_SUCCESS && window) Registry::instance().ensureWatcher();
  return r;
}

}  // namespace ops

namespace {

// The first argument counts as the camera only if its type is exactly VEXO_HCAM. Otherwise, as for
// the `VEXO_HCAM *` of `cl_open_camera`, the call falls under handle 0's error-report setting.
template <typename First, typename... Rest>
VEXO_HCAM cameraOf(First first, Rest...) {
  if constexpr (std::is_same_v<First, VEXO_HCAM>)
    return first;
  else
    return 0;
}
// For operations with no parameters, such as `cl_get_driver_version`.
inline VEXO_HCAM cameraOf() {
  return 0;
}

template <typename Call>
int32_t invoke(const char *name, VEXO_HCAM camera, Call call) {
  // Clears the value flag and any reason left on this thread, so the check after the call sees
  // only this call's state.
  t_valueResult = false;
  takeFailureReason();
  const int32_t result = call();
  const bool isValue = t_valueResult;
  t_valueResult = false;
  // Taken even when nothing is printed, so the reason does not carry over to the next call on this
  // thread.
  const std::string reason = takeFailureReason();
  // Printed only for a failing code that is not a value, and only when error reporting is on for
  // the handle.
  if (result != VEXO_SUCCESS && !isValue && Registry::instance().errorReport(camera)) {
    if (reason.empty())
      std::fprintf(stderr, "vexo_api: %s(%d) = %d\n", name, camera, result);
    else
      std::fprintf(stderr, "vexo_api: %s(%d) = %d: %s\n", name, camera, result, reason.c_str());
  }
  return result;
}

// `args` is a parenthesised argument list, so `cameraOf args` and `ops::name args` expand to calls
// with the wrapper's own parameters.
#define VEXO_ARV_WRAP(ordinal, ret, name, params, args)                  \
  ret wrapped_##name params {                                            \
    return invoke(#name, cameraOf args, [&] { return ops::name args; }); \
  }
VEXO_API_OPERATIONS(VEXO_ARV_WRAP)
#undef VEXO_ARV_WRAP

}  // namespace
}  // namespace vexo_arv

// Maps each ordinal in `VEXO_API_OPERATIONS` to its wrapped function, so every call goes through
// `invoke`. An unlisted ordinal gives null.
extern "C" __attribute__((visibility("default"))) void *vexo_api_proc_by_ordinal(int ordinal) {
  switch (ordinal) {
#define VEXO_ARV_CASE(number, ret, name, params, args) \
  case number:                                         \
    return reinterpret_cast<void *>(&vexo_arv::wrapped_##name);
    VEXO_API_OPERATIONS(VEXO_ARV_CASE)
#undef VEXO_ARV_CASE
    default:
      return nullptr;
  }
}
