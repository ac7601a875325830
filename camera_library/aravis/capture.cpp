// capture.cpp - capture into the image memories: the stream, the frame
// thread, live and single capture, triggers.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "camera_internal.h"
#include "pixel_convert.h"

namespace vexo_arv {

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
    startFromLargestPacket();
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
  streamBuffers_ = streamBuffers(payload);
  if (ARV_IS_GV_STREAM(stream_)) {
    // A receive socket that holds the frames of the slack, so a busy host
    // does not drop packets the camera will not send again (the kernel caps
    // it at its own maximum).
    const guint64 socketBytes = std::min<guint64>(
        static_cast<guint64>(payload) * static_cast<guint64>(streamBuffers_), 64u << 20);
    g_object_set(stream_, "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_FIXED, "socket-buffer-size",
                 static_cast<gint>(socketBytes), nullptr);
  }
  // Frames go straight into the caller's memories when every target holds
  // the camera's frame byte for byte; otherwise they are copied. A queue
  // whose ring is shorter than the stream's slack is copied too: its
  // memories go back to the stream only when the reader gives them back,
  // so a late reader would leave the camera without buffers.
  const Geometry g = region();
  std::vector<ImageMemory *> targets;
  if (!ring_.empty()) {
    for (int32_t id : ring_)
      if (ImageMemory *m = memoryById(id)) targets.push_back(m);
  } else if (ImageMemory *m = memoryById(activeId_)) {
    targets.push_back(m);
  }
  direct_ = !targets.empty() && isPassThrough(pixelFormat_, colorMode_) &&
            !(queueMode_ && !ring_.empty() && static_cast<int>(targets.size()) < streamBuffers_) &&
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
    for (int i = 0; i < streamBuffers_; ++i)
      arv_stream_push_buffer(stream_, arv_buffer_new(payload, nullptr));
  }
  stopFrames_ = std::make_shared<std::atomic<bool>>(false);
  frameThread_ =
      std::thread([this, stream = stream_, stop = stopFrames_] { frameLoop(stream, stop); });
  // TLParamsLocked tells cameras that have it that the transport
  // parameters are fixed while the stream runs.
  if (has("TLParamsLocked")) setInt("TLParamsLocked", 1);
  acquiring_ = true;
  setFollower_.restarted();
  ErrorSlot startError;
  const bool startable = writable("AcquisitionStart");
  if (startable) arv_camera_start_acquisition(camera_, startError.out());
  if (startable && !startError) return VEXO_SUCCESS;
  // A start the camera refused leaves nothing running: a later start
  // starts again from the beginning.
  const std::string reason =
      startable ? "AcquisitionStart: " + startError.message() : takeFailureReason();
  const int32_t result = startable ? VEXO_IO_REQUEST_FAILED : writeFailure();
  cameraStopped_ = true;  // nothing to stop on the camera
  stopAcquisition(lock);
  setFailureReason(reason);
  return result;
}

// Aravis keeps the camera's packet size when a test packet of that size
// arrives, so a camera that boots at 1500 bytes would stay there on a link
// that carries jumbo frames, with six times the packets to receive. The
// search starts from the largest the route to the camera allows (its MTU,
// at most kLargestPacketBytes) and goes down from there when the test
// packet does not arrive.
void Camera::startFromLargestPacket() {
  GSocketAddress *address = arv_gv_device_get_device_address(ARV_GV_DEVICE(device_));
  if (!address || !G_IS_INET_SOCKET_ADDRESS(address)) return;
  gchar *text =
      g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address)));
  const int mtu = routeMtuTo(text ? text : "");
  g_free(text);
  gint64 lowest = 0, highest = 0;
  ErrorSlot boundsError;
  arv_camera_get_integer_bounds(camera_, "GevSCPSPacketSize", &lowest, &highest, boundsError.out());
  ErrorSlot incrementError;
  const gint64 increment = std::max<gint64>(
      1, arv_camera_get_integer_increment(camera_, "GevSCPSPacketSize", incrementError.out()));
  if (mtu <= 0 || boundsError) return;
  gint64 size = std::min<gint64>({highest, mtu, kLargestPacketBytes});
  size = lowest + (size - lowest) / increment * increment;
  ErrorSlot currentError;
  if (size <= static_cast<gint64>(arv_camera_gv_get_packet_size(camera_, currentError.out())))
    return;
  ErrorSlot setError;
  arv_camera_gv_set_packet_size(camera_, static_cast<gint>(size), setError.out());
}

