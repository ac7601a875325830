// color_layout.h - the colour modes the simulated cameras produce: bits per
// pixel, the library's row pitch, and the conversion of a memory in any of
// those layouts to 32-bit blue, green, red, unused pixels for drawing.
#pragma once

#include <cstdint>

namespace vexo_sim {

// Bits per pixel of a colour mode, or 0 when the simulator does not produce
// that mode. Layouts in memory (little-endian, one row after the other):
//   0   RGB32   B, G, R, unused            1   RGB24  B, G, R
//   129 RGB24   R, G, B                    2   RGB16  16-bit 5:6:5 (red high)
//   3   RGB15   16-bit x:5:5:5 (red high)  6   Y8     one grey byte
//   11  raw 8   Bayer mosaic, R G / G B    12  UYVY   U0 Y0 V0 Y1 per pixel pair
//   28  Y16     16-bit grey, full scale
int32_t colorModeBitsPerPixel(int32_t colorMode);

// The pitch (bytes per row) of an image memory: whole bytes per row rounded
// up to a multiple of 4.
int32_t imageMemoryPitch(int32_t width, int32_t bitsPerPixel);

// The colour mode a memory of this depth is taken to hold when nothing
// better is known (8 -> Y8, 15 -> RGB15, 16 -> RGB16, 24 -> RGB24, 32 ->
// RGB32); 0 bits give mode 6.
int32_t defaultColorModeForDepth(int32_t bitsPerPixel);

// Converts width x height pixels of `colorMode` at src (rows `srcPitch`
// bytes apart) into dst, 4 bytes per pixel (B, G, R, 0), rows `width * 4`
// bytes apart. The caller guarantees both buffers are large enough.
void convertToBgrx(const uint8_t *src, int32_t width, int32_t height, int32_t srcPitch,
                   int32_t colorMode, uint8_t *dst);

}  // namespace vexo_sim
