// simulated_camera.cpp - the rules of one simulated camera's settings.
#include "simulated_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "color_layout.h"
#include "vexo_api.h"

namespace vexo_sim {

namespace {

// Every AOI side is at least 16 pixels, and positions and sizes move in steps of 2.
constexpr int32_t kMinAoiSide = 16;
constexpr int32_t kAoiStep = 2;  // position and size increments, both directions
constexpr double kDefaultExposureMs = 10.0;
constexpr double kDefaultFrameRate = 30.0;
constexpr int32_t kMaxGain = 100;
constexpr int32_t kMaxFlashDelayUs = 1000000;
constexpr uint32_t kMaxFlashDurationUs = 1000000;

struct FactorBit {
  int32_t factor, horizontal, vertical;
};
// The lookups scan in ascending factor order and return the first match. checkedFactorWord allows
// at most one bit per direction, so the order only matters for unchecked words.
constexpr FactorBit kFactorBits[] = {
    {2, VEXO_FACTOR_H2X, VEXO_FACTOR_V2X},   {3, VEXO_FACTOR_H3X, VEXO_FACTOR_V3X},
    {4, VEXO_FACTOR_H4X, VEXO_FACTOR_V4X},   {5, VEXO_FACTOR_H5X, VEXO_FACTOR_V5X},
    {6, VEXO_FACTOR_H6X, VEXO_FACTOR_V6X},   {8, VEXO_FACTOR_H8X, VEXO_FACTOR_V8X},
    {16, VEXO_FACTOR_H16X, VEXO_FACTOR_V16X}};

// Rounds toward zero: alignDown(1281, 2) is 1280 and alignDown(-3, 2) is -2. Callers that need a
// non-negative result clamp it afterwards.
int32_t alignDown(int32_t value, int32_t step) {
  return value - value % step;
}

int countBits(int32_t word) {
  int n = 0;
  // Each pass clears the lowest set bit, so 0b1010 takes two passes.
  for (; word; word &= word - 1) ++n;
  return n;
}

}  // namespace

int32_t horizontalFactor(int32_t modeWord) {
  for (const FactorBit &f : kFactorBits)
    if (modeWord & f.horizontal) return f.factor;
  // A word with no horizontal factor bit, such as 0, means factor 1.
  return 1;
}

int32_t verticalFactor(int32_t modeWord) {
  for (const FactorBit &f : kFactorBits)
    if (modeWord & f.vertical) return f.factor;
  return 1;
}

SimulatedCamera::SimulatedCamera(const CameraModel &model) : model_(model) {
  CameraSettings &s = settings_;
  s.pixelClockMhz = model.defaultPixelClock;
  // When the model's default clock is not in its list, the last listed clock is used, or 20 when
  // the list is empty.
  if (std::find(model.pixelClocks.begin(), model.pixelClocks.end(), s.pixelClockMhz) ==
      model.pixelClocks.end())
    s.pixelClockMhz = model.pixelClocks.empty() ? 20 : model.pixelClocks.back();
  s.aoiWidth = alignDown(model.maxWidth, kAoiStep);
  s.aoiHeight = alignDown(model.maxHeight, kAoiStep);
  s.colorMode = model.color ? VEXO_CM_BGR8_PACKED : VEXO_CM_MONO8;
  s.frameRate = kDefaultFrameRate;
  s.set.exposureMs = kDefaultExposureMs;
  s.autoSensorWhiteBalance = model.color;
  // The frame rate is clamped to the real clock and size first. The exposure is then replaced by
  // the model default, which depends only on model data.
  fitTimingToRanges();
  s.set.exposureMs = defaultExposureMs();
  // Only models with a sequencer get an engine; otherwise sequencer_ stays empty and
  // sequencerCommand answers just two queries.
  if (model.sequencerSupported)
    sequencer_.emplace(model.sequencerSets, model.model, model.sequencerTriggerSources);
}

void SimulatedCamera::powerCycle() {
  // Copying the model first gives the rebuilt camera a value that the assignment itself does not
  // overwrite. Every setting and the whole sequencer state return to their construction values.
  const CameraModel model = model_;
  *this = SimulatedCamera(model);
}

int32_t SimulatedCamera::factorX() const {
  // Binning and subsampling multiply: 2x binning with 2x subsampling reads every fourth sensor
  // column.
  return horizontalFactor(settings_.binning) * horizontalFactor(settings_.subsampling);
}

int32_t SimulatedCamera::factorY() const {
  return verticalFactor(settings_.binning) * verticalFactor(settings_.subsampling);
}

AoiRect SimulatedCamera::aoi() const {
  return {settings_.set.aoiX, settings_.set.aoiY, settings_.aoiWidth, settings_.aoiHeight};
}

// Limits are in binned pixels: a 1280-wide sensor at factor 2 allows at most 640. maxX and maxY
// depend on the current AOI size and are floored at 0.
AoiLimits SimulatedCamera::aoiLimits() const {
  AoiLimits l;
  l.minWidth = kMinAoiSide;
  l.minHeight = kMinAoiSide;
  l.maxWidth = alignDown(model_.maxWidth / factorX(), kAoiStep);
  l.maxHeight = alignDown(model_.maxHeight / factorY(), kAoiStep);
  l.posIncX = l.posIncY = kAoiStep;
  l.sizeIncX = l.sizeIncY = kAoiStep;
  l.maxX = std::max(0, alignDown(l.maxWidth - settings_.aoiWidth, kAoiStep));
  l.maxY = std::max(0, alignDown(l.maxHeight - settings_.aoiHeight, kAoiStep));
  return l;
}

// A size the camera can read out at the current factors: any aligned size
// in range for cameras with arbitrary AOIs, otherwise the full size or the
// size of one of its image formats.
static bool sizeAllowed(const CameraModel &model, const AoiLimits &l, int32_t fx, int32_t fy,
                        int32_t width, int32_t height, int32_t *code) {
  // *code is written only on failure. A size out of range or misaligned gives INVALID_PARAMETER;
  // an aligned size the model cannot read out gives INVALID_IMAGE_SIZE. For example, a fixed-AOI
  // model with a 640x480 format accepts 320x240 at factor 2.
  if (width < l.minWidth || height < l.minHeight || width > l.maxWidth || height > l.maxHeight ||
      width % l.sizeIncX || height % l.sizeIncY) {
    *code = VEXO_INVALID_PARAMETER;
    return false;
  }
  if (model.arbitraryAoi || (width == l.maxWidth && height == l.maxHeight)) return true;
  for (const ImageFormat &f : model.formats)
    if (f.width / fx == width && f.height / fy == height) return true;
  *code = VEXO_INVALID_IMAGE_SIZE;
  return false;
}

int32_t SimulatedCamera::setAoi(const AoiRect &r) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  const AoiLimits l = aoiLimits();
  int32_t code = VEXO_SUCCESS;
  if (!sizeAllowed(model_, l, factorX(), factorY(), r.width, r.height, &code)) return code;
  // The position is checked against the new width and height, not against l.maxX, which still
  // reflects the old AOI size.
  if (r.x < 0 || r.y < 0 || r.x % l.posIncX || r.y % l.posIncY || r.x > l.maxWidth - r.width ||
      r.y > l.maxHeight - r.height)
    return VEXO_INVALID_PARAMETER;
  settings_.set.aoiX = r.x;
  settings_.set.aoiY = r.y;
  settings_.aoiWidth = r.width;
  settings_.aoiHeight = r.height;
  // The size changes the frame-time range, so the frame rate and exposure are clamped again.
  fitTimingToRanges();
  return VEXO_SUCCESS;
}

