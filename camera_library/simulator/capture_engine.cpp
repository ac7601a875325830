// capture_engine.cpp - image memories, capture queue and the producer thread
// of one opened camera.
#include "capture_engine.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "color_layout.h"

namespace vexo_sim {

namespace {

constexpr int32_t kMaxMemorySide = 16384;
constexpr size_t kMaxMemoryBytes = size_t{1} << 29;  // 512 MiB per image memory
// How long cl_capture_frame(VEXO_WAIT) and cl_start_live(VEXO_WAIT) wait at
// least for their frame to start; a hardware-triggered capture waits this
// long for the trigger. A frame that has started is waited for until it is
// published: painting it is the simulator's own work, which a slow or busy
// machine (or a sanitizer) stretches far beyond a real camera's read-out,
// and a capture must not time out on it.
constexpr double kMinimumCaptureWaitMs = 4000.0;
// The outer bound of the wait for a started frame: nothing a camera does
// takes that long, so only a frame held back for good (a drawing in place
// that never ends) reaches it.
constexpr double kStartedFrameWaitMs = 60000.0;

bool isTriggerMode(int32_t mode) {
  return mode != VEXO_TRIGGER_OFF;
}

std::chrono::steady_clock::duration milliseconds(double ms) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::milli>(ms));
}

}  // namespace

CaptureEngine::CaptureEngine(SetupSource setupSource, FrameListener listener,
                             std::unique_ptr<FrameGenerator> generator)
    : setupSource_(std::move(setupSource)),
      listener_(std::move(listener)),
      generator_(std::move(generator)) {
  producer_ = std::thread([this] { produceLoop(); });
}

CaptureEngine::~CaptureEngine() {
  shutdown();
}

void CaptureEngine::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    live_ = false;
    scheduledFrames_.clear();
    armedCaptures_.clear();
  }
  changed_.notify_all();
  if (producer_.joinable() && producer_.get_id() != std::this_thread::get_id()) producer_.join();
}

// ---------------------------------------------------------------------------
// Image memories

ImageMemory *CaptureEngine::findLocked(int32_t id) {
  auto it = memories_.find(id);
  return it == memories_.end() ? nullptr : it->second.get();
}

void CaptureEngine::waitWhileWritingLocked(std::unique_lock<std::mutex> &lock,
                                           const ImageMemory *memory) {
  changed_.wait(lock, [memory] { return !memory->writing; });
}

