// vexocamerasettings.cpp - the setting accessors of VexoCamera: thin typed
// wrappers over the camera library's command functions. Every getter asks
// the camera; only the frame rate is also kept, for the frame-wait timeout.
#include <QScopeGuard>
#include <QtGlobal>
#include <algorithm>
#include <cstring>

#include "cameraerrors.h"
#include "vexocamera.h"

namespace {

// Passed as the file name to every checkCameraResult call in this file, along with the function
// name and the line.
const char kSourceFile[] = "..\\qt_tools\\sequencer\\vexocamera";

// Sends a library call's result to checkCameraResult with this file, the given function name and
// the line of the CHECK itself.
#define CHECK(call, function) checkCameraResult((call), kSourceFile, function, __LINE__)

// The size of the stack buffer that pixelClockGetList reads into.
constexpr int kPixelClockListRoom = 150;

// One factor step: its bit in the horizontal part of a mode word, its bit in the vertical part,
// and the label shown for it.
struct FactorBit {
  int horizontal;
  int vertical;
  const char *label;
};
// In the order the current-factor getters test them.
constexpr FactorBit kFactorBits[] = {
    {VEXO_FACTOR_H2X, VEXO_FACTOR_V2X, "2x"},    {VEXO_FACTOR_H3X, VEXO_FACTOR_V3X, "3x"},
    {VEXO_FACTOR_H4X, VEXO_FACTOR_V4X, "4x"},    {VEXO_FACTOR_H5X, VEXO_FACTOR_V5X, "5x"},
    {VEXO_FACTOR_H6X, VEXO_FACTOR_V6X, "6x"},    {VEXO_FACTOR_H8X, VEXO_FACTOR_V8X, "8x"},
    {VEXO_FACTOR_H16X, VEXO_FACTOR_V16X, "16x"},
};

// The first factor bit of one direction set in `word`, testing 2x to 8x,
// then the 16x bit (0 when no factor is set).
int currentFactor(int word, bool horizontal) {
  // The loop tests only the first six entries, 2x to 8x, in table order, so the lowest factor set
  // wins. For example, a word with both H3X and H4X set gives H3X. The 16x bit is masked last,
  // which yields either that bit or 0.
  for (int i = 0; i < 6; ++i) {
    const int bit = horizontal ? kFactorBits[i].horizontal : kFactorBits[i].vertical;
    if (word & bit) return bit;
  }
  return word & (horizontal ? VEXO_FACTOR_H16X : VEXO_FACTOR_V16X);
}

}  // namespace

// ---------------------------------------------------------------------------
// Value queries

int VexoCamera::queriedValue(int answer) {
  // A removed camera answers these queries with VEXO_CAMERA_NOT_PRESENT as
  // well, which is also a valid value (gain 3, the 2x factor bits of both
  // directions). A call that answers a result code tells the two apart, so
  // that a removed camera's answer never shows up as a setting.
  if (answer != VEXO_CAMERA_NOT_PRESENT) return answer;
  // The info is only cleared and filled so the call can be made; its result code alone decides
  // whether the camera is gone.
  VexoCameraInfo info;
  std::memset(&info, 0, sizeof(info));
  if (cl_get_camera_info(m_handle, &info) == VEXO_CAMERA_NOT_PRESENT)
    throw VexoCameraException(VEXO_CAMERA_NOT_PRESENT);
  // The camera still answers, so the value is a real setting.
  return answer;
}

// ---------------------------------------------------------------------------
// AOI

namespace {
// Reads a two-value AOI answer for `command`. A failure is reported under the caller's function
// name but with the line number of this helper.
VexoPoint readAoiPair(int handle, uint32_t command, const char *function) {
  VexoPoint pair{0, 0};
  checkCameraResult(cl_aoi(handle, command, &pair, sizeof(pair)), kSourceFile, function, __LINE__);
  return pair;
}
}  // namespace

QRect VexoCamera::aoi() {
  VexoAoiRect rect{0, 0, 0, 0};
  CHECK(cl_aoi(m_handle, VEXO_AOI_GET_RECT, &rect, sizeof(rect)), "VexoCamera::aoi");
  return QRect(rect.x, rect.y, rect.width, rect.height);
}

