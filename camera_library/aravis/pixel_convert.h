// pixel_convert.h - the pixel work of the Aravis backend: turning a camera
// frame of one GenICam pixel format into an image memory of one of the
// library's colour modes. Aravis converts no pixels, so the backend does it
// here, Bayer demosaicing included.
#pragma once

#include <cstdint>

namespace vexo_arv {

// GenICam pixel formats the backend reads (PFNC codes, as Aravis reports them).
enum PixelFormat : uint32_t {
  kMono8 = 0x01080001,
  kMono16 = 0x01100007,
  kBayerGR8 = 0x01080008,
  kBayerRG8 = 0x01080009,
  kBayerGB8 = 0x0108000A,
  kBayerBG8 = 0x0108000B,
  kRgb8 = 0x02180014,
  kBgr8 = 0x02180015,
  kYuv422Uyvy = 0x0210001F,
  kYuv422Yuyv = 0x02100032,
};

bool isBayer8(uint32_t format);
// True for the formats listed above.
bool isKnownFormat(uint32_t format);
// Bytes per pixel of a known format (1, 2 or 3).
int formatBytesPerPixel(uint32_t format);

// True when `format` can be turned into colour mode `mode`.
bool canConvert(uint32_t format, int32_t mode);
// True when a frame of `format` already is colour mode `mode` byte for byte,
// so that the camera may write straight into an image memory.
bool isPassThrough(uint32_t format, int32_t mode);

// Converts a width x height frame of `format` (rows of srcStride bytes) into
// `dst` (rows of dstPitch bytes, dstWidth x dstHeight pixels of `mode`).
// Writes only the part both share; rows of dst beyond it are left alone.
void convertFrame(const uint8_t *src, int width, int height, int srcStride, uint32_t format,
                  uint8_t *dst, int dstWidth, int dstHeight, int dstPitch, int32_t mode);

// convertFrame without the processor-specific (SIMD) paths: the plain
// per-pixel code, the reference the fast paths are checked against byte for
// byte.
void convertFrameReference(const uint8_t *src, int width, int height, int srcStride,
                           uint32_t format, uint8_t *dst, int dstWidth, int dstHeight, int dstPitch,
                           int32_t mode);

// Converts an image memory in colour mode `mode` to 32-bit pixels (blue,
// green, red, unused), rows of width * 4 bytes, for drawing.
void toBgrx(const uint8_t *src, int width, int height, int srcPitch, int32_t mode, uint8_t *dst);

}  // namespace vexo_arv