int Camera::streamBuffers(guint payload) {
  double fps = 0;
  if (!getFloat("AcquisitionFrameRate", &fps) || !(fps > 0)) fps = 0;
  const int forSlack = static_cast<int>(std::ceil(fps * kStreamSlackSeconds));
  const int affordable = static_cast<int>(kStreamSpareBytes / std::max<guint>(payload, 1));
  return std::max(kCopyBuffers, std::min(forSlack, affordable));
}

void Camera::forcedTriggerEvent(ForcedTriggerEvent event) {
  forcedTrigger_ = nextForcedTrigger(forcedTrigger_, event);
}

void Camera::restoreTriggerLine() {
  if (!lineOwed(forcedTrigger_) || !camera_ || lost_) return;
  forcedTriggerEvent(switchTriggerSource(triggerLine_.c_str()) ? ForcedTriggerEvent::SwitchedToLine
                                                               : ForcedTriggerEvent::SwitchFailed);
}

// A camera takes a new trigger source only with the trigger mode off, and
// an acquiring camera whose trigger mode is off runs free: a frame it
// starts during the few writes arrives as if triggered. So the camera stops
// acquiring for the change (the stream stays up) and starts again after
// whenever its frames are wanted (live, or a capture waiting), also when an
// earlier switch left it stopped.
bool Camera::switchTriggerSource(const char *source) {
  const bool wanted = acquiring_ && (live_ || pendingCaptures_ > 0);
  if (acquiring_ && !cameraStopped_) {
    if (!execute("AcquisitionStop")) return false;
    cameraStopped_ = true;
  }
  const bool written = writeTrigger(source, nullptr, true);
  if (wanted && cameraStopped_) {
    // A refused start leaves the camera stopped: the next switch, capture
    // or start starts it.
    if (!execute("AcquisitionStart")) return false;
    cameraStopped_ = false;
    setFollower_.restarted();
  }
  return written;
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
  if (!acquiring_) {
    restoreTriggerLine();
    return;
  }
  acquiring_ = false;
  // A lost camera is not written to: each write would wait out Aravis's
  // retries for an answer that cannot come.
  const bool reachable = camera_ && !lost_;
  ErrorSlot error;
  if (reachable && !cameraStopped_) arv_camera_stop_acquisition(camera_, error.out());
  cameraStopped_ = false;
  // The camera has stopped: the line goes back without a pause of its own.
  restoreTriggerLine();
  if (reachable && has("TLParamsLocked")) setInt("TLParamsLocked", 0);
  // This run's thread and stream leave the camera at once, so that a start
  // while the thread winds down gets its own.
  std::thread thread = std::move(frameThread_);
  ArvStream *stream = stream_;
  stream_ = nullptr;
  for (const WaitingFrame &w : waiting_) g_object_unref(w.buffer);
  waiting_.clear();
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
  if (arv_buffer_get_status(buffer) != ARV_BUFFER_STATUS_SUCCESS) {
    // Its block id may not have arrived: the next complete frame's id
    // counts this one among the frames the camera took.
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
  // Every frame the camera took moves the sequence on, delivered or not.
  const int32_t set = readSequencerSet(buffer);
  ++frameCounter_;
  if (!wanted) {
    giveBack();
    return;
  }
  ImageMemory *target = directBuffer ? own : nextTarget();
  if (!target) {
    // Every memory is locked. In a queue the frame waits in the stream's
    // buffer for the reader to give one back, while the stream keeps
    // enough buffers of its own; otherwise it is lost.
    if (!directBuffer && queueMode_ && !ring_.empty() && stream_ &&
        static_cast<int>(waiting_.size()) < streamBuffers_ - 2) {
      waiting_.push_back({buffer, frameCounter_, set});
      return;
    }
    giveBack();
    return;
  }
  fill(target, buffer, frameCounter_, set);
  giveBack();
  restoreTriggerLine();
}

void Camera::fill(ImageMemory *target, ArvBuffer *buffer, uint64_t number, int32_t set) {
  const int width = arv_buffer_get_image_width(buffer);
  const int height = arv_buffer_get_image_height(buffer);
  if (!direct_) {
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
  info.frame_number = number;
  info.timestamp_us = arv_buffer_get_timestamp(buffer) / 1000;
  info.width = std::min(width, target->width);
  info.height = std::min(height, target->height);
  info.color_mode = colorMode_;
  info.bits_per_pixel = target->bitsPerPixel;
  const SequenceValues values = valuesOfSet(set);
  info.exposure_ms = values.exposureMs;
  std::memcpy(info.gain, values.gain, sizeof(info.gain));
  info.aoi_x = values.aoiX;
  info.aoi_y = values.aoiY;
  info.trigger_mode = triggerMode_;
  info.sequencer_set = static_cast<uint8_t>(set);
  target->filled = true;
  if (queueMode_ && !ring_.empty()) {
    target->locked = true;
    ready_.push_back(target->id);
  }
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

// The values a frame of `set` was taken with: while the sequence runs, the
// features it switches come from the set as it was stored (the camera
// applies them per frame; the library's copy of the camera's own values
// does not follow); the others are the camera's own.
SequenceValues Camera::valuesOfSet(int32_t set) const {
  SequenceValues values = cached_;
  if (!sequencerRunning_ || set < 0 || static_cast<size_t>(set) >= sequence_.sets.size())
    return values;
  const SequenceSet &stored = sequence_.sets[static_cast<size_t>(set)];
  if (!stored.stored) return values;
  const uint32_t features = sequence_.enabledFeatures;
  if (features & VEXO_SEQ_FEATURE_EXPOSURE) values.exposureMs = stored.values.exposureMs;
  if (features & VEXO_SEQ_FEATURE_GAIN)
    std::memcpy(values.gain, stored.values.gain, sizeof(values.gain));
  if (features & VEXO_SEQ_FEATURE_AOI_OFFSET_X) values.aoiX = stored.values.aoiX;
  if (features & VEXO_SEQ_FEATURE_AOI_OFFSET_Y) values.aoiY = stored.values.aoiY;
  return values;
}

void Camera::fillFromWaiting(ImageMemory *memory) {
  if (waiting_.empty() || direct_ || !stream_ || memory->locked ||
      std::find(ring_.begin(), ring_.end(), memory->id) == ring_.end())
    return;
  const WaitingFrame w = waiting_.front();
  waiting_.pop_front();
  fill(memory, w.buffer, w.number, w.set);
  arv_stream_push_buffer(stream_, w.buffer);
}

// The set a frame was taken with: from the frame's chunk data where the
// camera sends it; otherwise the library follows the sequence itself from
// the start set along the stored paths, by the frames the block ids say
// the camera took (set_follower.h). Reading SequencerSetActive here would
// be wrong (cameras move it on when a frame ends) and would cost a
// register read per frame.
int32_t Camera::readSequencerSet(ArvBuffer *buffer) {
  if (!sequencerRunning_) return 0;
  const int32_t expected = setFollower_.frame(arv_buffer_get_frame_id(buffer));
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
  setFollower_.restarted();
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
    if (!writeTrigger(source.c_str(), activation, mode != VEXO_TRIGGER_OFF)) return writeFailure();
    triggerMode_ = mode;
    forcedTriggerEvent(ForcedTriggerEvent::ModeWritten);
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
  if (switchBeforeTrigger(forcedTrigger_)) {
    const bool switched = switchTriggerSource("Software");
    forcedTriggerEvent(switched ? ForcedTriggerEvent::SwitchedToSoftware
                                : ForcedTriggerEvent::SwitchFailed);
    if (!switched) return writeFailure();
  }
  if (execute("TriggerSoftware")) return VEXO_SUCCESS;
  // No frame comes for this trigger: the line goes back now, and the
  // answer is the refused trigger's.
  const int32_t failure = writeFailure();
  const std::string reason = takeFailureReason();
  restoreTriggerLine();
  setFailureReason(reason);
  return failure;
}

}  // namespace vexo_arv