void VexoCamera::setAoi(const QRect &rect) {
  // Capture stops before the AOI changes, and the buffers are reallocated only once the library
  // has accepted the new size.
  stopCaptureThread();
  // A refused change keeps the old size: capture goes on as before.
  auto resumeCapture = qScopeGuard([this] { startCaptureThread(); });
  m_frameTimer.invalidate();
  VexoAoiRect value{rect.x(), rect.y(), rect.width(), rect.height()};
  CHECK(cl_aoi(m_handle, VEXO_AOI_SET_RECT, &value, sizeof(value)), "VexoCamera::setAoi");
  // From here on, failure can no longer happen in the library call, so the guard is dismissed.
  // Capture restarts only after the buffers match the new size.
  resumeCapture.dismiss();
  reallocImageBuffers();
  startCaptureThread();
  emit imageSizeChanged();
}

QPoint VexoCamera::aoiOffset() {
  const VexoPoint p = readAoiPair(m_handle, VEXO_AOI_GET_POS, "VexoCamera::aoiOffset");
  return QPoint(p.x, p.y);
}

// Unlike setAoi, this changes only the position. Capture is not stopped and the buffers are not
// reallocated.
void VexoCamera::setAoiOffset(const QPoint &offset) {
  VexoPoint value{offset.x(), offset.y()};
  CHECK(cl_aoi(m_handle, VEXO_AOI_SET_POS, &value, sizeof(value)), "VexoCamera::setAoiOffset");
}

QPoint VexoCamera::aoiOffsetMinimum() {
  const VexoPoint p = readAoiPair(m_handle, VEXO_AOI_GET_POS_MIN, "VexoCamera::aoiOffsetMinimum");
  return QPoint(p.x, p.y);
}

QPoint VexoCamera::aoiOffsetMaximum() {
  const VexoPoint p = readAoiPair(m_handle, VEXO_AOI_GET_POS_MAX, "VexoCamera::aoiOffsetMaximum");
  return QPoint(p.x, p.y);
}

QSize VexoCamera::aoiSizeMinimum() {
  const VexoPoint p = readAoiPair(m_handle, VEXO_AOI_GET_SIZE_MIN, "VexoCamera::aoiSizeMinimum");
  return QSize(p.x, p.y);
}

QSize VexoCamera::aoiSizeMaximum() {
  const VexoPoint p = readAoiPair(m_handle, VEXO_AOI_GET_SIZE_MAX, "VexoCamera::aoiSizeMaximum");
  return QSize(p.x, p.y);
}

// Increments are the step sizes of position and size, read as x/y pairs like the limits above.
QSize VexoCamera::aoiPosIncrement() {
  const VexoPoint p = readAoiPair(m_handle, VEXO_AOI_GET_POS_INC, "VexoCamera::aoiPosIncrement");
  return QSize(p.x, p.y);
}

QSize VexoCamera::aoiSizeIncrement() {
  const VexoPoint p = readAoiPair(m_handle, VEXO_AOI_GET_SIZE_INC, "VexoCamera::aoiSizeIncrement");
  return QSize(p.x, p.y);
}

// ---------------------------------------------------------------------------
// Binning and subsampling (the query results are mode words, not result
// codes, so they are not checked)

QMap<int, QString> VexoCamera::supportedFactors(int supportedWord, bool horizontal) {
  // Key 0, "1x", is always present; it matches the 0 that currentFactor returns when no bit is
  // set. For example, a word with H2X and H4X gives {0: "1x", H2X: "2x", H4X: "4x"}, ordered by
  // bit value.
  QMap<int, QString> factors;
  factors.insert(0, QStringLiteral("1x"));
  for (const FactorBit &factor : kFactorBits) {
    const int bit = horizontal ? factor.horizontal : factor.vertical;
    if (supportedWord & bit) factors.insert(bit, QString::fromLatin1(factor.label));
  }
  return factors;
}

int VexoCamera::horizontalBinning() {
  // One query returns both directions; currentFactor keeps only the horizontal bits. queriedValue
  // turns a removed camera's answer into an exception.
  return currentFactor(queriedValue(cl_binning(m_handle, VEXO_GET_CURRENT)), true);
}

