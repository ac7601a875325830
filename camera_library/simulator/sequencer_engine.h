// sequencer_engine.h - the sequencer of one simulated camera: its parameter
// sets, the features enabled for the sequence, the path from set to set, the
// start set, configuration and sequencer mode, and the sequence file. It
// answers the cl_sequencer commands and tells the camera core which set the
// next frame is taken with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo_sim {

// The values a set stores (command 10) and hands back per feature
// (command 25): exposure in ms; gain master, red, green, blue; AOI offset x
// and y in pixels; flash mode, duration and delay in microseconds.
struct SequencerSetValues {
  double exposureMs = 0.0;
  int32_t gain[4] = {0, 0, 0, 0};
  int32_t aoiX = 0, aoiY = 0;
  int32_t flashMode = 0, flashDuration = 0, flashDelay = 0;
};

bool operator==(const SequencerSetValues &a, const SequencerSetValues &b);
inline bool operator!=(const SequencerSetValues &a, const SequencerSetValues &b) {
  return !(a == b);
}

// The camera's ranges, against which the values of a sequence file are
// checked before the file is applied.
struct SequencerLimits {
  double exposureMinMs = 0.0, exposureMaxMs = 1e9;
  int32_t gainMin = 0, gainMax = 100;
  int32_t aoiXMax = INT32_MAX, aoiYMax = INT32_MAX;  // offsets run from 0
  int32_t flashModeMax = 4;                          // modes 0..4
  int32_t flashDurationMin = 0, flashDurationMax = INT32_MAX;
  int32_t flashDelayMin = 0, flashDelayMax = INT32_MAX;
};

// The path of a set (path index 0, the only one): the set that follows and
// the trigger source that leads there, a VEXO_SEQ_TRIGGER_SOURCE_* number
// (0 off, 1 frame end, 2 frame start, 3 exposure end); with "Off" the set
// repeats.
struct SequencerPath {
  int32_t nextSet = 0;
  int32_t triggerSource = 1;
};

// The trigger sources of a camera whose sequencer offers all three.
constexpr int32_t kAllTriggerSources = 0x7;

// True when a camera offering the sources of `mask` (VEXO_SEQ_TRIGGER_MASK_*
// bits) accepts `source` on a path: Off always, another source when its bit
// is in the mask.
bool triggerSourceAccepted(int32_t source, int32_t mask);

// The path of every set of a reset sequence: to set 0, with the lowest
// source the camera offers (Off when it offers none).
SequencerPath resetPath(int32_t triggerSourceMask);

// One set of the sequence. `stored` is false until command 10 (or a sequence
// file) filled the values; an unstored set shows the camera's current values.
struct SequencerSet {
  bool stored = false;
  SequencerSetValues values;
  SequencerPath path;
};

// The whole sequence, as held by the engine and written to a sequence file.
struct SequencerSequence {
  int32_t startSet = 0;
  uint32_t enabledFeatures = 0;  // VEXO_SEQ_FEATURE_* bits
  std::vector<SequencerSet> sets;
};

// What a captured frame is taken with while sequencer mode is on.
struct FrameSet {
  int32_t set = 0;
  SequencerSetValues values;
};

// Not thread-safe: the camera core serialises every call under its own
// camera lock.
class SequencerEngine {
 public:
  // A sequencer with `setCount` sets (1..255) for a camera of model
  // `modelName` (the model a sequence file must name) whose paths offer the
  // trigger sources of `triggerSourceMask` (VEXO_SEQ_TRIGGER_MASK_* bits).
  SequencerEngine(int32_t setCount, std::string modelName,
                  int32_t triggerSourceMask = kAllTriggerSources);

  // Answers cl_sequencer command `cmd`. `current` are the camera's current
  // settings (stored by command 10, shown for unstored sets), `limits` its
  // ranges (for command 7). Returns 0 or a VEXO_* result code; a refused
  // command changes nothing.
  int32_t command(uint32_t cmd, void *data, uint32_t size, const SequencerSetValues &current,
                  const SequencerLimits &limits);

  // True while sequencer mode is on: frames follow the sequence.
  bool running() const { return running_; }
  // While sequencer mode is on the camera refuses changes of exposure, gain,
  // AOI offset, flash and image size (frame-rate changes stay allowed).
  bool refusesSettingChange() const { return running_; }

  // The set the next frame is taken with and its values: features not
  // enabled for the sequence, and sets never stored, keep `current`. Call
  // only while running(); it may be asked any number of times per frame.
  FrameSet activeFrame(const SequencerSetValues &current) const;
  // A frame was taken with the active set: move along its path (a set whose
  // trigger source is "Off" repeats).
  void frameTaken();
  // activeFrame(), then frameTaken().
  FrameSet nextFrame(const SequencerSetValues &current);

  // Command 6: an empty sequence, both modes off.
  void reset();

  int32_t setCount() const { return static_cast<int32_t>(sequence_.sets.size()); }
  const SequencerSequence &sequence() const { return sequence_; }

  // Bit mask of the trigger sources the camera offers (command 31).
  int32_t triggerSourceMask() const { return triggerSourceMask_; }

 private:
  int32_t selectSet(const void *data, uint32_t size);
  int32_t setStartSet(const void *data, uint32_t size);
  int32_t setPath(const void *data, uint32_t size);
  int32_t getPath(void *data, uint32_t size) const;
  int32_t selectFeature(const void *data, uint32_t size);
  int32_t enableFeature(const void *data, uint32_t size);
  int32_t featureValue(void *data, uint32_t size, const SequencerSetValues &current) const;
  int32_t loadFile(const void *data, uint32_t size, const SequencerLimits &limits);
  int32_t saveFile(const void *data, uint32_t size) const;

  std::string modelName_;
  int32_t triggerSourceMask_;
  SequencerSequence sequence_;
  int32_t selectedSet_ = 0;
  uint64_t selectedFeature_ = 1;
  bool configurationMode_ = false;
  bool running_ = false;
  int32_t activeSet_ = 0;  // the set of the next frame while running
};

// Values of `stored` for the features enabled in `enabledFeatures`, the rest
// from `current`.
SequencerSetValues mergeEnabledFeatures(const SequencerSetValues &stored,
                                        const SequencerSetValues &current,
                                        uint32_t enabledFeatures);

}  // namespace vexo_sim
