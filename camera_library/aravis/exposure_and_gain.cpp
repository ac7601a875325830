// exposure_and_gain.cpp - frame rate, exposure, gain, automatic functions, flash
// and the values the sequencer and the images read.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "camera_internal.h"
#include "pixel_convert.h"

namespace vexo_arv {

// ---------------------------------------------------------------------------
// Timing, exposure, gain

const char *Camera::exposureFeature() {
  // Tries ExposureTime before ExposureTimeAbs. A null result means no exposure control, and
  // callers test for it.
  if (has("ExposureTime")) return "ExposureTime";
  if (has("ExposureTimeAbs")) return "ExposureTimeAbs";
  return nullptr;
}

int32_t Camera::setFrameRate(double fps, double *applied) {
  // !(fps > 0) rejects zero, negatives and NaN in one test; infinity is rejected separately.
  if (!(fps > 0) || std::isinf(fps)) return VEXO_INVALID_PARAMETER;
  const char *feature = has("AcquisitionFrameRate")      ? "AcquisitionFrameRate"
                        : has("AcquisitionFrameRateAbs") ? "AcquisitionFrameRateAbs"
                                                         : nullptr;
  if (!feature) return VEXO_NOT_SUPPORTED_BY_MODEL;
  // The enable flag is set first where it exists; its result is not checked.
  if (has("AcquisitionFrameRateEnable")) setBool("AcquisitionFrameRateEnable", true);
  double lo = 0, hi = 0;
  // The rate is clamped only when the bounds could be read, e.g. 500 fps with bounds 1..120
  // becomes 120.
  if (floatBounds(feature, &lo, &hi)) fps = std::clamp(fps, lo, hi);
  if (!setFloat(feature, fps)) return VEXO_IO_REQUEST_FAILED;
  // The camera's read-back value is reported and kept in frameRateSet_; if the read fails, the
  // requested value stands.
  double now = fps;
  getFloat(feature, &now);
  *applied = now;
  frameRateSet_ = now;
  return VEXO_SUCCESS;
}

int32_t Camera::frameRate(double *fps) {
  if (getFloat("AcquisitionFrameRate", fps) || getFloat("AcquisitionFrameRateAbs", fps))
    return VEXO_SUCCESS;
  return VEXO_NOT_SUPPORTED_BY_MODEL;
}

int32_t Camera::frameTimeRange(double *shortest, double *longest, double *increment) {
  double lo = 0, hi = 0;
  // The standard name is tried first, then the Abs variant.
  if (!floatBounds("AcquisitionFrameRate", &lo, &hi) &&
      !floatBounds("AcquisitionFrameRateAbs", &lo, &hi))
    return VEXO_NOT_SUPPORTED_BY_MODEL;
  *shortest = hi > 0 ? 1.0 / hi : 0.0;
  *longest = lo > 0 ? 1.0 / lo : 10.0;
  *increment = 0.0;
  return VEXO_SUCCESS;
}

int32_t Camera::exposure(uint32_t command, void *data, uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  const char *feature = exposureFeature();
  double lo = 0, hi = 0;
  // Without a feature the bounds stay 0, so range queries report 0.
  if (feature) floatBounds(feature, &lo, &hi);
  // The step is reported in milliseconds: 0.001 ms is 1 µs.
  const double incMs = 0.001;
  switch (command) {
    case VEXO_EXPOSURE_GET_CAPS:
      return writeValue(data, size, uint32_t{feature ? 1u : 0u});
    case VEXO_EXPOSURE_GET_DEFAULT:
      return writeValue(data, size, defaultExposureMs_);
    case VEXO_EXPOSURE_GET_RANGE_MIN:
      // The feature is in microseconds and the interface in milliseconds, hence the division by
      // 1000.
      return writeValue(data, size, lo / 1000.0);
    case VEXO_EXPOSURE_GET_RANGE_MAX:
      return writeValue(data, size, hi / 1000.0);
    case VEXO_EXPOSURE_GET_RANGE_INC:
      return writeValue(data, size, incMs);
    case VEXO_EXPOSURE_GET_RANGE: {
      // The range is three doubles: minimum, maximum and step, 24 bytes.
      if (size < 24) return VEXO_INVALID_PARAMETER;
      const double range[3] = {lo / 1000.0, hi / 1000.0, incMs};
      std::memcpy(data, range, sizeof(range));
      return VEXO_SUCCESS;
    }
    case VEXO_EXPOSURE_GET: {
      double us = 0;
      if (feature) getFloat(feature, &us);
      return writeValue(data, size, us / 1000.0);
    }
    case VEXO_EXPOSURE_SET: {
      double ms = 0;
      if (int32_t e = readValue(data, size, &ms)) return e;
      // Checks run in order: value, then feature support, then the sequencer, which refuses direct
      // exposure writes while it runs.
      if (std::isnan(ms) || ms < 0) return VEXO_INVALID_EXPOSURE_TIME;
      if (!feature) return VEXO_NOT_SUPPORTED_BY_MODEL;
      if (sequencerRunning_) return VEXO_INVALID_MODE;
      // 0 ms asks for the longest exposure. Otherwise, e.g. 5 ms with bounds 20..1000000 µs gives
      // 5000 µs.
      double us = ms == 0 ? hi : std::clamp(ms * 1000.0, lo, hi);
      if (!setFloat(feature, us)) {
        std::string automatic;
        // A refused write while ExposureAuto is anything but Off is reported as automatic exposure
        // running.
        if (getString("ExposureAuto", &automatic) && automatic != "Off")
          return VEXO_AUTO_EXPOSURE_RUNNING;
        return writeFailure();
      }
      // The value the camera actually applied is read back, cached and returned in ms.
      getFloat(feature, &us);
      cached_.exposureMs = us / 1000.0;
      return writeValue(data, size, cached_.exposureMs);
    }
    case VEXO_EXPOSURE_GET_LONG_EXPOSURE_ENABLE:
      // Long exposure always reads as off; setting it off succeeds and setting it on is not
      // supported.
      return writeValue(data, size, uint32_t{0});
    case VEXO_EXPOSURE_SET_LONG_EXPOSURE_ENABLE: {
      uint32_t on = 0;
      if (int32_t e = readValue(data, size, &on)) return e;
      if (on > 1) return VEXO_INVALID_PARAMETER;
      return on == 0 ? VEXO_SUCCESS : VEXO_NOT_SUPPORTED_BY_MODEL;
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

// Selects the gain channel (GainSelector: All, Red, Green, Blue) and names the
// feature holding its value: Gain in dB, else GainRaw. False when the camera
// has no such gain.
bool Camera::gainFeature(const char *selector, std::string *name) {
  // The selector chosen here stays selected, so the named feature must be read or written right
  // after this call for the same channel.
  const bool master = std::strcmp(selector, "All") == 0;
  // Colour gains: GainSelector Red/Green/Blue where the camera has them,
  // else the white balance ratios.
  if (!master && !hasEnumEntry("GainSelector", selector) &&
      hasEnumEntry("BalanceRatioSelector", selector) && has("BalanceRatio")) {
    // BalanceRatio serves a colour only when GainSelector has no entry for that colour.
    setString("BalanceRatioSelector", selector);
    *name = "BalanceRatio";
    return true;
  }
  if (has("GainSelector")) {
    if (hasEnumEntry("GainSelector", selector)) {
      setString("GainSelector", selector);
    } else if (master) {
      // A selector without "All": the master gain is the camera's plain Gain.
      std::vector<std::string> entries = enumEntries("GainSelector");
      // The first selector entry stands in for the master gain unless the list is empty or starts
      // with a colour.
      if (entries.empty() || entries.front() == "Red" || entries.front() == "Green" ||
          entries.front() == "Blue")
        return false;
      setString("GainSelector", entries.front().c_str());
    } else {
      return false;
    }
  } else if (!master) {
    return false;
  }
  if (has("Gain")) {
    *name = "Gain";
    return true;
  }
  if (has("GainRaw")) {
    *name = "GainRaw";
    return true;
  }
  return false;
}

int32_t Camera::gainPercent(const char *selector) {
  std::string feature;
  if (!gainFeature(selector, &feature)) return -1;
  double value = 0, lo = 0, hi = 0;
  // Float features (dB gain or balance ratio) and the integer GainRaw are read through different
  // bounds calls.
  if (feature != "GainRaw") {
    getFloat(feature.c_str(), &value);
    floatBounds(feature.c_str(), &lo, &hi);
  } else {
    int64_t v = 0, l = 0, h = 0;
    getInt("GainRaw", &v);
    intBounds("GainRaw", &l, &h);
    value = static_cast<double>(v), lo = static_cast<double>(l), hi = static_cast<double>(h);
  }
  // An empty or inverted range reports 0 instead of dividing by zero.
  if (hi <= lo) return 0;
  // Position within the bounds: 12 dB in 0..24 gives 50.
  return static_cast<int32_t>(std::lround((value - lo) * 100.0 / (hi - lo)));
}

int32_t Camera::setGainPercent(const char *selector, int32_t percent) {
  std::string feature;
  if (!gainFeature(selector, &feature)) return VEXO_NOT_SUPPORTED_BY_MODEL;
  if (feature != "GainRaw") {
    double lo = 0, hi = 0;
    floatBounds(feature.c_str(), &lo, &hi);
    // Linear from the lower bound: 25 % of 0..48 dB writes 12.
    return setFloat(feature.c_str(), lo + (hi - lo) * percent / 100.0) ? VEXO_SUCCESS
                                                                       : writeFailure();
  }
  int64_t lo = 0, hi = 0;
  intBounds("GainRaw", &lo, &hi);
  // Rounded to the nearest integer: 50 % of 0..1023 is 511.5, which becomes 512.
  return setInt("GainRaw", lo + std::llround(static_cast<double>(hi - lo) * percent / 100.0))
             ? VEXO_SUCCESS
             : writeFailure();
}

int32_t Camera::gain(int32_t master, int32_t red, int32_t green, int32_t blue, bool *isValue) {
  static const char *const kSelectors[] = {"All", "Red", "Green", "Blue"};
  // The range check and subtraction index kSelectors, so the four GET constants must be
  // consecutive in the order All, Red, Green, Blue.
  if (master >= VEXO_GET_GAIN_MASTER && master <= VEXO_GET_GAIN_BLUE) {
    *isValue = true;
    const int32_t percent = gainPercent(kSelectors[master - VEXO_GET_GAIN_MASTER]);
    // An unsupported channel (-1) reads as 0.
    return percent < 0 ? 0 : percent;
  }
  const int32_t values[4] = {master, red, green, blue};
  // All values are checked before any write, so one bad value changes nothing.
  for (int i = 0; i < 4; ++i)
    if (values[i] != VEXO_GAIN_IGNORE && (values[i] < 0 || values[i] > 100))
      return VEXO_INVALID_PARAMETER;
  std::string feature;
  // Every requested channel must be supported before any write.
  for (int i = 0; i < 4; ++i)
    if (values[i] != VEXO_GAIN_IGNORE && !gainFeature(kSelectors[i], &feature))
      return VEXO_NOT_SUPPORTED_BY_MODEL;
  if (sequencerRunning_) return VEXO_INVALID_MODE;
  for (int i = 0; i < 4; ++i)
    if (values[i] != VEXO_GAIN_IGNORE) {
      // The first failing write stops the loop; channels already written keep their new values and
      // cache entries.
      if (int32_t r = setGainPercent(kSelectors[i], values[i])) return r;
      cached_.gain[i] = values[i];
    }
  return VEXO_SUCCESS;
}

// Each SET case sets the flag and falls through to share its GET case's feature name.
int32_t Camera::autoParameter(int32_t parameter, double *value, double *) {
  if (!value) return VEXO_NULL_POINTER;
  const char *feature = nullptr;
  bool set = false;
  switch (parameter) {
    case VEXO_SET_ENABLE_AUTO_GAIN:
      set = true;
      [[fallthrough]];
    case VEXO_GET_ENABLE_AUTO_GAIN:
      feature = "GainAuto";
      break;
    case VEXO_SET_ENABLE_AUTO_SHUTTER:
      set = true;
      [[fallthrough]];
    case VEXO_GET_ENABLE_AUTO_SHUTTER:
      feature = "ExposureAuto";
      break;
    case VEXO_SET_ENABLE_AUTO_WHITEBALANCE:
      set = true;
      [[fallthrough]];
    case VEXO_GET_ENABLE_AUTO_WHITEBALANCE:
      feature = "BalanceWhiteAuto";
      break;
    case VEXO_SET_ENABLE_AUTO_SENSOR_WHITEBALANCE:
      set = true;
      [[fallthrough]];
    case VEXO_GET_ENABLE_AUTO_SENSOR_WHITEBALANCE:
      feature = nullptr;  // no GenICam counterpart: always off
      break;
    default:
      return VEXO_INVALID_PARAMETER;
  }
  if (!set) {
    std::string mode;
    *value = feature && getString(feature, &mode) && mode != "Off" ? 1.0 : 0.0;
    return VEXO_SUCCESS;
  }
  // Only exactly 0 or 1 is accepted.
  if (*value != 0.0 && *value != 1.0) return VEXO_INVALID_PARAMETER;
  if (*value == 0.0) {
    // Turning off an absent feature still succeeds, and the write's result is not checked.
    if (feature && has(feature)) setString(feature, "Off");
    return VEXO_SUCCESS;
  }
  // Turning on needs a Continuous entry.
  if (!feature || !hasEnumEntry(feature, "Continuous")) return VEXO_NOT_SUPPORTED_BY_MODEL;
  return setString(feature, "Continuous") ? VEXO_SUCCESS : VEXO_IO_REQUEST_FAILED;
}

int32_t Camera::flash(uint32_t command, void *data, uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  // A flash output needs a line wired to ExposureActive, which cameras name
  // differently; the backend keeps the flash off and its values aside.
  switch (command) {
    case VEXO_FLASH_GET_PARAMS_MIN:
      return writeValue(data, size, VexoFlashParams{0, 0});
    case VEXO_FLASH_GET_PARAMS_MAX:
      return writeValue(data, size, VexoFlashParams{1000000, 1000000});
    case VEXO_FLASH_GET_PARAMS_INC:
      return writeValue(data, size, VexoFlashParams{1, 1});
    case VEXO_FLASH_GET_PARAMS:
      return writeValue(data, size, flashParams_);
    case VEXO_FLASH_SET_PARAMS: {
      VexoFlashParams p{};
      if (int32_t e = readValue(data, size, &p)) return e;
      // The delay must lie in 0..1000000; the duration is checked only against the upper bound.
      if (p.delay < 0 || p.delay > 1000000 || p.duration > 1000000) return VEXO_INVALID_PARAMETER;
      flashParams_ = p;
      return VEXO_SUCCESS;
    }
    case VEXO_FLASH_GET_MODE:
      return writeValue(data, size, static_cast<uint32_t>(flashMode_));
    case VEXO_FLASH_SET_MODE: {
      uint32_t mode = 0;
      if (int32_t e = readValue(data, size, &mode)) return e;
      // Modes up to CONSTANT_LOW are valid, but only OFF is accepted, and flashMode_ is never
      // changed here.
      if (mode > VEXO_FLASH_MODE_CONSTANT_LOW) return VEXO_INVALID_PARAMETER;
      return mode == VEXO_FLASH_MODE_OFF ? VEXO_SUCCESS : VEXO_NOT_SUPPORTED_BY_MODEL;
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

SequenceValues Camera::currentValues() {
  SequenceValues v;
  double us = 0;
  if (const char *f = exposureFeature()) getFloat(f, &us);
  v.exposureMs = us / 1000.0;
  static const char *const kSelectors[] = {"All", "Red", "Green", "Blue"};
  // Unsupported channels give 0. Each call goes through gainFeature, so a colour channel may be
  // left selected afterwards.
  for (int i = 0; i < 4; ++i) v.gain[i] = std::max(0, gainPercent(kSelectors[i]));
  int64_t x = 0, y = 0;
  getInt("OffsetX", &x);
  getInt("OffsetY", &y);
  v.aoiX = static_cast<int32_t>(x);
  v.aoiY = static_cast<int32_t>(y);
  v.flash[0] = flashMode_;
  v.flash[1] = static_cast<int32_t>(flashParams_.duration);
  v.flash[2] = flashParams_.delay;
  return v;
}

void Camera::refreshCachedValues() {
  // The whole cache, exposure and gains included, is replaced with what the camera reports now.
  cached_ = currentValues();
}

}  // namespace vexo_arv
