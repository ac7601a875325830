// parameter_file.cpp - save and load a camera's parameter set.
#include "parameter_file.h"

#include <ini.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "vexo_api.h"

namespace vexo_sim {

namespace {

constexpr size_t kMaxPathUnits = 4096;
const char kHeader[] = "; Vexo camera parameter set\n";

void appendUtf8(uint32_t codePoint, std::string *out) {
  if (codePoint < 0x80) {
    *out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    *out += static_cast<char>(0xC0 | (codePoint >> 6));
    *out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    *out += static_cast<char>(0xE0 | (codePoint >> 12));
    *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (codePoint >> 18));
    *out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// The keys of a parameter file as "section.key" -> value.
using Values = std::map<std::string, std::string>;

struct ReadState {
  Values values;
  bool duplicate = false;
};

int collectValue(void *user, const char *section, const char *name, const char *value) {
  auto *state = static_cast<ReadState *>(user);
  const std::string key = std::string(section) + "." + name;
  if (!state->values.emplace(key, value).second) state->duplicate = true;
  return 1;
}

bool parseInteger(const std::string &text, long long *out) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = value;
  return true;
}

bool parseDouble(const std::string &text, double *out) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Reads the values of a file; any missing or malformed value, or a setter
// that refuses one, makes ok() false.
class Applier {
 public:
  explicit Applier(const Values &values) : values_(values) {}

  bool ok() const { return ok_; }
  // Every key of the file was used.
  bool allUsed() const { return used_ == values_.size(); }

  int32_t integer(const char *key, long long lo, long long hi) {
    long long value = 0;
    auto it = values_.find(key);
    if (it == values_.end() || !parseInteger(it->second, &value) || value < lo || value > hi) {
      ok_ = false;
      return 0;
    }
    ++used_;
    return static_cast<int32_t>(value);
  }

  double real(const char *key) {
    double value = 0.0;
    auto it = values_.find(key);
    if (it == values_.end() || !parseDouble(it->second, &value)) {
      ok_ = false;
      return 0.0;
    }
    ++used_;
    return value;
  }

  void markUsed(const char *key) {
    if (values_.count(key)) ++used_;
  }

  void require(int32_t result) {
    if (result != VEXO_SUCCESS) ok_ = false;
  }

