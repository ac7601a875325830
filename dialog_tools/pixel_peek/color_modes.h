// color_modes.h - the colour modes the pixel peek dialog knows: bits per pixel
// of every mode the camera may report, bytes per pixel, and the names shown on
// the third radio button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pixel_peek {

// Bits per pixel of a colour mode as the camera library reports it. Modes that
// the table does not list (among them 6 and 11) give 8.
int32_t bitsPerPixelForColorMode(int32_t colorMode);

// Bytes per pixel for a bit depth: (bits + 1) / 8, so 15 and 16 both give 2.
int32_t bytesPerPixelForBits(int32_t bitsPerPixel);

// The text of the third radio button for a mode that only a parameter load can
// bring (0, 2, 3, 11, 12); an empty text for the two modes that have their
// own radio button (1 and 6); no value for a mode the dialog cannot name.
std::optional<std::string> colorModeName(int32_t colorMode);

}  // namespace pixel_peek
