// peek_region.h - the magnifier block: the pixels around the pointer's pixel,
// copied out of the image memory into the small magnifier memory that the
// camera library then stretches over the magnifier control.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image_memory_view.h"

namespace pixel_peek {

// Block size of the magnifier, in pixels.
constexpr int32_t kPeekBlockWidth = 12;
constexpr int32_t kPeekBlockHeight = 12;

// The writable magnifier memory: `lines` lines of `pitch` bytes.
struct PeekMemory {
  uint8_t *base = nullptr;
  size_t size = 0;
  int32_t pitch = 0;  // bytes from one block line to the next
};

struct PeekBlock {
  bool complete = false;  // every line was copied
  int32_t x0 = 0;         // image position of the block's top-left pixel
  int32_t y0 = 0;
};

// First image column (or line) of the block around `position` in an image of
// `extent` pixels: position - block / 2, held inside [0, extent - block]; 0
// for an image smaller than the block.
int32_t peekBlockStart(int32_t position, int32_t extent, int32_t block);

// Copies the block around image pixel (x, y) into `peek`, line i of the block
// to peek.base + i x peek.pitch. Each line holds the block's width of pixels
// at the image's bytes per pixel. An image narrower or lower than the block
// fills what it has from the block's top-left corner and zeroes the rest, so
// the magnifier shows black beyond the image's edge.
//
// Every read stays inside `image` and every write inside `peek`: a line that
// would not fit is left as it was and the copy goes on with the next line;
// complete is then false. Nothing is written at all when the view is not valid
// or the magnifier memory is too small for one block.
PeekBlock copyPeekRegion(const ImageMemoryView &image, int32_t x, int32_t y, const PeekMemory &peek,
                         int32_t blockWidth = kPeekBlockWidth,
                         int32_t blockHeight = kPeekBlockHeight);

}  // namespace pixel_peek
