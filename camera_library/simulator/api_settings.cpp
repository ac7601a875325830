// api_settings.cpp - colour mode, image size (AOI, formats, binning,
// subsampling), pixel clock, frame rate, exposure, gain, automatic
// functions and flash.
#include <algorithm>

#include "color_layout.h"
#include "operations.h"
#include "simulator.h"

namespace vexo_sim::ops {

namespace {

// Capability bits of exposure command 1.
constexpr uint32_t kExposureCapSet = 0x1;
// GET_CAPS always reports both bits, whatever the camera model.
constexpr uint32_t kExposureCapLong = 0x2;
// The display depth cl_get_color_depth reports: 32-bit pixels.
constexpr int32_t kDisplayBitsPerPixel = 32;
// Reported for every camera, whatever colour mode the camera is set to.
constexpr int32_t kDisplayColorMode = VEXO_CM_RGBA8_PACKED;

// The shared pointer keeps the device for the length of each call; null means the handle is not
// open.
std::shared_ptr<CameraDevice> deviceFor(VEXO_HCAM camera) {
  return Simulator::instance().device(camera);
}

// Refuses a block that checkBlock rejects for VexoPoint, passing its code back, and otherwise
// writes x and y as one VexoPoint.
int32_t writePoint(void *data, uint32_t size, int32_t x, int32_t y) {
  if (int32_t code = checkBlock<VexoPoint>(data, size)) return code;
  writeBlock(data, VexoPoint{x, y});
  return VEXO_SUCCESS;
}

// The same check-then-write as writePoint for any type; used below for counts, doubles and whole
// structs alike.
template <typename T>
int32_t writeValue(void *data, uint32_t size, const T &value) {
  if (int32_t code = checkBlock<T>(data, size)) return code;
  writeBlock(data, value);
  return VEXO_SUCCESS;
}

// Binning and subsampling share their query values.
template <typename Set>
int32_t factorWord(VEXO_HCAM camera, int32_t mode, int32_t CameraSettings::*current,
                   int32_t CameraModel::*supported, Set set) {
  // Shared by binning and subsampling: the member pointers choose which settings field and which
  // model field answer the two queries.
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // Both queries return a value, not a status: the current word from the settings or the supported
  // bits from the model.
  if (mode == VEXO_GET_CURRENT || mode == VEXO_GET_SUPPORTED) {
    markValueResult();
    return device->withCamera([&](SimulatedCamera &c) {
      return mode == VEXO_GET_CURRENT ? c.settings().*current : c.model().*supported;
    });
  }
  // Any other mode goes to the setter under changeCamera, so the setter alone decides which modes
  // are valid.
  return device->changeCamera([&](SimulatedCamera &c) { return set(c, mode); });
}

}  // namespace

// With VEXO_GET_CURRENT: the current colour mode.
int32_t cl_color_mode(VEXO_HCAM camera, int32_t mode) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (mode == VEXO_GET_CURRENT) {
    markValueResult();
    return device->withCamera([](SimulatedCamera &c) { return c.settings().colorMode; });
  }
  // As with the other settings here, setters run under changeCamera while reads use withCamera.
  return device->changeCamera([mode](SimulatedCamera &c) { return c.setColorMode(mode); });
}

// The depth of the display the images are drawn on: 32-bit RGB.
int32_t cl_get_color_depth(VEXO_HCAM camera, int32_t *bits_per_pixel, int32_t *color_mode) {
  // The values below are fixed, but the handle must still be open.
  if (!deviceFor(camera)) return VEXO_INVALID_HANDLE;
  if (!bits_per_pixel || !color_mode) return VEXO_NULL_POINTER;
  *bits_per_pixel = kDisplayBitsPerPixel;
  *color_mode = kDisplayColorMode;
  return VEXO_SUCCESS;
}

