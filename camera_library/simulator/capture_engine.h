// capture_engine.h - the image memories of one opened camera and the
// producer thread that fills them: live capture in free run at the frame
// rate, one frame per trigger in the trigger modes, single captures, the
// capture queue (cl_add_buffer ... cl_unlock_buffer).
//
// Every public function may be called from any thread. The producer asks
// the camera for its FrameSetup once per frame (through the setup source,
// called with the engine's mutex held: the source must not call back into
// the engine) and paints with the FrameGenerator outside the mutex. The
// frame listener is called without the engine's mutex held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frame_generator.h"
#include "image_memory.h"
#include "simulated_camera.h"

namespace vexo_sim {

class CaptureEngine {
 public:
  using SetupSource = std::function<FrameSetup()>;
  // Told VEXO_EVENT_FRAME after a frame was stored, VEXO_EVENT_TRANSFER_FAILED
  // after a frame was lost to a transfer error.
  using FrameListener = std::function<void(int32_t event)>;

  CaptureEngine(SetupSource setupSource, FrameListener listener,
                std::unique_ptr<FrameGenerator> generator);
  ~CaptureEngine();
  CaptureEngine(const CaptureEngine &) = delete;
  CaptureEngine &operator=(const CaptureEngine &) = delete;

  // Stops the producer and wakes every waiting caller; later calls fail with
  // VEXO_INVALID_HANDLE. Called when the camera closes.
  void shutdown();

  // Image memories.
  int32_t allocate(int32_t width, int32_t height, int32_t bitsPerPixel, char **address,
                   int32_t *id);
  int32_t release(char *address, int32_t id);
  int32_t activate(char *address, int32_t id);
  int32_t inquire(char *address, int32_t id, int32_t *width, int32_t *height, int32_t *bitsPerPixel,
                  int32_t *pitch);
  int32_t activeMemory(void **address, int32_t *pitch);
  int32_t imageInfo(int32_t id, VexoImageInfo *info);
  // 32-bit pixels for drawing, in a buffer the engine keeps for the next
  // drawing, so that drawing a frame neither allocates nor clears
  // frame-sized memory each time.
  struct DrawingBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
  };
  // What cl_render_image draws: a memory whose frame is already blue, green,
  // red, unused (32-bit BGRA of the camera) is drawn in place, and a frame
  // into it waits until the drawing ends; any other is converted into a
  // buffer.
  struct Drawing {
    const uint8_t *pixels = nullptr;
    int32_t width = 0, height = 0, pitch = 0;
    int32_t memoryInPlace = 0;  // the memory drawn in place, or 0
    DrawingBuffer buffer;       // the conversion otherwise
  };
  // Prepares the drawing of memory `id` (0 = the active one); every
  // successful call is followed by endDrawing.
  int32_t beginDrawing(int32_t id, int32_t currentColorMode, Drawing *drawing);
  void endDrawing(Drawing *drawing);

  // The capture queue.
  int32_t addBuffer(char *address, int32_t id);
  int32_t clearBuffers();
  int32_t initQueue(int32_t mode);
  int32_t waitForNextImage(uint32_t timeoutMs, char **address, int32_t *id);
  int32_t unlockBuffer(int32_t id, char *address);

  // Capture.
  int32_t startLive(int32_t wait);
  int32_t stopLive();
  bool isLive() const;
  int32_t captureFrame(int32_t wait);
  int32_t forceTrigger();

  // The camera's settings changed: the producer looks at them again (a new
  // trigger mode or frame rate takes effect at once).
  void wake();

  // The camera was pulled out: capture stops, live capture included, and
  // frames in flight are not delivered; waits end with "not present".
  // Returns whether live capture was on. The memories stay.
  bool powerOff();
  // The camera is back: capture runs again (live capture stays off).
  void powerOn();
  // The next frame is lost and reported as a transfer failure.
  void injectTransferError();

 private:
  using Clock = std::chrono::steady_clock;