// Only the position changes here, and timing depends on clock and size alone, so no refit follows.
int32_t SimulatedCamera::setAoiPosition(int32_t x, int32_t y) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  const AoiLimits l = aoiLimits();
  if (x < 0 || y < 0 || x > l.maxX || y > l.maxY || x % l.posIncX || y % l.posIncY)
    return VEXO_INVALID_PARAMETER;
  settings_.set.aoiX = x;
  settings_.set.aoiY = y;
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setAoiSize(int32_t width, int32_t height) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  const AoiLimits l = aoiLimits();
  int32_t code = VEXO_SUCCESS;
  if (!sizeAllowed(model_, l, factorX(), factorY(), width, height, &code)) return code;
  settings_.aoiWidth = width;
  settings_.aoiHeight = height;
  // The position is pulled in so the new size still fits: with maxWidth 640 and aoiX 400, a new
  // width of 320 moves aoiX to 320.
  settings_.set.aoiX = std::min(settings_.set.aoiX, alignDown(l.maxWidth - width, kAoiStep));
  settings_.set.aoiY = std::min(settings_.set.aoiY, alignDown(l.maxHeight - height, kAoiStep));
  fitTimingToRanges();
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setImageFormat(int32_t formatId) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  // Format 0 is accepted without changing anything.
  if (formatId == 0) return VEXO_SUCCESS;  // custom: the AOI stays as it is
  for (const ImageFormat &f : model_.formats) {
    if (f.id != formatId) continue;
    settings_.binning = 0;
    settings_.subsampling = 0;
    // A format drops binning and subsampling, then centres the AOI: a 640-wide format on a
    // 1280-wide sensor gets x 320.
    settings_.aoiWidth = std::min(f.width, model_.maxWidth);
    settings_.aoiHeight = std::min(f.height, model_.maxHeight);
    settings_.set.aoiX = alignDown((model_.maxWidth - settings_.aoiWidth) / 2, kAoiStep);
    settings_.set.aoiY = alignDown((model_.maxHeight - settings_.aoiHeight) / 2, kAoiStep);
    fitTimingToRanges();
    return VEXO_SUCCESS;
  }
  return VEXO_INVALID_PARAMETER;
}