int32_t CaptureEngine::allocate(int32_t width, int32_t height, int32_t bitsPerPixel, char **address,
                                int32_t *id) {
  if (!address || !id) return VEXO_NULL_POINTER;
  if (width <= 0 || height <= 0 || width > kMaxMemorySide || height > kMaxMemorySide)
    return VEXO_INVALID_PARAMETER;
  if (bitsPerPixel != 8 && bitsPerPixel != 15 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
      bitsPerPixel != 32)
    return VEXO_INVALID_PARAMETER;
  auto memory = std::make_unique<ImageMemory>();
  memory->width = width;
  memory->height = height;
  memory->bitsPerPixel = bitsPerPixel;
  memory->pitch = imageMemoryPitch(width, bitsPerPixel);
  const size_t bytes = static_cast<size_t>(memory->pitch) * static_cast<size_t>(height);
  if (bytes > kMaxMemoryBytes) return VEXO_OUT_OF_MEMORY;
  memory->pixels.reset(new (std::nothrow) uint8_t[bytes]());
  if (!memory->pixels) return VEXO_OUT_OF_MEMORY;
  memory->layoutMode = defaultColorModeForDepth(bitsPerPixel);

  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return VEXO_INVALID_HANDLE;
  memory->id = nextMemoryId_++;
  *address = memory->address();
  *id = memory->id;
  memories_[memory->id] = std::move(memory);
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::release(char *address, int32_t id) {
  std::unique_ptr<ImageMemory> doomed;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ImageMemory *memory = findLocked(id);
    if (!memory || !memory->matches(address)) return VEXO_INVALID_MEMORY_POINTER;
    // Neither a frame nor a drawing may be using it.
    changed_.wait(lock, [memory] { return !memory->writing && memory->drawers == 0; });
    if (activeId_ == id) activeId_ = 0;
    sequence_.erase(std::remove(sequence_.begin(), sequence_.end(), id), sequence_.end());
    readyQueue_.erase(std::remove(readyQueue_.begin(), readyQueue_.end(), id), readyQueue_.end());
    if (sequence_.empty()) queueMode_ = false;
    doomed = std::move(memories_[id]);
    memories_.erase(id);
  }
  changed_.notify_all();
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::activate(char *address, int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImageMemory *memory = findLocked(id);
  if (!memory || !memory->matches(address)) return VEXO_INVALID_MEMORY_POINTER;
  activeId_ = id;
  changed_.notify_all();
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::inquire(char *address, int32_t id, int32_t *width, int32_t *height,
                               int32_t *bitsPerPixel, int32_t *pitch) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImageMemory *memory = findLocked(id);
  if (!memory || !memory->matches(address)) return VEXO_INVALID_MEMORY_POINTER;
  if (width) *width = memory->width;
  if (height) *height = memory->height;
  if (bitsPerPixel) *bitsPerPixel = memory->bitsPerPixel;
  if (pitch) *pitch = memory->pitch;
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::activeMemory(void **address, int32_t *pitch) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImageMemory *memory = findLocked(activeId_);
  if (!memory) {
    if (address) *address = nullptr;
    return VEXO_NO_ACTIVE_IMG_MEM;
  }
  if (address) *address = memory->address();
  if (pitch) *pitch = memory->pitch;
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::imageInfo(int32_t id, VexoImageInfo *info) {
  std::unique_lock<std::mutex> lock(mutex_);
  ImageMemory *memory = findLocked(id);
  if (!memory) return VEXO_INVALID_MEMORY_POINTER;
  if (!memory->hasFrame) return VEXO_IMAGE_NOT_PRESENT;
  *info = memory->info;
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::beginDrawing(int32_t id, int32_t currentColorMode, Drawing *drawing) {
  std::unique_lock<std::mutex> lock(mutex_);
  ImageMemory *memory = findLocked(id == 0 ? activeId_ : id);
  if (!memory) return id == 0 ? VEXO_NO_ACTIVE_IMG_MEM : VEXO_INVALID_MEMORY_POINTER;
  waitWhileWritingLocked(lock, memory);
  drawing->width = memory->width;
  drawing->height = memory->height;
  if (memory->hasFrame && memory->layoutMode == VEXO_CM_RGBA8_PACKED &&
      memory->bitsPerPixel == 32) {
    // The camera wrote B, G, R, 0: the drawing's own layout.
    ++memory->drawers;
    drawing->pixels = memory->pixels.get();
    drawing->pitch = memory->pitch;
    drawing->memoryInPlace = memory->id;
    return VEXO_SUCCESS;
  }
  // What the bytes mean: the mode of the last frame written into the memory;
  // for a memory that never got a frame (filled by the caller), the current
  // mode when its depth fits, else the usual mode of that depth.
  int32_t mode = memory->layoutMode;
  if (!memory->hasFrame)
    mode = colorModeBitsPerPixel(currentColorMode) == memory->bitsPerPixel
               ? currentColorMode
               : defaultColorModeForDepth(memory->bitsPerPixel);
  const size_t bytes = static_cast<size_t>(memory->width) * memory->height * 4;
  DrawingBuffer &buffer = drawing->buffer;
  buffer = std::move(drawingBuffer_);
  drawingBuffer_ = DrawingBuffer();
  if (buffer.capacity < bytes) {
    // Every byte is written by the conversion: no need to clear it.
    buffer.bytes.reset(new uint8_t[bytes]);
    buffer.capacity = bytes;
  }
  convertToBgrx(memory->pixels.get(), memory->width, memory->height, memory->pitch, mode,
                buffer.bytes.get());
  drawing->pixels = buffer.bytes.get();
  drawing->pitch = memory->width * 4;
  drawing->memoryInPlace = 0;
  return VEXO_SUCCESS;
}

void CaptureEngine::endDrawing(Drawing *drawing) {
  bool lastInPlaceDrawingEnded = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (drawing->memoryInPlace != 0) {
      // The memory cannot go while it is drawn (release waits).
      if (ImageMemory *memory = findLocked(drawing->memoryInPlace))
        lastInPlaceDrawingEnded = --memory->drawers == 0;
    } else if (drawing->buffer.capacity > drawingBuffer_.capacity) {
      drawingBuffer_ = std::move(drawing->buffer);
    }
    drawing->pixels = nullptr;
    drawing->memoryInPlace = 0;
  }
  // Waiters look only for a memory no longer drawn in place (a frame for
  // it, its release): a converted drawing changes nothing they wait for,
  // and waking the producer for it would cost a thread switch per drawing
  // (a magnifier drawn at every mouse move).
  if (lastInPlaceDrawingEnded) changed_.notify_all();
}

// ---------------------------------------------------------------------------
// Capture queue

int32_t CaptureEngine::addBuffer(char *address, int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImageMemory *memory = findLocked(id);
  if (!memory || !memory->matches(address)) return VEXO_INVALID_MEMORY_POINTER;
  if (memory->inSequence) return VEXO_CANT_ADD_TO_SEQUENCE;
  memory->inSequence = true;
  memory->locked = false;
  sequence_.push_back(id);
  changed_.notify_all();
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::clearBuffers() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (int32_t id : sequence_) {
    ImageMemory *memory = findLocked(id);
    waitWhileWritingLocked(lock, memory);
    memory->inSequence = false;
    memory->locked = false;
  }
  sequence_.clear();
  readyQueue_.clear();
  nextSequenceIndex_ = 0;
  queueMode_ = false;
  changed_.notify_all();
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::initQueue(int32_t mode) {
  if (mode != 0) return VEXO_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mutex_);
  if (sequence_.empty()) return VEXO_SEQUENCE_LIST_EMPTY;
  queueMode_ = true;
  readyQueue_.clear();
  changed_.notify_all();
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::waitForNextImage(uint32_t timeoutMs, char **address, int32_t *id) {
  if (!address || !id) return VEXO_NULL_POINTER;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!queueMode_) return VEXO_INVALID_MODE;
  const uint64_t stopsBefore = liveStops_;
  const bool ready = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return stopping_ || !present_ || !queueMode_ || !readyQueue_.empty() ||
           liveStops_ != stopsBefore;
  });
  if (stopping_) return VEXO_INVALID_HANDLE;
  if (!present_) return VEXO_CAMERA_NOT_PRESENT;  // pulled out while waiting
  if (!ready || readyQueue_.empty()) return VEXO_TIMED_OUT;
  const int32_t filled = readyQueue_.front();
  readyQueue_.pop_front();
  *id = filled;
  *address = findLocked(filled)->address();
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::unlockBuffer(int32_t id, char *address) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImageMemory *memory = findLocked(id);
  if (!memory || !memory->matches(address)) return VEXO_INVALID_MEMORY_POINTER;
  memory->locked = false;
  readyQueue_.erase(std::remove(readyQueue_.begin(), readyQueue_.end(), id), readyQueue_.end());
  changed_.notify_all();
  return VEXO_SUCCESS;
}