int32_t cl_image_format(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // One copy of the model is taken, and every command below answers from it.
  const CameraModel model = device->withCamera([](SimulatedCamera &c) { return c.model(); });
  switch (command) {
    case VEXO_IMGFRMT_GET_NUM_ENTRIES:
      return writeValue<uint32_t>(data, size, static_cast<uint32_t>(model.formats.size()));
    case VEXO_IMGFRMT_GET_LIST: {
      if (!data) return VEXO_NULL_POINTER;
      // size must reach at least the formats array, so the entry_size and count header can be
      // read.
      if (size < offsetof(VexoImageFormatList, formats)) return VEXO_INVALID_PARAMETER;
      auto *list = static_cast<VexoImageFormatList *>(data);
      // count comes in as the number of entries the caller has room for and goes out as the number
      // written.
      const uint32_t entrySize = readBlock<uint32_t>(&list->entry_size);
      const uint32_t room = readBlock<uint32_t>(&list->count);
      // entry_size must equal this library's entry size exactly; larger or smaller both fail.
      if (entrySize != sizeof(VexoImageFormatInfo)) return VEXO_WRONG_STRUCT_SIZE;
      // The division rounds down: with room for 3 whole entries after the header plus a partial
      // one, count 3 passes and count 4 is refused.
      if (room > (size - offsetof(VexoImageFormatList, formats)) / sizeof(VexoImageFormatInfo))
        return VEXO_INVALID_PARAMETER;
      // With room for 10 entries and 4 formats, 4 entries are written and count becomes 4; with
      // room 2, only the first 2.
      const uint32_t filled = std::min<uint32_t>(room, static_cast<uint32_t>(model.formats.size()));
      // Entries are copied with memcpy at byte offsets, so no alignment is assumed for the
      // caller's buffer.
      auto *entries = static_cast<uint8_t *>(data) + offsetof(VexoImageFormatList, formats);
      for (uint32_t i = 0; i < filled; ++i) {
        const ImageFormat &f = model.formats[i];
        VexoImageFormatInfo info{};
        info.format_id = f.id;
        info.width = static_cast<uint32_t>(f.width);
        info.height = static_cast<uint32_t>(f.height);
        // Centres the format and rounds down to an even offset: max 1280 and width 640 give 320,
        // while max 1280 and width 1277 give 1 & ~1 = 0.
        info.x0 = (model.maxWidth - f.width) / 2 & ~1;
        info.y0 = (model.maxHeight - f.height) / 2 & ~1;
        info.capture_modes = 0x3;  // live and single capture
        info.scaler_factor = 1.0;
        std::snprintf(info.name, sizeof(info.name), "%s", f.name.c_str());
        std::memcpy(entries + i * sizeof(info), &info, sizeof(info));
      }
      // Overwrites the caller's room with the number actually filled.
      writeBlock<uint32_t>(&list->count, filled);
      return VEXO_SUCCESS;
    }
    case VEXO_IMGFRMT_SET_FORMAT: {
      if (int32_t code = checkBlock<int32_t>(data, size)) return code;
      // The format id is read as a signed 32-bit value and checked by setImageFormat.
      const int32_t id = readBlock<int32_t>(data);
      return device->changeCamera([id](SimulatedCamera &c) { return c.setImageFormat(id); });
    }
    case VEXO_IMGFRMT_GET_ARBITRARY_AOI_SUPPORTED:
      // Written as 1 or 0.
      return writeValue<uint32_t>(data, size, model.arbitraryAoi ? 1 : 0);
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

int32_t cl_aoi(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // Both are read before the switch; the GET cases answer from these copies, and the SET cases use
  // neither.
  const AoiRect aoi = device->withCamera([](SimulatedCamera &c) { return c.aoi(); });
  const AoiLimits limits = device->withCamera([](SimulatedCamera &c) { return c.aoiLimits(); });
  switch (command) {
    case VEXO_AOI_SET_RECT: {
      if (int32_t code = checkBlock<VexoAoiRect>(data, size)) return code;
      const VexoAoiRect r = readBlock<VexoAoiRect>(data);
      // The caller's rectangle maps to AoiRect in x, y, width, height order; setAoi decides
      // whether it is valid.
      return device->changeCamera([&](SimulatedCamera &c) {
        return c.setAoi({r.x, r.y, r.width, r.height});
      });
    }
    case VEXO_AOI_GET_RECT:
      return writeValue(data, size, VexoAoiRect{aoi.x, aoi.y, aoi.width, aoi.height});
    case VEXO_AOI_SET_POS:
    // Both commands read one VexoPoint; for SET_SIZE its x is the width and its y the height.
    case VEXO_AOI_SET_SIZE: {
      if (int32_t code = checkBlock<VexoPoint>(data, size)) return code;
      const VexoPoint p = readBlock<VexoPoint>(data);
      return device->changeCamera([&](SimulatedCamera &c) {
        return command == VEXO_AOI_SET_POS ? c.setAoiPosition(p.x, p.y) : c.setAoiSize(p.x, p.y);
      });
    }
    case VEXO_AOI_GET_POS:
      return writePoint(data, size, aoi.x, aoi.y);
    case VEXO_AOI_GET_SIZE:
      return writePoint(data, size, aoi.width, aoi.height);
    case VEXO_AOI_GET_POS_MIN:
      // The smallest position is always 0,0, whatever the limits say.
      return writePoint(data, size, 0, 0);
    case VEXO_AOI_GET_SIZE_MIN:
      return writePoint(data, size, limits.minWidth, limits.minHeight);
    case VEXO_AOI_GET_POS_MAX:
      return writePoint(data, size, limits.maxX, limits.maxY);
    case VEXO_AOI_GET_SIZE_MAX:
      return writePoint(data, size, limits.maxWidth, limits.maxHeight);
    case VEXO_AOI_GET_POS_INC:
      return writePoint(data, size, limits.posIncX, limits.posIncY);
    case VEXO_AOI_GET_SIZE_INC:
      return writePoint(data, size, limits.sizeIncX, limits.sizeIncY);
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

// With VEXO_GET_CURRENT the current mode word, with VEXO_GET_SUPPORTED the
// supported bits.
int32_t cl_binning(VEXO_HCAM camera, int32_t mode) {
  // Both calls share factorWord, with only the fields and setter changed.
  return factorWord(camera, mode, &CameraSettings::binning, &CameraModel::supportedBinning,
                    [](SimulatedCamera &c, int32_t m) { return c.setBinning(m); });
}

int32_t cl_subsampling(VEXO_HCAM camera, int32_t mode) {
  return factorWord(camera, mode, &CameraSettings::subsampling, &CameraModel::supportedSubsampling,
                    [](SimulatedCamera &c, int32_t m) { return c.setSubsampling(m); });
}

int32_t cl_pixel_clock(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // clocks refers into this local copy, so it stays valid for the rest of the call.
  const CameraModel model = device->withCamera([](SimulatedCamera &c) { return c.model(); });
  const std::vector<uint32_t> &clocks = model.pixelClocks;
  switch (command) {
    case VEXO_PIXELCLOCK_GET_NUMBER:
      return writeValue<uint32_t>(data, size, static_cast<uint32_t>(clocks.size()));
    case VEXO_PIXELCLOCK_GET_LIST:
      if (!data) return VEXO_NULL_POINTER;
      // The buffer must hold the whole list; a smaller one gets no partial list.
      if (size < clocks.size() * sizeof(uint32_t)) return VEXO_INVALID_PARAMETER;
      std::memcpy(data, clocks.data(), clocks.size() * sizeof(uint32_t));
      return VEXO_SUCCESS;
    case VEXO_PIXELCLOCK_GET_RANGE:
      // A list of discrete clocks: increment 0.
      return writeValue(data, size, VexoPixelClockRange{clocks.front(), clocks.back(), 0});
    case VEXO_PIXELCLOCK_GET_DEFAULT:
      return writeValue<uint32_t>(data, size, model.defaultPixelClock);
    case VEXO_PIXELCLOCK_GET:
      return writeValue<uint32_t>(data, size, device->withCamera([](SimulatedCamera &c) {
        return c.settings().pixelClockMhz;
      }));
    // The clock is read as MHz and checked by setPixelClock.
    case VEXO_PIXELCLOCK_SET: {
      if (int32_t code = checkBlock<uint32_t>(data, size)) return code;
      const uint32_t mhz = readBlock<uint32_t>(data);
      return device->changeCamera([mhz](SimulatedCamera &c) { return c.setPixelClock(mhz); });
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

int32_t cl_set_frame_rate(VEXO_HCAM camera, double fps, double *applied_fps) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (!applied_fps) return VEXO_NULL_POINTER;
  // Kept local so that *applied_fps is written only when the change succeeds.
  double applied = 0.0;
  const int32_t code =
      device->changeCamera([&](SimulatedCamera &c) { return c.setFrameRate(fps, &applied); });
  if (code == VEXO_SUCCESS) *applied_fps = applied;
  return code;
}

int32_t cl_get_frame_rate(VEXO_HCAM camera, double *fps) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (!fps) return VEXO_NULL_POINTER;
  *fps = device->withCamera([](SimulatedCamera &c) { return c.settings().frameRate; });
  return VEXO_SUCCESS;
}

int32_t cl_get_frame_time_range(VEXO_HCAM camera, double *shortest_s, double *longest_s,
                                double *increment_s) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (!shortest_s || !longest_s || !increment_s) return VEXO_NULL_POINTER;
  // The three values, in seconds, are copied out together after all three pointers were checked.
  const FrameTimeRange t = device->withCamera([](SimulatedCamera &c) { return c.frameTimes(); });
  *shortest_s = t.shortestS;
  *longest_s = t.longestS;
  *increment_s = t.incrementS;
  return VEXO_SUCCESS;
}

int32_t cl_exposure(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // Read before the switch; only the range queries use it.
  const ExposureRange range =
      device->withCamera([](SimulatedCamera &c) { return c.exposureLimits(); });
  switch (command) {
    case VEXO_EXPOSURE_GET_CAPS:
      // Always both bits, whatever the camera.
      return writeValue<uint32_t>(data, size, kExposureCapSet | kExposureCapLong);
    case VEXO_EXPOSURE_GET_DEFAULT:
      return writeValue<double>(
          data, size, device->withCamera([](SimulatedCamera &c) { return c.defaultExposureMs(); }));
    case VEXO_EXPOSURE_GET_RANGE_MIN:
      return writeValue<double>(data, size, range.minimumMs);
    case VEXO_EXPOSURE_GET_RANGE_MAX:
      return writeValue<double>(data, size, range.maximumMs);
    case VEXO_EXPOSURE_GET_RANGE_INC:
      return writeValue<double>(data, size, range.incrementMs);
    case VEXO_EXPOSURE_GET_RANGE: {
      // The three doubles go out as one block, so the caller's block must hold all three in the
      // order minimum, maximum, increment.
      struct Triple {
        double minimum, maximum, increment;
      };
      return writeValue(data, size, Triple{range.minimumMs, range.maximumMs, range.incrementMs});
    }
    case VEXO_EXPOSURE_GET:
      return writeValue<double>(data, size, device->withCamera([](SimulatedCamera &c) {
        return c.settings().set.exposureMs;
      }));
    // data is in and out: it holds the wanted exposure in ms, and on success it is overwritten
    // with the exposure actually applied.
    case VEXO_EXPOSURE_SET: {
      if (int32_t code = checkBlock<double>(data, size)) return code;
      const double wanted = readBlock<double>(data);
      double applied = 0.0;
      const int32_t code =
          device->changeCamera([&](SimulatedCamera &c) { return c.setExposure(wanted, &applied); });
      if (code == VEXO_SUCCESS) writeBlock(data, applied);
      return code;
    }
    case VEXO_EXPOSURE_GET_LONG_EXPOSURE_ENABLE:
      return writeValue<uint32_t>(data, size, device->withCamera([](SimulatedCamera &c) {
        return c.settings().longExposure ? 1u : 0u;
      }));
    case VEXO_EXPOSURE_SET_LONG_EXPOSURE_ENABLE: {
      if (int32_t code = checkBlock<uint32_t>(data, size)) return code;
      const uint32_t on = readBlock<uint32_t>(data);
      // Only 0 and 1; larger values are refused before the camera is changed.
      if (on > 1) return VEXO_INVALID_PARAMETER;
      return device->changeCamera([on](SimulatedCamera &c) { return c.setLongExposure(on == 1); });
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

// With a VEXO_GET_GAIN_* query as master: that gain.
int32_t cl_hardware_gain(VEXO_HCAM camera, int32_t master, int32_t red, int32_t green,
                         int32_t blue) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // A master value inside the GET_GAIN range is a query: the channel is its offset from
  // VEXO_GET_GAIN_MASTER, so MASTER+2 returns gain[2].
  if (master >= VEXO_GET_GAIN_MASTER && master <= VEXO_GET_GAIN_BLUE) {
    markValueResult();
    const int channel = master - VEXO_GET_GAIN_MASTER;
    return device->withCamera(
        [channel](SimulatedCamera &c) { return c.settings().set.gain[channel]; });
  }
  // Any other master is a set request, and all four values go to setGain.
  return device->changeCamera(
      [&](SimulatedCamera &c) { return c.setGain(master, red, green, blue); });
}

// Set codes take *value (0.0 off, 1.0 on); get codes write it.
int32_t cl_auto_parameter(VEXO_HCAM camera, int32_t parameter, double *value, double *value2) {
  (void)value2;  // used by none of the supported codes
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // Both set and get codes need value, so a null value is refused before the code is looked at.
  if (!value) return VEXO_NULL_POINTER;
  switch (parameter) {
    case VEXO_SET_ENABLE_AUTO_GAIN:
    case VEXO_SET_ENABLE_AUTO_SHUTTER:
    case VEXO_SET_ENABLE_AUTO_WHITEBALANCE:
    case VEXO_SET_ENABLE_AUTO_SENSOR_WHITEBALANCE: {
      // No range check is made here; *value goes to setAutoFunction as it is.
      const double on = *value;
      return device->changeCamera(
          [&](SimulatedCamera &c) { return c.setAutoFunction(parameter, on); });
    }
    case VEXO_GET_ENABLE_AUTO_GAIN:
    case VEXO_GET_ENABLE_AUTO_SHUTTER:
    case VEXO_GET_ENABLE_AUTO_WHITEBALANCE:
    case VEXO_GET_ENABLE_AUTO_SENSOR_WHITEBALANCE:
      *value = device->withCamera([&](SimulatedCamera &c) { return c.autoFunction(parameter); });
      return VEXO_SUCCESS;
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

int32_t cl_flash(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // Limits and the current set parameters are both read before the switch, so every GET case
  // answers from these copies.
  const FlashLimits l = device->withCamera([](SimulatedCamera &c) { return c.flashLimits(); });
  const SetParameters set = device->withCamera([](SimulatedCamera &c) { return c.settings().set; });
  switch (command) {
    case VEXO_FLASH_GET_PARAMS_MIN:
      // VexoFlashParams holds the delay first, then the duration, in microseconds.
      return writeValue(data, size, VexoFlashParams{l.minDelayUs, l.minDurationUs});
    case VEXO_FLASH_GET_PARAMS_MAX:
      return writeValue(data, size, VexoFlashParams{l.maxDelayUs, l.maxDurationUs});
    case VEXO_FLASH_GET_PARAMS_INC:
      return writeValue(data, size, VexoFlashParams{l.incDelayUs, l.incDurationUs});
    case VEXO_FLASH_GET_PARAMS:
      return writeValue(data, size, VexoFlashParams{set.flashDelayUs, set.flashDurationUs});
    case VEXO_FLASH_SET_PARAMS: {
      if (int32_t code = checkBlock<VexoFlashParams>(data, size)) return code;
      // The delay and duration are passed to setFlashParameters, which decides whether they are in
      // range.
      const VexoFlashParams p = readBlock<VexoFlashParams>(data);
      return device->changeCamera(
          [&](SimulatedCamera &c) { return c.setFlashParameters(p.delay, p.duration); });
    }
    case VEXO_FLASH_GET_MODE:
      return writeValue<uint32_t>(data, size, set.flashMode);
    case VEXO_FLASH_SET_MODE: {
      if (int32_t code = checkBlock<uint32_t>(data, size)) return code;
      // The mode is read as an unsigned 32-bit value and judged by setFlashMode.
      const uint32_t mode = readBlock<uint32_t>(data);
      return device->changeCamera([mode](SimulatedCamera &c) { return c.setFlashMode(mode); });
    }
    default:
      return VEXO_INVALID_PARAMETER;
  }
}

}  // namespace vexo_sim::ops
