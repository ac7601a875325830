// camera.h - one opened camera of the Python module, over the camera
// library's C interface: its identity, state, image ring, the stream of
// frames (free run or a sequence run) and its settings.
//
// Frames come from cl_wait_for_next_image over a ring of cl_alloc_image_mem
// memories added with cl_add_buffer. A delivered memory stays locked by the
// library until the BufferHold made for it is gone, so the frame's pixels
// can be handed to numpy without a copy. The camera object outlives its
// close while holds exist: the handle is closed by the last of them, so a
// kept array never points at freed memory.
//
// Threads: any thread may call any function; the Python bindings release
// the GIL around every call. Operations that change the state or the ring
// are serialised by opMutex_. The wait for a frame holds no lock, so one
// thread may wait while another triggers or closes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "errors.h"
#include "sequencefilecheck.h"
#include "vexo_api.h"

namespace vexo_py {

class CameraCore;

// What the camera is doing; each operation names the states it is allowed
// in (allowIn) and is refused with an error in the others.
enum class CameraState {
  Idle,             // open; no frames flow
  Streaming,        // frames(): live capture in the camera's trigger mode
  RunningSequence,  // run(): sequencer mode, software triggers every period
  Closed,           // close() was called
};
const char *stateName(CameraState state);

// One delivered image memory, locked by the library until this goes.
class BufferHold {
 public:
  BufferHold(std::shared_ptr<CameraCore> camera, int32_t id, char *address);
  ~BufferHold();
  BufferHold(const BufferHold &) = delete;
  BufferHold &operator=(const BufferHold &) = delete;

  const char *address() const { return address_; }
  int32_t id() const { return id_; }

 private:
  std::shared_ptr<CameraCore> camera_;
  int32_t id_;
  char *address_;
};

// A delivered frame: its memory (held), where the pixels lie in it, and
// what the library reports of it.
struct FrameData {
  std::shared_ptr<BufferHold> hold;
  int width = 0, height = 0;  // the image within both the frame and its memory
  int pitch = 0;              // bytes per row in the memory
  int colorMode = 0;
  int bitsPerPixel = 0;
  uint64_t frameNumber = 0;
  uint64_t timestampUs = 0;  // camera clock
  double hostTime = 0.0;     // seconds since the epoch when the wait returned
  double exposureMs = 0.0;
  int gains[4] = {0, 0, 0, 0};  // master, red, green, blue
  int aoiX = 0, aoiY = 0;
  std::optional<int> sequencerSet;  // the set of a sequence run's frame
};

// A range of a setting as the camera reports it.
struct SettingRange {
  double minimum = 0.0, maximum = 0.0, increment = 0.0;
};

struct AoiRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct AoiLimits {
  SettingRange x, y, width, height;
};

class CameraCore : public std::enable_shared_from_this<CameraCore> {
 public:
  // Opens the camera with `deviceId` (none: the first free one) with a
  // ring of `bufferCount` memories, in free run with the colour mode RGB8
  // (colour sensor) or MONO8. Throws Error.
  static std::shared_ptr<CameraCore> open(std::optional<int> deviceId, int bufferCount);
  ~CameraCore();
  CameraCore(const CameraCore &) = delete;
  CameraCore &operator=(const CameraCore &) = delete;

  // Ends a stream or run (a run puts the camera back into its editing
  // state), gives the ring back and closes the camera; while frames are
  // held the handle is closed by the last hold. Returns the number of
  // frames still held. A second call does nothing. Failures of the
  // restoring steps are thrown after the camera is closed.
  int close();

  // Identity, read at open.
  int deviceId() const { return deviceId_; }
  int cameraId() const { return cameraId_; }
  const std::string &model() const { return model_; }
  const std::string &serial() const { return serial_; }
  bool isColor() const { return color_; }
  int sensorWidth() const { return sensorWidth_; }
  int sensorHeight() const { return sensorHeight_; }
  bool hasSequencer() const { return hasSequencer_; }
  VEXO_HCAM handle() const { return handle_; }
  int bufferCount() const { return bufferCount_; }
  CameraState state();
  // "camera <device id>", for messages.
  std::string name() const;

  // Streams. start*() return a token that names the stream; a token whose
  // stream ended (finished, closed, replaced) gets no more frames.
  uint64_t startFrames();
  // Loads `sequence` into the camera through the library's sequence file
  // (written to a temporary file), switches sequencer mode on and fires a
  // software trigger every `periodMs`. The sequence's path must be a
  // closed ring (checked before the camera is touched). Throws Error; the
  // camera is back in its editing state then.
  uint64_t startRun(const SequenceFile &sequence, int periodMs);
  // Ends the stream named by `token` if it is still the active one: live
  // capture off, queued frames given back, and after a run the editing
  // state (sequencer and configuration mode off, the trigger mode and
  // frame rate from before the run). Throws the first failure after doing
  // every step.
  void stopStream(uint64_t token);
  bool streamActive(uint64_t token) const { return activeToken_.load() == token; }
  // The next frame of the stream `token`, waiting at most `timeoutSeconds`
  // (negative: without end). The wait is done in slices; between them
  // `checkInterrupt` runs (it may throw, e.g. for Ctrl-C). Throws
  // Error(Timeout) when no frame came in time, Error(CameraRemoved) and
  // the like when the library fails the wait, Error(Closed) when the
  // stream ended.
  std::shared_ptr<FrameData> nextFrame(uint64_t token, double timeoutSeconds,
                                       const std::function<void()> &checkInterrupt);