// ---------------------------------------------------------------------------
// Capture

bool CaptureEngine::hasDestinationLocked() const {
  return !sequence_.empty() || memories_.count(activeId_) != 0;
}

int32_t CaptureEngine::startLive(int32_t wait) {
  if (wait != VEXO_DONT_WAIT && wait != VEXO_WAIT) return VEXO_INVALID_PARAMETER;
  const FrameSetup setup = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    return setupSource_();
  }();
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) return VEXO_INVALID_HANDLE;
  if (!present_) return VEXO_CAMERA_NOT_PRESENT;
  if (!hasDestinationLocked()) return VEXO_NO_ACTIVE_IMG_MEM;
  if (!live_) {
    live_ = true;
    nextFreeRunFrame_ = Clock::now() + milliseconds(setup.exposureMs);
    changed_.notify_all();
  }
  if (wait == VEXO_WAIT && !isTriggerMode(setup.triggerMode)) {
    const uint64_t before = framesDelivered_;
    const auto delivered = [&] { return stopping_ || framesDelivered_ > before; };
    const double waitMs = std::max(kMinimumCaptureWaitMs, 3.0 * setup.framePeriodMs);
    if (!changed_.wait_for(lock, milliseconds(waitMs), delivered)) {
      if (!framesInFlight_) return VEXO_TIMED_OUT;
      changed_.wait_for(lock, milliseconds(kStartedFrameWaitMs),
                        [&] { return delivered() || !framesInFlight_; });
      if (!delivered()) return VEXO_TIMED_OUT;
    }
  }
  return VEXO_SUCCESS;
}

