// geometry.cpp - AOI, binning, subsampling, pixel clock and image formats.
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
// Geometry

Camera::Geometry Camera::region() {
  Geometry g;
  getInt("OffsetX", &g.x);
  getInt("OffsetY", &g.y);
  getInt("Width", &g.width);
  getInt("Height", &g.height);
  return g;
}

// Prefers the camera's WidthMax; without it the width is derived from SensorWidth divided by
// horizontal binning and decimation, each taken as at least 1, e.g. 2048 / 2 / 1 = 1024, and 0
// when SensorWidth cannot be read.
int32_t Camera::maxWidth() {
  int64_t w = 0;
  if (getInt("WidthMax", &w)) return static_cast<int32_t>(w);
  int64_t sensor = 0, bin = 1, dec = 1;
  getInt("SensorWidth", &sensor);
  getInt("BinningHorizontal", &bin);
  getInt("DecimationHorizontal", &dec);
  return static_cast<int32_t>(sensor / std::max<int64_t>(1, bin) / std::max<int64_t>(1, dec));
}

// The vertical counterpart of maxWidth, from HeightMax or SensorHeight over vertical binning and
// decimation.
int32_t Camera::maxHeight() {
  int64_t h = 0;
  if (getInt("HeightMax", &h)) return static_cast<int32_t>(h);
  int64_t sensor = 0, bin = 1, dec = 1;
  getInt("SensorHeight", &sensor);
  getInt("BinningVertical", &bin);
  getInt("DecimationVertical", &dec);
  return static_cast<int32_t>(sensor / std::max<int64_t>(1, bin) / std::max<int64_t>(1, dec));
}

// Every check runs before the first write, so a refused rectangle leaves the camera untouched;
// e.g. with minimum width 16 and increment 8, width 100 fails because (100 - 16) % 8 is 4, while
// 104 passes.
int32_t Camera::setRegion(const Geometry &g) {
  // A bound that cannot be read keeps the minimum at 1; the maximum is not used because maxWidth
  // and maxHeight bound the whole rectangle instead.
  int64_t minW = 1, minH = 1, ignored = 0;
  intBounds("Width", &minW, &ignored);
  intBounds("Height", &minH, &ignored);
  const int64_t incW = intIncrement("Width"), incH = intIncrement("Height");
  const int64_t incX = intIncrement("OffsetX"), incY = intIncrement("OffsetY");
  if (g.width < minW || g.height < minH || g.x < 0 || g.y < 0) return VEXO_INVALID_PARAMETER;
  // The maxima already reflect binning and decimation, so offset plus size must fit the binned
  // sensor.
  if (g.x + g.width > maxWidth() || g.y + g.height > maxHeight()) return VEXO_INVALID_PARAMETER;
  if ((g.width - minW) % incW || (g.height - minH) % incH || g.x % incX || g.y % incY)
    return VEXO_INVALID_PARAMETER;
  // A camera lacking either offset feature can only hold an AOI at the origin.
  const bool offsets = has("OffsetX") && has("OffsetY");
  if (!offsets && (g.x != 0 || g.y != 0)) return VEXO_NOT_SUPPORTED_BY_MODEL;
  // The AOI as the camera holds it now decides both which writes are skipped and the order they
  // run in.
  const Geometry now = region();
  // Only what changes is written (a size write is refused while frames
  // flow), in an order in which every step is a valid AOI: offsets first
  // when the new place holds the current size, else the size first when
  // the current place holds the new size, else through the origin.
  auto writeOffsets = [&](int64_t x, int64_t y) {
    // A value equal to the current one is not written; a refused write short-circuits everything
    // after it.
    return (x == now.x || setInt("OffsetX", x)) && (y == now.y || setInt("OffsetY", y));
  };
  auto writeSize = [&] {
    return (g.width == now.width || setInt("Width", g.width)) &&
           (g.height == now.height || setInt("Height", g.height));
  };
  bool ok = true;
  if (!offsets) {
    ok = writeSize();
  } else if (g.x + now.width <= maxWidth() && g.y + now.height <= maxHeight()) {
    ok = writeOffsets(g.x, g.y) && writeSize();
  } else if (now.x + g.width <= maxWidth() && now.y + g.height <= maxHeight()) {
    ok = writeSize() && writeOffsets(g.x, g.y);
  } else {
    // The origin holds both the current size and the new one, because the new rectangle passed the
    // bounds checks, so every step stays valid; these four writes are not skipped when unchanged.
    ok = writeOffsets(0, 0) && setInt("Width", g.width) && setInt("Height", g.height) &&
         setInt("OffsetX", g.x) && setInt("OffsetY", g.y);
  }
  // The cached AOI follows what the camera holds now, accepted or not.
  const Geometry held = region();
  // Re-reading after a partial failure keeps region_ and the cached offsets equal to what the
  // camera really holds.
  region_ = held;
  cached_.aoiX = static_cast<int32_t>(held.x);
  cached_.aoiY = static_cast<int32_t>(held.y);
  return ok ? VEXO_SUCCESS : writeFailure();
}

