// backend.h - the camera library over Aravis: the devices it may reach, the
// open cameras with their image memories and capture, events, and the
// feature access every operation goes through.
//
// Locking: the registry's mutex guards the device list and the handle table;
// each camera has its own mutex for its state and for every Aravis call on
// its device. A camera's frame thread takes only the camera's mutex.
#pragma once

#include <arv.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "forced_trigger.h"
#include "set_follower.h"
#include "vexo_api.h"

namespace vexo_arv {

// ---------------------------------------------------------------------------
// Devices

// One camera the backend may reach.
struct DeviceEntry {
  uint32_t deviceId = 0;  // USB and in-process from 1, GigE Vision from 1001
  uint32_t cameraId = 0;  // 1.. in order of first sight
  std::string arvId;      // Aravis device id; empty for a direct address
  std::string address;    // GigE Vision address reached without discovery
  bool ethernet = false;
  bool present = false;
  bool listed = false;  // presence was known before (for arrival and removal)
  bool inUseElsewhere = false;
  int missedReplies = 0;  // a camera named by address: control reads unanswered in a row,
                          // counted at most once a watch period
  std::chrono::steady_clock::time_point lastMissCounted{};
  std::string serial, model, vendor;
};

// What VEXO_ARAVIS_INTERFACES allows: Aravis interfaces whose device lists
// may be refreshed (discovery) and GigE Vision addresses reached directly.
struct Reach {
  std::set<std::string> interfaces;  // "Fake", "USB3Vision", "GigEVision"
  std::vector<std::string> addresses;
};
Reach reachFromEnvironment();

// ---------------------------------------------------------------------------
// Sequencer state kept beside the camera, as the camera cannot be asked for
// everything (which sets were stored, for the sequence file).

struct SequenceValues {
  double exposureMs = 0;
  int32_t gain[4] = {0, 0, 0, 0};
  int32_t aoiX = 0, aoiY = 0;
  int32_t flash[3] = {0, 0, 0};  // mode, duration, delay
};

// One path of a set: where the sequence goes next, and on what.
struct SequencePath {
  int32_t nextSet = 0;
  int32_t triggerSource = VEXO_SEQ_TRIGGER_SOURCE_OFF;
};

// Paths a set may have (SequencerPathSelector); cameras offer one or two.
constexpr int kMaxSequencePaths = 8;

struct SequenceSet {
  bool stored = false;
  SequenceValues values;
  SequencePath paths[kMaxSequencePaths];
};

struct Sequence {
  int32_t startSet = 0;
  uint32_t enabledFeatures = 0;
  std::vector<SequenceSet> sets;
};

// ---------------------------------------------------------------------------
// Image memories

struct ImageMemory {
  int32_t id = 0;
  uint8_t *address = nullptr;
  size_t size = 0;
  int32_t width = 0, height = 0, bitsPerPixel = 0, pitch = 0;
  bool filled = false;
  bool locked = false;    // queue mode: delivered, not yet unlocked
  bool inStream = false;  // an Aravis buffer over this memory is queued
  VexoImageInfo info{};
};

class Camera;

// Event objects and windows of one camera (or of handle 0).
struct EventSinks {
  std::mutex mutex;            // guards the members below; signal() and post() take it
  std::map<int32_t, int> fds;  // event -> eventfd
  std::set<int32_t> enabled;
  std::map<int32_t, VexoWindow *> windows;  // message -> window
  void signal(int32_t event);
  void post(int32_t message);
};

class Camera {
 public:
  Camera(VEXO_HCAM handle, const DeviceEntry &entry, ArvCamera *camera, VexoWindow *window);
  ~Camera();
  Camera(const Camera &) = delete;
  Camera &operator=(const Camera &) = delete;

  VEXO_HCAM handle() const { return handle_; }
  const DeviceEntry &entry() const { return entry_; }
  std::mutex &mutex() { return mutex_; }

  // Everything below is called with mutex() held unless said otherwise.
  int32_t cameraInfo(VexoCameraInfo *info);
  int32_t sensorInfo(VexoSensorInfo *info);

  int32_t allocate(int32_t width, int32_t height, int32_t bpp, char **memory, int32_t *id);
  int32_t setActive(char *memory, int32_t id);
  int32_t freeMemory(std::unique_lock<std::mutex> &lock, char *memory, int32_t id);
  int32_t inquire(char *memory, int32_t id, int32_t *w, int32_t *h, int32_t *bpp, int32_t *pitch);
  int32_t activeMemory(void **memory);
  int32_t activePitch(int32_t *pitch);
  int32_t addBuffer(char *memory, int32_t id);
  int32_t clearBuffers(std::unique_lock<std::mutex> &lock);
  int32_t initQueue(int32_t mode);
  int32_t waitForNext(std::unique_lock<std::mutex> &lock, uint32_t timeoutMs, char **memory,
                      int32_t *id);
  int32_t unlock(int32_t id, char *memory);
  int32_t imageInfo(int32_t id, VexoImageInfo *info, int32_t size);
  int32_t render(int32_t id, VexoWindow *window, int32_t mode);