int32_t CaptureEngine::stopLive() {
  std::lock_guard<std::mutex> lock(mutex_);
  live_ = false;
  ++liveStops_;
  dropTriggeredFramesLocked();
  changed_.notify_all();
  return VEXO_SUCCESS;
}

void CaptureEngine::scheduleLocked(Clock::time_point due, uint64_t ticket) {
  scheduledFrames_.push_back({due, ticket, nextScheduledSerial_++});
}

void CaptureEngine::dropTriggeredFramesLocked() {
  scheduledFrames_.erase(std::remove_if(scheduledFrames_.begin(), scheduledFrames_.end(),
                                        [](const ScheduledFrame &f) { return f.ticket == 0; }),
                         scheduledFrames_.end());
}

bool CaptureEngine::isLive() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

int32_t CaptureEngine::captureFrame(int32_t wait) {
  if (wait != VEXO_DONT_WAIT && wait != VEXO_WAIT) return VEXO_INVALID_PARAMETER;
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) return VEXO_INVALID_HANDLE;
  if (!present_) return VEXO_CAMERA_NOT_PRESENT;
  if (!hasDestinationLocked()) return VEXO_NO_ACTIVE_IMG_MEM;
  const FrameSetup setup = setupSource_();
  // A single capture ends live capture, as on the camera.
  live_ = false;
  dropTriggeredFramesLocked();
  const uint64_t ticket = nextTicket_++;
  if (setup.triggerMode == VEXO_TRIGGER_OFF || setup.triggerMode == VEXO_TRIGGER_SOFTWARE) {
    scheduleLocked(Clock::now() + milliseconds(setup.exposureMs), ticket);
  } else {
    armedCaptures_.push_back(ticket);  // the frame comes with the next trigger
  }
  changed_.notify_all();
  if (wait != VEXO_WAIT) return VEXO_SUCCESS;

  const double waitMs = std::max(kMinimumCaptureWaitMs, 3.0 * setup.framePeriodMs);
  const auto ended = [&] { return stopping_ || !present_ || finishedTicket_ >= ticket; };
  bool done = changed_.wait_for(lock, milliseconds(waitMs), ended);
  // Started in time: the frame is on its way (see kMinimumCaptureWaitMs).
  if (!done && startedTicket_ == ticket)
    done = changed_.wait_for(lock, milliseconds(kStartedFrameWaitMs), ended);
  if (stopping_) return VEXO_INVALID_HANDLE;
  if (finishedTicket_ >= ticket) return finishedTicket_ == ticket ? finishedResult_ : VEXO_SUCCESS;
  // Timed out or pulled out: the capture is abandoned.
  armedCaptures_.erase(std::remove(armedCaptures_.begin(), armedCaptures_.end(), ticket),
                       armedCaptures_.end());
  scheduledFrames_.erase(
      std::remove_if(scheduledFrames_.begin(), scheduledFrames_.end(),
                     [ticket](const ScheduledFrame &f) { return f.ticket == ticket; }),
      scheduledFrames_.end());
  return done ? VEXO_CAMERA_NOT_PRESENT : VEXO_TIMED_OUT;
}

int32_t CaptureEngine::forceTrigger() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return VEXO_INVALID_HANDLE;
  if (!present_) return VEXO_CAMERA_NOT_PRESENT;
  const FrameSetup setup = setupSource_();
  if (!isTriggerMode(setup.triggerMode)) return VEXO_TRIGGER_NOT_ACTIVATED;
  uint64_t ticket = 0;
  if (!armedCaptures_.empty()) {
    ticket = armedCaptures_.front();
    armedCaptures_.pop_front();
  } else if (!live_) {
    return VEXO_NO_SUCCESS;  // nothing waits for a trigger
  }
  scheduleLocked(Clock::now() + milliseconds(setup.exposureMs), ticket);
  changed_.notify_all();
  return VEXO_SUCCESS;
}