int32_t SimulatedCamera::checkedFactorWord(int32_t mode, int32_t supported) const {
  // The word may use only supported bits and at most one factor per direction, so H2X|H4X is
  // refused.
  if (mode < 0 || (mode & ~supported) != 0) return VEXO_INVALID_PARAMETER;
  if (countBits(mode & VEXO_FACTOR_HORIZONTAL_MASK) > 1 ||
      countBits(mode & VEXO_FACTOR_VERTICAL_MASK) > 1)
    return VEXO_INVALID_PARAMETER;
  return VEXO_SUCCESS;
}

// Applies new binning and subsampling words, keeping the AOI over the same
// part of the sensor as far as the new limits allow.
static void rescaleAoi(CameraSettings *s, const CameraModel &model, int32_t oldFx, int32_t oldFy,
                       int32_t newFx, int32_t newFy) {
  // The scaling keeps the AOI over the same sensor area: width 640 at factor 1 becomes 320 at
  // factor 2, and the position scales the same way. Fixed-AOI models jump to the full new size,
  // which then forces the position to 0.
  const int32_t maxW = alignDown(model.maxWidth / newFx, kAoiStep);
  const int32_t maxH = alignDown(model.maxHeight / newFy, kAoiStep);
  int32_t w = std::clamp(alignDown(s->aoiWidth * oldFx / newFx, kAoiStep), kMinAoiSide, maxW);
  int32_t h = std::clamp(alignDown(s->aoiHeight * oldFy / newFy, kAoiStep), kMinAoiSide, maxH);
  if (!model.arbitraryAoi) {
    w = maxW;
    h = maxH;
  }
  s->aoiWidth = w;
  s->aoiHeight = h;
  s->set.aoiX = std::clamp(alignDown(s->set.aoiX * oldFx / newFx, kAoiStep), 0, maxW - w);
  s->set.aoiY = std::clamp(alignDown(s->set.aoiY * oldFy / newFy, kAoiStep), 0, maxH - h);
}

