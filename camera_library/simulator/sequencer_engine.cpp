// sequencer_engine.cpp - the simulated camera's sequencer: the cl_sequencer
// commands, the set of each captured frame, and the path-argument handling of
// the sequence-file commands.
#include "sequencer_engine.h"

#include <cstring>
#include <utility>

#include "sequence_file.h"
#include "vexo_api.h"

namespace vexo_sim {

namespace {

// Scalar blocks follow the library's rule for command functions: a block
// smaller than its value is refused with VEXO_INVALID_PARAMETER, a larger one
// is used from its start. Records (path, feature value) must fit exactly.

// Reads a 32-bit integer argument.
int32_t readInt(const void *data, uint32_t size, int32_t *value) {
  // memcpy reads the value regardless of the block's alignment. A block larger than four bytes is
  // read from its start.
  if (!data) return VEXO_NULL_POINTER;
  if (size < sizeof(int32_t)) return VEXO_INVALID_PARAMETER;
  std::memcpy(value, data, sizeof(int32_t));
  return VEXO_SUCCESS;
}

// Answers a 32-bit integer.
int32_t writeInt(void *data, uint32_t size, int32_t value) {
  if (!data) return VEXO_NULL_POINTER;
  if (size < sizeof(int32_t)) return VEXO_INVALID_PARAMETER;
  std::memcpy(data, &value, sizeof(int32_t));
  return VEXO_SUCCESS;
}

// Reads a switch argument: 1 on, 0 off, anything else refused.
int32_t readSwitch(const void *data, uint32_t size, bool *on) {
  // Values other than 0 and 1 are refused, and *on stays unchanged on any refusal.
  int32_t value = 0;
  if (int32_t r = readInt(data, size, &value)) return r;
  if (value != 0 && value != 1) return VEXO_INVALID_PARAMETER;
  *on = value == 1;
  return VEXO_SUCCESS;
}

// Appends code point `c` to `out` as UTF-8.
void appendUtf8(char32_t c, std::string *out) {
  // Uses one to four bytes by code point range. U+00E9 becomes 0xC3 0xA9: 0xC0 | (0xE9 >> 6) =
  // 0xC3, and 0x80 | (0xE9 & 0x3F) = 0xA9. Input from pathArgument never exceeds 0x10FFFF.
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Converts the zero-terminated UTF-16 path of commands 7 and 8 to UTF-8.
// With size 0 the text runs to its terminator; a nonzero size bounds the
// search to size / 2 code units, and a path without a terminator inside them
// is refused. Lone surrogates are refused too.
int32_t pathArgument(const void *data, uint32_t size, std::string *path) {
  if (!data) return VEXO_NULL_POINTER;
  const char16_t *text = static_cast<const char16_t *>(data);
  // An odd size drops its last byte: size 5 allows 2 code units. Size 0 sets no bound, so the
  // terminator alone ends the text.
  const size_t limit = size == 0 ? SIZE_MAX : size / sizeof(char16_t);
  std::string result;
  size_t i = 0;
  for (;; ++i) {
    // A terminator that is not found within the bound refuses the path rather than reading past
    // it.
    if (i >= limit) return VEXO_INVALID_PARAMETER;
    char16_t unit = text[i];
    if (unit == 0) break;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // Both halves of a surrogate pair must lie inside the bound.
      if (i + 1 >= limit) return VEXO_INVALID_PARAMETER;
      char16_t low = text[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return VEXO_INVALID_PARAMETER;
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00), &result);
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return VEXO_INVALID_PARAMETER;
    } else {
      appendUtf8(unit, &result);
    }
  }
  *path = std::move(result);
  return VEXO_SUCCESS;
}

}  // namespace

bool operator==(const SequencerSetValues &a, const SequencerSetValues &b) {
  // Gains are compared byte for byte across all four entries, and exposure with plain double
  // equality.
  return a.exposureMs == b.exposureMs && std::memcmp(a.gain, b.gain, sizeof a.gain) == 0 &&
         a.aoiX == b.aoiX && a.aoiY == b.aoiY && a.flashMode == b.flashMode &&
         a.flashDuration == b.flashDuration && a.flashDelay == b.flashDelay;
}

