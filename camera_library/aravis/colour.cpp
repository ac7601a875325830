// colour.cpp - colour modes and the pixel format each takes.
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
// Colour

uint32_t Camera::pixelFormatFor(int32_t mode) {
  // Builds an ordered preference list for the mode and returns the first format that appears in
  // pixelFormats_ and that canConvert can turn into that mode. An unknown mode, or a camera
  // offering none of the list, gives 0.
  const std::vector<uint32_t> bayers = {kBayerRG8, kBayerGR8, kBayerGB8, kBayerBG8};
  std::vector<uint32_t> preference;
  switch (mode) {
    case VEXO_CM_MONO8:
      preference = {kMono8, kBayerRG8, kBayerGR8,   kBayerGB8,  kBayerBG8,
                    kBgr8,  kRgb8,     kYuv422Uyvy, kYuv422Yuyv};
      break;
    case VEXO_CM_RGB8_PACKED:
      preference = {kRgb8,     kBgr8,       kBayerRG8,   kBayerGR8, kBayerGB8,
                    kBayerBG8, kYuv422Uyvy, kYuv422Yuyv, kMono8};
      break;
    case VEXO_CM_BGR8_PACKED:
    // RGBA shares BGR's list, so BGR8 is tried first for it.
    case VEXO_CM_RGBA8_PACKED:
      preference = {kBgr8,     kRgb8,       kBayerRG8,   kBayerGR8, kBayerGB8,
                    kBayerBG8, kYuv422Uyvy, kYuv422Yuyv, kMono8};
      break;
    // Raw sensor mode accepts only the four 8-bit Bayer layouts, in this order.
    case VEXO_CM_SENSOR_RAW8:
      preference = bayers;
      break;
    case VEXO_CM_UYVY_PACKED:
      preference = {kYuv422Uyvy, kYuv422Yuyv};
      break;
    case VEXO_CM_MONO16:
      preference = {kMono16};
      break;
    default:
      return 0;
  }
  // Colour goes over the cable as Bayer (a third of RGB's bytes) and is
  // demosaiced here, unless VEXO_ARAVIS_PREFER_BAYER=0 asks for the
  // camera's own RGB.
  const char *bayer = std::getenv("VEXO_ARAVIS_PREFER_BAYER");
  // Bayer goes first unless the variable starts with '0'. Any other value, or none, keeps the
  // reordering, and it applies only to the three packed colour modes.
  if (!(bayer && *bayer == '0') && (mode == VEXO_CM_RGB8_PACKED || mode == VEXO_CM_BGR8_PACKED ||
                                    mode == VEXO_CM_RGBA8_PACKED)) {
    // The stable partition moves every entry for which isBayer8 holds to the front, keeping their
    // order and the order of the rest.
    std::stable_partition(preference.begin(), preference.end(),
                          [](uint32_t f) { return isBayer8(f); });
  }
  for (uint32_t f : preference)
    if (std::find(pixelFormats_.begin(), pixelFormats_.end(), f) != pixelFormats_.end() &&
        canConvert(f, mode))
      return f;
  return 0;
}

int32_t Camera::applyPixelFormat(uint32_t format) {
  // pixelFormat_ caches the camera's format, so a repeat request costs no write.
  if (format == pixelFormat_) return VEXO_SUCCESS;
  ErrorSlot error;
  if (!writable("PixelFormat")) return writeFailure();
  arv_camera_set_pixel_format(camera_, static_cast<ArvPixelFormat>(format), error.out());
  if (error) {
    setFailureReason("PixelFormat: " + error.message());
    return VEXO_IO_REQUEST_FAILED;
  }
  // The cache changes only after the camera accepted the write.
  pixelFormat_ = format;
  return VEXO_SUCCESS;
}

int32_t Camera::colorMode(std::unique_lock<std::mutex> &lock, int32_t mode) {
  if (mode == VEXO_GET_CURRENT) return colorMode_;
  if (!validColorMode(mode)) return VEXO_INVALID_COLOR_FORMAT;
  const uint32_t format = pixelFormatFor(mode);
  if (format == 0) return VEXO_NOT_SUPPORTED_BY_MODEL;
  // When both the format and the mode already match, acquisition is not paused.
  if (format == pixelFormat_ && mode == colorMode_) return VEXO_SUCCESS;
  return withAcquisitionPaused(lock, [&]() -> int32_t {
    const int32_t r = applyPixelFormat(format);
    // colorMode_ changes only on success, so a failed write leaves mode and format as they were.
    if (r == VEXO_SUCCESS) colorMode_ = mode;
    return r;
  });
}

// Reports 32 bpp RGBA every time, whatever colorMode_ holds.
int32_t Camera::colorDepth(int32_t *bpp, int32_t *mode) {
  *bpp = 32;
  *mode = VEXO_CM_RGBA8_PACKED;
  return VEXO_SUCCESS;
}

}  // namespace vexo_arv