int VexoCamera::verticalBinning() {
  return currentFactor(queriedValue(cl_binning(m_handle, VEXO_GET_CURRENT)), false);
}

QMap<int, QString> VexoCamera::supportedHorizontalBinning() {
  return supportedFactors(queriedValue(cl_binning(m_handle, VEXO_GET_SUPPORTED)), true);
}

QMap<int, QString> VexoCamera::supportedVerticalBinning() {
  return supportedFactors(queriedValue(cl_binning(m_handle, VEXO_GET_SUPPORTED)), false);
}

void VexoCamera::setHorizontalBinning(int mode) {
  stopCaptureThread();
  // A refused change keeps the old size: capture goes on as before.
  auto resumeCapture = qScopeGuard([this] { startCaptureThread(); });
  m_frameTimer.invalidate();
  // The new horizontal mode is ORed with the vertical bits of the current word, so the vertical
  // factor stays as it was. For example, current H2X|V4X and mode H3X give H3X|V4X.
  const int current = cl_binning(m_handle, VEXO_GET_CURRENT);
  CHECK(cl_binning(m_handle, mode | (current & VEXO_FACTOR_VERTICAL_MASK)),
        "VexoCamera::setHorizontalBinning");
  resumeCapture.dismiss();
  // Unlike setAoi, the size signal goes out before the buffers are reallocated and capture
  // restarts.
  emit imageSizeChanged();
  reallocImageBuffers();
  startCaptureThread();
}

void VexoCamera::setVerticalBinning(int mode) {
  stopCaptureThread();
  // A refused change keeps the old size: capture goes on as before.
  auto resumeCapture = qScopeGuard([this] { startCaptureThread(); });
  m_frameTimer.invalidate();
  // Mirror of setHorizontalBinning: the current horizontal bits are kept and the new vertical mode
  // is ORed in.
  const int current = cl_binning(m_handle, VEXO_GET_CURRENT);
  CHECK(cl_binning(m_handle, mode | (current & VEXO_FACTOR_HORIZONTAL_MASK)),
        "VexoCamera::setVerticalBinning");
  resumeCapture.dismiss();
  emit imageSizeChanged();
  reallocImageBuffers();
  startCaptureThread();
}

int VexoCamera::horizontalSubsampling() {
  return currentFactor(queriedValue(cl_subsampling(m_handle, VEXO_GET_CURRENT)), true);
}

int VexoCamera::verticalSubsampling() {
  return currentFactor(queriedValue(cl_subsampling(m_handle, VEXO_GET_CURRENT)), false);
}

QMap<int, QString> VexoCamera::supportedHorizontalSubsampling() {
  return supportedFactors(queriedValue(cl_subsampling(m_handle, VEXO_GET_SUPPORTED)), true);
}

QMap<int, QString> VexoCamera::supportedVerticalSubsampling() {
  return supportedFactors(queriedValue(cl_subsampling(m_handle, VEXO_GET_SUPPORTED)), false);
}

void VexoCamera::setHorizontalSubsampling(int mode) {
  stopCaptureThread();
  // A refused change keeps the old size: capture goes on as before.
  auto resumeCapture = qScopeGuard([this] { startCaptureThread(); });
  m_frameTimer.invalidate();
  // Same merge as binning, for the subsampling word: the current vertical bits are kept.
  const int current = cl_subsampling(m_handle, VEXO_GET_CURRENT);
  CHECK(cl_subsampling(m_handle, mode | (current & VEXO_FACTOR_VERTICAL_MASK)),
        "VexoCamera::setHorizontalSubsampling");
  resumeCapture.dismiss();
  emit imageSizeChanged();
  reallocImageBuffers();
  startCaptureThread();
}

void VexoCamera::setVerticalSubsampling(int mode) {
  stopCaptureThread();
  // A refused change keeps the old size: capture goes on as before.
  auto resumeCapture = qScopeGuard([this] { startCaptureThread(); });
  m_frameTimer.invalidate();
  // The current horizontal subsampling bits are kept beside the new vertical mode.
  const int current = cl_subsampling(m_handle, VEXO_GET_CURRENT);
  CHECK(cl_subsampling(m_handle, mode | (current & VEXO_FACTOR_HORIZONTAL_MASK)),
        "VexoCamera::setVerticalSubsampling");
  resumeCapture.dismiss();
  emit imageSizeChanged();
  reallocImageBuffers();
  startCaptureThread();
}