// Every getter answers from the single region() read at entry, and each setter fills the fields it
// does not change from that same read.
int32_t Camera::aoi(std::unique_lock<std::mutex> &lock, uint32_t command, void *data,
                    uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  const Geometry g = region();
  auto point = [&](int64_t x, int64_t y) {
    return writeValue(data, size, VexoPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)});
  };
  // Changes are refused while the sequencer runs; a size change goes through
  // withAcquisitionPaused, which is handed the caller's lock.
  auto change = [&](const Geometry &wanted) -> int32_t {
    if (sequencerRunning_) return VEXO_INVALID_MODE;
    // Only a position change can go on while frames flow.
    if (wanted.width == g.width && wanted.height == g.height) return setRegion(wanted);
    return withAcquisitionPaused(lock, [&]() -> int32_t { return setRegion(wanted); });
  };
  switch (command) {
    case VEXO_AOI_SET_RECT: {
      VexoAoiRect r{};
      if (int32_t e = readValue(data, size, &r)) return e;
      return change(Geometry{r.x, r.y, r.width, r.height});
    }
    case VEXO_AOI_GET_RECT:
      return writeValue(data, size,
                        VexoAoiRect{static_cast<int32_t>(g.x), static_cast<int32_t>(g.y),
                                    static_cast<int32_t>(g.width), static_cast<int32_t>(g.height)});
    case VEXO_AOI_SET_POS: {
      VexoPoint p{};
      if (int32_t e = readValue(data, size, &p)) return e;
      return change(Geometry{p.x, p.y, g.width, g.height});
    }
    case VEXO_AOI_GET_POS:
      return point(g.x, g.y);
    case VEXO_AOI_SET_SIZE: {
      VexoPoint p{};
      if (int32_t e = readValue(data, size, &p)) return e;
      return change(Geometry{g.x, g.y, p.x, p.y});
    }
    case VEXO_AOI_GET_SIZE:
      return point(g.width, g.height);
    // Offsets always start at 0.
    case VEXO_AOI_GET_POS_MIN:
      return point(0, 0);
    case VEXO_AOI_GET_SIZE_MIN: {
      int64_t minW = 1, minH = 1, ignored = 0;
      intBounds("Width", &minW, &ignored);
      intBounds("Height", &minH, &ignored);
      return point(minW, minH);
    }
    case VEXO_AOI_GET_POS_MAX:
      // The largest offset the current size still fits at, e.g. maximum width 1024 with width 800
      // gives 224.
      return point(maxWidth() - g.width, maxHeight() - g.height);
    case VEXO_AOI_GET_SIZE_MAX:
      return point(maxWidth(), maxHeight());
    case VEXO_AOI_GET_POS_INC:
      return point(intIncrement("OffsetX"), intIncrement("OffsetY"));
    case VEXO_AOI_GET_SIZE_INC:
      return point(intIncrement("Width"), intIncrement("Height"));
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

// The decimation flag picks the subsampling features and the subsampling_ cache instead of the
// binning ones; mode is a bit mask holding one horizontal and one vertical factor bit from
// kFactorBits.
int32_t Camera::binning(std::unique_lock<std::mutex> &lock, int32_t mode, bool decimation) {
  const char *hName = decimation ? "DecimationHorizontal" : "BinningHorizontal";
  const char *vName = decimation ? "DecimationVertical" : "BinningVertical";
  int32_t &current = decimation ? subsampling_ : binning_;
  int64_t hMin = 1, hMax = 1, vMin = 1, vMax = 1;
  // Both directions need readable bounds; a factor inside a direction's bounds adds that
  // direction's bit to the supported mask.
  const bool available = intBounds(hName, &hMin, &hMax) && intBounds(vName, &vMin, &vMax);
  int32_t supported = 0;
  if (available)
    for (const FactorBit &b : kFactorBits) {
      if (b.factor >= hMin && b.factor <= hMax) supported |= b.horizontal;
      if (b.factor >= vMin && b.factor <= vMax) supported |= b.vertical;
    }
  // The current value is the cached mode, not read back from the camera.
  if (mode == VEXO_GET_CURRENT) return current;
  if (mode == VEXO_GET_SUPPORTED) return supported;
  // Negative modes and bits above the low 14 are refused before any factor is decoded.
  if (mode < 0 || (mode & ~0x3FFF)) return VEXO_INVALID_PARAMETER;
  const int h = factorOf(mode, true), v = factorOf(mode, false);
  if (h == 0 || v == 0) return VEXO_INVALID_PARAMETER;
  // Without the features only mode 0 gets past this check, and it is then recorded without any
  // write.
  if (mode != 0 && !available) return VEXO_NOT_SUPPORTED_BY_MODEL;
  if ((mode & ~supported) != 0) return VEXO_INVALID_PARAMETER;
  if (sequencerRunning_) return VEXO_INVALID_MODE;
  // An unchanged mode writes nothing and does not pause acquisition.
  if (mode == current) return VEXO_SUCCESS;
  // With acquisition paused, both factors are written, the cache follows, and the AOI is reset to
  // the full new maximum, because the maxima change with the factors.
  return withAcquisitionPaused(lock, [&]() -> int32_t {
    if (available && !(setInt(hName, h) && setInt(vName, v))) return VEXO_IO_REQUEST_FAILED;
    current = mode;
    Geometry full;
    full.width = maxWidth();
    full.height = maxHeight();
    return setRegion(full);
  });
}

// Only one clock is ever offered, so every list and range answer holds that single value.
int32_t Camera::pixelClock(uint32_t command, void *data, uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  // GenICam cameras have no selectable pixel clock: the list holds the
  // camera's own clock (DeviceClockFrequency in MHz, 0 when it names none).
  double hz = 0;
  getFloat("DeviceClockFrequency", &hz);
  int64_t hzInt = 0;
  // The float read is tried first; an integer read is used only when the float read left 0.
  if (hz == 0 && getInt("DeviceClockFrequency", &hzInt)) hz = static_cast<double>(hzInt);
  // Hz become rounded MHz, e.g. 125000000 gives 125.
  const uint32_t clock = static_cast<uint32_t>(std::lround(hz / 1e6));
  switch (command) {
    case VEXO_PIXELCLOCK_GET_NUMBER:
      return writeValue(data, size, uint32_t{1});
    case VEXO_PIXELCLOCK_GET_LIST:
    case VEXO_PIXELCLOCK_GET_DEFAULT:
    case VEXO_PIXELCLOCK_GET:
      return writeValue(data, size, clock);
    case VEXO_PIXELCLOCK_GET_RANGE:
      return writeValue(data, size, VexoPixelClockRange{clock, clock, 0});
    case VEXO_PIXELCLOCK_SET: {
      uint32_t wanted = 0;
      if (int32_t e = readValue(data, size, &wanted)) return e;
      // Only the clock already reported is accepted, and nothing is written to the camera.
      return wanted == clock ? VEXO_SUCCESS : VEXO_INVALID_PIXEL_CLOCK;
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

int32_t Camera::imageFormat(std::unique_lock<std::mutex> &lock, uint32_t command, void *data,
                            uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  // One format: the whole sensor at the current binning.
  switch (command) {
    case VEXO_IMGFRMT_GET_NUM_ENTRIES:
      return writeValue(data, size, uint32_t{1});
    case VEXO_IMGFRMT_GET_ARBITRARY_AOI_SUPPORTED:
      return writeValue(data, size, uint32_t{1});
    case VEXO_IMGFRMT_GET_LIST: {
      // Inputs under 24 bytes are refused before the list header is read.
      if (size < 24) return VEXO_INVALID_PARAMETER;
      VexoImageFormatList *list = static_cast<VexoImageFormatList *>(data);
      if (list->entry_size != sizeof(VexoImageFormatInfo)) return VEXO_WRONG_STRUCT_SIZE;
      // The caller's count must fit inside the buffer it passed; only the first entry is filled,
      // and count is set to 1 on return.
      if (VEXO_IMAGE_FORMAT_LIST_SIZE(list->count) > size) return VEXO_INVALID_PARAMETER;
      if (list->count < 1) return VEXO_INVALID_PARAMETER;
      VexoImageFormatInfo info{};
      info.format_id = 1;
      info.width = static_cast<uint32_t>(maxWidth());
      info.height = static_cast<uint32_t>(maxHeight());
      info.capture_modes = 0;
      info.scaler_factor = 1.0;
      const std::string name =
          std::to_string(info.width) + "x" + std::to_string(info.height) + " full sensor";
      copyText(info.name, sizeof(info.name), name);
      std::memcpy(&list->formats[0], &info, sizeof(info));
      list->count = 1;
      return VEXO_SUCCESS;
    }
    case VEXO_IMGFRMT_SET_FORMAT: {
      int32_t id = 0;
      if (int32_t e = readValue(data, size, &id)) return e;
      // Format 1 is the only one; choosing it resets the AOI to the full sensor at the current
      // binning, with acquisition paused.
      if (id != 1) return VEXO_INVALID_PARAMETER;
      return withAcquisitionPaused(lock, [&]() -> int32_t {
        Geometry full;
        full.width = maxWidth();
        full.height = maxHeight();
        return setRegion(full);
      });
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

}  // namespace vexo_arv
