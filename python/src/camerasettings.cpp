// camerasettings.cpp - the settings of CameraCore: typed wrappers over the
// library's command functions that check a value against the camera's
// range before they write it, so that a refusal names the setting, the
// value and the range (the library itself clamps some values silently).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera.h"
#include "colormodes.h"

namespace vexo_py {

namespace {

// Settings of CameraCore as typed getters and setters over the library's command functions. Most
// setters first read the camera's present range (exposureRange, gainRange, frameRateRange,
// pixelClocks, aoiLimits) or a list of known values. They test the value with inRange or a lookup
// and throw outOfRange before anything is written; a library refusal after the write is often
// turned into the same error. AOI, colour mode and trigger mode changes take opMutex_, are refused
// during a run, and stop live capture around the write. They rebuild the ring when the image size
// or pixel format may have changed.
constexpr int kGainMaximum = 100;  // library gain values run 0..100

// True when `value` lies in the range and, with an increment, on its grid.
bool inRange(double value, const SettingRange &range) {
  // Written negated so that NaN fails: every comparison with NaN is false, so a NaN value is
  // refused rather than passing both bounds.
  if (!(value >= range.minimum && value <= range.maximum)) return false;
  // An increment of zero or less means the range has no grid; exposureRange and frameRateRange
  // always return zero here.
  if (range.increment <= 0.0) return true;
  // Example: minimum 0, increment 2, value 5 gives 2.5 steps and is refused; value 4 gives 2.0 and
  // passes. The 1e-9 tolerance absorbs division rounding.
  const double steps = (value - range.minimum) / range.increment;
  return std::fabs(steps - std::round(steps)) < 1e-9;
}

// Converts a SettingRange into the ErrorRange that outOfRange reports.
ErrorRange errorRange(const SettingRange &range) {
  return {range.minimum, range.maximum, range.increment};
}

}  // namespace

int CameraCore::queriedValue(int answer, const char *what) {
  // A removed camera answers value queries with 3 as well, which is also a
  // valid value; a call that answers a result code tells them apart.
  if (answer != VEXO_CAMERA_NOT_PRESENT) return answer;
  // The struct is zeroed so the probe call gets defined contents.
  VexoCameraInfo info;
  std::memset(&info, 0, sizeof info);
  // The removed-camera error is thrown only when this result-code call also reports the camera
  // absent; otherwise the answer is returned as a genuine value.
  const int probe = cl_get_camera_info(handle_, &info);
  if (probe == VEXO_CAMERA_NOT_PRESENT) check(probe, name() + ": " + what);
  return answer;
}

// ---------------------------------------------------------------------------
// Exposure

double CameraCore::exposure() {
  throwIfClosed("exposure");
  double value = 0.0;
  check(cl_exposure(handle_, VEXO_EXPOSURE_GET, &value, sizeof value), name() + ": exposure");
  return value;
}

SettingRange CameraCore::exposureRange() {
  throwIfClosed("exposure range");
  // The library fills three doubles; the first is used as minimum and the second as maximum.
  double range[3] = {0.0, 0.0, 0.0};
  check(cl_exposure(handle_, VEXO_EXPOSURE_GET_RANGE, range, sizeof range),
        name() + ": exposure range");
  // The increment is the camera's step; values between steps are rounded
  // by the camera, not refused.
  return {range[0], range[1], 0.0};
}

void CameraCore::setExposure(double ms) {
  const SettingRange range = exposureRange();
  if (!inRange(ms, range))
    throw outOfRange("exposure", ms, errorRange(range), " ms", VEXO_INVALID_EXPOSURE_TIME);
  double value = ms;
  const int result = cl_exposure(handle_, VEXO_EXPOSURE_SET, &value, sizeof value);
  // Either refusal code from the library is reported with the same out-of-range error and range as
  // the pre-check.
  if (result == VEXO_INVALID_EXPOSURE_TIME || result == VEXO_INVALID_PARAMETER)
    throw outOfRange("exposure", ms, errorRange(range), " ms", result);
  check(result, name() + ": exposure " + formatNumber(ms) + " ms");
}

double CameraCore::exposureMaximumAt(double fps) {
  const SettingRange range = exposureRange();
  uint32_t longExposure = 0;
  check(cl_exposure(handle_, VEXO_EXPOSURE_GET_LONG_EXPOSURE_ENABLE, &longExposure,
                    sizeof longExposure),
        name() + ": long exposure");
  // With long exposure on, or no positive rate (including NaN), the camera's own maximum is
  // returned unchanged.
  if (!(fps > 0.0) || longExposure == 1) return range.maximum;
  const double present = frameRate();
  // Example: maximum 30 ms at a present 30 fps and target 10 fps gives 30 + 100 - 33.33 = 96.67
  // ms; the result never falls below the range minimum.
  if (!(present > 0.0)) return range.maximum;
  // An exposure lasts at most a frame period less the camera's readout
  // margin, which the range at the present rate shows.
  return std::max(range.minimum, range.maximum + 1000.0 / fps - 1000.0 / present);
}

// ---------------------------------------------------------------------------
// Gain

SettingRange CameraCore::gainRange() const {
  // Fixed rather than queried, so it needs no open camera and is const.
  return {0.0, double(kGainMaximum), 1.0};
}

int CameraCore::gain() {
  throwIfClosed("gain");
  return queriedValue(cl_hardware_gain(handle_, VEXO_GET_GAIN_MASTER, VEXO_GAIN_IGNORE,
                                       VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE),
                      "gain");
}

void CameraCore::setGain(int gain) {
  throwIfClosed("gain");
  // setGain refuses cameras whose sensor information does not report master gain as 1.
  VexoSensorInfo sensor;
  std::memset(&sensor, 0, sizeof sensor);
  check(cl_get_sensor_info(handle_, &sensor), name() + ": sensor information");
  if (sensor.master_gain != 1)
    throw Error(ErrorKind::NotSupported, describe(name() + ": gain", VEXO_NOT_SUPPORTED_BY_MODEL),
                VEXO_NOT_SUPPORTED_BY_MODEL);
  if (!inRange(gain, gainRange()))
    throw outOfRange("gain", gain, errorRange(gainRange()), "", VEXO_INVALID_PARAMETER);
  const int result =
      cl_hardware_gain(handle_, gain, VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE);
  // A library refusal after the pre-check is reported like a range failure.
  if (result == VEXO_INVALID_PARAMETER)
    throw outOfRange("gain", gain, errorRange(gainRange()), "", result);
  check(result, name() + ": gain " + std::to_string(gain));
}

std::vector<int> CameraCore::colorGains() {
  throwIfClosed("colour gains");
  std::vector<int> gains;
  // Queried in the order red, green, blue, the same order setColorGains takes them.
  for (int query : {VEXO_GET_GAIN_RED, VEXO_GET_GAIN_GREEN, VEXO_GET_GAIN_BLUE})
    gains.push_back(queriedValue(
        cl_hardware_gain(handle_, query, VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE),
        "colour gains"));
  return gains;
}

void CameraCore::setColorGains(const std::vector<int> &gains) {
  throwIfClosed("colour gains");
  if (gains.size() != 3)
    throw Error(ErrorKind::General, "color_gains takes three values: red, green, blue");
  VexoSensorInfo sensor;
  std::memset(&sensor, 0, sizeof sensor);
  check(cl_get_sensor_info(handle_, &sensor), name() + ": sensor information");
  // All three colour channels must report gain support, or nothing is written.
  if (sensor.red_gain != 1 || sensor.green_gain != 1 || sensor.blue_gain != 1)
    throw Error(ErrorKind::NotSupported,
                describe(name() + ": colour gains", VEXO_NOT_SUPPORTED_BY_MODEL),
                VEXO_NOT_SUPPORTED_BY_MODEL);
  const char *names[] = {"red gain", "green gain", "blue gain"};
  // All three values are checked before the single write, so one bad value leaves every gain
  // unchanged.
  for (int i = 0; i < 3; ++i)
    if (!inRange(gains[size_t(i)], gainRange()))
      throw outOfRange(names[i], gains[size_t(i)], errorRange(gainRange()), "",
                       VEXO_INVALID_PARAMETER);
  // The master argument is ignored, so only the colour gains change.
  check(cl_hardware_gain(handle_, VEXO_GAIN_IGNORE, gains[0], gains[1], gains[2]),
        name() + ": colour gains");
}

// ---------------------------------------------------------------------------
// Frame rate and pixel clock

double CameraCore::frameRate() {
  throwIfClosed("frame rate");
  double fps = 0.0;
  check(cl_get_frame_rate(handle_, &fps), name() + ": frame rate");
  return fps;
}

SettingRange CameraCore::frameRateRange() {
  throwIfClosed("frame rate range");
  double shortest = 0.0, longest = 0.0, increment = 0.0;
  check(cl_get_frame_time_range(handle_, &shortest, &longest, &increment),
        name() + ": frame rate range");
  // A zero or NaN frame time would make a reciprocal rate infinite or meaningless, so it is
  // refused.
  if (!(shortest > 0.0) || !(longest > 0.0))
    throw Error(ErrorKind::General, name() + ": the library reports no frame time range");
  // The times are reciprocated into rates. Example: shortest 0.01 and longest 2 give 0.5 to 100
  // fps. The increment is dropped because its grid would not survive the reciprocal.
  return {1.0 / longest, 1.0 / shortest, 0.0};
}

void CameraCore::setFrameRate(double fps) {
  const SettingRange range = frameRateRange();
  // The range's ends are reciprocals: a rate a rounding off its end is in.
  const double slack = 1e-9 * range.maximum;
  if (!(fps >= range.minimum - slack && fps <= range.maximum + slack))
    throw outOfRange("frame rate", fps, errorRange(range), " fps", VEXO_INVALID_PARAMETER);
  double applied = 0.0;
  // The rate the camera settles on is discarded; frameRate() reads it back.
  check(cl_set_frame_rate(handle_, fps, &applied), name() + ": frame rate " + formatNumber(fps));
}

int CameraCore::pixelClock() {
  throwIfClosed("pixel clock");
  uint32_t value = 0;
  check(cl_pixel_clock(handle_, VEXO_PIXELCLOCK_GET, &value, sizeof value),
        name() + ": pixel clock");
  return int(value);
}

std::vector<int> CameraCore::pixelClocks() {
  throwIfClosed("pixel clocks");
  VexoPixelClockRange range{0, 0, 0};
  check(cl_pixel_clock(handle_, VEXO_PIXELCLOCK_GET_RANGE, &range, sizeof range),
        name() + ": pixel clock range");
  std::vector<int> clocks;
  // With an increment the clocks form a grid. Example: minimum 10, maximum 30, increment 5 gives
  // 10, 15, 20, 25, 30.
  if (range.increment != 0) {
    for (uint64_t mhz = range.minimum; mhz <= range.maximum; mhz += range.increment)
      clocks.push_back(int(mhz));
    return clocks;
  }
  // Without an increment the camera offers a discrete list. Its count is capped at 1024 to bound
  // the buffer.
  uint32_t count = 0;
  check(cl_pixel_clock(handle_, VEXO_PIXELCLOCK_GET_NUMBER, &count, sizeof count),
        name() + ": pixel clocks");
  count = std::min<uint32_t>(count, 1024);
  std::vector<uint32_t> values(count);
  // A count of zero skips the list call and yields an empty vector, so every setPixelClock value
  // is then refused.
  if (count > 0)
    check(cl_pixel_clock(handle_, VEXO_PIXELCLOCK_GET_LIST, values.data(),
                         uint32_t(count * sizeof(uint32_t))),
          name() + ": pixel clocks");
  for (uint32_t value : values) clocks.push_back(int(value));
  return clocks;
}

void CameraCore::setPixelClock(int mhz) {
  const std::vector<int> clocks = pixelClocks();
  // Only exact members of the list are accepted.
  if (std::find(clocks.begin(), clocks.end(), mhz) == clocks.end()) {
    ErrorRange range;
    if (!clocks.empty()) {
      // The error reports the list's first and last entries as bounds and the whole list as
      // allowed values.
      range.minimum = clocks.front();
      range.maximum = clocks.back();
    }
    range.allowed.assign(clocks.begin(), clocks.end());
    throw outOfRange("pixel clock", mhz, range, " MHz", VEXO_INVALID_PIXEL_CLOCK);
  }
  uint32_t value = uint32_t(mhz);
  check(cl_pixel_clock(handle_, VEXO_PIXELCLOCK_SET, &value, sizeof value),
        name() + ": pixel clock " + std::to_string(mhz) + " MHz");
}

// ---------------------------------------------------------------------------
// AOI

AoiRect CameraCore::aoi() {
  throwIfClosed("aoi");
  VexoAoiRect rect{0, 0, 0, 0};
  check(cl_aoi(handle_, VEXO_AOI_GET_RECT, &rect, sizeof rect), name() + ": AOI");
  return {rect.x, rect.y, rect.width, rect.height};
}

AoiLimits CameraCore::aoiLimits() {
  throwIfClosed("aoi range");
  // Each command returns one x/y pair.
  auto pair = [this](uint32_t command) {
    VexoPoint point{0, 0};
    check(cl_aoi(handle_, command, &point, sizeof point), name() + ": AOI range");
    return point;
  };
  const VexoPoint posMin = pair(VEXO_AOI_GET_POS_MIN), posMax = pair(VEXO_AOI_GET_POS_MAX),
                  posInc = pair(VEXO_AOI_GET_POS_INC), sizeMin = pair(VEXO_AOI_GET_SIZE_MIN),
                  sizeMax = pair(VEXO_AOI_GET_SIZE_MAX), sizeInc = pair(VEXO_AOI_GET_SIZE_INC);
  AoiLimits limits;
  limits.x = {double(posMin.x), double(posMax.x), double(posInc.x)};
  limits.y = {double(posMin.y), double(posMax.y), double(posInc.y)};
  // The size pairs carry width in x and height in y.
  limits.width = {double(sizeMin.x), double(sizeMax.x), double(sizeInc.x)};
  limits.height = {double(sizeMin.y), double(sizeMax.y), double(sizeInc.y)};
  return limits;
}

void CameraCore::setAoi(const AoiRect &rect) {
  // The lock serialises the possible ring rebuild with other operations; a running sequence is
  // refused.
  std::lock_guard<std::mutex> op(opMutex_);
  allowIn({CameraState::Idle, CameraState::Streaming}, "aoi");
  const AoiLimits limits = aoiLimits();
  if (!inRange(rect.width, limits.width))
    throw outOfRange("AOI width", rect.width, errorRange(limits.width), "", VEXO_INVALID_PARAMETER);
  if (!inRange(rect.height, limits.height))
    throw outOfRange("AOI height", rect.height, errorRange(limits.height), "",
                     VEXO_INVALID_PARAMETER);
  // The position's range for this size: the AOI stays on the sensor.
  SettingRange x = limits.x, y = limits.y;
  // The position maximum shrinks with the size so the AOI stays on the sensor. Example: width
  // maximum 1280 and width 640 give an x maximum of 640, never below the x minimum.
  x.maximum = std::max(x.minimum, limits.width.maximum - rect.width);
  y.maximum = std::max(y.minimum, limits.height.maximum - rect.height);
  if (!inRange(rect.x, x))
    throw outOfRange("AOI x", rect.x, errorRange(x), "", VEXO_INVALID_PARAMETER);
  if (!inRange(rect.y, y))
    throw outOfRange("AOI y", rect.y, errorRange(y), "", VEXO_INVALID_PARAMETER);
  const AoiRect before = aoi();
  const bool resized = before.width != rect.width || before.height != rect.height;
  // Live capture is stopped only for a size change; a pure move keeps the stream running.
  const bool wasLive = resized && liveRunning();
  if (wasLive) stopLive();
  VexoAoiRect value{rect.x, rect.y, rect.width, rect.height};
  const int result = cl_aoi(handle_, VEXO_AOI_SET_RECT, &value, sizeof value);
  // After a successful resize the memories sized for the old AOI are replaced.
  if (result == VEXO_SUCCESS && resized) {
    releaseRing();
    allocateRing();
  }
  // Capture restarts before check throws, so a refused AOI still leaves the stream running.
  if (wasLive) startLive();
  check(result, name() + ": AOI");
}

// ---------------------------------------------------------------------------
// Colour mode, trigger mode, sequencer mode

int CameraCore::colorMode() {
  throwIfClosed("color_mode");
  return queriedValue(cl_color_mode(handle_, VEXO_GET_CURRENT), "colour mode");
}

void CameraCore::setColorMode(int mode) {
  std::lock_guard<std::mutex> op(opMutex_);
  allowIn({CameraState::Idle, CameraState::Streaming}, "color_mode");
  const ColorModeLayout *layout = colorModeLayout(mode);
  if (!layout) {
    ErrorRange range;
    int count = 0;
    const ColorModeLayout *layouts = colorModeLayouts(&count);
    // An unknown mode is refused, listing every mode with a known layout as allowed.
    for (int i = 0; i < count; ++i) range.allowed.push_back(layouts[i].mode);
    throw outOfRange("colour mode", mode, range, "", VEXO_INVALID_COLOR_FORMAT);
  }
  // Unlike the AOI, a colour mode change always pauses live capture and rebuilds the ring on
  // success.
  const bool wasLive = liveRunning();
  if (wasLive) stopLive();
  const int result = cl_color_mode(handle_, mode);
  if (result == VEXO_SUCCESS) {
    releaseRing();
    allocateRing();
  }
  if (wasLive) startLive();
  // Both invalid-format codes become NotSupported, naming the mode's layout.
  if (result == VEXO_INVALID_COLOR_FORMAT || result == VEXO_INVALID_COLOR_FORMAT_2)
    throw Error(ErrorKind::NotSupported, describe(name() + ": colour mode " + layout->name, result),
                result);
  check(result, name() + ": colour mode " + layout->name);
}

int CameraCore::triggerMode() {
  throwIfClosed("trigger_mode");
  // With VEXO_GET_CURRENT the call answers the present mode, not a result code.
  const int mode = cl_set_trigger_mode(handle_, VEXO_GET_CURRENT);
  // No trigger mode is 3: that answer is the removed camera's.
  if (mode == VEXO_CAMERA_NOT_PRESENT) check(mode, name() + ": trigger mode");
  return mode;
}

// The caller holds opMutex_; startRun and loadSequence use this too. Capture restarts before
// check, so a refused mode still resumes the stream.
void CameraCore::setTriggerModeLocked(int mode) {
  const bool wasLive = liveRunning();
  if (wasLive) stopLive();
  const int result = cl_set_trigger_mode(handle_, mode);
  if (wasLive) startLive();
  check(result, name() + ": trigger mode");
}

void CameraCore::setTriggerMode(int mode) {
  std::lock_guard<std::mutex> op(opMutex_);
  allowIn({CameraState::Idle, CameraState::Streaming}, "trigger_mode");
  // Only the four named trigger modes are accepted; anything else is refused before the camera is
  // touched.
  if (mode != VEXO_TRIGGER_OFF && mode != VEXO_TRIGGER_HI_LO && mode != VEXO_TRIGGER_LO_HI &&
      mode != VEXO_TRIGGER_SOFTWARE) {
    ErrorRange range;
    range.allowed = {VEXO_TRIGGER_OFF, VEXO_TRIGGER_HI_LO, VEXO_TRIGGER_LO_HI,
                     VEXO_TRIGGER_SOFTWARE};
    throw outOfRange("trigger mode", mode, range, "", VEXO_INVALID_PARAMETER);
  }
  setTriggerModeLocked(mode);
}

bool CameraCore::sequencerMode() {
  throwIfClosed("sequencer_mode");
  // Cameras without a sequencer report false without asking the library.
  if (!hasSequencer_) return false;
  int32_t mode = 0;
  check(cl_sequencer(handle_, VEXO_SEQ_GET_MODE, &mode, sizeof mode), name() + ": sequencer mode");
  // Only an answer of 1 counts as sequencer mode on.
  return mode == 1;
}

}  // namespace vexo_py
