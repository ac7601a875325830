// parameter_file.cpp - save and load a camera's parameter set.
#include "parameter_file.h"

#include <ini.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "vexo_api.h"

namespace vexo_sim {

namespace {

// Caps the scan in utf8PathFromUtf16: a path whose terminating zero is not met within this many
// 16-bit units is refused, and a surrogate pair counts as two units.
constexpr size_t kMaxPathUnits = 4096;
// Written as the first line of every saved file; inih reads it as a comment, so loading neither
// needs nor checks it.
const char kHeader[] = "; Vexo camera parameter set\n";

// Encodes one code point as one to four UTF-8 bytes, the count chosen by its size; U+00E9, for
// example, gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9. utf8PathFromUtf16 passes only
// single non-surrogate units or code points built from valid pairs, so values stay at or below
// 0x10FFFF.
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

// Filled by collectValue during one ini_parse call; duplicate records that some section.key came
// more than once, which loadParameterFile treats as a damaged file instead of letting one copy
// win.
struct ReadState {
  Values values;
  bool duplicate = false;
};

// Returns 1 so inih goes on after a duplicate; emplace keeps the first value. A key before any
// section arrives with an empty section name and becomes ".name", which no read in
// loadParameterFile asks for, so allUsed() fails for it.
int collectValue(void *user, const char *section, const char *name, const char *value) {
  auto *state = static_cast<ReadState *>(user);
  const std::string key = std::string(section) + "." + name;
  if (!state->values.emplace(key, value).second) state->duplicate = true;
  return 1;
}

// Numbers are written and read with std::to_chars and std::from_chars, which
// ignore the process locale: a program that adopted a locale with a decimal
// comma writes the same file as any other and reads theirs. A leading '+'
// is accepted (a file may hold one), "+-" is not.
const char *skipPlus(const std::string &text) {
  const char *begin = text.data();
  // "+5" becomes "5"; a lone "+" and "+-5" are left as they are, and from_chars, which takes no
  // sign but '-', refuses them.
  if (text.size() > 1 && begin[0] == '+' && begin[1] != '-') ++begin;
  return begin;
}

bool parseInteger(const std::string &text, long long *out) {
  const char *begin = skipPlus(text), *end = text.data() + text.size();
  long long value = 0;
  // The whole text must be consumed: "12abc" stops at 'a' and is refused, and a value beyond long
  // long fails through ec.
  const std::from_chars_result r = std::from_chars(begin, end, value);
  if (begin == end || r.ec != std::errc() || r.ptr != end) return false;
  *out = value;
  return true;
}

bool parseDouble(const std::string &text, double *out) {
  const char *begin = skipPlus(text), *end = text.data() + text.size();
  double value = 0.0;
  const std::from_chars_result r = std::from_chars(begin, end, value);
  // Besides the whole-text rule, "inf" and "nan", which from_chars accepts, are refused by
  // isfinite.
  if (begin == end || r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// The text of a parameter file as it is built: sections separated by a
// blank line, one key=value per line.
struct IniText {
  std::string text;
  bool anySection = false;

  // Every section after the first gets an extra newline; the previous line already ends in one, so
  // one blank line separates sections and none follows the header.
  void section(const char *name) {
    if (anySection) text += '\n';
    anySection = true;
    text += '[';
    text += name;
    text += "]\n";
  }
  template <typename T>
  void key(const char *name, T value) {
    // to_chars writes the shortest text that reads back to the same value, unterminated, so only
    // up to r.ptr is appended; key("frame_rate", 12.5) adds "frame_rate=12.5\n".
    char number[64];
    const std::to_chars_result r = std::to_chars(number, number + sizeof number, value);
    text += name;
    text += '=';
    text.append(number, r.ptr);
    text += '\n';
  }
};

// Reads the values of a file; any missing or malformed value, or a setter
// that refuses one, makes ok() false.
class Applier {
 public:
  // Keeps a reference to the parsed values, so the map must outlive the Applier; in
  // loadParameterFile both live in one scope.
  explicit Applier(const Values &values) : values_(values) {}

  // ok_ only ever goes from true to false; reads after a failure still run, so every key is tried
  // and counted.
  bool ok() const { return ok_; }
  // Every key of the file was used.
  bool allUsed() const { return used_ == values_.size(); }

  // Bounds are inclusive: integer("gain.red", 0, 100) takes 100 and refuses 101. On any failure it
  // clears ok_ and returns 0, which callers may hold because ok() is checked before anything is
  // applied.
  int32_t integer(const char *key, long long lo, long long hi) {
    long long value = 0;
    auto it = values_.find(key);
    if (it == values_.end() || !parseInteger(it->second, &value) || value < lo || value > hi) {
      ok_ = false;
      return 0;
    }
    // loadParameterFile reads each key once and duplicates were refused earlier, so used_ reaches
    // values_.size() only when every key in the file was read successfully.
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

  // Counts a key checked elsewhere without reading it here; a key absent from the file adds
  // nothing.
  void markUsed(const char *key) {
    if (values_.count(key)) ++used_;
  }

  // Folds a setter's result code into ok_, so one refused setter fails the whole load.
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
    // A high surrogate must be followed by a low one: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, and i moves past both units. A high surrogate just before the terminator
    // reads the zero as its partner and is refused.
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
  // i reaches kMaxPathUnits only when no zero was met within the limit; out is empty only when the
  // first unit is zero. *path is written only on success.
  if (i >= kMaxPathUnits || out.empty()) return false;
  *path = out;
  return true;
}

// Builds the whole text in memory before opening the file. The model goes in as raw text because
// key() formats numbers only; booleans are written as 0 or 1, which loadParameterFile reads with
// the range 0 to 1.
int32_t saveParameterFile(const std::string &path, const SimulatedCamera &camera) {
  const CameraSettings &s = camera.settings();
  const CameraModel &m = camera.model();
  IniText ini;
  ini.text += kHeader;
  ini.section("camera");
  ini.text += "model=" + m.model + "\n";
  ini.key("sensor_id", m.sensorId);
  ini.section("image");
  ini.key("color_mode", s.colorMode);
  ini.key("binning", s.binning);
  ini.key("subsampling", s.subsampling);
  ini.key("aoi_x", s.set.aoiX);
  ini.key("aoi_y", s.set.aoiY);
  ini.key("aoi_width", s.aoiWidth);
  ini.key("aoi_height", s.aoiHeight);
  ini.section("timing");
  ini.key("pixel_clock", s.pixelClockMhz);
  ini.key("frame_rate", s.frameRate);
  ini.key("exposure_ms", s.set.exposureMs);
  ini.key("long_exposure", s.longExposure ? 1 : 0);
  ini.key("trigger_mode", s.triggerMode);
  ini.section("gain");
  ini.key("master", s.set.gain[kGainMaster]);
  ini.key("red", s.set.gain[kGainRed]);
  ini.key("green", s.set.gain[kGainGreen]);
  ini.key("blue", s.set.gain[kGainBlue]);
  ini.section("flash");
  ini.key("mode", s.set.flashMode);
  ini.key("delay_us", s.set.flashDelayUs);
  ini.key("duration_us", s.set.flashDurationUs);
  ini.section("auto");
  ini.key("gain", s.autoGain ? 1 : 0);
  ini.key("shutter", s.autoShutter ? 1 : 0);
  ini.key("whitebalance", s.autoWhiteBalance ? 1 : 0);
  ini.key("sensor_whitebalance", s.autoSensorWhiteBalance ? 1 : 0);

  // "wb" keeps the '\n' line ends unchanged and truncates an existing file of that name.
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return VEXO_FILE_WRITE_OPEN_ERROR;
  const bool written = std::fwrite(ini.text.data(), 1, ini.text.size(), file) == ini.text.size();
  // fclose runs even after a short fwrite, so the handle is released on both paths.
  if (std::fclose(file) == 0 && written) return VEXO_SUCCESS;
  // A full disk refuses the text (often only at the close): the file it
  // left, empty or cut short, would pass for a saved parameter set.
  std::remove(path.c_str());
  return VEXO_FILE_WRITE_OPEN_ERROR;
}

int32_t loadParameterFile(const std::string &path, SimulatedCamera *camera) {
  ReadState state;
  const int parsed = ini_parse(path.c_str(), collectValue, &state);
  // ini_parse gives -1 when the file cannot be opened, the number of the first bad line, or
  // another negative value on allocation failure; the last two both count as a damaged file.
  if (parsed == -1) return VEXO_FILE_READ_OPEN_ERROR;
  if (parsed != 0 || state.duplicate) return VEXO_INVALID_PARAMETER;
  auto model = state.values.find("camera.model");
  if (model == state.values.end()) return VEXO_INVALID_PARAMETER;  // not a parameter set
  // The model must match exactly, case included.
  if (model->second != camera->model().model) return VEXO_INVALID_CAMERA_TYPE;

  // Every setter below runs on this copy; *camera is assigned only after all of them succeeded, so
  // a file refused halfway leaves the camera as it was.
  SimulatedCamera copy = *camera;
  Applier in(state.values);
  in.markUsed("camera.model");  // checked above
  // The sensor id is range-checked and counted as used but not applied or compared.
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
  // Missing, malformed, out-of-range and unknown keys all stop the load here, before any setter
  // runs.
  if (!in.ok() || !in.allUsed()) return VEXO_INVALID_PARAMETER;

  const CameraModel &m = copy.model();
  double applied = 0.0;
  in.require(copy.setPixelClock(static_cast<uint32_t>(pixelClock)));
  // Binning and subsampling are first reset to 0, so the file's factors are applied from a copy
  // with neither active, not on top of the current ones.
  in.require(copy.setBinning(0));
  in.require(copy.setSubsampling(0));
  in.require(copy.setBinning(binning));
  in.require(copy.setSubsampling(subsampling));
  in.require(copy.setAoi(aoi));
  // applied receives the value a setter actually took; it is not used, and setExposure overwrites
  // it.
  in.require(copy.setFrameRate(frameRate, &applied));
  in.require(copy.setLongExposure(longExposure != 0));
  in.require(copy.setExposure(exposure, &applied));
  // A gain the model lacks goes in as VEXO_GAIN_IGNORE, so the file's value for it, though
  // range-checked above, is not applied.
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
  // Setters after a refused one still ran on the copy; none of that reaches *camera.
  if (!in.ok()) return VEXO_INVALID_PARAMETER;
  *camera = copy;
  return VEXO_SUCCESS;
}

}  // namespace vexo_sim
