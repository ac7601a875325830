// pixel_readout.cpp - display-to-image mapping, pixel decoding and address
// texts of the pixel readout.
#include "pixel_readout.h"

#include <cinttypes>
#include <cstdio>

namespace pixel_peek {

namespace {

std::string component(const char *format, unsigned value) {
  char text[32] = {};
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

PixelReadout threeComponents(const char *first, unsigned a, const char *second, unsigned b,
                             const char *third, unsigned c) {
  PixelReadout readout;
  readout.kind = PixelReadout::Kind::ThreeComponents;
  readout.components = {component(first, a), component(second, b), component(third, c)};
  return readout;
}

}  // namespace

std::optional<ImagePoint> mapDisplayToImage(int32_t cx, int32_t cy, int32_t cw, int32_t ch,
                                            int32_t imageWidth, int32_t imageHeight) {
  if (cw <= 0 || ch <= 0 || imageWidth <= 0 || imageHeight <= 0) return std::nullopt;
  if (cx < 0 || cy < 0 || cx >= cw || cy >= ch) return std::nullopt;
  // 64-bit products: a large image on a large display must not overflow.
  ImagePoint point;
  point.x = static_cast<int32_t>(static_cast<int64_t>(imageWidth) * cx / cw);
  point.y = static_cast<int32_t>(static_cast<int64_t>(imageHeight) * cy / ch);
  return point;
}

PixelReadout decodePixel(const ImageMemoryView &image, int32_t x, int32_t y, int32_t colorMode) {
  if (!image.valid() || !image.contains(x, y)) return {};
  const size_t offset = image.offsetOf(x, y);
  const uint8_t *pixel = image.base + offset;
  switch (colorMode) {
    case 0:
    case 1:
      if (!image.holds(offset, 3)) return {};
      return threeComponents("R:%03d", pixel[2], "G:%03d", pixel[1], "B:%03d", pixel[0]);
    case 2:
    case 3: {
      if (!image.holds(offset, 2)) return {};
      const unsigned v = static_cast<unsigned>(pixel[0]) | static_cast<unsigned>(pixel[1]) << 8;
      if (colorMode == 2)
        return threeComponents("R:%03d", (v >> 11) & 31, "G:%03d", (v >> 5) & 63, "B:%03d", v & 31);
      return threeComponents("R:%03d", (v >> 10) & 31, "G:%03d", (v >> 5) & 31, "B:%03d", v & 31);
    }
    case 6:
    case 11: {
      if (!image.holds(offset, 1)) return {};
      PixelReadout readout;
      readout.kind = PixelReadout::Kind::SingleValue;
      readout.components[0] = component("%03d", pixel[0]);
      return readout;
    }
    case 12: {
      // U Y0 V Y1: the chroma of a pair sits in bytes 0 and 2 of the pair,
      // the odd pixel's luma in byte 3. Reading three bytes at an odd pixel's
      // own address would mix two pairs and could run past the memory's end.
      if (image.bytesPerPixel != 2) return {};
      const bool odd = (x & 1) != 0;
      const size_t pairOffset = odd ? offset - 2 : offset;
      if (!image.holds(pairOffset, odd ? 4 : 3)) return {};
      const uint8_t *pair = image.base + pairOffset;
      return threeComponents("V:%03d", pair[2], "Y:%03d", odd ? pair[3] : pair[1], "U:%03d",
                             pair[0]);
    }
    default:
      return {};
  }
}

std::string formatAddress(const void *address) {
  char text[32] = {};
  std::snprintf(text, sizeof(text), "0x%016" PRIXPTR, reinterpret_cast<uintptr_t>(address));
  return text;
}

}  // namespace pixel_peek