  int32_t startLive(std::unique_lock<std::mutex> &lock, int32_t wait);
  int32_t stopLive(std::unique_lock<std::mutex> &lock, int32_t wait);
  int32_t captureFrame(std::unique_lock<std::mutex> &lock, int32_t wait);
  int32_t setTriggerMode(std::unique_lock<std::mutex> &lock, int32_t mode);
  int32_t forceTrigger();

  int32_t colorMode(std::unique_lock<std::mutex> &lock, int32_t mode);
  int32_t colorDepth(int32_t *bpp, int32_t *mode);
  int32_t imageFormat(std::unique_lock<std::mutex> &lock, uint32_t command, void *data,
                      uint32_t size);
  int32_t aoi(std::unique_lock<std::mutex> &lock, uint32_t command, void *data, uint32_t size);
  int32_t binning(std::unique_lock<std::mutex> &lock, int32_t mode, bool decimation);
  int32_t pixelClock(uint32_t command, void *data, uint32_t size);
  int32_t setFrameRate(double fps, double *applied);
  int32_t frameRate(double *fps);
  int32_t frameTimeRange(double *shortest, double *longest, double *increment);
  int32_t exposure(uint32_t command, void *data, uint32_t size);
  int32_t gain(int32_t master, int32_t red, int32_t green, int32_t blue, bool *isValue);
  int32_t autoParameter(int32_t parameter, double *value, double *value2);
  int32_t flash(uint32_t command, void *data, uint32_t size);
  int32_t sequencer(std::unique_lock<std::mutex> &lock, uint32_t command, void *data,
                    uint32_t size);
  int32_t parameterSet(std::unique_lock<std::mutex> &lock, uint32_t command, void *data,
                       uint32_t size);

  EventSinks &events() { return events_; }
  bool errorReport() const { return errorReport_; }
  void setErrorReport(bool on) { errorReport_ = on; }
  bool lost() const { return lost_.load(); }
  // Releases the device of a lost camera, so that the camera's control
  // channel is free for the reconnection (takes the mutex).
  void release();
  // Called from any thread when the device went away (takes the mutex).
  void markLost();
  // Takes a new connection to the same device after a loss (takes the
  // mutex); the caller connects the device's control-lost signal.
  void reconnect(ArvCamera *camera);
  ArvDevice *device() const { return device_; }

  // Stops capture and releases the device; called before the handle goes.
  void shutdown(std::unique_lock<std::mutex> &lock);

  // Feature access (mutex held).
  bool has(const char *feature);
  bool hasEnumEntry(const char *feature, const char *entry);
  std::vector<std::string> enumEntries(const char *feature);
  bool getInt(const char *feature, int64_t *value);
  bool setInt(const char *feature, int64_t value);
  bool intBounds(const char *feature, int64_t *minimum, int64_t *maximum);
  int64_t intIncrement(const char *feature);
  bool getFloat(const char *feature, double *value);
  bool setFloat(const char *feature, double value);
  bool floatBounds(const char *feature, double *minimum, double *maximum);
  bool getString(const char *feature, std::string *value);
  bool setString(const char *feature, const char *value);
  bool setBool(const char *feature, bool value);
  bool getBool(const char *feature, bool *value);
  bool execute(const char *feature);
  // Executes a command and waits until the camera has carried it out
  // (GenICam's IsDone: the command's register reads back 0); a register
  // that cannot be read counts as done.
  bool executeAndWait(const char *feature);
  // False when the camera would refuse a write to the feature now (locked,
  // or read-only); the reason is set.
  bool writable(const char *feature);
  // The result for a write that failed: VEXO_INVALID_MODE when the feature
  // was locked or read-only, otherwise VEXO_IO_REQUEST_FAILED.
  int32_t writeFailure() const {
    return lastWriteLocked_ ? VEXO_INVALID_MODE : VEXO_IO_REQUEST_FAILED;
  }

  // The values the current settings give, for the sequencer and the images.
  SequenceValues currentValues();
  int32_t applyValues(const SequenceValues &values, uint32_t features);

 private:
  struct Geometry {
    int64_t x = 0, y = 0, width = 0, height = 0;
  };

  // What the handle has set, written back to a camera that comes back.
  struct HandleSettings {
    int32_t colorMode = 0, binning = 0, subsampling = 0;
    Geometry region;
    double frameRate = 0;  // 0: never set through the handle
    SequenceValues values;
    int32_t triggerMode = VEXO_TRIGGER_OFF;
    bool live = false;
  };
  HandleSettings handleSettings() const;
  void reapply(std::unique_lock<std::mutex> &lock, const HandleSettings &wanted);