// ---------------------------------------------------------------------------
// Pixel clock

int VexoCamera::pixelClock() {
  uint32_t value = 0;
  CHECK(cl_pixel_clock(m_handle, VEXO_PIXELCLOCK_GET, &value, sizeof(value)),
        "VexoCamera::pixelClock");
  return int(value);
}

QList<int> VexoCamera::pixelClockGetList() {
  // The read takes two steps: first the count, then a list of that many values.
  uint32_t count = 0;
  CHECK(cl_pixel_clock(m_handle, VEXO_PIXELCLOCK_GET_NUMBER, &count, sizeof(count)),
        "VexoCamera::pixelClockGetList");
  QList<int> clocks;
  // A count of zero returns an empty list without asking for the list.
  if (count == 0) return clocks;
  // The list has room for 150 values; a larger count is clipped so that the
  // library is never asked to write past it.
  const uint32_t wanted = qMin<uint32_t>(count, kPixelClockListRoom);
  uint32_t values[kPixelClockListRoom];
  std::memset(values, 0, sizeof(values));
  // The size is given in bytes. For example, a count of 200 is clipped to 150 values, which is 600
  // bytes.
  CHECK(cl_pixel_clock(m_handle, VEXO_PIXELCLOCK_GET_LIST, values, wanted * sizeof(uint32_t)),
        "VexoCamera::pixelClockGetList");
  for (uint32_t i = 0; i < wanted; ++i) clocks.append(int(values[i]));
  return clocks;
}

VexoPixelClockRange VexoCamera::pixelClockRange() {
  VexoPixelClockRange range{0, 0, 0};
  CHECK(cl_pixel_clock(m_handle, VEXO_PIXELCLOCK_GET_RANGE, &range, sizeof(range)),
        "VexoCamera::pixelClockRange");
  return range;
}

void VexoCamera::setPixelClock(int mhz) {
  uint32_t value = uint32_t(mhz);
  CHECK(cl_pixel_clock(m_handle, VEXO_PIXELCLOCK_SET, &value, sizeof(value)),
        "VexoCamera::setPixelClock");
  // The signal is emitted only when CHECK did not throw, that is, after the clock was accepted.
  emit pixelclockChanged();
}

// ---------------------------------------------------------------------------
// Frame rate. The library writes the rate into a local first; the member is
// then stored whole, since the capture thread reads it at the same time.

double VexoCamera::framerate() {
  // fps starts at the stored rate. If the call throws, m_framerate keeps its old value.
  double fps = m_framerate.load();
  CHECK(cl_get_frame_rate(m_handle, &fps), "VexoCamera::framerate");
  m_framerate.store(fps);
  return fps;
}

double VexoCamera::setFramerate(double fps) {
  // applied is the rate the camera actually took, which may differ from fps. That value is the one
  // stored, signalled and returned.
  double applied = m_framerate.load();
  CHECK(cl_set_frame_rate(m_handle, fps, &applied), "VexoCamera::setFramerate");
  m_framerate.store(applied);
  emit framerateChanged();
  emit newFramerate(applied);
  return applied;
}

FramerateRange VexoCamera::framerateRange() {
  double shortest = 0.0, longest = 0.0, increment = 0.0;
  CHECK(cl_get_frame_time_range(m_handle, &shortest, &longest, &increment),
        "VexoCamera::framerateRange");
  FramerateRange range;
  // The longest frame time gives the lowest rate. For example, frame times from 0.01 to 1.0 give
  // rates from 1 to 100. The increment is the reciprocal of the time step, and a zero time gives
  // an infinite value.
  range.minimum = 1.0 / longest;
  range.maximum = 1.0 / shortest;
  range.increment = 1.0 / increment;
  return range;
}

// ---------------------------------------------------------------------------
// Exposure

