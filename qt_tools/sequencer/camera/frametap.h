// frametap.h - a receiver of every frame the capture thread takes, before the
// display gate thins them out (the recorder keeps all of them).
#pragma once

#include "vexo_api.h"

class FrameTap {
 public:
  virtual ~FrameTap() = default;
  // Capture thread, with the filled buffer still locked: copy what is
  // needed and return at once; never block. `pitch` is the bytes per row of
  // `memory`, `bitsPerPixel` 8 (grey) or 24 (RGB).
  virtual void frameArrived(const VexoImageInfo &info, const char *memory, int width, int height,
                            int bitsPerPixel, int pitch) = 0;
};
