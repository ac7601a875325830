// file_checks.cpp - the checks of one reader input (see file_checks.h).
#include "file_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "camera_model.h"
#include "parameter_file.h"
#include "sequence_file.h"
#include "simulated_camera.h"
#include "vexo_api.h"

namespace vexo_sim::fuzz {

namespace {

// A private directory for the input and the files written back, on a memory
// file system where there is one. Removed when the process ends.
class Scratch {
 public:
  // /dev/shm is tried first, then /tmp, and the loop stops at the first mkdtemp that succeeds. If
  // both fail, directory_ stays empty.
  Scratch() {
    for (const char *base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/vexo-fuzz-XXXXXX";
      if (mkdtemp(&pattern[0])) {
        directory_ = pattern;
        break;
      }
    }
  }
  ~Scratch() {
    // Each of the three names is unlinked, and a name that does not exist just fails. rmdir then
    // succeeds only if the directory is empty.
    for (const char *name : {"input", "again", "again.part"}) unlink(path(name).c_str());
    rmdir(directory_.c_str());
  }
  std::string path(const char *name) const { return directory_ + "/" + name; }

  // Writes the input; false when it could not be written.
  bool write(const std::string &path, const uint8_t *data, size_t size) const {
    // O_TRUNC lets each new input replace the previous one at the same path.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd, data + done, size - done);
      // A write that returns zero or fails stops the loop. done is then short of size, so the
      // result is false.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // close is checked as well as the byte count, because a write error can surface at close.
    return close(fd) == 0 && done == size;
  }

