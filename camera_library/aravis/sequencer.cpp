// sequencer.cpp - the library's sequencer commands over the GenICam
// sequencer features (SequencerMode, SequencerConfigurationMode,
// SequencerSetSelector/Save/Start, SequencerPathSelector, SequencerSetNext,
// SequencerTriggerSource, SequencerFeatureSelector/Enable), and the sequence
// file in the simulator's XML format.
//
// Cameras demand an order: sequencer mode off before configuration mode
// goes on, configuration mode off before sequencer mode goes on.
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "backend.h"

namespace vexo_arv {

namespace {

// The order matters: loadSequenceFile pairs kFeatures[i] with its i-th attribute name, which runs
// exposure, gain, aoi_offset_x, aoi_offset_y, flash. Reset and load also walk this list to switch
// the camera's SequencerFeatureEnable for each feature.
constexpr uint64_t kFeatures[] = {VEXO_SEQ_FEATURE_EXPOSURE, VEXO_SEQ_FEATURE_GAIN,
                                  VEXO_SEQ_FEATURE_AOI_OFFSET_X, VEXO_SEQ_FEATURE_AOI_OFFSET_Y,
                                  VEXO_SEQ_FEATURE_FLASH};
// Indexed directly by a path's triggerSource in writePaths. loadSequenceFile accepts
// trigger_source only in 0..3, so a loaded value always lands on one of these four entries.
constexpr const char *kTriggerSources[] = {"Off", "FrameEnd", "FrameStart", "ExposureEnd"};

// Exactly 4 bytes are copied, so a larger buffer is accepted and its remaining bytes are ignored.
// A null pointer is reported before the size is checked.
int32_t readInt(const void *data, uint32_t size, int32_t *value) {
  if (!data) return VEXO_NULL_POINTER;
  if (size < 4) return VEXO_INVALID_PARAMETER;
  std::memcpy(value, data, 4);
  return VEXO_SUCCESS;
}

// This mirrors readInt: a null pointer gives VEXO_NULL_POINTER, a buffer shorter than 4 bytes
// gives VEXO_INVALID_PARAMETER, and any longer buffer gets only its first 4 bytes written.
int32_t writeInt(void *data, uint32_t size, int32_t value) {
  if (!data) return VEXO_NULL_POINTER;
  if (size < 4) return VEXO_INVALID_PARAMETER;
  std::memcpy(data, &value, 4);
  return VEXO_SUCCESS;
}

// Sequence files hold numbers in the same text under any locale: written
// with std::to_chars (the shortest form that reads back to the same value)
// and read with std::from_chars, neither of which looks at the process
// locale, so a file saved by a program running with a decimal comma reads
// everywhere.
std::string formatDouble(double value) {
  // 64 characters hold any double in shortest form. For example, 12.345 becomes "12.345", and
  // r.ptr marks the end of the text.
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

// All of the text must be one finite number. "" fails the text == end test, "12.5ms" fails because
// r.ptr stops at 'm', and "nan" or "inf" fail isfinite. from_chars also rejects a leading '+' or
// whitespace.
bool parseDouble(const char *text, double *value) {
  const char *end = text + std::strlen(text);
  double v = 0;
  const std::from_chars_result r = std::from_chars(text, end, v);
  if (text == end || r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Only 0 and 1 are switches: 2 or -1 gives VEXO_INVALID_PARAMETER, and *on is left untouched on
// any error.
int32_t readSwitch(const void *data, uint32_t size, bool *on) {
  int32_t value = 0;
  if (int32_t r = readInt(data, size, &value)) return r;
  if (value != 0 && value != 1) return VEXO_INVALID_PARAMETER;
  *on = value == 1;
  return VEXO_SUCCESS;
}

}  // namespace

// Maps a library feature bit to its SequencerFeatureSelector entry. Gain prefers "Gain" and falls
// back to "GainRaw" when the camera lacks "Gain". A null result tells callers to keep that feature
// library-side only.
const char *Camera::featureName(uint64_t feature) {
  switch (feature) {
    case VEXO_SEQ_FEATURE_EXPOSURE:
      return exposureFeature();
    case VEXO_SEQ_FEATURE_GAIN:
      return has("Gain") ? "Gain" : "GainRaw";
    case VEXO_SEQ_FEATURE_AOI_OFFSET_X:
      return "OffsetX";
    case VEXO_SEQ_FEATURE_AOI_OFFSET_Y:
      return "OffsetY";
    default:
      return nullptr;  // flash: no GenICam sequencer counterpart
  }
}

int32_t Camera::sequencerModeOff() {
  // The flag is cleared only after the camera accepts "Off", so a failed write leaves
  // sequencerRunning_ true.
  if (!setString("SequencerMode", "Off")) return VEXO_IO_REQUEST_FAILED;
  sequencerRunning_ = false;
  return VEXO_SUCCESS;
}

int32_t Camera::configurationMode(bool on) {
  // The cached flag short-circuits repeated calls without touching the camera.
  if (on == configurationMode_) return VEXO_SUCCESS;
  // Sequencer mode must go off before configuration mode goes on.
  if (on && sequencerRunning_)
    if (int32_t r = sequencerModeOff()) return r;
  // A camera without SequencerConfigurationMode still has its state tracked in configurationMode_,
  // so callers need not test for the feature.
  if (has("SequencerConfigurationMode") &&
      !setString("SequencerConfigurationMode", on ? "On" : "Off"))
    return VEXO_IO_REQUEST_FAILED;
  configurationMode_ = on;
  return VEXO_SUCCESS;
}

int32_t Camera::pathCount() {
  int64_t lo = 0, hi = 0;
  // The paths per set come from the selector's range. hi = 1 gives 2 paths, and a camera with no
  // SequencerPathSelector gets 1. The result is clamped to 1..kMaxSequencePaths.
  if (!intBounds("SequencerPathSelector", &lo, &hi)) return 1;
  return static_cast<int32_t>(std::clamp<int64_t>(hi + 1, 1, kMaxSequencePaths));
}

bool Camera::writePaths(int32_t set) {
  // set must already be a valid index into sequence_.sets; callers check it against the set count
  // or take it from the set loop.
  const SequenceSet &stored = sequence_.sets[static_cast<size_t>(set)];
  for (int32_t p = 0; p < pathCount(); ++p) {
    const SequencePath &path = stored.paths[p];
    // On a camera without a path selector the loop runs once and writes the only path.
    if (has("SequencerPathSelector") && !setInt("SequencerPathSelector", p)) return false;
    if (!setInt("SequencerSetNext", path.nextSet)) return false;
    if (has("SequencerTriggerSource") &&
        !setString("SequencerTriggerSource", kTriggerSources[path.triggerSource]))
      return false;
  }
  return true;
}

// Stores the camera's current values with the library's copy of the set's
// paths: the camera keeps one current path, which SequencerSetSave stores
// with whatever set is selected, so it is written before every save.
int32_t Camera::saveSet(int32_t set) {
  // The set is selected first, because both the path writes and SequencerSetSave act on whichever
  // set is selected.
  if (!setInt("SequencerSetSelector", set)) return writeFailure();
  if (!writePaths(set)) return writeFailure();
  return executeAndWait("SequencerSetSave") ? VEXO_SUCCESS : writeFailure();
}

int32_t Camera::applyValues(const SequenceValues &values, uint32_t features) {
  // The library keeps exposure in milliseconds and GenICam ExposureTime is in microseconds, so 5
  // ms is written as 5000.
  if (features & VEXO_SEQ_FEATURE_EXPOSURE)
    if (const char *f = exposureFeature(); f && !setFloat(f, values.exposureMs * 1000.0))
      return VEXO_INVALID_PARAMETER;
  if (features & VEXO_SEQ_FEATURE_GAIN) {
    // The four gain channels are in the order of values.gain: master, red, green, blue. A channel
    // is written only where gainFeature finds a feature for its selector, and the name it fills in
    // is not used here.
    static const char *const kSelectors[] = {"All", "Red", "Green", "Blue"};
    std::string name;
    for (int i = 0; i < 4; ++i)
      if (gainFeature(kSelectors[i], &name))
        if (int32_t r = setGainPercent(kSelectors[i], values.gain[i])) return r;
  }
  // Flash values have no camera feature, so no feature mask makes applyValues write them.
  if ((features & VEXO_SEQ_FEATURE_AOI_OFFSET_X) && !setInt("OffsetX", values.aoiX))
    return VEXO_INVALID_PARAMETER;
  if ((features & VEXO_SEQ_FEATURE_AOI_OFFSET_Y) && !setInt("OffsetY", values.aoiY))
    return VEXO_INVALID_PARAMETER;
  return VEXO_SUCCESS;
}

int32_t Camera::sequencer(std::unique_lock<std::mutex> &lock, uint32_t command, void *data,
                          uint32_t size) {
  // A camera counts as supporting the sequencer only with SequencerMode and at least one set in
  // the library's copy.
  const bool supported = has("SequencerMode") && !sequence_.sets.empty();
  // VEXO_SEQ_GET_SUPPORTED is answered on every camera, before the support check below.
  if (command == VEXO_SEQ_GET_SUPPORTED) return writeInt(data, size, supported ? 1 : 0);
  const int32_t setCount = static_cast<int32_t>(sequence_.sets.size());
  switch (command) {
    case VEXO_SEQ_SET_MODE:
    case VEXO_SEQ_GET_MODE:
    case VEXO_SEQ_SET_CONFIGURATION_MODE:
    case VEXO_SEQ_GET_CONFIGURATION_MODE:
    case VEXO_SEQ_RESET:
    case VEXO_SEQ_LOAD_FILE:
    case VEXO_SEQ_SAVE_FILE:
    case VEXO_SEQ_SET_START_SET:
    case VEXO_SEQ_STORE_SET:
    case VEXO_SEQ_GET_START_SET:
    case VEXO_SEQ_SELECT_SET:
    case VEXO_SEQ_GET_SELECTED_SET:
    case VEXO_SEQ_SET_PATH:
    case VEXO_SEQ_GET_PATH:
    case VEXO_SEQ_GET_SET_COUNT:
    case VEXO_SEQ_SELECT_FEATURE:
    case VEXO_SEQ_GET_SELECTED_FEATURE:
    case VEXO_SEQ_ENABLE_FEATURE:
    case VEXO_SEQ_GET_FEATURE_ENABLED:
    case VEXO_SEQ_GET_FEATURE_VALUE:
    case VEXO_SEQ_GET_PATH_COUNT:
    case VEXO_SEQ_GET_TRIGGER_SOURCES:
      // On an unsupported camera, a null buffer is reported as VEXO_NULL_POINTER. VEXO_SEQ_RESET
      // takes no buffer, so it always gets VEXO_NOT_SUPPORTED_BY_MODEL.
      if (!supported)
        return data || command == VEXO_SEQ_RESET ? VEXO_NOT_SUPPORTED_BY_MODEL : VEXO_NULL_POINTER;
      break;
    default:
      return VEXO_NOT_SUPPORTED;
  }
  switch (command) {
    case VEXO_SEQ_SET_MODE: {
      bool on = false;
      if (int32_t r = readSwitch(data, size, &on)) return r;
      // Asking for the current state is a no-op and does not pause acquisition.
      if (on == sequencerRunning_) return VEXO_SUCCESS;
      return withAcquisitionPaused(lock, [&]() -> int32_t {
        if (!on) return sequencerModeOff();
        // Configuration mode must be off before sequencer mode goes on.
        if (int32_t r = configurationMode(false)) return r;
        // The set of each image comes with the image where the camera can
        // send it as chunk data.
        chunkSet_ = false;
        // chunkSet_ is true only if all three chunk writes succeed. The chunk parser is created
        // once and then kept for later runs.
        if (has("ChunkModeActive") && hasEnumEntry("ChunkSelector", "SequencerSetActive")) {
          chunkSet_ = setBool("ChunkModeActive", true) &&
                      setString("ChunkSelector", "SequencerSetActive") &&
                      setBool("ChunkEnable", true);
          if (chunkSet_ && !chunkParser_) chunkParser_ = arv_camera_create_chunk_parser(camera_);
        }
        if (!setString("SequencerMode", "On")) return writeFailure();
        sequencerRunning_ = true;
        // Without chunk data the library follows the paths: after a frame
        // of a stored set whose path has a trigger source comes the path's
        // next set; any other set stays.
        std::vector<int32_t> nextOf(sequence_.sets.size());
        for (size_t i = 0; i < nextOf.size(); ++i) {
          const SequenceSet &set = sequence_.sets[i];
          nextOf[i] = set.stored && set.paths[0].triggerSource != VEXO_SEQ_TRIGGER_SOURCE_OFF
                          ? set.paths[0].nextSet
                          : static_cast<int32_t>(i);
        }
        // GigE Vision devices number blocks 1..65535 with wrap-around; any other transport is
        // treated as counting up.
        setFollower_.start(sequence_.startSet, std::move(nextOf),
                           ARV_IS_GV_DEVICE(device_) ? SetFollower::BlockIds::GigEVision
                                                     : SetFollower::BlockIds::Counting);
        return VEXO_SUCCESS;
      });
    }
    case VEXO_SEQ_GET_MODE:
      return writeInt(data, size, sequencerRunning_ ? 1 : 0);
    case VEXO_SEQ_SET_CONFIGURATION_MODE: {
      bool on = false;
      if (int32_t r = readSwitch(data, size, &on)) return r;
      return configurationMode(on);
    }
    case VEXO_SEQ_GET_CONFIGURATION_MODE:
      return writeInt(data, size, configurationMode_ ? 1 : 0);
    case VEXO_SEQ_RESET: {
      // Feature enables and the start set can only be changed in configuration mode. Results of
      // the individual writes are ignored, so a camera missing one of them still resets.
      if (int32_t r = configurationMode(true)) return r;
      for (uint64_t feature : kFeatures)
        if (const char *name = featureName(feature);
            name && hasEnumEntry("SequencerFeatureSelector", name)) {
          setString("SequencerFeatureSelector", name);
          setBool("SequencerFeatureEnable", false);
        }
      setInt("SequencerSetStart", 0);
      if (int32_t r = configurationMode(false)) return r;
      const size_t count = sequence_.sets.size();
      // The library copy is emptied but keeps its size, so the set count and all set indices stay
      // valid.
      sequence_ = Sequence();
      sequence_.sets.resize(count);
      selectedSet_ = 0;
      selectedFeature_ = VEXO_SEQ_FEATURE_EXPOSURE;
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_LOAD_FILE:
    case VEXO_SEQ_SAVE_FILE: {
      std::string path;
      if (int32_t r = pathArgument(data, size, &path)) return r;
      // Saving only reads the library copy, so it is allowed while the sequencer runs. Loading
      // writes sets into the camera and is refused while it runs.
      if (command == VEXO_SEQ_SAVE_FILE)
        return path.empty() ? VEXO_FILE_WRITE_OPEN_ERROR : saveSequenceFile(path);
      if (sequencerRunning_) return VEXO_INVALID_MODE;
      return path.empty() ? VEXO_FILE_READ_OPEN_ERROR : loadSequenceFile(path);
    }
    case VEXO_SEQ_STORE_SET: {
      // saveSet stores whatever the camera's current values are. The library then records the same
      // values with currentValues, and configuration mode stays on afterwards.
      if (sequencerRunning_) return VEXO_INVALID_MODE;
      if (int32_t r = configurationMode(true)) return r;
      if (int32_t r = saveSet(selectedSet_)) return r;
      SequenceSet &set = sequence_.sets[static_cast<size_t>(selectedSet_)];
      set.values = currentValues();
      set.stored = true;
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_SET_START_SET: {
      int32_t set = 0;
      if (int32_t r = readInt(data, size, &set)) return r;
      // The range is checked before the mode. With 4 sets, set 4 gives VEXO_INVALID_PARAMETER even
      // while the sequencer runs.
      if (set < 0 || set >= setCount) return VEXO_INVALID_PARAMETER;
      if (sequencerRunning_) return VEXO_INVALID_MODE;
      // The library's start set changes only after the camera accepts it.
      if (!setInt("SequencerSetStart", set)) return VEXO_IO_REQUEST_FAILED;
      sequence_.startSet = set;
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_GET_START_SET:
      return writeInt(data, size, sequence_.startSet);
    case VEXO_SEQ_SELECT_SET: {
      int32_t set = 0;
      if (int32_t r = readInt(data, size, &set)) return r;
      if (set < 0 || set >= setCount) return VEXO_INVALID_PARAMETER;
      // The result of the camera write is ignored, and selectedSet_ changes regardless; later
      // commands use selectedSet_.
      setInt("SequencerSetSelector", set);
      selectedSet_ = set;
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_GET_SELECTED_SET:
      return writeInt(data, size, selectedSet_);
    case VEXO_SEQ_SET_PATH:
    case VEXO_SEQ_GET_PATH: {
      if (!data) return VEXO_NULL_POINTER;
      // The size must match exactly, unlike the int commands, which accept larger buffers.
      if (size != sizeof(VexoSequencerPath)) return VEXO_WRONG_STRUCT_SIZE;
      VexoSequencerPath record;
      std::memcpy(&record, data, sizeof(record));
      // path_index is checked for both get and set, against the camera's path count.
      if (record.path_index < 0 || record.path_index >= pathCount()) return VEXO_INVALID_PARAMETER;
      SequenceSet &set = sequence_.sets[static_cast<size_t>(selectedSet_)];
      SequencePath &path = set.paths[record.path_index];
      if (command == VEXO_SEQ_GET_PATH) {
        record.next_set = path.nextSet;
        record.trigger_source = path.triggerSource;
        record.reserved = 0;
        std::memcpy(data, &record, sizeof(record));
        return VEXO_SUCCESS;
      }
      // next_set is checked only when setting.
      if (record.next_set < 0 || record.next_set >= setCount) return VEXO_INVALID_PARAMETER;
      // A source is one of VEXO_SEQ_TRIGGER_SOURCE_*, and one this camera
      // offers; Off always is.
      int32_t offered = 0;
      // This calls the dispatcher itself to build the offered-source mask. The camera is known to
      // be supported at this point, and offered stays 0 if the call fails.
      sequencer(lock, VEXO_SEQ_GET_TRIGGER_SOURCES, &offered, sizeof(offered));
      if (record.trigger_source != VEXO_SEQ_TRIGGER_SOURCE_OFF &&
          (offered & vexo_seq_trigger_source_mask(record.trigger_source)) == 0)
        return VEXO_INVALID_PARAMETER;
      if (sequencerRunning_) return VEXO_INVALID_MODE;
      // Kept so that a failed camera write can restore the library's path.
      const SequencePath before = path;
      path.nextSet = record.next_set;
      path.triggerSource = record.trigger_source;
      // An unstored set only changes the library copy; saveSet writes its paths when the set is
      // stored.
      if (!set.stored) return VEXO_SUCCESS;  // written with the set when it is stored
      // A stored set changes in the camera: load it, write, save, and give
      // the camera its current values back.
      const SequenceValues current = currentValues();
      int32_t r = configurationMode(true);
      if (r == VEXO_SUCCESS && has("SequencerSetLoad")) {
        if (!setInt("SequencerSetSelector", selectedSet_) || !executeAndWait("SequencerSetLoad"))
          r = writeFailure();
      }
      if (r == VEXO_SUCCESS) r = saveSet(selectedSet_);
      // On failure only the library path is restored; configuration mode is left as it is.
      if (r != VEXO_SUCCESS) {
        path = before;
        return r;
      }
      return applyValues(current, VEXO_SEQ_FEATURE_EXPOSURE | VEXO_SEQ_FEATURE_GAIN |
                                      VEXO_SEQ_FEATURE_AOI_OFFSET_X |
                                      VEXO_SEQ_FEATURE_AOI_OFFSET_Y);
    }
    case VEXO_SEQ_GET_SET_COUNT:
      return writeInt(data, size, setCount);
    case VEXO_SEQ_SELECT_FEATURE: {
      if (!data) return VEXO_NULL_POINTER;
      // Only the first 8 bytes are read, so larger buffers are accepted.
      if (size < sizeof(uint64_t)) return VEXO_INVALID_PARAMETER;
      uint64_t feature = 0;
      std::memcpy(&feature, data, sizeof(feature));
      // A value size of 0 marks a feature bit the library does not know, which keeps
      // VEXO_SEQ_GET_FEATURE_VALUE's switch complete.
      if (vexo_seq_feature_value_size(feature) == 0) return VEXO_INVALID_PARAMETER;
      // The camera's selector follows only for features it has; the library's selection always
      // changes.
      if (const char *name = featureName(feature);
          name && hasEnumEntry("SequencerFeatureSelector", name))
        setString("SequencerFeatureSelector", name);
      selectedFeature_ = feature;
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_GET_SELECTED_FEATURE:
      if (!data) return VEXO_NULL_POINTER;
      if (size < sizeof(uint64_t)) return VEXO_INVALID_PARAMETER;
      std::memcpy(data, &selectedFeature_, sizeof(uint64_t));
      return VEXO_SUCCESS;
    case VEXO_SEQ_ENABLE_FEATURE: {
      bool on = false;
      if (int32_t r = readSwitch(data, size, &on)) return r;
      if (sequencerRunning_) return VEXO_INVALID_MODE;
      const char *name = featureName(selectedFeature_);
      const bool known = name && hasEnumEntry("SequencerFeatureSelector", name);
      // Enabling a feature the camera lacks, such as flash, is refused. Disabling it is allowed
      // and only changes the library's mask.
      if (!known && on) return VEXO_NOT_SUPPORTED_BY_MODEL;
      if (known) {
        if (int32_t r = configurationMode(true)) return r;
        setString("SequencerFeatureSelector", name);
        if (!setBool("SequencerFeatureEnable", on)) return VEXO_IO_REQUEST_FAILED;
      }
      // The feature value is used directly as its bit in enabledFeatures, which is also what the
      // feature-enabled query tests.
      if (on)
        sequence_.enabledFeatures |= static_cast<uint32_t>(selectedFeature_);
      else
        sequence_.enabledFeatures &= ~static_cast<uint32_t>(selectedFeature_);
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_GET_FEATURE_ENABLED:
      return writeInt(data, size, (sequence_.enabledFeatures & selectedFeature_) ? 1 : 0);
    case VEXO_SEQ_GET_FEATURE_VALUE: {
      if (!data) return VEXO_NULL_POINTER;
      // Sizes follow the copies below: exposure 8 bytes (double), gain 16 (four int32), each
      // offset 4, flash 12 (three int32).
      if (size != vexo_seq_feature_value_size(selectedFeature_)) return VEXO_WRONG_STRUCT_SIZE;
      const SequenceSet &set = sequence_.sets[static_cast<size_t>(selectedSet_)];
      // A set not yet stored reports the camera's current values instead.
      const SequenceValues v = set.stored ? set.values : currentValues();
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
        default:
          // Only flash reaches here, since VEXO_SEQ_SELECT_FEATURE rejects feature bits with no
          // value size.
          std::memcpy(data, v.flash, 12);
          break;
      }
      return VEXO_SUCCESS;
    }
    case VEXO_SEQ_GET_PATH_COUNT:
      return writeInt(data, size, pathCount());
    case VEXO_SEQ_GET_TRIGGER_SOURCES: {
      // Off has no bit in the mask; VEXO_SEQ_SET_PATH accepts it without one.
      int32_t mask = 0;
      if (hasEnumEntry("SequencerTriggerSource", "FrameEnd"))
        mask |= VEXO_SEQ_TRIGGER_MASK_FRAME_END;
      if (hasEnumEntry("SequencerTriggerSource", "FrameStart"))
        mask |= VEXO_SEQ_TRIGGER_MASK_FRAME_START;
      if (hasEnumEntry("SequencerTriggerSource", "ExposureEnd"))
        mask |= VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END;
      return writeInt(data, size, mask);
    }
    default:
      return VEXO_NOT_SUPPORTED;
  }
}

// ---------------------------------------------------------------------------
// Sequence files

int32_t Camera::saveSequenceFile(const std::string &path) {
  // Only stored sets are written, each with path 0 only. The format and model attributes are what
  // loadSequenceFile checks first.
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("vexo_sequence");
  root.append_attribute("format") = 1;
  root.append_attribute("model") = entry_.model.c_str();
  root.append_child("start_set").text() = sequence_.startSet;
  pugi::xml_node features = root.append_child("features");
  const uint32_t f = sequence_.enabledFeatures;
  features.append_attribute("exposure") = (f & VEXO_SEQ_FEATURE_EXPOSURE) ? 1 : 0;
  features.append_attribute("gain") = (f & VEXO_SEQ_FEATURE_GAIN) ? 1 : 0;
  features.append_attribute("aoi_offset_x") = (f & VEXO_SEQ_FEATURE_AOI_OFFSET_X) ? 1 : 0;
  features.append_attribute("aoi_offset_y") = (f & VEXO_SEQ_FEATURE_AOI_OFFSET_Y) ? 1 : 0;
  features.append_attribute("flash") = (f & VEXO_SEQ_FEATURE_FLASH) ? 1 : 0;
  for (size_t i = 0; i < sequence_.sets.size(); ++i) {
    const SequenceSet &set = sequence_.sets[i];
    if (!set.stored) continue;
    pugi::xml_node node = root.append_child("set");
    // number is the set's index, which loadSequenceFile uses to put it back in the same slot.
    node.append_attribute("number") = static_cast<int>(i);
    node.append_child("exposure").append_attribute("ms") =
        formatDouble(set.values.exposureMs).c_str();
    pugi::xml_node gain = node.append_child("gain");
    gain.append_attribute("master") = set.values.gain[0];
    gain.append_attribute("red") = set.values.gain[1];
    gain.append_attribute("green") = set.values.gain[2];
    gain.append_attribute("blue") = set.values.gain[3];
    pugi::xml_node offset = node.append_child("aoi_offset");
    offset.append_attribute("x") = set.values.aoiX;
    offset.append_attribute("y") = set.values.aoiY;
    pugi::xml_node flash = node.append_child("flash");
    flash.append_attribute("mode") = set.values.flash[0];
    flash.append_attribute("duration") = set.values.flash[1];
    flash.append_attribute("delay") = set.values.flash[2];
    pugi::xml_node pathNode = node.append_child("path");
    pathNode.append_attribute("next") = set.paths[0].nextSet;
    pathNode.append_attribute("trigger_source") = set.paths[0].triggerSource;
  }
  // The document goes to a side file first and is renamed over the target only when complete, so a
  // failed write leaves an existing file as it was. A failed rename removes the side file.
  const std::string temporary = path + ".part";
  if (!doc.save_file(temporary.c_str(), "  ")) return VEXO_FILE_WRITE_OPEN_ERROR;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return VEXO_FILE_WRITE_OPEN_ERROR;
  }
  return VEXO_SUCCESS;
}

namespace {

// Strict number parsing: the whole attribute must be the number.
bool intAttribute(const pugi::xml_node &node, const char *name, int64_t lo, int64_t hi,
                  int32_t *value) {
  // A missing attribute fails. The range is inclusive. strtoll skips leading whitespace, so " 7"
  // passes, but "7 " fails on the trailing character, and "-1" with lo 0 fails the range.
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) return false;
  const char *text = a.value();
  char *end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

// Everything is parsed and checked into a local Sequence before the camera is touched. A malformed
// structure gives VEXO_FILE_READ_OPEN_ERROR, out-of-range values give VEXO_INVALID_PARAMETER, and
// another model gives VEXO_INVALID_CAMERA_TYPE.
int32_t Camera::loadSequenceFile(const std::string &path) {
  pugi::xml_document doc;
  // Default parsing never expands external entities.
  if (!doc.load_file(path.c_str())) return VEXO_FILE_READ_OPEN_ERROR;
  const pugi::xml_node root = doc.child("vexo_sequence");
  // The format attribute must be exactly the text "1", as written by saveSequenceFile.
  if (!root || std::string(root.attribute("format").value()) != "1")
    return VEXO_FILE_READ_OPEN_ERROR;
  if (entry_.model != root.attribute("model").value()) return VEXO_INVALID_CAMERA_TYPE;
  const int32_t setCount = static_cast<int32_t>(sequence_.sets.size());
  Sequence loaded;
  // The loaded copy has as many sets as the camera, so file set numbers index the same slots.
  loaded.sets.resize(sequence_.sets.size());
  const pugi::xml_node start = root.child("start_set");
  if (!start) return VEXO_FILE_READ_OPEN_ERROR;
  {
    char *end = nullptr;
    const long v = std::strtol(start.text().get(), &end, 10);
    if (end == start.text().get() || *end != '\0') return VEXO_FILE_READ_OPEN_ERROR;
    // With 4 sets, start_set must be 0..3.
    if (v < 0 || v >= setCount) return VEXO_INVALID_PARAMETER;
    loaded.startSet = static_cast<int32_t>(v);
  }
  const pugi::xml_node features = root.child("features");
  if (!features) return VEXO_FILE_READ_OPEN_ERROR;
  const char *featureNames[] = {"exposure", "gain", "aoi_offset_x", "aoi_offset_y", "flash"};
  // All five feature attributes must be present and be 0 or 1; kFeatures gives each one's bit.
  for (int i = 0; i < 5; ++i) {
    int32_t on = 0;
    if (!intAttribute(features, featureNames[i], 0, 1, &on)) return VEXO_FILE_READ_OPEN_ERROR;
    if (on) loaded.enabledFeatures |= static_cast<uint32_t>(kFeatures[i]);
  }
  double lo = 0, hi = 0;
  // The bounds are in camera units (microseconds) and are compared with ms * 1000 within 1e-6. If
  // hi is 1000000, 1000 ms passes and 1000.1 ms fails.
  if (const char *f = exposureFeature()) floatBounds(f, &lo, &hi);
  for (pugi::xml_node node : root.children("set")) {
    int32_t number = 0;
    // A malformed number is a file error; a well-formed number beyond the camera's sets is a
    // parameter error.
    if (!intAttribute(node, "number", 0, 1000000, &number)) return VEXO_FILE_READ_OPEN_ERROR;
    if (number >= setCount) return VEXO_INVALID_PARAMETER;
    SequenceSet &set = loaded.sets[static_cast<size_t>(number)];
    // Each set number may appear only once in a file.
    if (set.stored) return VEXO_FILE_READ_OPEN_ERROR;  // a set given twice
    const pugi::xml_node exposure = node.child("exposure"), gain = node.child("gain"),
                         offset = node.child("aoi_offset"), flash = node.child("flash"),
                         pathNode = node.child("path");
    if (!exposure || !gain || !offset || !flash || !pathNode) return VEXO_FILE_READ_OPEN_ERROR;
    if (!parseDouble(exposure.attribute("ms").value(), &set.values.exposureMs))
      return VEXO_FILE_READ_OPEN_ERROR;
    if (set.values.exposureMs * 1000.0 < lo - 1e-6 || set.values.exposureMs * 1000.0 > hi + 1e-6)
      return VEXO_INVALID_PARAMETER;
    const char *gainNames[] = {"master", "red", "green", "blue"};
    for (int i = 0; i < 4; ++i)
      if (!intAttribute(gain, gainNames[i], 0, 100, &set.values.gain[i]))
        return VEXO_INVALID_PARAMETER;
    // Offsets are bounded by the sensor size, and next by the set count. trigger_source 0..3
    // matches kTriggerSources.
    if (!intAttribute(offset, "x", 0, maxWidth(), &set.values.aoiX) ||
        !intAttribute(offset, "y", 0, maxHeight(), &set.values.aoiY) ||
        !intAttribute(flash, "mode", 0, 4, &set.values.flash[0]) ||
        !intAttribute(flash, "duration", 0, 1000000, &set.values.flash[1]) ||
        !intAttribute(flash, "delay", 0, 1000000, &set.values.flash[2]) ||
        !intAttribute(pathNode, "next", 0, setCount - 1, &set.paths[0].nextSet) ||
        !intAttribute(pathNode, "trigger_source", 0, 3, &set.paths[0].triggerSource))
      return VEXO_INVALID_PARAMETER;
    set.stored = true;
  }
  // Everything checked: write the sequence into the camera.
  const SequenceValues before = currentValues();
  if (int32_t r = configurationMode(true)) return r;
  // Feature enables are written before the library copy is replaced.
  for (uint64_t feature : kFeatures)
    if (const char *name = featureName(feature);
        name && hasEnumEntry("SequencerFeatureSelector", name)) {
      setString("SequencerFeatureSelector", name);
      setBool("SequencerFeatureEnable", (loaded.enabledFeatures & feature) != 0);
    }
  // Kept so that a failed set write restores the library's previous copy.
  const Sequence previous = sequence_;
  sequence_ = std::move(loaded);
  for (size_t i = 0; i < sequence_.sets.size(); ++i) {
    const SequenceSet &set = sequence_.sets[i];
    if (!set.stored) continue;
    // Each set's values go to the camera for the file's enabled features only, and then saveSet
    // stores them with the set's paths.
    int32_t r = applyValues(set.values, sequence_.enabledFeatures);
    if (r == VEXO_SUCCESS) r = saveSet(static_cast<int32_t>(i));
    if (r != VEXO_SUCCESS) {
      sequence_ = previous;
      return r;
    }
  }
  // The result of the camera write is ignored; sequence_.startSet already holds the file's start
  // set.
  setInt("SequencerSetStart", sequence_.startSet);
  if (int32_t r = configurationMode(false)) return r;
  // Out of configuration mode the camera's own values come back.
  return applyValues(before, VEXO_SEQ_FEATURE_EXPOSURE | VEXO_SEQ_FEATURE_GAIN |
                                 VEXO_SEQ_FEATURE_AOI_OFFSET_X | VEXO_SEQ_FEATURE_AOI_OFFSET_Y);
}

}  // namespace vexo_arv