void CaptureEngine::wake() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

bool CaptureEngine::powerOff() {
  bool wasLive = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    present_ = false;
    wasLive = live_;
    live_ = false;
    scheduledFrames_.clear();
    armedCaptures_.clear();
  }
  changed_.notify_all();
  return wasLive;
}

void CaptureEngine::powerOn() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    present_ = true;
    nextFreeRunFrame_ = Clock::now();
  }
  changed_.notify_all();
}

void CaptureEngine::injectTransferError() {
  std::lock_guard<std::mutex> lock(mutex_);
  transferErrorPending_ = true;
}

// ---------------------------------------------------------------------------
// The producer

ImageMemory *CaptureEngine::destinationLocked() {
  if (!sequence_.empty()) {
    // The next buffer of the sequence that is not locked, in ring order.
    for (size_t tried = 0; tried < sequence_.size(); ++tried) {
      const size_t index = (nextSequenceIndex_ + tried) % sequence_.size();
      ImageMemory *memory = findLocked(sequence_[index]);
      if (memory && !memory->locked) {
        nextSequenceIndex_ = (index + 1) % sequence_.size();
        return memory;
      }
    }
    return nullptr;  // every buffer is locked: the frame is lost
  }
  return findLocked(activeId_);
}

CaptureEngine::FrameInFlight CaptureEngine::startFrameLocked(std::unique_lock<std::mutex> &lock,
                                                             const FrameSetup &setup) {
  FrameInFlight frame;
  ++framesInFlight_;
  ImageMemory *memory = destinationLocked();
  if (memory && memory->drawers > 0) {
    // Drawn in place right now: the frame waits until the drawing ends, so
    // that no drawing shows parts of two frames.
    const int32_t id = memory->id;
    changed_.wait(lock, [this, id] {
      const ImageMemory *m = findLocked(id);
      return stopping_ || !m || m->drawers == 0;
    });
    // A camera closing meanwhile writes nothing into a memory still drawn.
    memory = stopping_ ? nullptr : findLocked(id);
  }
  frame.request = setup.request;
  frame.request.frameNumber = ++frameNumber_;
  if (!memory) {
    // No free buffer: the frame is dropped without notice, unless it is
    // reported lost on its way anyway.
    frame.dropped = !transferErrorPending_;
    return frame;
  }
  // A frame already known to be lost leaves the memory as it is.
  if (transferErrorPending_) return frame;
  FrameRequest &request = frame.request;
  request.pitch = memory->pitch;
  // A memory smaller than the image gets the part that fits.
  const int32_t bytesPerPixel = (request.bitsPerPixel + 7) / 8;
  request.width = std::min(request.width, memory->pitch / std::max(1, bytesPerPixel));
  request.height = std::min(request.height, memory->height);
  // The memory belongs to the frame until it is published or abandoned:
  // drawings, release and cl_clear_buffers wait for it.
  memory->writing = true;
  frame.memoryId = memory->id;
  lock.unlock();
  generator_->render(request, memory->pixels.get());
  lock.lock();
  return frame;
}

void CaptureEngine::abandonFrameLocked(const FrameInFlight &frame) {
  // The frame never happened: its number goes to the next one. The memory
  // keeps the pixels written so far, its info still describes its last
  // frame.
  --framesInFlight_;
  --frameNumber_;
  if (ImageMemory *memory = findLocked(frame.memoryId)) memory->writing = false;
  changed_.notify_all();
}