int32_t SimulatedCamera::setBinning(int32_t mode) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  const int32_t code = checkedFactorWord(mode, model_.supportedBinning);
  if (code != VEXO_SUCCESS) return code;
  const int32_t fx = horizontalFactor(mode) * horizontalFactor(settings_.subsampling);
  const int32_t fy = verticalFactor(mode) * verticalFactor(settings_.subsampling);
  // Refusing factors that leave fewer than 16 pixels keeps kMinAoiSide no larger than maxW, which
  // the clamps in rescaleAoi require.
  if (model_.maxWidth / fx < kMinAoiSide || model_.maxHeight / fy < kMinAoiSide)
    return VEXO_INVALID_PARAMETER;
  // This is called before the new word is stored, so factorX() and factorY() still give the old
  // factors.
  rescaleAoi(&settings_, model_, factorX(), factorY(), fx, fy);
  settings_.binning = mode;
  fitTimingToRanges();
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setSubsampling(int32_t mode) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  const int32_t code = checkedFactorWord(mode, model_.supportedSubsampling);
  if (code != VEXO_SUCCESS) return code;
  const int32_t fx = horizontalFactor(settings_.binning) * horizontalFactor(mode);
  const int32_t fy = verticalFactor(settings_.binning) * verticalFactor(mode);
  if (model_.maxWidth / fx < kMinAoiSide || model_.maxHeight / fy < kMinAoiSide)
    return VEXO_INVALID_PARAMETER;
  rescaleAoi(&settings_, model_, factorX(), factorY(), fx, fy);
  settings_.subsampling = mode;
  fitTimingToRanges();
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setPixelClock(uint32_t mhz) {
  // A clock must appear in the model's list. Because the frame-time range depends on it, timing is
  // refit afterwards.
  if (std::find(model_.pixelClocks.begin(), model_.pixelClocks.end(), mhz) ==
      model_.pixelClocks.end())
    return VEXO_INVALID_PIXEL_CLOCK;
  settings_.pixelClockMhz = mhz;
  fitTimingToRanges();
  return VEXO_SUCCESS;
}

FrameTimeRange SimulatedCamera::frameTimes() const {
  return frameTimeRange(settings_.pixelClockMhz, settings_.aoiWidth, settings_.aoiHeight);
}

int32_t SimulatedCamera::setFrameRate(double fps, double *applied) {
  if (!std::isfinite(fps) || fps <= 0.0) return VEXO_INVALID_PARAMETER;
  const FrameTimeRange t = frameTimes();
  // An out-of-range rate is clamped rather than refused: if the shortest frame takes 20 ms, a
  // request for 100 fps yields 50. This setting stays open while the sequencer runs.
  settings_.frameRate = std::clamp(fps, 1.0 / t.longestS, 1.0 / t.shortestS);
  fitTimingToRanges();
  *applied = settings_.frameRate;
  return VEXO_SUCCESS;
}

ExposureRange SimulatedCamera::exposureLimits() const {
  return exposureRange(frameTimes(), settings_.frameRate, model_.minExposureMs,
                       settings_.longExposure);
}

// This uses the default clock and the full sensor, not the current settings, so the brightness
// reference in frameSetup stays fixed. With a 50 ms shortest frame, fps becomes 20 and the cap 50
// ms, so 10 ms stays.
double SimulatedCamera::defaultExposureMs() const {
  const FrameTimeRange t =
      frameTimeRange(model_.defaultPixelClock, model_.maxWidth, model_.maxHeight);
  const double fps = std::min(kDefaultFrameRate, 1.0 / t.shortestS);
  return std::clamp(kDefaultExposureMs, model_.minExposureMs, 1000.0 / fps);
}

