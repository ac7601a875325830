// parameter_file.cpp - cl_parameter_set over Aravis: the set stored in the
// camera is the GenICam user set (UserSetSelector, UserSetSave,
// UserSetLoad); a file holds the simulator's INI sections for the settings
// that map onto GenICam features.
#include <ini.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "backend.h"

namespace vexo_arv {

namespace {

// The keys a file may hold, by section.
const std::map<std::string, std::vector<std::string>> kKeys = {
    {"camera", {"model", "sensor_id"}},
    {"image",
     {"color_mode", "binning", "subsampling", "aoi_x", "aoi_y", "aoi_width", "aoi_height"}},
    {"timing", {"pixel_clock", "frame_rate", "exposure_ms", "long_exposure", "trigger_mode"}},
    {"gain", {"master", "red", "green", "blue"}},
    {"flash", {"mode", "delay_us", "duration_us"}},
    {"auto", {"gain", "shutter", "whitebalance", "sensor_whitebalance"}},
};

struct ParsedFile {
  std::map<std::string, std::string> values;  // "section.key"
  bool bad = false;
};

int onValue(void *user, const char *section, const char *name, const char *value) {
  auto *file = static_cast<ParsedFile *>(user);
  auto it = kKeys.find(section);
  bool known = false;
  if (it != kKeys.end())
    for (const std::string &k : it->second) known |= k == name;
  const std::string key = std::string(section) + "." + name;
  if (!known || file->values.count(key)) {
    file->bad = true;
    return 0;
  }
  file->values[key] = value;
  return 1;
}

// Numbers are written with std::to_chars and read with std::from_chars,
// which ignore the process locale: a program that adopted a locale with a
// decimal comma writes the same file as any other and reads theirs. A
// leading '+' is accepted (a file may hold one), "+-" is not.
bool number(const std::map<std::string, std::string> &values, const char *key, double *out) {
  auto it = values.find(key);
  if (it == values.end()) return false;
  const std::string &text = it->second;
  const char *begin = text.data(), *end = text.data() + text.size();
  if (text.size() > 1 && begin[0] == '+' && begin[1] != '-') ++begin;
  double v = 0;
  const std::from_chars_result r = std::from_chars(begin, end, v);
  if (begin == end || r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The text of a parameter file as it is built: sections separated by a
// blank line, one key=value per line, numbers in the shortest form that
// reads back to the same value.
class IniText {
 public:
  void section(const char *name) {
    if (anySection_) text_ += '\n';
    anySection_ = true;
    text_ += '[';
    text_ += name;
    text_ += "]\n";
  }
  void key(const char *name, const std::string &value) {
    text_ += name;
    text_ += '=';
    text_ += value;
    text_ += '\n';
  }
  template <typename T>
  void number(const char *name, T value) {
    char digits[64];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    key(name, std::string(digits, r.ptr));
  }
  const std::string &text() const { return text_; }

 private:
  std::string text_ = "; Vexo camera parameter set\n";
  bool anySection_ = false;
};

// The user set the camera keeps its own settings in.
const char *userSet(Camera &camera) {
  for (const std::string &e : camera.enumEntries("UserSetSelector"))
    if (e != "Default") {
      static thread_local std::string name;
      name = e;
      return name.c_str();
    }
  return nullptr;
}

}  // namespace

int32_t Camera::parameterSet(std::unique_lock<std::mutex> &lock, uint32_t command, void *data,
                             uint32_t size) {
  if (command != VEXO_PARAMETER_LOAD_FILE && command != VEXO_PARAMETER_SAVE_FILE)
    return VEXO_INVALID_PARAMETER;
  if (!data) {
    const char *set = userSet(*this);
    if (!set || !has("UserSetSave")) return VEXO_NOT_SUPPORTED_BY_MODEL;
    setString("UserSetSelector", set);
    if (command == VEXO_PARAMETER_SAVE_FILE)
      return execute("UserSetSave") ? VEXO_SUCCESS : VEXO_IO_REQUEST_FAILED;
    return withAcquisitionPaused(lock, [&]() -> int32_t {
      if (!execute("UserSetLoad")) return VEXO_PARAMETER_SET_NOT_PRESENT;
      refreshCachedValues();
      return VEXO_SUCCESS;
    });
  }
  std::string path;
  if (int32_t r = pathArgument(data, size, &path)) return r;
  if (command == VEXO_PARAMETER_SAVE_FILE)
    return path.empty() ? VEXO_FILE_WRITE_OPEN_ERROR : saveParameterFile(path);
  return path.empty() ? VEXO_FILE_READ_OPEN_ERROR : loadParameterFile(lock, path);
}

int32_t Camera::saveParameterFile(const std::string &path) {
  const std::string temporary = path + ".part";
  FILE *file = std::fopen(temporary.c_str(), "w");
  if (!file) return VEXO_FILE_WRITE_OPEN_ERROR;
  const Geometry g = region();
  const SequenceValues v = currentValues();
  double fps = 0;
  frameRate(&fps);
  uint32_t clock = 0;
  pixelClock(VEXO_PIXELCLOCK_GET, &clock, sizeof(clock));
  double autoGain = 0, autoShutter = 0, autoWhite = 0;
  autoParameter(VEXO_GET_ENABLE_AUTO_GAIN, &autoGain, nullptr);
  autoParameter(VEXO_GET_ENABLE_AUTO_SHUTTER, &autoShutter, nullptr);
  autoParameter(VEXO_GET_ENABLE_AUTO_WHITEBALANCE, &autoWhite, nullptr);
  IniText ini;
  ini.section("camera");
  ini.key("model", entry_.model);
  ini.number("sensor_id", 0);
  ini.section("image");
  ini.number("color_mode", colorMode_);
  ini.number("binning", binning_);
  ini.number("subsampling", subsampling_);
  ini.number("aoi_x", static_cast<long long>(g.x));
  ini.number("aoi_y", static_cast<long long>(g.y));
  ini.number("aoi_width", static_cast<long long>(g.width));
  ini.number("aoi_height", static_cast<long long>(g.height));
  ini.section("timing");
  ini.number("pixel_clock", clock);
  ini.number("frame_rate", fps);
  ini.number("exposure_ms", v.exposureMs);
  ini.number("long_exposure", 0);
  ini.number("trigger_mode", triggerMode_);
  ini.section("gain");
  ini.number("master", v.gain[0]);
  ini.number("red", v.gain[1]);
  ini.number("green", v.gain[2]);
  ini.number("blue", v.gain[3]);
  ini.section("flash");
  ini.number("mode", flashMode_);
  ini.number("delay_us", flashParams_.delay);
  ini.number("duration_us", flashParams_.duration);
  ini.section("auto");
  ini.number("gain", autoGain != 0 ? 1 : 0);
  ini.number("shutter", autoShutter != 0 ? 1 : 0);
  ini.number("whitebalance", autoWhite != 0 ? 1 : 0);
  ini.number("sensor_whitebalance", 0);
  const std::string &text = ini.text();
  std::fwrite(text.data(), 1, text.size(), file);
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  // Closing is the last write: a file system may report a full disk only here.
  const bool ok = std::fclose(file) == 0 && flushed;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return VEXO_FILE_WRITE_OPEN_ERROR;
  }
  return VEXO_SUCCESS;
}

int32_t Camera::loadParameterFile(std::unique_lock<std::mutex> &lock, const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "r");
  if (!file) return VEXO_FILE_READ_OPEN_ERROR;
  ParsedFile parsed;
  const int line = ini_parse_file(file, onValue, &parsed);
  std::fclose(file);
  if (line != 0 || parsed.bad) return VEXO_INVALID_PARAMETER;
  auto model = parsed.values.find("camera.model");
  if (model == parsed.values.end()) return VEXO_INVALID_PARAMETER;
  if (model->second != entry_.model) return VEXO_INVALID_CAMERA_TYPE;
  // Every value is checked before the first one is applied.
  const auto &v = parsed.values;
  double colorModeValue = colorMode_, binningValue = binning_, subsamplingValue = subsampling_;
  number(v, "image.color_mode", &colorModeValue);
  number(v, "image.binning", &binningValue);
  number(v, "image.subsampling", &subsamplingValue);
  Geometry g = region();
  double x = static_cast<double>(g.x), y = static_cast<double>(g.y),
         w = static_cast<double>(g.width), h = static_cast<double>(g.height);
  number(v, "image.aoi_x", &x);
  number(v, "image.aoi_y", &y);
  number(v, "image.aoi_width", &w);
  number(v, "image.aoi_height", &h);
  double fps = 0, exposureMs = -1, trigger = triggerMode_;
  const bool hasFps = number(v, "timing.frame_rate", &fps);
  number(v, "timing.exposure_ms", &exposureMs);
  number(v, "timing.trigger_mode", &trigger);
  double gains[4] = {-1, -1, -1, -1};
  const char *gainKeys[] = {"gain.master", "gain.red", "gain.green", "gain.blue"};
  for (int i = 0; i < 4; ++i) number(v, gainKeys[i], &gains[i]);
  for (auto &[key, text] : v) {
    double ignored = 0;
    if (key != "camera.model" && !number(v, key.c_str(), &ignored)) return VEXO_INVALID_PARAMETER;
  }
  for (double gv : gains)
    if (gv != -1 && (gv < 0 || gv > 100)) return VEXO_INVALID_PARAMETER;
  if (hasFps && !(fps > 0)) return VEXO_INVALID_PARAMETER;
  const int32_t mode = static_cast<int32_t>(colorModeValue);
  if (pixelFormatFor(mode) == 0) return VEXO_INVALID_PARAMETER;
  // Apply in the order the camera needs: format and binning, then the AOI.
  if (colorMode(lock, mode) != VEXO_SUCCESS) return VEXO_INVALID_PARAMETER;
  if (binning(lock, static_cast<int32_t>(binningValue), false) != VEXO_SUCCESS)
    return VEXO_INVALID_PARAMETER;
  if (binning(lock, static_cast<int32_t>(subsamplingValue), true) != VEXO_SUCCESS)
    return VEXO_INVALID_PARAMETER;
  VexoAoiRect rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                   static_cast<int32_t>(h)};
  if (int32_t r = aoi(lock, VEXO_AOI_SET_RECT, &rect, sizeof(rect))) return r;
  // A value the camera refuses (a feature locked under an automatic
  // function, a rate it cannot run at) ends the load with the camera's
  // answer: what was applied before stays, and the getters report it.
  if (hasFps) {
    double applied = 0;
    if (int32_t r = setFrameRate(fps, &applied)) return r;
  }
  if (exposureMs >= 0)
    if (int32_t r = exposure(VEXO_EXPOSURE_SET, &exposureMs, sizeof(exposureMs))) return r;
  // Gains the camera lacks are left out.
  static const char *const kSelectors[] = {"All", "Red", "Green", "Blue"};
  int32_t wanted[4];
  for (int i = 0; i < 4; ++i) {
    std::string feature;
    wanted[i] = gains[i] < 0 || !gainFeature(kSelectors[i], &feature)
                    ? VEXO_GAIN_IGNORE
                    : static_cast<int32_t>(gains[i]);
  }
  bool isValue = false;
  if (int32_t r = gain(wanted[0], wanted[1], wanted[2], wanted[3], &isValue)) return r;
  const int32_t triggerMode = static_cast<int32_t>(trigger);
  if (triggerMode == VEXO_GET_CURRENT) return VEXO_INVALID_PARAMETER;
  return setTriggerMode(lock, triggerMode);
}

}  // namespace vexo_arv