void CaptureEngine::publishFrameLocked(std::unique_lock<std::mutex> &lock,
                                       const FrameInFlight &frame, const FrameSetup &setup,
                                       Clock::time_point timestamp, uint64_t ticket) {
  --framesInFlight_;
  ImageMemory *memory = frame.memoryId != 0 ? findLocked(frame.memoryId) : nullptr;
  if (memory) memory->writing = false;
  int32_t event = VEXO_EVENT_FRAME;
  if (transferErrorPending_) {
    transferErrorPending_ = false;
    event = VEXO_EVENT_TRANSFER_FAILED;
  } else if (memory) {
    const FrameRequest &request = frame.request;
    memory->hasFrame = true;
    memory->layoutMode = request.colorMode;
    VexoImageInfo &info = memory->info;
    info = VexoImageInfo{};
    info.frame_number = request.frameNumber;
    info.timestamp_us = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(timestamp - openedAt_).count());
    info.width = request.width;
    info.height = request.height;
    info.color_mode = request.colorMode;
    info.bits_per_pixel = request.bitsPerPixel;
    info.exposure_ms = setup.exposureMs;
    for (int i = 0; i < kGainCount; ++i) info.gain[i] = setup.gain[i];
    info.aoi_x = setup.aoiX;
    info.aoi_y = setup.aoiY;
    info.trigger_mode = setup.triggerMode;
    info.sequencer_set = static_cast<uint8_t>(request.sequencerSet);
    if (queueMode_ && memory->inSequence) {
      memory->locked = true;
      readyQueue_.push_back(memory->id);
    }
  } else {
    // No free buffer: the frame is dropped without notice; a single capture
    // waiting for it learns why.
    if (ticket != 0) {
      finishedTicket_ = ticket;
      finishedResult_ = VEXO_SEQUENCE_BUF_ALREADY_LOCKED;
    }
    changed_.notify_all();
    return;
  }
  if (event == VEXO_EVENT_FRAME) ++framesDelivered_;
  if (ticket != 0) {
    finishedTicket_ = ticket;
    finishedResult_ = event == VEXO_EVENT_FRAME ? VEXO_SUCCESS : VEXO_TRANSFER_ERROR;
  }
  changed_.notify_all();
  lock.unlock();
  listener_(event);
  lock.lock();
}

void CaptureEngine::produceScheduledFrameLocked(std::unique_lock<std::mutex> &lock,
                                                const FrameSetup &setup) {
  // The exposure has started (at the trigger or the capture call): the
  // camera reads its sensor out into the memory by itself while the
  // exposure runs, so the frame is painted now and published when the
  // exposure ends (or when the painting ends, if that is later).
  const ScheduledFrame scheduled = scheduledFrames_.front();
  const auto stillWanted = [this, &scheduled] {
    return !stopping_ && present_ && !scheduledFrames_.empty() &&
           scheduledFrames_.front().serial == scheduled.serial;
  };
  startedTicket_ = scheduled.ticket;
  const FrameInFlight frame = startFrameLocked(lock, setup);
  if (stillWanted() && !frame.dropped)
    changed_.wait_until(lock, scheduled.due, [&] { return !stillWanted(); });
  // Stopped, pulled out, closed or abandoned meanwhile: not delivered.
  if (!stillWanted()) {
    abandonFrameLocked(frame);
    return;
  }
  scheduledFrames_.pop_front();
  publishFrameLocked(lock, frame, setup, scheduled.due, scheduled.ticket);
}

void CaptureEngine::produceLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const FrameSetup setup = setupSource_();
    const bool freeRun = live_ && present_ && setup.triggerMode == VEXO_TRIGGER_OFF;
    Clock::time_point due = Clock::time_point::max();
    bool fromSchedule = false;
    if (present_ && !scheduledFrames_.empty()) {
      due = scheduledFrames_.front().due;
      fromSchedule = true;
    }
    if (freeRun && nextFreeRunFrame_ < due) {
      due = nextFreeRunFrame_;
      fromSchedule = false;
    }
    if (due == Clock::time_point::max()) {
      changed_.wait(lock);
      continue;
    }
    if (fromSchedule) {
      // Its exposure runs already: it starts at once.
      produceScheduledFrameLocked(lock, setup);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (now < due) {
      // Woken early by any change; the loop then looks again.
      changed_.wait_until(lock, due);
      continue;
    }
    // The next free-run frame one period after this one; a late producer
    // does not try to catch up. A free-run frame is painted when its
    // exposure has ended.
    nextFreeRunFrame_ = std::max(due + milliseconds(setup.framePeriodMs), now);
    const FrameInFlight frame = startFrameLocked(lock, setup);
    publishFrameLocked(lock, frame, setup, due, 0);
  }
}

}  // namespace vexo_sim
