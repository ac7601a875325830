// pixel_readout.h - what the pixel peek dialog shows for the pixel under the
// mouse pointer: the mapping from the display area to image pixels, the
// decoding of one pixel by colour mode, and the address texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "image_memory_view.h"

namespace pixel_peek {

struct ImagePoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Maps a point (cx, cy) in the client area of the display control (cw x ch,
// the image stretched over all of it) to the image pixel under it:
// image width x cx / cw and image height x cy / ch, truncated. No value when
// the point lies outside 0 <= cx < cw, 0 <= cy < ch, or a size is not
// positive.
std::optional<ImagePoint> mapDisplayToImage(int32_t cx, int32_t cy, int32_t cw, int32_t ch,
                                            int32_t imageWidth, int32_t imageHeight);

// A decoded pixel: up to three component texts for the fields "Pixel value:".
struct PixelReadout {
  enum class Kind {
    NotDecoded,      // mode without a decoding, or pixel not readable: show nothing
    SingleValue,     // one text; the second and third fields are hidden
    ThreeComponents  // three texts
  };
  Kind kind = Kind::NotDecoded;
  std::array<std::string, 3> components;
};

// Decodes pixel (x, y) of `image` in the given colour mode:
//   0, 1 (RGB32, RGB24)   "R:%03d" byte 2, "G:%03d" byte 1, "B:%03d" byte 0
//   2 (RGB16)             R = v >> 11 & 31, G = v >> 5 & 63, B = v & 31 of the
//                         16-bit little-endian value v (fields unscaled)
//   3 (RGB15)             R = v >> 10 & 31, G = v >> 5 & 31, B = v & 31
//   6, 11 (Y8, raw Bayer) "%03d" of byte 0
//   12 (UYVY)             "V:%03d", "Y:%03d", "U:%03d" of the pixel's pair:
//                         U and V are shared by the even pixel and the odd
//                         one after it; Y is the pixel's own luma
// Gives Kind::NotDecoded for any other mode, a pixel outside the image, a
// view that is not valid, or bytes the decoding would need beyond the memory.
PixelReadout decodePixel(const ImageMemoryView &image, int32_t x, int32_t y, int32_t colorMode);

// "0x" followed by the address as sixteen upper-case hexadecimal digits.
std::string formatAddress(const void *address);

}  // namespace pixel_peek