SequencerSetValues mergeEnabledFeatures(const SequencerSetValues &stored,
                                        const SequencerSetValues &current,
                                        uint32_t enabledFeatures) {
  // Starts from the camera's current values and takes from the stored set only the enabled
  // features. With only gain enabled, a frame gets the current exposure but the stored four gains.
  SequencerSetValues values = current;
  if (enabledFeatures & VEXO_SEQ_FEATURE_EXPOSURE) values.exposureMs = stored.exposureMs;
  if (enabledFeatures & VEXO_SEQ_FEATURE_GAIN)
    std::memcpy(values.gain, stored.gain, sizeof values.gain);
  if (enabledFeatures & VEXO_SEQ_FEATURE_AOI_OFFSET_X) values.aoiX = stored.aoiX;
  if (enabledFeatures & VEXO_SEQ_FEATURE_AOI_OFFSET_Y) values.aoiY = stored.aoiY;
  if (enabledFeatures & VEXO_SEQ_FEATURE_FLASH) {
    values.flashMode = stored.flashMode;
    values.flashDuration = stored.flashDuration;
    values.flashDelay = stored.flashDelay;
  }
  return values;
}

bool triggerSourceAccepted(int32_t source, int32_t mask) {
  // OFF is accepted whatever the mask. Any other source must have its bit in the mask.
  return source == VEXO_SEQ_TRIGGER_SOURCE_OFF ||
         (vexo_seq_trigger_source_mask(source) & mask) != 0;
}

SequencerPath resetPath(int32_t triggerSourceMask) {
  SequencerPath path;
  path.triggerSource = VEXO_SEQ_TRIGGER_SOURCE_OFF;
  // The loop counts down and the last match wins, so the lowest-numbered source in the mask is
  // chosen. With no source in the mask, the path stays OFF.
  for (int32_t source = VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END; source >= 1; --source)
    if (vexo_seq_trigger_source_mask(source) & triggerSourceMask) path.triggerSource = source;
  return path;
}

SequencerEngine::SequencerEngine(int32_t setCount, std::string modelName, int32_t triggerSourceMask)
    : modelName_(std::move(modelName)), triggerSourceMask_(triggerSourceMask & kAllTriggerSources) {
  sequence_.sets.resize(setCount < 1 ? 1 : setCount > 255 ? 255 : setCount);
  reset();
}

// Keeps the number of sets and returns everything else to its default. This includes stopping the
// sequencer, so a reset while running ends the run.
void SequencerEngine::reset() {
  const size_t count = sequence_.sets.size();
  sequence_ = SequencerSequence();
  sequence_.sets.resize(count);
  for (SequencerSet &set : sequence_.sets) set.path = resetPath(triggerSourceMask_);
  selectedSet_ = 0;
  selectedFeature_ = VEXO_SEQ_FEATURE_EXPOSURE;
  configurationMode_ = false;
  running_ = false;
  activeSet_ = 0;
}

FrameSet SequencerEngine::activeFrame(const SequencerSetValues &current) const {
  FrameSet frame;
  frame.set = activeSet_;
  const SequencerSet &set = sequence_.sets[activeSet_];
  // An unstored set passes the current values through unchanged.
  frame.values =
      set.stored ? mergeEnabledFeatures(set.values, current, sequence_.enabledFeatures) : current;
  return frame;
}

void SequencerEngine::frameTaken() {
  const SequencerPath &path = sequence_.sets[activeSet_].path;
  // With trigger source OFF the sequence stays on the same set. nextSet is always a valid index,
  // because setPath and the file reader both check it against the set count.
  if (path.triggerSource != VEXO_SEQ_TRIGGER_SOURCE_OFF) activeSet_ = path.nextSet;
}

// The frame's values are taken before the active set advances.
FrameSet SequencerEngine::nextFrame(const SequencerSetValues &current) {
  FrameSet frame = activeFrame(current);
  frameTaken();
  return frame;
}

