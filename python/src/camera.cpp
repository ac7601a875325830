// camera.cpp - opening and closing, the image ring, and the stream of
// frames of CameraCore.
#include "camera.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "colormodes.h"
#include "library.h"

namespace vexo_py {

namespace {

// The longest single library wait; between two, the caller's interrupt
// check runs (Ctrl-C is seen within this time).
constexpr double kWaitSliceSeconds = 0.1;

// Wall-clock time gives each frame its hostTime; timeouts use steady_clock instead, so clock
// changes do not affect them.
double secondsSinceEpoch() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The library's fixed-size text fields need not end in a NUL. strnlen stops at `size`, so a
// 16-byte field filled completely gives 16 characters, and "AB\0..." gives "AB".
std::string field(const char *text, size_t size) {
  return std::string(text, strnlen(text, size));
}

}  // namespace

const char *stateName(CameraState state) {
  switch (state) {
    case CameraState::Idle:
      return "idle";
    case CameraState::Streaming:
      return "delivering frames";
    case CameraState::RunningSequence:
      return "running a sequence";
    case CameraState::Closed:
      return "closed";
  }
  // Reached only for a value outside the four enumerators; error messages then get an empty state
  // name.
  return "";
}

// ---------------------------------------------------------------------------
// BufferHold

BufferHold::BufferHold(std::shared_ptr<CameraCore> camera, int32_t id, char *address)
    : camera_(std::move(camera)), id_(id), address_(address) {}

// The hold owns a reference to the camera, so the camera outlives every frame that still uses one
// of its memories.
BufferHold::~BufferHold() {
  camera_->releaseBuffer(id_, address_);
}

// ---------------------------------------------------------------------------
// Opening and closing

std::shared_ptr<CameraCore> CameraCore::open(std::optional<int> deviceId, int bufferCount) {
  // The id is OR-ed into the open handle below, so it must fit within VEXO_OPEN_DEVICE_ID_MASK.
  if (deviceId && (*deviceId < 1 || *deviceId > VEXO_OPEN_DEVICE_ID_MASK))
    throw outOfRange("device_id", *deviceId, {1, VEXO_OPEN_DEVICE_ID_MASK, 1}, "",
                     VEXO_INVALID_DEVICE_ID);
  if (bufferCount < 2 || bufferCount > 256)
    throw outOfRange("buffers", bufferCount, {2, 256, 1}, "", VEXO_INVALID_PARAMETER);
  const std::string who =
      deviceId ? "camera " + std::to_string(*deviceId) : "the first free camera";

  // On input the handle carries the request, either a flag plus the device id or "first free";
  // cl_open_camera replaces it with the real handle.
  VEXO_HCAM handle = deviceId ? (VEXO_OPEN_BY_DEVICE_ID | *deviceId) : VEXO_OPEN_FIRST_FREE;
  const int opened = cl_open_camera(&handle, nullptr);
  // The reason for common failures is added to the message before check reports the code.
  if (opened != VEXO_SUCCESS) {
    std::string what = "opening " + who;
    if (opened == VEXO_ALL_DEVICES_BUSY)
      what += deviceId ? " (in use by another program)" : " (every camera is in use)";
    else if (opened == VEXO_CAMERA_NOT_PRESENT)
      what += " (not connected)";
    else if (opened == VEXO_INVALID_DEVICE_ID)
      what += " (no such camera; vexo.cameras() lists them)";
    check(opened, what);
  }
  std::shared_ptr<CameraCore> camera(new CameraCore());
  camera->handle_ = handle;
  camera->handleOpen_ = true;
  camera->bufferCount_ = bufferCount;
  // This counts the open handle; it is matched by cameraClosed in closeHandleIfUnusedLocked or in
  // the destructor.
  CameraLibrary::instance().cameraOpened();
  // From here on, any failure closes the half-built camera, releasing its handle and any ring
  // memory, before the error propagates.
  try {
    VexoCameraInfo info;
    std::memset(&info, 0, sizeof info);
    check(cl_get_camera_info(handle, &info), "opening " + who + ": camera information");
    camera->serial_ = field(info.serial, sizeof info.serial);
    camera->cameraId_ = info.camera_id;
    // A listing entry counts only if it has the same serial and, when an id was requested, the
    // same id; it supplies deviceId_ and model_.
    camera->deviceId_ = deviceId.value_or(0);
    for (const CameraEntry &entry : listCameras()) {
      if (entry.serial == camera->serial_ && (!deviceId || entry.deviceId == *deviceId)) {
        camera->deviceId_ = entry.deviceId;
        camera->model_ = entry.model;
      }
    }
    VexoSensorInfo sensor;
    std::memset(&sensor, 0, sizeof sensor);
    check(cl_get_sensor_info(handle, &sensor), "opening " + who + ": sensor information");
    camera->color_ = sensor.color_mode == VEXO_SENSOR_COLOR_BAYER;
    camera->sensorWidth_ = int(sensor.max_width);
    camera->sensorHeight_ = int(sensor.max_height);
    int32_t supported = 0;
    // The sequencer counts as supported only if the query succeeds (returns 0) and reports exactly
    // 1.
    camera->hasSequencer_ =
        cl_sequencer(handle, VEXO_SEQ_GET_SUPPORTED, &supported, sizeof supported) == 0 &&
        supported == 1;

    std::lock_guard<std::mutex> lock(camera->opMutex_);
    // Bayer sensors start in RGB8 packed, all others in MONO8, with triggering off. The ring is
    // sized for this mode, so it is allocated after the mode is set.
    check(cl_color_mode(handle, camera->color_ ? VEXO_CM_RGB8_PACKED : VEXO_CM_MONO8),
          camera->name() + ": colour mode");
    check(cl_set_trigger_mode(handle, VEXO_TRIGGER_OFF), camera->name() + ": trigger mode");
    camera->allocateRing();
  } catch (...) {
    camera->close();
    throw;
  }
  return camera;
}

// close() keeps the handle open while a memory is held or a wait is running; here it is closed
// regardless, under memoryMutex_.
CameraCore::~CameraCore() {
  // The last reference: nothing holds a memory any more.
  try {
    close();
  } catch (const std::exception &) {
    // Closing from a destructor: nobody is left to tell.
  }
  std::lock_guard<std::mutex> lock(memoryMutex_);
  if (handleOpen_) {
    cl_close_camera(handle_);
    handleOpen_ = false;
    CameraLibrary::instance().cameraClosed();
  }
}

std::string CameraCore::name() const {
  return deviceId_ ? "camera " + std::to_string(deviceId_) : "the camera";
}

// memoryMutex_ guards state_ because frame waits and frame releases read it from other threads.
CameraState CameraCore::state() {
  std::lock_guard<std::mutex> lock(memoryMutex_);
  return state_;
}

void CameraCore::throwIfClosed(const char *operation) {
  if (state() == CameraState::Closed)
    throw Error(ErrorKind::Closed, name() + ": " + operation + ": the camera is closed");
}

void CameraCore::allowIn(std::initializer_list<CameraState> states, const char *operation) {
  const CameraState now = state();
  // A closed camera gets the Closed error kind; any other state not in the list gets General with
  // VEXO_INVALID_MODE.
  if (now == CameraState::Closed) throwIfClosed(operation);
  if (std::find(states.begin(), states.end(), now) != states.end()) return;
  throw Error(ErrorKind::General,
              name() + ": " + operation + ": not while the camera is " + stateName(now),
              VEXO_INVALID_MODE);
}

// Returns how many memories frames still hold. Closing a camera that is already closed returns 0.
int CameraCore::close() {
  std::unique_lock<std::mutex> op(opMutex_);
  if (state() == CameraState::Closed) return 0;
  std::optional<Error> failure;
  const uint64_t token = activeToken_.load();
  if (token != 0) {
    // stopStream takes opMutex_ itself, and std::mutex is not recursive, so the lock is dropped
    // around the call.
    op.unlock();
    try {
      stopStream(token);
    } catch (const Error &error) {
      // The failure is kept and rethrown only after the state has become Closed, so the camera
      // ends up closed either way.
      failure = error;
    }
    op.lock();
  }
  if (handleOpen_) {
    if (liveRunning()) stopLive();
    releaseRing();
  }
  int held = 0;
  {
    std::lock_guard<std::mutex> lock(memoryMutex_);
    state_ = CameraState::Closed;
    for (const auto &memory : memories_) held += memory.second.held ? 1 : 0;
    // The handle closes here only if no memory is held and no wait is running; otherwise
    // releaseBuffer or nextFrame closes it later.
    closeHandleIfUnusedLocked();
  }
  if (failure) throw *failure;
  return held;
}

void CameraCore::closeHandleIfUnusedLocked() {
  // The caller must hold memoryMutex_. The function returns early unless the camera is closed, the
  // handle is still open and no wait is running.
  if (state_ != CameraState::Closed || !handleOpen_ || waiters_ > 0) return;
  for (const auto &memory : memories_)
    if (memory.second.held) return;
  for (const auto &memory : memories_)
    cl_free_image_mem(handle_, memory.second.address, memory.first);
  memories_.clear();
  cl_close_camera(handle_);
  handleOpen_ = false;
  CameraLibrary::instance().cameraClosed();
}

// ---------------------------------------------------------------------------
// The image ring

void CameraCore::allocateRing() {
  // The memories are sized from the current AOI and the current colour mode's allocation bits; an
  // unknown mode is reported through check.
  const AoiRect area = aoi();
  const int mode = cl_color_mode(handle_, VEXO_GET_CURRENT);
  const ColorModeLayout *layout = colorModeLayout(mode);
  if (!layout) check(VEXO_INVALID_COLOR_FORMAT, name() + ": colour mode " + std::to_string(mode));
  std::vector<std::pair<int32_t, ImageMemory>> ring;
  try {
    for (int i = 0; i < bufferCount_; ++i) {
      ImageMemory memory;
      int32_t id = 0;
      check(cl_alloc_image_mem(handle_, area.width, area.height, layout->allocationBits,
                               &memory.address, &id),
            name() + ": image memory");
      // The memory goes into the local list right after allocation, so a later failing step still
      // frees it in the catch block.
      ring.emplace_back(id, memory);
      check(cl_inquire_image_mem(handle_, memory.address, id, &ring.back().second.width,
                                 &ring.back().second.height, &ring.back().second.bitsPerPixel,
                                 &ring.back().second.pitch),
            name() + ": image memory");
      check(cl_add_buffer(handle_, memory.address, id), name() + ": image ring");
      // Unlocking each memory right away makes it available for the camera to fill.
      cl_unlock_buffer(handle_, id, memory.address);
    }
    check(cl_init_image_queue(handle_, 0), name() + ": image queue");
  } catch (...) {
    cl_clear_buffers(handle_);
    for (const auto &memory : ring) cl_free_image_mem(handle_, memory.second.address, memory.first);
    throw;
  }
  // memories_ changes only after the whole ring and the queue succeed, so a failed allocation
  // leaves it untouched.
  std::lock_guard<std::mutex> lock(memoryMutex_);
  for (const auto &memory : ring) memories_[memory.first] = memory.second;
}

void CameraCore::releaseRing() {
  cl_clear_buffers(handle_);
  std::lock_guard<std::mutex> lock(memoryMutex_);
  for (auto it = memories_.begin(); it != memories_.end();) {
    it->second.inRing = false;
    // A held memory stays in the map, marked as out of the ring, so releaseBuffer frees it once
    // its frame is given back.
    if (it->second.held) {
      ++it;  // freed when its frame is given back
      continue;
    }
    cl_free_image_mem(handle_, it->second.address, it->first);
    it = memories_.erase(it);
  }
}

// Live capture is stopped around the swap and restarted only if it was running before.
void CameraCore::reallocateRing() {
  const bool wasLive = liveRunning();
  if (wasLive) stopLive();
  releaseRing();
  allocateRing();
  if (wasLive) startLive();
}

void CameraCore::releaseBuffer(int32_t id, char *address) {
  std::lock_guard<std::mutex> lock(memoryMutex_);
  auto memory = memories_.find(id);
  // An unknown id, a different address or a memory that is not held is ignored, so releasing the
  // same buffer twice does nothing the second time.
  if (memory == memories_.end() || memory->second.address != address || !memory->second.held)
    return;
  memory->second.held = false;
  if (!handleOpen_) return;
  // A removed camera refuses the unlock; it comes back with its queue reset.
  cl_unlock_buffer(handle_, id, address);
  // A memory that left the ring while a frame held it is freed now, because no ring will use it
  // again.
  if (!memory->second.inRing) {
    cl_free_image_mem(handle_, address, id);
    memories_.erase(memory);
  }
  // If this was the last held memory after close(), the handle closes here.
  closeHandleIfUnusedLocked();
}

// Lists each ring memory's address and byte size, pitch × height; for example, pitch 2048 and
// height 1000 give 2048000 bytes.
std::vector<std::pair<uintptr_t, size_t>> CameraCore::imageMemories() {
  std::lock_guard<std::mutex> lock(memoryMutex_);
  std::vector<std::pair<uintptr_t, size_t>> ring;
  for (const auto &memory : memories_)
    if (memory.second.inRing)
      ring.emplace_back(reinterpret_cast<uintptr_t>(memory.second.address),
                        size_t(memory.second.pitch) * size_t(memory.second.height));
  return ring;
}

void CameraCore::drainQueue() {
  // A zero-timeout poll unlocks every queued image; the loop is capped at four times the ring
  // size, for example 32 images for 8 buffers.
  for (int i = 0; i < 4 * bufferCount_; ++i) {
    char *address = nullptr;
    int32_t id = 0;
    if (cl_wait_for_next_image(handle_, 0, &address, &id) != VEXO_SUCCESS) return;
    cl_unlock_buffer(handle_, id, address);
  }
}

// ---------------------------------------------------------------------------
// Live capture and streams

bool CameraCore::liveRunning() {
  return cl_start_live(handle_, VEXO_GET_CURRENT) == 1;
}

void CameraCore::startLive() {
  check(cl_start_live(handle_, VEXO_DONT_WAIT), name() + ": starting live capture");
}

void CameraCore::stopLive() {
  check(cl_stop_live(handle_, VEXO_FORCE_VIDEO_STOP), name() + ": stopping live capture");
}

uint64_t CameraCore::startFrames() {
  std::lock_guard<std::mutex> op(opMutex_);
  allowIn({CameraState::Idle}, "frames()");
  // Frames left from an earlier stream are not this one's.
  if (liveRunning()) stopLive();
  drainQueue();
  startLive();
  // activeToken_ is stored last, after the state is Streaming; nextFrame calls with any other
  // token see the stream as ended.
  const uint64_t token = nextToken_++;
  {
    std::lock_guard<std::mutex> lock(memoryMutex_);
    state_ = CameraState::Streaming;
  }
  activeToken_.store(token);
  return token;
}

void CameraCore::stopStream(uint64_t token) {
  std::lock_guard<std::mutex> op(opMutex_);
  // A stale token is ignored, so stopping an ended stream, or stopping it twice, changes nothing.
  if (activeToken_.load() != token) return;
  activeToken_.store(0);
  std::optional<Error> failure;
  if (state() == CameraState::RunningSequence) {
    failure = restoreAfterRun();
  } else {
    try {
      if (liveRunning()) stopLive();
    } catch (const Error &error) {
      failure = error;
    }
  }
  drainQueue();
  {
    std::lock_guard<std::mutex> lock(memoryMutex_);
    // A close() that happened meanwhile keeps the state Closed.
    if (state_ != CameraState::Closed) state_ = CameraState::Idle;
  }
  if (failure) throw *failure;
}

std::shared_ptr<FrameData> CameraCore::nextFrame(uint64_t token, double timeoutSeconds,
                                                 const std::function<void()> &checkInterrupt) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // A negative timeout waits without end, in slices of kWaitSliceSeconds. Otherwise, for example,
  // 0.25 s gives slices of 100, 100 and 50 ms, then a Timeout error.
  const bool endless = timeoutSeconds < 0.0;
  for (;;) {
    // The token is checked on every slice, so stopStream or close() ends the wait with a Closed
    // error within one slice.
    if (activeToken_.load() != token)
      throw Error(ErrorKind::Closed, name() + ": the stream of frames has ended");
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    const double left = endless ? kWaitSliceSeconds : timeoutSeconds - waited;
    if (left <= 0.0) {
      const int mode = triggerMode();
      std::string hint;
      if (mode == VEXO_TRIGGER_SOFTWARE && state() == CameraState::Streaming)
        hint = " (trigger mode SOFTWARE: each frame needs a trigger())";
      throw Error(ErrorKind::Timeout,
                  name() + ": no frame within " + formatNumber(timeoutSeconds) + " s" + hint,
                  VEXO_TIMED_OUT);
    }
    // This rounds to the nearest millisecond; 0.0504 s left gives 50 ms.
    const auto sliceMs = uint32_t(std::min(left, kWaitSliceSeconds) * 1000.0 + 0.5);
    {
      std::lock_guard<std::mutex> lock(memoryMutex_);
      if (!handleOpen_ || state_ == CameraState::Closed)
        throw Error(ErrorKind::Closed, name() + ": the camera is closed");
      // The waiters_ count keeps closeHandleIfUnusedLocked from closing the handle while the
      // library wait below is using it.
      ++waiters_;
    }
    char *address = nullptr;
    int32_t id = 0;
    const int result = cl_wait_for_next_image(handle_, sliceMs, &address, &id);
    const double hostTime = secondsSinceEpoch();
    std::shared_ptr<FrameData> frame;
    {
      std::lock_guard<std::mutex> lock(memoryMutex_);
      --waiters_;
      if (result == VEXO_SUCCESS) {
        auto memory = memories_.find(id);
        // A frame is accepted only if it is a known memory at the same address, not already held,
        // and the camera is not closed; anything else is unlocked at once.
        if (memory != memories_.end() && memory->second.address == address &&
            !memory->second.held && state_ != CameraState::Closed) {
          memory->second.held = true;
          frame = std::make_shared<FrameData>();
          frame->pitch = memory->second.pitch;
          frame->width = memory->second.width;
          frame->height = memory->second.height;
          frame->bitsPerPixel = memory->second.bitsPerPixel;
        } else {
          cl_unlock_buffer(handle_, id, address);  // not a memory of this ring
        }
      }
      // A close() that happened during the wait can finish here, now that this waiter has left.
      closeHandleIfUnusedLocked();
    }
    if (frame) {
      // The hold exists before anything can fail, so the memory goes back.
      frame->hold = std::make_shared<BufferHold>(shared_from_this(), id, address);
      frame->hostTime = hostTime;
      VexoImageInfo info;
      std::memset(&info, 0, sizeof info);
      check(cl_get_image_info(handle_, id, &info, sizeof info), name() + ": image information");
      // The memory may be larger than the image; for example, a 1280-pixel-wide memory with image
      // info giving 640 yields width 640.
      frame->width = std::min(frame->width, int(info.width));
      frame->height = std::min(frame->height, int(info.height));
      frame->colorMode = info.color_mode;
      frame->frameNumber = info.frame_number;
      frame->timestampUs = info.timestamp_us;
      frame->exposureMs = info.exposure_ms;
      std::copy(std::begin(info.gain), std::end(info.gain), frame->gains);
      frame->aoiX = info.aoi_x;
      frame->aoiY = info.aoi_y;
      // A sequencer set is recorded only while a sequence runs and the library knows the set.
      if (state() == CameraState::RunningSequence &&
          info.sequencer_set != VEXO_SEQUENCER_SET_UNKNOWN)
        frame->sequencerSet = info.sequencer_set;
      return frame;
    }
    // A timed-out slice just leads to the next slice; any other error is reported through check.
    if (result != VEXO_SUCCESS && result != VEXO_TIMED_OUT)
      check(result, name() + ": waiting for a frame");
    // This runs only after a slice that gave no frame; it is where Ctrl-C and other signal
    // exceptions surface.
    checkInterrupt();
  }
}

void CameraCore::trigger() {
  // Only a closed camera is refused; the library call is made in any other state.
  throwIfClosed("trigger()");
  check(cl_force_trigger(handle_), name() + ": trigger");
}

}  // namespace vexo_py