  void initialize();
  // The plain state the library works from, and leaves the camera in:
  // sequencer, configuration and chunk modes off, automatic exposure, gain
  // and white balance off.
  void resetToPlainState();
  // The input line of the hardware trigger modes: VEXO_ARAVIS_TRIGGER_LINE
  // when the camera offers it, else Line0 or the first LineN it offers.
  std::string discoverTriggerLine();
  // Sets the trigger in the order cameras accept: TriggerMode Off,
  // TriggerSelector, TriggerSource, TriggerActivation, TriggerMode On.
  bool writeTrigger(const char *source, const char *activation, bool on);

  // Colour handling
  uint32_t pixelFormatFor(int32_t mode);
  int32_t applyPixelFormat(uint32_t format);

  // Capture
  bool acquiring() const { return acquiring_; }
  int32_t startAcquisition(std::unique_lock<std::mutex> &lock);
  void stopAcquisition(std::unique_lock<std::mutex> &lock);
  // Runs f with acquisition stopped and restarts it afterwards if it ran.
  int32_t withAcquisitionPaused(std::unique_lock<std::mutex> &lock,
                                const std::function<int32_t()> &f);
  void frameLoop(ArvStream *stream, std::shared_ptr<std::atomic<bool>> stop);
  void startFromLargestPacket();
  void deliver(ArvBuffer *buffer);
  // Puts a frame into `target`: converted, described, queued, announced.
  void fill(ImageMemory *target, ArvBuffer *buffer, uint64_t number, int32_t set);
  // A waiting frame goes into the memory just given back (copy mode).
  void fillFromWaiting(ImageMemory *memory);
  SequenceValues valuesOfSet(int32_t set) const;
  int streamBuffers(guint payload);
  ImageMemory *nextTarget();
  ImageMemory *memoryById(int32_t id);
  bool hasTarget() const;
  bool allLocked() const;
  int32_t readSequencerSet(ArvBuffer *buffer);
  // Reports the stream's statistics when it lost frames (error report).
  void reportStreamLosses(ArvStream *stream);
  // Puts TriggerSource back to the hardware line after a forced trigger,
  // and after a switch that failed part way.
  void restoreTriggerLine();
  // Writes a trigger source (trigger mode on) without letting an acquiring
  // camera run free meanwhile; true when every write reached the camera and
  // a camera whose frames are wanted sends again.
  bool switchTriggerSource(const char *source);
  // Moves the forced trigger's state on (forced_trigger.h).
  void forcedTriggerEvent(ForcedTriggerEvent event);
  // Restarts a camera that stopped sending after a single capture.
  int32_t resumeCamera();

  // Geometry
  Geometry region();
  int32_t setRegion(const Geometry &g);
  int32_t maxWidth();
  int32_t maxHeight();
  bool gainFeature(const char *selector, std::string *name);
  int32_t gainPercent(const char *selector);
  int32_t setGainPercent(const char *selector, int32_t percent);
  const char *exposureFeature();
  void refreshCachedValues();

  // Sequencer helpers (sequencer.cpp)
  int32_t sequencerModeOff();
  int32_t configurationMode(bool on);
  int32_t pathCount();
  // Writes the library's copy of a set's paths into the camera's current
  // state, which SequencerSetSave then stores with the set.
  bool writePaths(int32_t set);
  int32_t saveSet(int32_t set);
  const char *featureName(uint64_t feature);
  int32_t saveSequenceFile(const std::string &path);
  int32_t loadSequenceFile(const std::string &path);
  int32_t saveParameterFile(const std::string &path);
  int32_t loadParameterFile(std::unique_lock<std::mutex> &lock, const std::string &path);

  friend struct CameraAccess;

  VEXO_HCAM handle_;
  DeviceEntry entry_;
  ArvCamera *camera_;
  ArvDevice *device_;
  VexoWindow *window_;
  gulong lostHandler_ = 0;
  std::mutex mutex_;
  std::condition_variable delivered_;
  std::atomic<bool> lost_{false};
  bool errorReport_ = false;
  bool lastWriteLocked_ = false;
  std::string triggerLine_ = "Line0";
  EventSinks events_;

  // Memories and queue
  std::map<int32_t, std::unique_ptr<ImageMemory>> memories_;
  int32_t nextMemoryId_ = 1;
  int32_t activeId_ = 0;
  std::vector<int32_t> ring_;
  size_t ringNext_ = 0;
  bool queueMode_ = false;
  std::deque<int32_t> ready_;  // queue mode: delivered, not yet waited for

