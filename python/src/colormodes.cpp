// colormodes.cpp - the colour modes' memory layouts (vexo_api.h, and the
// simulator's README for the byte order).
#include "colormodes.h"

#include "vexo_api.h"

namespace vexo_py {

namespace {

constexpr ColorModeLayout kLayouts[] = {
    {VEXO_CM_MONO8, "MONO8", 8, 1, 1, 1},
    {VEXO_CM_MONO16, "MONO16", 16, 2, 1, 2},    // 12 bits in the high bits
    {VEXO_CM_SENSOR_RAW8, "RAW8", 8, 1, 1, 1},  // Bayer mosaic R G / G B
    {VEXO_CM_RGB8_PACKED, "RGB8", 24, 3, 3, 1},
    {VEXO_CM_BGR8_PACKED, "BGR8", 24, 3, 3, 1},
    {VEXO_CM_RGBA8_PACKED, "BGRA8", 32, 4, 4, 1},  // blue, green, red, unused
    {VEXO_CM_BGR565_PACKED, "BGR565", 16, 2, 1, 2},
    {VEXO_CM_BGR5_PACKED, "BGR555", 15, 2, 1, 2},
    {VEXO_CM_UYVY_PACKED, "UYVY", 16, 2, 2, 1},  // per pixel: chroma, luma
};

}  // namespace

const ColorModeLayout *colorModeLayout(int mode) {
  for (const ColorModeLayout &layout : kLayouts)
    if (layout.mode == mode) return &layout;
  return nullptr;
}

const ColorModeLayout *colorModeLayouts(int *count) {
  *count = int(sizeof kLayouts / sizeof kLayouts[0]);
  return kLayouts;
}

}  // namespace vexo_py