namespace {
// Reads one double exposure value for `command`, throwing through checkCameraResult on failure.
double readExposure(int handle, uint32_t command, const char *function) {
  double value = 0.0;
  checkCameraResult(cl_exposure(handle, command, &value, sizeof(value)), kSourceFile, function,
                    __LINE__);
  return value;
}
}  // namespace

double VexoCamera::exposure() {
  return readExposure(m_handle, VEXO_EXPOSURE_GET, "VexoCamera::exposure");
}

double VexoCamera::exposureMinimum() {
  return readExposure(m_handle, VEXO_EXPOSURE_GET_RANGE_MIN, "VexoCamera::exposureMinimum");
}

double VexoCamera::exposureMaximum() {
  return readExposure(m_handle, VEXO_EXPOSURE_GET_RANGE_MAX, "VexoCamera::exposureMaximum");
}

double VexoCamera::exposureIncrement() {
  return readExposure(m_handle, VEXO_EXPOSURE_GET_RANGE_INC, "VexoCamera::exposureIncrement");
}

// Without long exposure, the maximum moves with the change in frame period in milliseconds. For
// example, a maximum of 30 at 30 fps, recomputed for 20 fps, gives 30 + 50 − 33.33 = 46.67. The
// result never falls below exposureMinimum.
double VexoCamera::exposureMaximumAt(double fps) {
  const double maximum = exposureMaximum();
  // A non-positive or NaN target rate, or long exposure switched on, leaves the maximum as it is.
  if (!(fps > 0.0) || exposureLongEnabled()) return maximum;
  const double present = framerate();
  if (!(present > 0.0)) return maximum;
  return std::max(exposureMinimum(), maximum + 1000.0 / fps - 1000.0 / present);
}

void VexoCamera::setExposure(double ms) {
  double value = ms;
  CHECK(cl_exposure(m_handle, VEXO_EXPOSURE_SET, &value, sizeof(value)), "VexoCamera::setExposure");
  emit exposureChanged();
}

bool VexoCamera::exposureLongEnabled() {
  uint32_t value = 0;
  CHECK(cl_exposure(m_handle, VEXO_EXPOSURE_GET_LONG_EXPOSURE_ENABLE, &value, sizeof(value)),
        "VexoCamera::exposureLongEnabled");
  // Only the value 1 counts as enabled.
  return value == 1;
}

void VexoCamera::setExposureLongEnabled(bool enable) {
  uint32_t value = enable ? 1 : 0;
  CHECK(cl_exposure(m_handle, VEXO_EXPOSURE_SET_LONG_EXPOSURE_ENABLE, &value, sizeof(value)),
        "VexoCamera::setExposureLongEnabled");
}

// ---------------------------------------------------------------------------
// Gain (the queries return the gain itself, not a result code)

int VexoCamera::masterGain() {
  // The answer is the gain itself. queriedValue tells a gain equal to VEXO_CAMERA_NOT_PRESENT
  // apart from a removed camera.
  return queriedValue(cl_hardware_gain(m_handle, VEXO_GET_GAIN_MASTER, VEXO_GAIN_IGNORE,
                                       VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE));
}

int VexoCamera::redGain() {
  return queriedValue(cl_hardware_gain(m_handle, VEXO_GET_GAIN_RED, VEXO_GAIN_IGNORE,
                                       VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE));
}

int VexoCamera::greenGain() {
  return queriedValue(cl_hardware_gain(m_handle, VEXO_GET_GAIN_GREEN, VEXO_GAIN_IGNORE,
                                       VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE));
}

int VexoCamera::blueGain() {
  return queriedValue(cl_hardware_gain(m_handle, VEXO_GET_GAIN_BLUE, VEXO_GAIN_IGNORE,
                                       VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE));
}

void VexoCamera::setGain(int master, int red, int green, int blue) {
  // All four values are passed as given to one call; the result is checked as a result code.
  CHECK(cl_hardware_gain(m_handle, master, red, green, blue), "VexoCamera::setGain");
  emit gainChanged();
}

bool VexoCamera::isMasterGainSupported() {
  VexoSensorInfo info;
  std::memset(&info, 0, sizeof(info));
  CHECK(cl_get_sensor_info(m_handle, &info), "VexoCamera::isMasterGainSupported");
  // Only a field value of exactly 1 counts as supported.
  return info.master_gain == 1;
}

