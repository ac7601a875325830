// color_layout.cpp - colour-mode table and conversion to 32-bit for drawing.
#include "color_layout.h"

#include <algorithm>
#include <cstring>

#include "vexo_api.h"

namespace vexo_sim {

int32_t colorModeBitsPerPixel(int32_t colorMode) {
  switch (colorMode) {
    case VEXO_CM_RGBA8_PACKED:
      return 32;
    case VEXO_CM_BGR8_PACKED:
    case VEXO_CM_RGB8_PACKED:
      return 24;
    case VEXO_CM_BGR565_PACKED:
    case VEXO_CM_UYVY_PACKED:
    case VEXO_CM_MONO16:
      return 16;
    case VEXO_CM_BGR5_PACKED:
      return 15;
    case VEXO_CM_MONO8:
    case VEXO_CM_SENSOR_RAW8:
      return 8;
    default:
      return 0;
  }
}

int32_t imageMemoryPitch(int32_t width, int32_t bitsPerPixel) {
  const int64_t bytesPerPixel = (static_cast<int64_t>(bitsPerPixel) + 7) / 8;
  const int64_t rowBytes = static_cast<int64_t>(width) * bytesPerPixel;
  return static_cast<int32_t>((rowBytes + 3) & ~int64_t{3});
}

int32_t defaultColorModeForDepth(int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 32:
      return VEXO_CM_RGBA8_PACKED;
    case 24:
      return VEXO_CM_BGR8_PACKED;
    case 16:
      return VEXO_CM_BGR565_PACKED;
    case 15:
      return VEXO_CM_BGR5_PACKED;
    default:
      return VEXO_CM_MONO8;
  }
}

namespace {

inline uint8_t clampByte(int value) {
  return static_cast<uint8_t>(std::min(255, std::max(0, value)));
}

inline void put(uint8_t *d, int r, int g, int b) {
  d[0] = clampByte(b);
  d[1] = clampByte(g);
  d[2] = clampByte(r);
  d[3] = 0;
}

// Four bytes as a 32-bit word, lowest address lowest (the compiler makes one
// load or store of each); BGRX bytes B, G, R, 0 are the word 0x00RRGGBB.
// On a little-endian processor these are plain copies, which the compiler
// turns into vector code for whole rows.
inline uint32_t load32(const uint8_t *p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
#else
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
#endif
}
inline void store32(uint8_t *p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &v, 4);
#else
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
#endif
}

// Y, U, V (BT.601, studio range) to red, green, blue.
inline void putYuv(uint8_t *d, int y, int u, int v) {
  const int c = y - 16, e = v - 128, f = u - 128;
  put(d, (298 * c + 409 * e + 128) >> 8, (298 * c - 100 * f - 208 * e + 128) >> 8,
      (298 * c + 516 * f + 128) >> 8);
}

}  // namespace

void convertToBgrx(const uint8_t *src, int32_t width, int32_t height, int32_t srcPitch,
                   int32_t colorMode, uint8_t *dst) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t *s = src + static_cast<size_t>(y) * srcPitch;
    uint8_t *d = dst + static_cast<size_t>(y) * width * 4;
    switch (colorMode) {
      case VEXO_CM_RGBA8_PACKED:  // B, G, R, 0 already
        for (int32_t x = 0; x < width; ++x) store32(d + 4 * x, load32(s + 4 * x) & 0x00FFFFFFu);
        break;
      // The 8-bit layouts need no clamping: a pixel is moved as one 32-bit
      // word (read four bytes, keep three), which is several times faster
      // than byte by byte. The last pixel of a row is read byte by byte, so
      // that no read passes the row's end.
      case VEXO_CM_BGR8_PACKED:
        for (int32_t x = 0; x + 1 < width; ++x) {
          const uint32_t v = load32(s + 3 * x) & 0x00FFFFFFu;
          store32(d + 4 * x, v);
        }
        if (width > 0) {
          const int32_t x = width - 1;
          put(d + 4 * x, s[3 * x + 2], s[3 * x + 1], s[3 * x]);
        }
        break;
      case VEXO_CM_RGB8_PACKED:
        for (int32_t x = 0; x + 1 < width; ++x) {
          const uint32_t v = load32(s + 3 * x);
          store32(d + 4 * x, ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu));
        }
        if (width > 0) {
          const int32_t x = width - 1;
          put(d + 4 * x, s[3 * x], s[3 * x + 1], s[3 * x + 2]);
        }
        break;
      case VEXO_CM_BGR565_PACKED:
        for (int32_t x = 0; x < width; ++x) {
          const int v = s[2 * x] | (s[2 * x + 1] << 8);
          put(d + 4 * x, ((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63,
              (v & 31) * 255 / 31);
        }
        break;
      case VEXO_CM_BGR5_PACKED:
        for (int32_t x = 0; x < width; ++x) {
          const int v = s[2 * x] | (s[2 * x + 1] << 8);
          put(d + 4 * x, ((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31,
              (v & 31) * 255 / 31);
        }
        break;
      case VEXO_CM_MONO16:
        for (int32_t x = 0; x < width; ++x) {
          const int g = s[2 * x + 1];
          put(d + 4 * x, g, g, g);
        }
        break;
      case VEXO_CM_UYVY_PACKED:
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t *pair = s + 4 * (x / 2);
          putYuv(d + 4 * x, (x & 1) ? pair[3] : pair[1], pair[0], pair[2]);
        }
        break;
      case VEXO_CM_SENSOR_RAW8: {
        // Each 2 x 2 cell R G / G B gives the colour of its four pixels.
        const uint8_t *even = src + static_cast<size_t>(y & ~1) * srcPitch;
        const uint8_t *odd = (y | 1) < height ? even + srcPitch : even;
        for (int32_t x = 0; x < width; ++x) {
          const int32_t x0 = x & ~1, x1 = (x | 1) < width ? x0 + 1 : x0;
          put(d + 4 * x, even[x0], (even[x1] + odd[x0]) / 2, odd[x1]);
        }
        break;
      }
      default:  // Y8 and anything unknown: one grey byte per pixel
        for (int32_t x = 0; x < width; ++x) store32(d + 4 * x, s[x] * 0x010101u);
        break;
    }
  }
}

}  // namespace vexo_sim
