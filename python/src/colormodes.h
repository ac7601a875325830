// colormodes.h - how each colour mode lies in an image memory, and so the
// shape and type of the numpy array over it.
#pragma once

namespace vexo_py {

struct ColorModeLayout {
  int mode;            // VEXO_CM_*
  const char *name;    // the Python enum's name
  int allocationBits;  // bits per pixel to allocate a memory with
  int bytesPerPixel;   // bytes one pixel takes in the memory
  int channels;        // 1: a 2-D array; else the last axis
  int itemBytes;       // 1: uint8, 2: uint16
};

// The layout of `mode`, or null for a mode the module does not know.
const ColorModeLayout *colorModeLayout(int mode);

// Every mode the module knows, in the order of the Python enum.
const ColorModeLayout *colorModeLayouts(int *count);

}  // namespace vexo_py