  // Capture
  bool live_ = false;
  int pendingCaptures_ = 0;
  uint64_t deliveredCount_ = 0;  // frames delivered (success) since open
  int32_t lastCaptureResult_ = 0;
  bool acquiring_ = false;
  bool cameraStopped_ = false;  // stream up, camera told to stop sending
  bool direct_ = false;
  ArvStream *stream_ = nullptr;
  std::thread frameThread_;
  std::shared_ptr<std::atomic<bool>> stopFrames_;  // of the running frame thread
  int32_t triggerMode_ = VEXO_TRIGGER_OFF;
  ForcedTrigger forcedTrigger_ = ForcedTrigger::OnLine;  // see forced_trigger.h
  uint64_t frameCounter_ = 0;
  // Queue mode, copied frames: frames that arrived while every memory of the
  // ring was locked, in the stream's own buffers until a memory comes back
  // (oldest first); at most streamBuffers_ - 2, so the stream keeps some.
  struct WaitingFrame {
    ArvBuffer *buffer;
    uint64_t number;
    int32_t set;
  };
  std::deque<WaitingFrame> waiting_;
  int streamBuffers_ = 0;

  // Settings
  int32_t colorMode_ = VEXO_CM_BGR8_PACKED;
  uint32_t pixelFormat_ = 0;
  std::vector<uint32_t> pixelFormats_;
  bool color_ = false;
  double defaultExposureMs_ = 0;
  SequenceValues cached_;  // for the image information
  int32_t binning_ = 0, subsampling_ = 0;
  Geometry region_;          // the AOI the camera held after the last change
  double frameRateSet_ = 0;  // the rate set through the handle, 0 for none
  bool resumeLive_ = false;  // live was on when the camera was lost
  int32_t flashMode_ = 0;
  VexoFlashParams flashParams_{0, 0};

  // Sequencer
  Sequence sequence_;
  int32_t selectedSet_ = 0;
  uint64_t selectedFeature_ = VEXO_SEQ_FEATURE_EXPOSURE;
  bool sequencerRunning_ = false;
  bool configurationMode_ = false;
  bool chunkSet_ = false;
  SetFollower setFollower_;  // the set of each frame, without chunk data
  ArvChunkParser *chunkParser_ = nullptr;
};

// ---------------------------------------------------------------------------
// The process-wide state.

class Registry {
 public:
  static Registry &instance();

  // Refreshes and returns the device list (the registry's mutex is taken).
  std::vector<DeviceEntry> devices();
  int32_t open(VEXO_HCAM *handle, VexoWindow *window);
  int32_t close(VEXO_HCAM handle);
  std::shared_ptr<Camera> camera(VEXO_HCAM handle);

  EventSinks &globalEvents() { return global_; }
  bool errorReport(VEXO_HCAM handle);
  void setGlobalErrorReport(bool on);
  void ensureWatcher();
  void cameraLost(uint32_t deviceId);

 private:
  Registry();
  ~Registry();
  void refreshLocked();
  DeviceEntry *entryFor(const std::string &key, bool ethernet);
  bool probeAddress(DeviceEntry *entry);
  void refreshAddressLocked(DeviceEntry *entry, bool wasPresent);
  ArvCamera *connect(const DeviceEntry &entry, int32_t *result);
  void watch();
  std::vector<std::shared_ptr<Camera>> openCameras();

  std::mutex mutex_;  // the device list
  Reach reach_;
  std::vector<std::string> order_;  // keys in order of first sight
  std::map<std::string, DeviceEntry> entries_;
  uint32_t nextUsbId_ = 1, nextEthId_ = 1001;
  std::mutex camerasMutex_;  // the handle table; taken after mutex_, never before
  std::map<VEXO_HCAM, std::shared_ptr<Camera>> cameras_;
  EventSinks global_;
  bool globalErrorReport_ = false;
  bool watcherStarted_ = false;
  std::mutex watcherMutex_;
  std::condition_variable watcherWake_;
  std::map<uint32_t, int> missedReplies_;  // watcher thread only
};

// Reads a UTF-16 path argument (size 0: up to the terminator).
int32_t pathArgument(const void *data, uint32_t size, std::string *path);

// Why the current operation failed, in words (a feature's name and the
// camera's or Aravis's message), for the error report. Per thread: the
// operation that fails is the one that prints it.
void setFailureReason(const std::string &reason);
std::string takeFailureReason();

// The local IPv4 address the routing table uses to reach `camera`: Aravis
// writes it into the camera's stream destination, so it must be the
// address the camera can send to, never 0.0.0.0. Empty when there is no
// route. Sends nothing (a connected UDP socket and getsockname).
std::string localAddressFor(const std::string &camera);

// The MTU of the route to `camera` (a connected UDP socket and IP_MTU), 0
// when there is none. Sends nothing.
int routeMtuTo(const std::string &camera);

}  // namespace vexo_arv