  // A software trigger (trigger mode SOFTWARE, or the hardware modes).
  void trigger();

  // Settings. Setters check the value against the camera's range first and
  // throw Error(OutOfRange) naming the setting, the value and the range.
  double exposure();
  SettingRange exposureRange();
  void setExposure(double ms);
  int gain();
  void setGain(int gain);
  std::vector<int> colorGains();
  void setColorGains(const std::vector<int> &gains);
  SettingRange gainRange() const;
  double frameRate();
  SettingRange frameRateRange();
  void setFrameRate(double fps);
  int pixelClock();
  std::vector<int> pixelClocks();
  void setPixelClock(int mhz);
  AoiRect aoi();
  AoiLimits aoiLimits();
  void setAoi(const AoiRect &rect);
  int colorMode();
  void setColorMode(int mode);
  int triggerMode();
  void setTriggerMode(int mode);
  bool sequencerMode();

  // The library's image memories of the current ring: (address, bytes).
  std::vector<std::pair<uintptr_t, size_t>> imageMemories();

  // The ranges a sequence's values must lie in while it runs at `fps`
  // frames per second (SequenceLimits::fromCamera over the C interface).
  SequenceLimits sequenceLimits(double fps);
  // Loads `sequence` into the camera as a run would and empties the
  // camera's sequence again: what the camera says of it, empty when it
  // takes it. Idle cameras only.
  std::string sequenceRefusal(const SequenceFile &sequence);

  // The exposure ceiling at `fps` frames per second (a sequence's sets are
  // checked against it), as the editor computes it.
  double exposureMaximumAt(double fps);

  // Called by BufferHold: gives a delivered memory back to the library.
  void releaseBuffer(int32_t id, char *address);

 private:
  struct ImageMemory {
    char *address = nullptr;
    int width = 0, height = 0, bitsPerPixel = 0, pitch = 0;
    bool inRing = true;  // false: left from an earlier ring, freed once given back
    bool held = false;   // delivered and not given back yet
  };

  CameraCore() = default;
  void allowIn(std::initializer_list<CameraState> states, const char *operation);
  // The ring (opMutex_ held, live capture off).
  void allocateRing();
  void releaseRing();
  void reallocateRing();
  // Gives back every frame the library queued but nobody fetched.
  void drainQueue();
  void startLive();
  void stopLive();
  bool liveRunning();
  // A queried value whose answer 3 may mean "removed" (gains).
  int queriedValue(int answer, const char *what);
  void throwIfClosed(const char *operation);
  // Closes the handle once nothing uses it (memoryMutex_ held).
  void closeHandleIfUnusedLocked();
  // The run: software triggers every period until stopped.
  void startTriggers(int periodMs);
  void stopTriggers();
  // Puts the camera back into its editing state after a run, every step
  // tried; returns the first failure.
  std::optional<Error> restoreAfterRun();
  // Writes `sequence` into the camera through the library's sequence file,
  // in configuration mode (trigger mode 0x1002 around it, as the editor).
  void loadSequence(const SequenceFile &sequence);
  void setTriggerModeLocked(int mode);

  VEXO_HCAM handle_ = 0;
  int deviceId_ = 0, cameraId_ = 0;
  std::string model_, serial_;
  bool color_ = true;
  int sensorWidth_ = 0, sensorHeight_ = 0;
  bool hasSequencer_ = false;
  int bufferCount_ = 0;

  // Serialises the operations that change state_, the stream or the ring.
  std::mutex opMutex_;
  CameraState state_ = CameraState::Idle;  // written under opMutex_ and memoryMutex_
  std::atomic<uint64_t> activeToken_{0};   // the running stream's token, 0: none
  uint64_t nextToken_ = 1;                 // guarded by opMutex_
  // Saved at the start of a run, restored at its end (opMutex_).
  int savedTriggerMode_ = VEXO_TRIGGER_OFF;
  double savedFrameRate_ = 0.0;

  // Guards memories_, waiters_, handleOpen_ and state_ (read by holds).
  std::mutex memoryMutex_;
  std::map<int32_t, ImageMemory> memories_;
  int waiters_ = 0;  // frame waits in progress
  bool handleOpen_ = false;

  // The trigger worker of a run.
  std::thread triggerThread_;
  std::mutex triggerMutex_;  // guards triggerStop_
  std::condition_variable triggerWake_;
  bool triggerStop_ = false;
};

}  // namespace vexo_py