int32_t SequencerEngine::command(uint32_t cmd, void *data, uint32_t size,
                                 const SequencerSetValues &current, const SequencerLimits &limits) {
  switch (cmd) {
    case VEXO_SEQ_SET_MODE: {
      bool on = false;
      if (int32_t r = readSwitch(data, size, &on)) return r;
      // Switching on from off restarts at the start set. Switching on while already running keeps
      // the active set.
      if (on && !running_) activeSet_ = sequence_.startSet;
      running_ = on;
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_GET_MODE:
      return writeInt(data, size, running_ ? 1 : 0);
    case VEXO_SEQ_SET_CONFIGURATION_MODE: {
      bool on = false;
      if (int32_t r = readSwitch(data, size, &on)) return r;
      configurationMode_ = on;
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_GET_CONFIGURATION_MODE:
      return writeInt(data, size, configurationMode_ ? 1 : 0);
    case VEXO_SEQ_GET_SUPPORTED:
      return writeInt(data, size, 1);
    case VEXO_SEQ_RESET:
      reset();
      return VEXO_SUCCESS;
    case VEXO_SEQ_LOAD_FILE:
      return loadFile(data, size, limits);
    case VEXO_SEQ_SAVE_FILE:
      return saveFile(data, size);
    case VEXO_SEQ_STORE_SET: {
      // Copies the camera's current values into the selected set. This is refused while the
      // sequencer runs.
      if (running_) return VEXO_INVALID_MODE;
      SequencerSet &set = sequence_.sets[selectedSet_];
      set.values = current;
      set.stored = true;
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_SET_START_SET:
      return setStartSet(data, size);
    case VEXO_SEQ_GET_START_SET:
      return writeInt(data, size, sequence_.startSet);
    case VEXO_SEQ_SELECT_SET:
      return selectSet(data, size);
    case VEXO_SEQ_GET_SELECTED_SET:
      return writeInt(data, size, selectedSet_);
    case VEXO_SEQ_SET_PATH:
      return setPath(data, size);
    case VEXO_SEQ_GET_PATH:
      return getPath(data, size);
    case VEXO_SEQ_GET_SET_COUNT:
      return writeInt(data, size, setCount());
    case VEXO_SEQ_SELECT_FEATURE:
      return selectFeature(data, size);
    case VEXO_SEQ_GET_SELECTED_FEATURE:
      // The selected feature is answered as a 64-bit value, so the block must hold eight bytes.
      if (!data) return VEXO_NULL_POINTER;
      if (size < sizeof(uint64_t)) return VEXO_INVALID_PARAMETER;
      std::memcpy(data, &selectedFeature_, sizeof(uint64_t));
      return VEXO_SUCCESS;
    case VEXO_SEQ_ENABLE_FEATURE:
      return enableFeature(data, size);
    case VEXO_SEQ_GET_FEATURE_ENABLED:
      return writeInt(data, size, (sequence_.enabledFeatures & selectedFeature_) ? 1 : 0);
    case VEXO_SEQ_GET_FEATURE_VALUE:
      return featureValue(data, size, current);
    case VEXO_SEQ_GET_PATH_COUNT:
      return writeInt(data, size, 1);
    case VEXO_SEQ_GET_TRIGGER_SOURCES:
      return writeInt(data, size, triggerSourceMask_);
    default:
      return VEXO_NOT_SUPPORTED;
  }
}

int32_t SequencerEngine::selectSet(const void *data, uint32_t size) {
  int32_t set = 0;
  if (int32_t r = readInt(data, size, &set)) return r;
  // Selection is allowed while running. Only the range is checked.
  if (set < 0 || set >= setCount()) return VEXO_INVALID_PARAMETER;
  selectedSet_ = set;
  return VEXO_SUCCESS;
}

int32_t SequencerEngine::setStartSet(const void *data, uint32_t size) {
  int32_t set = 0;
  if (int32_t r = readInt(data, size, &set)) return r;
  // The range is checked before the mode, so an out-of-range set gives VEXO_INVALID_PARAMETER even
  // while running.
  if (set < 0 || set >= setCount()) return VEXO_INVALID_PARAMETER;
  if (running_) return VEXO_INVALID_MODE;
  sequence_.startSet = set;
  return VEXO_SUCCESS;
}

int32_t SequencerEngine::setPath(const void *data, uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  // A path record must match its size exactly, unlike scalar blocks. Each set has one path, so
  // only path_index 0 is accepted.
  if (size != sizeof(VexoSequencerPath)) return VEXO_WRONG_STRUCT_SIZE;
  VexoSequencerPath record;
  std::memcpy(&record, data, sizeof record);
  if (record.path_index != 0) return VEXO_INVALID_PARAMETER;
  if (record.next_set < 0 || record.next_set >= setCount()) return VEXO_INVALID_PARAMETER;
  if (!triggerSourceAccepted(record.trigger_source, triggerSourceMask_))
    return VEXO_INVALID_PARAMETER;
  if (running_) return VEXO_INVALID_MODE;
  SequencerPath &path = sequence_.sets[selectedSet_].path;
  path.nextSet = record.next_set;
  path.triggerSource = record.trigger_source;
  return VEXO_SUCCESS;
}

int32_t SequencerEngine::getPath(void *data, uint32_t size) const {
  if (!data) return VEXO_NULL_POINTER;
  if (size != sizeof(VexoSequencerPath)) return VEXO_WRONG_STRUCT_SIZE;
  VexoSequencerPath record;
  // The caller's record is read first so its path_index can be checked. The whole record is then
  // written back with reserved cleared.
  std::memcpy(&record, data, sizeof record);
  if (record.path_index != 0) return VEXO_INVALID_PARAMETER;
  const SequencerPath &path = sequence_.sets[selectedSet_].path;
  record.next_set = path.nextSet;
  record.trigger_source = path.triggerSource;
  record.reserved = 0;
  std::memcpy(data, &record, sizeof record);
  return VEXO_SUCCESS;
}

int32_t SequencerEngine::selectFeature(const void *data, uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  if (size < sizeof(uint64_t)) return VEXO_INVALID_PARAMETER;
  uint64_t id = 0;
  std::memcpy(&id, data, sizeof id);
  // Any id with a nonzero value size is accepted, not only the five features the file format
  // names.
  if (vexo_seq_feature_value_size(id) == 0) return VEXO_INVALID_PARAMETER;
  selectedFeature_ = id;
  return VEXO_SUCCESS;
}

int32_t SequencerEngine::enableFeature(const void *data, uint32_t size) {
  bool on = false;
  if (int32_t r = readSwitch(data, size, &on)) return r;
  if (running_) return VEXO_INVALID_MODE;
  // Only the low 32 bits of the selected feature become the enable bit.
  const uint32_t bit = static_cast<uint32_t>(selectedFeature_);
  sequence_.enabledFeatures =
      on ? (sequence_.enabledFeatures | bit) : (sequence_.enabledFeatures & ~bit);
  return VEXO_SUCCESS;
}

int32_t SequencerEngine::featureValue(void *data, uint32_t size,
                                      const SequencerSetValues &current) const {
  if (!data) return VEXO_NULL_POINTER;
  // The block must match the feature's value size exactly. The selected set's stored values are
  // answered, or the current values when it has none stored.
  if (size != vexo_seq_feature_value_size(selectedFeature_)) return VEXO_WRONG_STRUCT_SIZE;
  const SequencerSet &set = sequence_.sets[selectedSet_];
  const SequencerSetValues &v = set.stored ? set.values : current;
  switch (selectedFeature_) {
    case VEXO_SEQ_FEATURE_EXPOSURE:
      std::memcpy(data, &v.exposureMs, 8);
      break;
    case VEXO_SEQ_FEATURE_GAIN:
      std::memcpy(data, v.gain, 16);
      break;
    case VEXO_SEQ_FEATURE_AOI_OFFSET_X:
      std::memcpy(data, &v.aoiX, 4);
      break;
    case VEXO_SEQ_FEATURE_AOI_OFFSET_Y:
      std::memcpy(data, &v.aoiY, 4);
      break;
    case VEXO_SEQ_FEATURE_FLASH: {
      const int32_t flash[3] = {v.flashMode, v.flashDuration, v.flashDelay};
      std::memcpy(data, flash, 12);
      break;
    }
  }
  return VEXO_SUCCESS;
}

int32_t SequencerEngine::loadFile(const void *data, uint32_t size, const SequencerLimits &limits) {
  std::string path;
  // The path argument is checked before the mode, so a malformed path is reported even while
  // running. The sequence changes only when readSequenceFile succeeds.
  if (int32_t r = pathArgument(data, size, &path)) return r;
  if (running_) return VEXO_INVALID_MODE;
  if (path.empty()) return VEXO_FILE_READ_OPEN_ERROR;
  SequencerSequence loaded;
  if (int32_t r =
          readSequenceFile(path, modelName_, setCount(), limits, triggerSourceMask_, &loaded))
    return r;
  sequence_ = std::move(loaded);
  return VEXO_SUCCESS;
}

int32_t SequencerEngine::saveFile(const void *data, uint32_t size) const {
  std::string path;
  // Saving has no mode check, so it also works while the sequencer runs. An empty path is refused
  // as a write error.
  if (int32_t r = pathArgument(data, size, &path)) return r;
  if (path.empty()) return VEXO_FILE_WRITE_OPEN_ERROR;
  return writeSequenceFile(path, modelName_, triggerSourceMask_, sequence_);
}

}  // namespace vexo_sim
