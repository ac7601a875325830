// image_memory.h - one image memory that the library allocated for a
// camera: its pixels, geometry, and what the capture engine knows of it.
#pragma once

#include <cstdint>
#include <memory>

#include "vexo_api.h"

namespace vexo_sim {

struct ImageMemory {
  int32_t id = 0;
  std::unique_ptr<uint8_t[]> pixels;  // pitch * height bytes, zeroed at allocation
  int32_t width = 0, height = 0, bitsPerPixel = 0;
  int32_t pitch = 0;  // bytes per row, a multiple of 4

  bool inSequence = false;  // added with cl_add_buffer
  bool locked = false;      // filled in queue mode and not yet unlocked
  bool writing = false;     // a frame is painted into it and not yet published
  int drawers = 0;          // cl_render_image calls drawing it in place right now
  bool hasFrame = false;    // info and layoutMode describe its contents
  int32_t layoutMode = 0;   // colour mode of the last frame written
  VexoImageInfo info{};

  bool matches(const char *address) const {
    return address == reinterpret_cast<const char *>(pixels.get());
  }
  char *address() const { return reinterpret_cast<char *>(pixels.get()); }
};

}  // namespace vexo_sim
