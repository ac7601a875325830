// color_modes.cpp - bits-per-pixel table and names of the colour modes.
#include "color_modes.h"

namespace pixel_peek {

int32_t bitsPerPixelForColorMode(int32_t colorMode) {
  switch (colorMode) {
    case 0:
    case 24:
    case 25:
    case 128:
    case 152:
    case 153:
      return 32;
    case 1:
    case 129:
    case 8321:
      return 24;
    case 2:
    case 12:
    case 23:
    case 26:
    case 27:
    case 28:
    case 29:
    case 33:
    case 34:
      return 16;
    case 3:
      return 15;
    case 30:
    case 35:
    case 158:
    case 163:
      return 48;
    case 31:
    case 159:
      return 64;
    default:
      return 8;
  }
}

int32_t bytesPerPixelForBits(int32_t bitsPerPixel) {
  return (bitsPerPixel + 1) / 8;
}

// Marks a name for lupdate (context "ColorModes"); the dialog translates it
// when it shows it. This file stays free of Qt.
#define QT_TRANSLATE_NOOP(context, text) text

std::optional<std::string> colorModeName(int32_t colorMode) {
  switch (colorMode) {
    case 1:
    case 6:
      return std::string();
    case 0:
      return std::string(QT_TRANSLATE_NOOP("ColorModes", "RGB32 color"));
    case 2:
      return std::string(QT_TRANSLATE_NOOP("ColorModes", "RGB16 color"));
    case 3:
      return std::string(QT_TRANSLATE_NOOP("ColorModes", "RGB15 color"));
    case 11:
      return std::string(QT_TRANSLATE_NOOP("ColorModes", "Raw Bayer"));
    case 12:
      return std::string(QT_TRANSLATE_NOOP("ColorModes", "UYVY color"));
    default:
      return std::nullopt;
  }
}

}  // namespace pixel_peek
