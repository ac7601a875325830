// peek_region.cpp - the bounded copy of the magnifier block.
#include "peek_region.h"

#include <algorithm>
#include <cstring>

namespace pixel_peek {

// Centres the block on the position and slides it back inside the image. Example: position 5,
// extent 640, block 12 gives 5 - 6 = -1, held at 0; position 638 gives 632, held at 628. Extent 8
// gives an upper bound of max(0, -4) = 0, so the start is 0.
int32_t peekBlockStart(int32_t position, int32_t extent, int32_t block) {
  // The max keeps the upper bound at least 0, since std::clamp needs its low bound not above its
  // high bound.
  const int32_t last = std::max(0, extent - block);
  return std::clamp(position - block / 2, 0, last);
}

PeekBlock copyPeekRegion(const ImageMemoryView &image, int32_t x, int32_t y, const PeekMemory &peek,
                         int32_t blockWidth, int32_t blockHeight) {
  PeekBlock block;
  if (!image.valid() || !peek.base || blockWidth <= 0 || blockHeight <= 0) return block;
  const size_t lineBytes =
      static_cast<size_t>(blockWidth) * static_cast<size_t>(image.bytesPerPixel);
  if (peek.pitch <= 0 || static_cast<size_t>(peek.pitch) < lineBytes) return block;
  // The last line needs only lineBytes, not a full pitch. Example: 12 pixels at 4 bytes with pitch
  // 64 needs 64 x 11 + 48 = 752 bytes.
  if (static_cast<size_t>(peek.pitch) * static_cast<size_t>(blockHeight - 1) + lineBytes >
      peek.size)
    return block;

  block.x0 = peekBlockStart(x, image.width, blockWidth);
  block.y0 = peekBlockStart(y, image.height, blockHeight);
  // Columns or rows fall below the block size only when the image is narrower or lower than the
  // block.
  const int32_t columns = std::min(blockWidth, image.width - block.x0);
  const int32_t rows = std::min(blockHeight, image.height - block.y0);
  const size_t copyBytes = static_cast<size_t>(columns) * static_cast<size_t>(image.bytesPerPixel);

  // Starts true; any line that is skipped below clears it.
  block.complete = true;
  for (int32_t i = 0; i < blockHeight; ++i) {
    uint8_t *target = peek.base + static_cast<size_t>(peek.pitch) * static_cast<size_t>(i);
    // Lines below the image's last line are zeroed, so they show black.
    if (i >= rows) {
      std::memset(target, 0, lineBytes);
      continue;
    }
    const size_t source = image.offsetOf(block.x0, block.y0 + i);
    if (!image.holds(source, copyBytes)) {
      block.complete = false;
      continue;
    }
    std::memcpy(target, image.base + source, copyBytes);
    // Zeroes the part of the line to the right of a narrow image.
    if (copyBytes < lineBytes) std::memset(target + copyBytes, 0, lineBytes - copyBytes);
  }
  return block;
}

}  // namespace pixel_peek