int32_t SimulatedCamera::setExposure(double ms, double *applied) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  if (!std::isfinite(ms) || ms < 0.0) return VEXO_INVALID_EXPOSURE_TIME;
  const ExposureRange r = exposureLimits();
  // 0 selects the longest exposure the current range allows; other values are clamped, not
  // refused.
  settings_.set.exposureMs = ms == 0.0 ? r.maximumMs : std::clamp(ms, r.minimumMs, r.maximumMs);
  *applied = settings_.set.exposureMs;
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setLongExposure(bool on) {
  // The long-exposure switch changes the exposure range, so the current exposure is clamped again.
  // This switch is not blocked while the sequencer runs.
  settings_.longExposure = on;
  fitTimingToRanges();
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setGain(int32_t master, int32_t red, int32_t green, int32_t blue) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  const int32_t values[kGainCount] = {master, red, green, blue};
  // Every value is checked before any is stored, so a refused call changes no gain.
  // VEXO_GAIN_IGNORE leaves that channel as it is.
  for (int i = 0; i < kGainCount; ++i) {
    if (values[i] == VEXO_GAIN_IGNORE) continue;
    if (values[i] < 0 || values[i] > kMaxGain) return VEXO_INVALID_PARAMETER;
    const bool present = i == kGainMaster ? model_.hasMasterGain : model_.hasColorGains;
    if (!present) return VEXO_NOT_SUPPORTED_BY_MODEL;
  }
  for (int i = 0; i < kGainCount; ++i)
    if (values[i] != VEXO_GAIN_IGNORE) settings_.set.gain[i] = values[i];
  return VEXO_SUCCESS;
}

FlashLimits SimulatedCamera::flashLimits() const {
  return {0, kMaxFlashDelayUs, 1, 0, kMaxFlashDurationUs, 1};
}

