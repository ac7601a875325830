// simulated_camera.h - the state and rules of one opened simulated camera:
// which settings it accepts, how they depend on each other, and what a frame
// taken with them looks like. Plain data and checks, no threads: the owner
// (CameraDevice) guards it with its mutex. Every setter answers a result code
// and leaves the state unchanged when it refuses.
#pragma once

#include <cstdint>
#include <optional>

#include "camera_model.h"
#include "camera_settings.h"
#include "camera_timing.h"
#include "frame_generator.h"
#include "sequencer_engine.h"

namespace vexo_sim {

struct AoiRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

struct AoiLimits {
  int32_t minWidth, minHeight;  // smallest AOI size
  int32_t maxWidth, maxHeight;  // largest AOI size (sensor / factors)
  int32_t posIncX, posIncY;
  int32_t sizeIncX, sizeIncY;
  int32_t maxX, maxY;  // largest offset for the current size
};

struct FlashLimits {
  int32_t minDelayUs, maxDelayUs, incDelayUs;
  uint32_t minDurationUs, maxDurationUs, incDurationUs;
};

// What one frame is taken with; computed in one place (frameSetup).
struct FrameSetup {
  FrameRequest request;        // everything but pitch and frame number
  double framePeriodMs = 0.0;  // time between frames in free run
  double exposureMs = 0.0;
  int32_t triggerMode = 0;
  int32_t gain[kGainCount] = {0, 0, 0, 0};
  int32_t aoiX = 0, aoiY = 0;  // image pixels
};

class SimulatedCamera {
 public:
  explicit SimulatedCamera(const CameraModel &model);

  const CameraModel &model() const { return model_; }
  const CameraSettings &settings() const { return settings_; }

  // The camera lost its power: every setting and the sequencer's memory
  // (sets, paths, features, start set, modes) are as the model starts.
  void powerCycle();

  // Area of interest, in image pixels (after binning and subsampling).
  AoiRect aoi() const;
  AoiLimits aoiLimits() const;
  int32_t setAoi(const AoiRect &rect);
  int32_t setAoiPosition(int32_t x, int32_t y);
  // Keeps the position where the new size fits, else moves the AOI back
  // inside the sensor.
  int32_t setAoiSize(int32_t width, int32_t height);
  int32_t setImageFormat(int32_t formatId);

  // Mode words; queries are answered by the caller from settings().
  int32_t setBinning(int32_t mode);
  int32_t setSubsampling(int32_t mode);

  int32_t setPixelClock(uint32_t mhz);
  FrameTimeRange frameTimes() const;
  int32_t setFrameRate(double fps, double *applied);

  ExposureRange exposureLimits() const;
  double defaultExposureMs() const;
  int32_t setExposure(double ms, double *applied);
  int32_t setLongExposure(bool on);

  // -1 (VEXO_GAIN_IGNORE) leaves a channel unchanged.
  int32_t setGain(int32_t master, int32_t red, int32_t green, int32_t blue);

  FlashLimits flashLimits() const;
  int32_t setFlashParameters(int32_t delayUs, uint32_t durationUs);
  int32_t setFlashMode(uint32_t mode);

  int32_t setColorMode(int32_t mode);
  int32_t setDisplayMode(int32_t mode);
  int32_t setTriggerMode(int32_t mode);
  // code: one of the VEXO_SET_ENABLE_AUTO_* values; on 1.0, off 0.0.
  int32_t setAutoFunction(int32_t code, double value);
  // code: one of the VEXO_GET_ENABLE_AUTO_* values; -1 when unknown.
  double autoFunction(int32_t code) const;

  // The sequencer (cl_sequencer): commands 5 and 2 for every camera, the rest for
  // cameras with a sequencer (VEXO_NOT_SUPPORTED_BY_MODEL otherwise). While
  // sequencer mode is on, exposure, gain, AOI offset, flash and image size
  // changes are refused with VEXO_INVALID_MODE.
  int32_t sequencerCommand(uint32_t command, void *data, uint32_t size);
  bool sequencerRunning() const { return sequencer_ && sequencer_->running(); }
  // The sequencer itself (null for a camera without one), for inspection.
  const SequencerEngine *sequencer() const { return sequencer_ ? &*sequencer_ : nullptr; }
  // A frame was taken: a running sequence moves on along its path.
  void sequencerFrameTaken();

  // The frame parameters for the camera's own settings (with sequencer mode
  // on: those of the active set), or for a set's parameters in their place.
  FrameSetup frameSetup() const;
  FrameSetup frameSetup(const SetParameters &set) const;

  // Combined binning x subsampling factors.
  int32_t factorX() const;
  int32_t factorY() const;

 private:
  // After a change of size or clock: the frame rate and the exposure are
  // brought back into their ranges.
  void fitTimingToRanges();
  int32_t checkedFactorWord(int32_t mode, int32_t supported) const;

  CameraModel model_;
  CameraSettings settings_;
  std::optional<SequencerEngine> sequencer_;  // cameras with a sequencer only
};

// Factor of a mode word in one direction (1 when no bit is set).
int32_t horizontalFactor(int32_t modeWord);
int32_t verticalFactor(int32_t modeWord);

}  // namespace vexo_sim