 private:
  const Values &values_;
  size_t used_ = 0;
  bool ok_ = true;
};

}  // namespace

bool utf8PathFromUtf16(const void *data, std::string *path) {
  if (!data) return false;
  const auto *units = static_cast<const uint16_t *>(data);
  std::string out;
  size_t i = 0;
  for (; i < kMaxPathUnits && units[i] != 0; ++i) {
    uint32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const uint32_t low = units[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return false;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
    appendUtf8(unit, &out);
  }
  if (i >= kMaxPathUnits || out.empty()) return false;
  *path = out;
  return true;
}

int32_t saveParameterFile(const std::string &path, const SimulatedCamera &camera) {
  const CameraSettings &s = camera.settings();
  const CameraModel &m = camera.model();
  std::FILE *file = std::fopen(path.c_str(), "w");
  if (!file) return VEXO_FILE_WRITE_OPEN_ERROR;
  std::fputs(kHeader, file);
  std::fprintf(file, "[camera]\nmodel=%s\nsensor_id=%u\n\n", m.model.c_str(),
               static_cast<unsigned>(m.sensorId));
  std::fprintf(file,
               "[image]\ncolor_mode=%d\nbinning=%d\nsubsampling=%d\naoi_x=%d\naoi_y=%d\n"
               "aoi_width=%d\naoi_height=%d\n\n",
               s.colorMode, s.binning, s.subsampling, s.set.aoiX, s.set.aoiY, s.aoiWidth,
               s.aoiHeight);
  std::fprintf(file,
               "[timing]\npixel_clock=%u\nframe_rate=%.17g\nexposure_ms=%.17g\n"
               "long_exposure=%d\ntrigger_mode=%d\n\n",
               s.pixelClockMhz, s.frameRate, s.set.exposureMs, s.longExposure ? 1 : 0,
               s.triggerMode);
  std::fprintf(file, "[gain]\nmaster=%d\nred=%d\ngreen=%d\nblue=%d\n\n", s.set.gain[kGainMaster],
               s.set.gain[kGainRed], s.set.gain[kGainGreen], s.set.gain[kGainBlue]);
  std::fprintf(file, "[flash]\nmode=%u\ndelay_us=%d\nduration_us=%u\n\n", s.set.flashMode,
               s.set.flashDelayUs, s.set.flashDurationUs);
  std::fprintf(file, "[auto]\ngain=%d\nshutter=%d\nwhitebalance=%d\nsensor_whitebalance=%d\n",
               s.autoGain ? 1 : 0, s.autoShutter ? 1 : 0, s.autoWhiteBalance ? 1 : 0,
               s.autoSensorWhiteBalance ? 1 : 0);
  const bool written = std::ferror(file) == 0;
  return std::fclose(file) == 0 && written ? VEXO_SUCCESS : VEXO_FILE_WRITE_OPEN_ERROR;
}

int32_t loadParameterFile(const std::string &path, SimulatedCamera *camera) {
  ReadState state;
  const int parsed = ini_parse(path.c_str(), collectValue, &state);
  if (parsed == -1) return VEXO_FILE_READ_OPEN_ERROR;
  if (parsed != 0 || state.duplicate) return VEXO_INVALID_PARAMETER;
  auto model = state.values.find("camera.model");
  if (model == state.values.end()) return VEXO_INVALID_PARAMETER;  // not a parameter set
  if (model->second != camera->model().model) return VEXO_INVALID_CAMERA_TYPE;

  SimulatedCamera copy = *camera;
  Applier in(state.values);
  in.markUsed("camera.model");  // checked above
  in.integer("camera.sensor_id", 0, 0xFFFF);
  // The order matters: size and clock before the frame rate, the frame rate
  // before the exposure.
  const int32_t colorMode = in.integer("image.color_mode", 0, 0xFFFF);
  const int32_t binning = in.integer("image.binning", 0, 0xFFFF);
  const int32_t subsampling = in.integer("image.subsampling", 0, 0xFFFF);
  AoiRect aoi;
  aoi.x = in.integer("image.aoi_x", 0, 0xFFFF);
  aoi.y = in.integer("image.aoi_y", 0, 0xFFFF);
  aoi.width = in.integer("image.aoi_width", 0, 0xFFFF);
  aoi.height = in.integer("image.aoi_height", 0, 0xFFFF);
  const int32_t pixelClock = in.integer("timing.pixel_clock", 0, 100000);
  const double frameRate = in.real("timing.frame_rate");
  const double exposure = in.real("timing.exposure_ms");
  const int32_t longExposure = in.integer("timing.long_exposure", 0, 1);
  const int32_t triggerMode = in.integer("timing.trigger_mode", 0, 0xFFFF);
  int32_t gain[kGainCount];
  gain[kGainMaster] = in.integer("gain.master", 0, 100);
  gain[kGainRed] = in.integer("gain.red", 0, 100);
  gain[kGainGreen] = in.integer("gain.green", 0, 100);
  gain[kGainBlue] = in.integer("gain.blue", 0, 100);
  const int32_t flashMode = in.integer("flash.mode", 0, 0xFFFF);
  const int32_t flashDelay = in.integer("flash.delay_us", 0, 0x7FFFFFFF);
  const int32_t flashDuration = in.integer("flash.duration_us", 0, 0x7FFFFFFF);
  const int32_t autoGain = in.integer("auto.gain", 0, 1);
  const int32_t autoShutter = in.integer("auto.shutter", 0, 1);
  const int32_t autoWhiteBalance = in.integer("auto.whitebalance", 0, 1);
  const int32_t autoSensorWhiteBalance = in.integer("auto.sensor_whitebalance", 0, 1);
  if (!in.ok() || !in.allUsed()) return VEXO_INVALID_PARAMETER;

  const CameraModel &m = copy.model();
  double applied = 0.0;
  in.require(copy.setPixelClock(static_cast<uint32_t>(pixelClock)));
  in.require(copy.setBinning(0));
  in.require(copy.setSubsampling(0));
  in.require(copy.setBinning(binning));
  in.require(copy.setSubsampling(subsampling));
  in.require(copy.setAoi(aoi));
  in.require(copy.setFrameRate(frameRate, &applied));
  in.require(copy.setLongExposure(longExposure != 0));
  in.require(copy.setExposure(exposure, &applied));
  in.require(copy.setGain(m.hasMasterGain ? gain[kGainMaster] : VEXO_GAIN_IGNORE,
                          m.hasColorGains ? gain[kGainRed] : VEXO_GAIN_IGNORE,
                          m.hasColorGains ? gain[kGainGreen] : VEXO_GAIN_IGNORE,
                          m.hasColorGains ? gain[kGainBlue] : VEXO_GAIN_IGNORE));
  in.require(copy.setFlashParameters(flashDelay, static_cast<uint32_t>(flashDuration)));
  in.require(copy.setFlashMode(static_cast<uint32_t>(flashMode)));
  in.require(copy.setColorMode(colorMode));
  in.require(copy.setTriggerMode(triggerMode));
  in.require(copy.setAutoFunction(VEXO_SET_ENABLE_AUTO_GAIN, autoGain));
  in.require(copy.setAutoFunction(VEXO_SET_ENABLE_AUTO_SHUTTER, autoShutter));
  in.require(copy.setAutoFunction(VEXO_SET_ENABLE_AUTO_WHITEBALANCE, autoWhiteBalance));
  in.require(
      copy.setAutoFunction(VEXO_SET_ENABLE_AUTO_SENSOR_WHITEBALANCE, autoSensorWhiteBalance));
  if (!in.ok()) return VEXO_INVALID_PARAMETER;
  *camera = copy;
  return VEXO_SUCCESS;
}

}  // namespace vexo_sim