bool VexoCamera::isColorGainSupported() {
  VexoSensorInfo info;
  std::memset(&info, 0, sizeof(info));
  CHECK(cl_get_sensor_info(m_handle, &info), "VexoCamera::isColorGainSupported");
  // Colour gain counts as supported only when the red, green and blue fields are all 1.
  return info.red_gain == 1 && info.green_gain == 1 && info.blue_gain == 1;
}

// ---------------------------------------------------------------------------
// Flash. Delay and duration are one record in the library; a setter for one
// of them reads the record and writes it straight back with its part changed.

VexoFlashParams VexoCamera::flashParams(uint32_t command) {
  // `command` chooses the current, minimum, maximum or increment record. The delay and the
  // duration of one record are both read in one call.
  VexoFlashParams params{0, 0};
  CHECK(cl_flash(m_handle, command, &params, sizeof(params)), "VexoCamera::flashParams");
  return params;
}

int VexoCamera::flashMode() {
  uint32_t value = 0;
  CHECK(cl_flash(m_handle, VEXO_FLASH_GET_MODE, &value, sizeof(value)), "VexoCamera::flashMode");
  return int(value);
}

void VexoCamera::setFlashMode(int mode) {
  uint32_t value = uint32_t(mode);
  CHECK(cl_flash(m_handle, VEXO_FLASH_SET_MODE, &value, sizeof(value)), "VexoCamera::setFlashMode");
}

int VexoCamera::flashDelay() {
  return flashParams(VEXO_FLASH_GET_PARAMS).delay;
}
int VexoCamera::flashDuration() {
  return int(flashParams(VEXO_FLASH_GET_PARAMS).duration);
}

void VexoCamera::setFlashDelay(int delay) {
  VexoFlashParams params = flashParams(VEXO_FLASH_GET_PARAMS);
  params.delay = delay;
  CHECK(cl_flash(m_handle, VEXO_FLASH_SET_PARAMS, &params, sizeof(params)),
        "VexoCamera::setFlashDelay");
}

void VexoCamera::setFlashDuration(int duration) {
  VexoFlashParams params = flashParams(VEXO_FLASH_GET_PARAMS);
  // The library stores the duration unsigned, so it is cast here and cast back to int by the
  // getters.
  params.duration = uint32_t(duration);
  CHECK(cl_flash(m_handle, VEXO_FLASH_SET_PARAMS, &params, sizeof(params)),
        "VexoCamera::setFlashDuration");
}

int VexoCamera::flashDelayMin() {
  return flashParams(VEXO_FLASH_GET_PARAMS_MIN).delay;
}
int VexoCamera::flashDurationMin() {
  return int(flashParams(VEXO_FLASH_GET_PARAMS_MIN).duration);
}
int VexoCamera::flashDelayMax() {
  return flashParams(VEXO_FLASH_GET_PARAMS_MAX).delay;
}
int VexoCamera::flashDurationMax() {
  return int(flashParams(VEXO_FLASH_GET_PARAMS_MAX).duration);
}
int VexoCamera::flashDelayInc() {
  return flashParams(VEXO_FLASH_GET_PARAMS_INC).delay;
}
int VexoCamera::flashDurationInc() {
  return int(flashParams(VEXO_FLASH_GET_PARAMS_INC).duration);
}

// ---------------------------------------------------------------------------
// Sequencer path of the set the sequencer has selected

VexoSequencerPath VexoCamera::activePath() {
  // The request goes out with path_index 0 and every other field 0. The reply is returned as the
  // library left it.
  VexoSequencerPath path{0, 0, 0, 0};
  path.path_index = 0;
  CHECK(cl_sequencer(m_handle, VEXO_SEQ_GET_PATH, &path, sizeof(path)), "VexoCamera::activePath");
  return path;
}

void VexoCamera::setActivePath(int pathIndex, int nextSet, int triggerSource) {
  // The fourth field is sent as 0.
  VexoSequencerPath path{pathIndex, nextSet, triggerSource, 0};
  CHECK(cl_sequencer(m_handle, VEXO_SEQ_SET_PATH, &path, sizeof(path)),
        "VexoCamera::setActivePath");
}