int32_t SimulatedCamera::setFlashParameters(int32_t delayUs, uint32_t durationUs) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  const FlashLimits l = flashLimits();
  // durationUs is unsigned, so only its upper bound needs a check.
  if (delayUs < l.minDelayUs || delayUs > l.maxDelayUs || durationUs > l.maxDurationUs)
    return VEXO_INVALID_PARAMETER;
  settings_.set.flashDelayUs = delayUs;
  settings_.set.flashDurationUs = durationUs;
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setFlashMode(uint32_t mode) {
  if (sequencerRunning()) return VEXO_INVALID_MODE;
  if (mode > VEXO_FLASH_MODE_CONSTANT_LOW) return VEXO_INVALID_PARAMETER;
  settings_.set.flashMode = mode;
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setColorMode(int32_t mode) {
  // Any mode with a known bit depth is accepted, whether or not the sensor is colour.
  if (colorModeBitsPerPixel(mode) == 0) return VEXO_INVALID_COLOR_FORMAT;
  settings_.colorMode = mode;
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setDisplayMode(int32_t mode) {
  if (mode != VEXO_SET_DM_DIB) return VEXO_INVALID_PARAMETER;
  settings_.displayMode = mode;
  return VEXO_SUCCESS;
}

int32_t SimulatedCamera::setTriggerMode(int32_t mode) {
  switch (mode) {
    case VEXO_TRIGGER_OFF:
    case VEXO_TRIGGER_HI_LO:
    case VEXO_TRIGGER_LO_HI:
    case VEXO_TRIGGER_SOFTWARE:
      settings_.triggerMode = mode;
      return VEXO_SUCCESS;
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

int32_t SimulatedCamera::setAutoFunction(int32_t code, double value) {
  // Only exactly 0.0 or 1.0 is accepted.
  if (value != 0.0 && value != 1.0) return VEXO_INVALID_PARAMETER;
  const bool on = value == 1.0;
  switch (code) {
    case VEXO_SET_ENABLE_AUTO_GAIN:
      settings_.autoGain = on;
      return VEXO_SUCCESS;
    case VEXO_SET_ENABLE_AUTO_SHUTTER:
      settings_.autoShutter = on;
      return VEXO_SUCCESS;
    case VEXO_SET_ENABLE_AUTO_WHITEBALANCE:
    case VEXO_SET_ENABLE_AUTO_SENSOR_WHITEBALANCE:
      // Enabling a white balance on a mono camera is refused, but turning one off is always
      // accepted.
      if (on && !model_.color) return VEXO_NOT_SUPPORTED_BY_MODEL;
      (code == VEXO_SET_ENABLE_AUTO_WHITEBALANCE ? settings_.autoWhiteBalance
                                                 : settings_.autoSensorWhiteBalance) = on;
      return VEXO_SUCCESS;
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

double SimulatedCamera::autoFunction(int32_t code) const {
  switch (code) {
    case VEXO_GET_ENABLE_AUTO_GAIN:
      return settings_.autoGain ? 1.0 : 0.0;
    case VEXO_GET_ENABLE_AUTO_SHUTTER:
      return settings_.autoShutter ? 1.0 : 0.0;
    case VEXO_GET_ENABLE_AUTO_WHITEBALANCE:
      return settings_.autoWhiteBalance ? 1.0 : 0.0;
    case VEXO_GET_ENABLE_AUTO_SENSOR_WHITEBALANCE:
      return settings_.autoSensorWhiteBalance ? 1.0 : 0.0;
    default:
      // An unknown code yields -1.0, which is neither on nor off.
      return -1.0;
  }
}

void SimulatedCamera::fitTimingToRanges() {
  const FrameTimeRange t = frameTimes();
  // The frame rate comes first because exposureLimits() depends on it.
  settings_.frameRate = std::clamp(settings_.frameRate, 1.0 / t.longestS, 1.0 / t.shortestS);
  const ExposureRange r = exposureLimits();
  settings_.set.exposureMs = std::clamp(settings_.set.exposureMs, r.minimumMs, r.maximumMs);
}

// ---------------------------------------------------------------------------
// Sequencer

namespace {

// The two converters translate between the camera's set fields and the sequencer's. The flash mode
// and duration switch between unsigned and signed types.
SequencerSetValues sequencerValues(const SetParameters &set) {
  SequencerSetValues v;
  v.exposureMs = set.exposureMs;
  for (int i = 0; i < kGainCount; ++i) v.gain[i] = set.gain[i];
  v.aoiX = set.aoiX;
  v.aoiY = set.aoiY;
  v.flashMode = static_cast<int32_t>(set.flashMode);
  v.flashDuration = static_cast<int32_t>(set.flashDurationUs);
  v.flashDelay = set.flashDelayUs;
  return v;
}

SetParameters setParameters(const SequencerSetValues &v) {
  SetParameters set;
  set.exposureMs = v.exposureMs;
  for (int i = 0; i < kGainCount; ++i) set.gain[i] = v.gain[i];
  set.aoiX = v.aoiX;
  set.aoiY = v.aoiY;
  set.flashMode = static_cast<uint32_t>(v.flashMode);
  set.flashDurationUs = static_cast<uint32_t>(v.flashDuration);
  set.flashDelayUs = v.flashDelay;
  return set;
}

}  // namespace

int32_t SimulatedCamera::sequencerCommand(uint32_t command, void *data, uint32_t size) {
  if (!sequencer_) {
    // Without a sequencer only these two queries are answered, both with 0, after checking the
    // buffer pointer and size.
    if (command != VEXO_SEQ_GET_SUPPORTED && command != VEXO_SEQ_GET_MODE)
      return VEXO_NOT_SUPPORTED_BY_MODEL;
    if (!data) return VEXO_NULL_POINTER;
    if (size < sizeof(int32_t)) return VEXO_INVALID_PARAMETER;
    const int32_t answer = 0;  // no sequencer, never in sequencer mode
    std::memcpy(data, &answer, sizeof answer);
    return VEXO_SUCCESS;
  }
  // The ranges a sequence file's values must keep.
  SequencerLimits limits;
  // The limits are rebuilt on each call: the offset maxima follow the current AOI size and
  // factors. The exposure cap is the long-exposure maximum whatever the switch says, and the gain
  // minimum keeps its default of 0.
  limits.exposureMinMs = model_.minExposureMs;
  limits.exposureMaxMs = kLongExposureMaximumMs;
  limits.gainMax = kMaxGain;
  const AoiLimits aoi = aoiLimits();
  limits.aoiXMax = aoi.maxX;
  limits.aoiYMax = aoi.maxY;
  limits.flashModeMax = VEXO_FLASH_MODE_CONSTANT_LOW;
  const FlashLimits flash = flashLimits();
  limits.flashDelayMin = flash.minDelayUs;
  limits.flashDelayMax = flash.maxDelayUs;
  limits.flashDurationMin = static_cast<int32_t>(flash.minDurationUs);
  limits.flashDurationMax = static_cast<int32_t>(flash.maxDurationUs);
  // The current set values are passed so that command 10 stores them and unstored sets show them.
  return sequencer_->command(command, data, size, sequencerValues(settings_.set), limits);
}

void SimulatedCamera::sequencerFrameTaken() {
  // This advances the path only while running; otherwise it does nothing.
  if (sequencerRunning()) sequencer_->frameTaken();
}

FrameSetup SimulatedCamera::frameSetup() const {
  if (!sequencerRunning()) return frameSetup(settings_.set);
  // activeFrame does not advance the sequence, so frameSetup may be called repeatedly for one
  // frame. Only sequencerFrameTaken moves to the next set.
  const FrameSet active = sequencer_->activeFrame(sequencerValues(settings_.set));
  FrameSetup f = frameSetup(setParameters(active.values));
  f.request.sequencerSet = active.set;
  f.request.showSequencerSet = true;
  return f;
}

FrameSetup SimulatedCamera::frameSetup(const SetParameters &set) const {
  FrameSetup f;
  const AoiLimits l = aoiLimits();
  // Stored sequence offsets may no longer fit the current AOI, so they are clamped before use.
  const int32_t x = std::clamp(set.aoiX, 0, l.maxX);
  const int32_t y = std::clamp(set.aoiY, 0, l.maxY);
  FrameRequest &r = f.request;
  r.sensorWidth = model_.maxWidth;
  r.sensorHeight = model_.maxHeight;
  r.factorX = factorX();
  r.factorY = factorY();
  // Sensor-space offsets are binned offsets times the factor: x 100 at factor 2 becomes 200.
  r.aoiX = x * r.factorX;
  r.aoiY = y * r.factorY;
  r.width = settings_.aoiWidth;
  r.height = settings_.aoiHeight;
  r.colorSensor = model_.color;
  r.colorMode = settings_.colorMode;
  r.bitsPerPixel = colorModeBitsPerPixel(settings_.colorMode);
  // Master gain scales brightness from 1 to 4: with gain 100 and 20 ms against a 10 ms default,
  // brightness is 2 × 4 = 8. Colour gains scale from 1 to 2.
  const double masterScale = model_.hasMasterGain ? 1.0 + 3.0 * set.gain[kGainMaster] / 100.0 : 1.0;
  r.brightness = set.exposureMs / defaultExposureMs() * masterScale;
  if (model_.color && model_.hasColorGains) {
    r.redScale = 1.0 + set.gain[kGainRed] / 100.0;
    r.greenScale = 1.0 + set.gain[kGainGreen] / 100.0;
    r.blueScale = 1.0 + set.gain[kGainBlue] / 100.0;
  }
  f.exposureMs = set.exposureMs;
  // The period covers at least the exposure: 30 fps gives 33.3 ms, but a 50 ms exposure stretches
  // it to 50 ms.
  f.framePeriodMs = std::max(1000.0 / settings_.frameRate, set.exposureMs);
  f.triggerMode = settings_.triggerMode;
  for (int i = 0; i < kGainCount; ++i) f.gain[i] = set.gain[i];
  f.aoiX = x;
  f.aoiY = y;
  return f;
}

}  // namespace vexo_sim
