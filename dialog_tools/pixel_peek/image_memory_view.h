// image_memory_view.h - a bounded, read-only view of one image memory: its
// address, its size in bytes and its geometry. The pixel readout and the
// magnifier read image memory only through such a view, so that no pointer
// position, image size or colour mode can make them read outside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixel_peek {

struct ImageMemoryView {
  const uint8_t *base = nullptr;
  size_t size = 0;  // bytes that may be read from base on
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // bytes per line
  int32_t bytesPerPixel = 0;

  // A view of a memory of `height` lines of `pitch` bytes, as the camera
  // library allocates it.
  static ImageMemoryView ofLines(const void *memory, int32_t width, int32_t height, int32_t pitch,
                                 int32_t bytesPerPixel) {
    ImageMemoryView view;
    view.base = static_cast<const uint8_t *>(memory);
    view.width = width;
    view.height = height;
    view.pitch = pitch;
    view.bytesPerPixel = bytesPerPixel;
    if (pitch > 0 && height > 0)
      view.size = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    return view;
  }

  // True when the geometry describes pixels that all lie inside the memory.
  bool valid() const {
    if (!base || width <= 0 || height <= 0 || pitch <= 0 || bytesPerPixel <= 0) return false;
    const size_t lineBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    if (lineBytes > static_cast<size_t>(pitch)) return false;
    return static_cast<size_t>(pitch) * static_cast<size_t>(height - 1) + lineBytes <= size;
  }

  bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  // Byte offset of pixel (x, y): bytes per pixel x x + pitch x y.
  size_t offsetOf(int32_t x, int32_t y) const {
    return static_cast<size_t>(bytesPerPixel) * static_cast<size_t>(x) +
           static_cast<size_t>(pitch) * static_cast<size_t>(y);
  }

  // True when `count` bytes from `offset` on lie inside the memory.
  bool holds(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
};

}  // namespace pixel_peek