  void produceLoop();
  // Under mutex_: the memory the next frame goes to, or null.
  ImageMemory *destinationLocked();
  ImageMemory *findLocked(int32_t id);
  bool hasDestinationLocked() const;
  void waitWhileWritingLocked(std::unique_lock<std::mutex> &lock, const ImageMemory *memory);
  // A frame between the start of its exposure and its publication: the
  // memory it was painted into (0: none), what was painted, and whether it
  // found no free buffer (dropped).
  struct FrameInFlight {
    int32_t memoryId = 0;
    FrameRequest request;
    bool dropped = false;
  };
  // Under mutex_: the start of a frame taken with `setup`: picks its memory
  // (marked being written until the frame is published or abandoned), waits
  // for drawings of it in place and paints it; unlocks around the painting.
  FrameInFlight startFrameLocked(std::unique_lock<std::mutex> &lock, const FrameSetup &setup);
  // Under mutex_: the end of a started frame, for single capture `ticket`
  // (0: none): stores its info with `timestamp`, queues it, tells the
  // listener (unlocked around the call).
  void publishFrameLocked(std::unique_lock<std::mutex> &lock, const FrameInFlight &frame,
                          const FrameSetup &setup, Clock::time_point timestamp, uint64_t ticket);
  // Under mutex_: a started frame that will not be delivered (the camera
  // stopped, was pulled out or closed): its memory is given back as it is.
  void abandonFrameLocked(const FrameInFlight &frame);
  // Under mutex_: the scheduled frame at the front of the queue: started at
  // once, published at its due time.
  void produceScheduledFrameLocked(std::unique_lock<std::mutex> &lock, const FrameSetup &setup);
  // Under mutex_: a frame whose exposure starts now and ends at `due`.
  void scheduleLocked(Clock::time_point due, uint64_t ticket);
  // Under mutex_: drops the frames of triggers, keeps single captures.
  void dropTriggeredFramesLocked();

  SetupSource setupSource_;
  FrameListener listener_;
  std::unique_ptr<FrameGenerator> generator_;  // used by the producer thread only
  const Clock::time_point openedAt_ = Clock::now();

  // Guards everything below; changed_ is notified on every change that a
  // waiter or the producer may be waiting for.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int32_t, std::unique_ptr<ImageMemory>> memories_;
  int32_t nextMemoryId_ = 1;
  int32_t activeId_ = 0;
  std::vector<int32_t> sequence_;  // ids added with cl_add_buffer, in order
  size_t nextSequenceIndex_ = 0;
  bool queueMode_ = false;
  std::deque<int32_t> readyQueue_;  // filled and locked, oldest first
  bool live_ = false;
  // Counts cl_stop_live calls: a queue wait that sees it change ends at once
  // as a timeout, as a forced stop cancels the transfer being waited for.
  uint64_t liveStops_ = 0;
  bool present_ = true;
  bool stopping_ = false;
  bool transferErrorPending_ = false;
  Clock::time_point nextFreeRunFrame_;
  // A frame due at a time: from a trigger (ticket 0) or a single capture
  // (the ticket its cl_capture_frame waits for).
  struct ScheduledFrame {
    Clock::time_point due;
    uint64_t ticket;
    uint64_t serial;  // tells a frame in flight whether it is still wanted
  };
  uint64_t nextScheduledSerial_ = 1;
  // In trigger order; the front one may be in flight (started, waiting for
  // its due time), the others wait for it.
  std::deque<ScheduledFrame> scheduledFrames_;
  std::deque<uint64_t> armedCaptures_;  // single captures waiting for a hardware trigger
  uint64_t nextTicket_ = 1;
  // The last single capture finished, and its result; tickets finish in
  // order.
  uint64_t finishedTicket_ = 0;
  int32_t finishedResult_ = 0;
  // The single capture whose frame was started last (0: a triggered one),
  // and the frames between start and publication or abandonment: a capture
  // waits for a started frame beyond its timeout.
  uint64_t startedTicket_ = 0;
  int framesInFlight_ = 0;
  uint64_t frameNumber_ = 0;
  uint64_t framesDelivered_ = 0;  // frames stored so far (cl_start_live waits for one)
  // One buffer kept for the next drawing; a drawing that overlaps another
  // gets a buffer of its own, dropped when it is given back.
  DrawingBuffer drawingBuffer_;

  std::thread producer_;
};

}  // namespace vexo_sim