 private:
  std::string directory_;
};

const Scratch &scratch() {
  // The function-local static is built on first use and destroyed at process exit, so every check
  // shares one directory.
  static const Scratch instance;
  return instance;
}

// The number of descriptors the process has open.
int openDescriptors() {
  // opendir holds a descriptor of its own while counting. It does so both before and after the
  // read, so the difference is unaffected. Without /proc both counts are -1 and compare equal.
  DIR *dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int count = 0;
  while (const dirent *entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count;
}

std::u16string utf16(const std::string &path) {
  // Each byte is widened to one UTF-16 unit. This gives the right result because the scratch paths
  // are ASCII, built from a fixed base and mkdtemp's suffix.
  return std::u16string(path.begin(), path.end());
}

// What differs between two sets of camera settings; empty when they agree.
std::string settingsDifference(const CameraSettings &a, const CameraSettings &b) {
  // For example, if only exposure and binning differ, the result is "exposure, binning".
  std::string what;
  auto field = [&](bool same, const char *name) {
    if (!same) what += std::string(what.empty() ? "" : ", ") + name;
  };
  field(a.set.exposureMs == b.set.exposureMs, "exposure");
  // The gain arrays are compared as raw bytes over their whole size.
  field(std::memcmp(a.set.gain, b.set.gain, sizeof a.set.gain) == 0, "gain");
  field(a.set.aoiX == b.set.aoiX && a.set.aoiY == b.set.aoiY, "aoi position");
  field(a.set.flashMode == b.set.flashMode, "flash mode");
  field(a.set.flashDelayUs == b.set.flashDelayUs, "flash delay");
  field(a.set.flashDurationUs == b.set.flashDurationUs, "flash duration");
  field(a.aoiWidth == b.aoiWidth && a.aoiHeight == b.aoiHeight, "aoi size");
  field(a.binning == b.binning, "binning");
  field(a.subsampling == b.subsampling, "subsampling");
  field(a.pixelClockMhz == b.pixelClockMhz, "pixel clock");
  field(a.frameRate == b.frameRate, "frame rate");
  field(a.longExposure == b.longExposure, "long exposure");
  field(a.colorMode == b.colorMode, "colour mode");
  field(a.displayMode == b.displayMode, "display mode");
  field(a.triggerMode == b.triggerMode, "trigger mode");
  field(a.autoGain == b.autoGain && a.autoShutter == b.autoShutter &&
            a.autoWhiteBalance == b.autoWhiteBalance &&
            a.autoSensorWhiteBalance == b.autoSensorWhiteBalance,
        "auto functions");
  return what;
}

bool sameSequence(const SequencerSequence &a, const SequencerSequence &b) {
  // The start set, enabled features and set count are compared first. Then each set's stored flag,
  // values, next set and trigger source are compared by index.
  if (a.startSet != b.startSet || a.enabledFeatures != b.enabledFeatures ||
      a.sets.size() != b.sets.size())
    return false;
  for (size_t i = 0; i < a.sets.size(); ++i) {
    const SequencerSet &x = a.sets[i], &y = b.sets[i];
    if (x.stored != y.stored || x.values != y.values || x.path.nextSet != y.path.nextSet ||
        x.path.triggerSource != y.path.triggerSource)
      return false;
  }
  return true;
}

bool sameCameraModel(const CameraModel &a, const CameraModel &b) {
  // Formats are compared in order, so the same formats in another order count as a difference.
  if (a.formats.size() != b.formats.size()) return false;
  for (size_t i = 0; i < a.formats.size(); ++i)
    if (a.formats[i].id != b.formats[i].id || a.formats[i].width != b.formats[i].width ||
        a.formats[i].height != b.formats[i].height || a.formats[i].name != b.formats[i].name)
      return false;
  return a.model == b.model && a.fullModel == b.fullModel && a.sensorModel == b.sensorModel &&
         a.serial == b.serial && a.deviceId == b.deviceId && a.cameraId == b.cameraId &&
         a.sensorId == b.sensorId && a.ethernet == b.ethernet && a.color == b.color &&
         a.maxWidth == b.maxWidth && a.maxHeight == b.maxHeight && a.pixelClocks == b.pixelClocks &&
         a.defaultPixelClock == b.defaultPixelClock && a.arbitraryAoi == b.arbitraryAoi &&
         a.supportedBinning == b.supportedBinning &&
         a.supportedSubsampling == b.supportedSubsampling && a.hasMasterGain == b.hasMasterGain &&
         a.hasColorGains == b.hasColorGains && a.sequencerSupported == b.sequencerSupported &&
         a.sequencerSets == b.sequencerSets &&
         a.sequencerTriggerSources == b.sequencerTriggerSources && a.memoryMode == b.memoryMode &&
         a.needsStarterFirmware == b.needsStarterFirmware &&
         a.firmwareUploadMs == b.firmwareUploadMs && a.minExposureMs == b.minExposureMs;
}

// The colour camera with a sequencer, not in its defaults: a stored set, a
// start set, an enabled feature and changed settings, so that a partly
// applied file would show.
const SimulatedCamera &startingCamera() {
  // The lambda runs once. The checks copy the result and never change this instance, so every
  // input starts from the same state.
  static const SimulatedCamera camera = [] {
    SimulatedCamera c(defaultPopulation().at(0));
    double applied = 0;
    c.setExposure(12.5, &applied);
    c.setGain(30, 1, 2, 3);
    int32_t on = 1, set = 3, start = 3;
    uint64_t feature = VEXO_SEQ_FEATURE_GAIN;
    // Configuration mode is switched on first. Then set 3 is selected and stored and made the
    // start set, and the gain feature is selected and enabled.
    c.sequencerCommand(VEXO_SEQ_SET_CONFIGURATION_MODE, &on, sizeof on);
    c.sequencerCommand(VEXO_SEQ_SELECT_SET, &set, sizeof set);
    c.sequencerCommand(VEXO_SEQ_STORE_SET, nullptr, 0);
    c.sequencerCommand(VEXO_SEQ_SET_START_SET, &start, sizeof start);
    c.sequencerCommand(VEXO_SEQ_SELECT_FEATURE, &feature, sizeof feature);
    c.sequencerCommand(VEXO_SEQ_ENABLE_FEATURE, &on, sizeof on);
    return c;
  }();
  return camera;
}

// Writes the input and runs `read` on its path, checking the descriptors.
template <typename Read>
std::string readInput(const uint8_t *data, size_t size, Read read) {
  const std::string path = scratch().path("input");
  if (!scratch().write(path, data, size)) return "the input could not be written";
  // Only the read callback lies between the two counts, so the descriptor used to write the input
  // is not counted.
  const int before = openDescriptors();
  std::string failure = read(path);
  const int after = openDescriptors();
  // A descriptor leak is reported only when the read itself passed, so an earlier failure message
  // is kept.
  if (failure.empty() && after != before)
    failure = "descriptors open: " + std::to_string(before) + " before, " + std::to_string(after) +
              " after";
  return failure;
}

}  // namespace

std::string checkSequenceFile(const uint8_t *data, size_t size) {
  return readInput(data, size, [](const std::string &path) -> std::string {
    const SimulatedCamera &start = startingCamera();
    // The read works on a copy, so start stays as the reference to compare against.
    SimulatedCamera camera = start;
    std::u16string wide = utf16(path);
    // The path goes in as a UTF-16 pointer with size 0.
    const int32_t result = camera.sequencerCommand(VEXO_SEQ_LOAD_FILE, wide.data(), 0);
    if (result != VEXO_SUCCESS) {
      // Only these three refusal codes are expected. Any other nonzero result is a failure by
      // itself.
      if (result != VEXO_FILE_READ_OPEN_ERROR && result != VEXO_INVALID_CAMERA_TYPE &&
          result != VEXO_INVALID_PARAMETER)
        return "refused with the unexpected result " + std::to_string(result);
      // A refusal must leave both the sequence and the settings as they were in start.
      if (!sameSequence(camera.sequencer()->sequence(), start.sequencer()->sequence()))
        return "a refused sequence file changed the sequence";
      const std::string changed = settingsDifference(camera.settings(), start.settings());
      if (!changed.empty()) return "a refused sequence file changed " + changed;
      return std::string();
    }
    // Accepted: written back and read again, it gives the same sequence.
    const std::string again = scratch().path("again");
    std::u16string wideAgain = utf16(again);
    if (camera.sequencerCommand(VEXO_SEQ_SAVE_FILE, wideAgain.data(), 0) != VEXO_SUCCESS)
      return "an accepted sequence could not be saved";
    // The reread starts from start, not from the accepted camera, so a matching sequence can only
    // come from the saved file.
    SimulatedCamera reread = start;
    const int32_t second = reread.sequencerCommand(VEXO_SEQ_LOAD_FILE, wideAgain.data(), 0);
    if (second != VEXO_SUCCESS)
      return "the saved copy of an accepted sequence was refused (" + std::to_string(second) + ")";
    // Only the sequence is compared on the round trip, not the settings.
    if (!sameSequence(reread.sequencer()->sequence(), camera.sequencer()->sequence()))
      return "the saved copy of an accepted sequence reads back differently";
    return std::string();
  });
}

std::string checkParameterFile(const uint8_t *data, size_t size) {
  return readInput(data, size, [](const std::string &path) -> std::string {
    const SimulatedCamera &start = startingCamera();
    SimulatedCamera camera = start;
    // A parameter file is read by loadParameterFile rather than a sequencer command. Its refusal
    // codes are held to the same three.
    const int32_t result = loadParameterFile(path, &camera);
    if (result != VEXO_SUCCESS) {
      if (result != VEXO_FILE_READ_OPEN_ERROR && result != VEXO_INVALID_CAMERA_TYPE &&
          result != VEXO_INVALID_PARAMETER)
        return "refused with the unexpected result " + std::to_string(result);
      // Here settings are checked before the sequence. The first difference found is the one
      // reported.
      const std::string changed = settingsDifference(camera.settings(), start.settings());
      if (!changed.empty()) return "a refused parameter file changed " + changed;
      if (!sameSequence(camera.sequencer()->sequence(), start.sequencer()->sequence()))
        return "a refused parameter file changed the sequence";
      return std::string();
    }
    // Accepted: saved and loaded into the starting camera, the same settings.
    const std::string again = scratch().path("again");
    // The write-back uses the same "again" name as the sequence check, and O_TRUNC-style
    // replacement is left to saveParameterFile.
    if (saveParameterFile(again, camera) != VEXO_SUCCESS)
      return "the settings of an accepted parameter file could not be saved";
    SimulatedCamera reread = start;
    const int32_t second = loadParameterFile(again, &reread);
    if (second != VEXO_SUCCESS)
      return "the saved copy of an accepted parameter file was refused (" + std::to_string(second) +
             ")";
    // The round trip compares settings only. A sequence changed by the file is not checked here.
    const std::string changed = settingsDifference(reread.settings(), camera.settings());
    if (!changed.empty())
      return "the saved copy of an accepted parameter file differs in " + changed;
    return std::string();
  });
}

std::string checkPopulationFile(const uint8_t *data, size_t size) {
  return readInput(data, size, [](const std::string &path) -> std::string {
    // The default population is copied, so the loader starts from a non-empty list. A refusal must
    // leave it equal in size and element by element.
    const std::vector<CameraModel> before = defaultPopulation();
    std::vector<CameraModel> cameras = before;
    std::string error;
    if (!loadPopulationFile(path, &cameras, &error)) {
      // A refusal must give a reason that is non-empty and fits on one line.
      if (error.empty()) return "a refused population file gave no reason";
      if (error.find('\n') != std::string::npos) return "the reason is more than one line";
      if (cameras.size() != before.size()) return "a refused population file changed the cameras";
      for (size_t i = 0; i < before.size(); ++i)
        if (!sameCameraModel(cameras[i], before[i]))
          return "a refused population file changed the cameras";
      return std::string();
    }
    // An accepted file must yield between 1 and 64 cameras.
    if (cameras.empty() || cameras.size() > 64)
      return "accepted with " + std::to_string(cameras.size()) + " cameras";
    std::set<uint32_t> deviceIds;
    std::set<std::string> serials;
    for (const CameraModel &model : cameras) {
      // set::insert returns false in second for a value already present, so a repeated device id
      // or a repeated serial fails.
      if (!deviceIds.insert(model.deviceId).second || !serials.insert(model.serial).second)
        return "accepted with a device id or serial number twice";
      // A camera with no pixel clocks is rejected before a SimulatedCamera is built from it.
      if (model.pixelClocks.empty()) return "accepted a camera without pixel clocks";
      // Every accepted camera can be opened and asked for a frame.
      SimulatedCamera camera(model);
      (void)camera.aoiLimits();
      (void)camera.frameTimes();
      (void)camera.exposureLimits();
      (void)camera.frameSetup();
    }
    // Reaching here means every accepted model was built and its limits, frame times and frame
    // setup were queried. Those results are discarded: only crashes or sanitizer reports would
    // show.
    return std::string();
  });
}

}  // namespace vexo_sim::fuzz
