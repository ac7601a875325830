// frame_generator.h - the synthetic scene a simulated camera sees.
//
// The camera's rules decide what a frame looks like (FrameRequest); the
// generator only paints it. It can be swapped without touching the rest.
#pragma once

#include <cstdint>
#include <memory>

namespace vexo_sim {

struct FrameRequest {
  // Sensor and the part of it that is read out, in sensor pixels.
  int32_t sensorWidth = 0, sensorHeight = 0;
  int32_t aoiX = 0, aoiY = 0;
  // Output image size: the AOI divided by the binning and subsampling factors.
  int32_t width = 0, height = 0;
  int32_t factorX = 1, factorY = 1;  // combined binning x subsampling factor
  bool colorSensor = true;
  // Colour mode of the output memory (a VEXO_CM_* value) and its layout.
  int32_t colorMode = 1;
  int32_t bitsPerPixel = 24;
  int32_t pitch = 0;  // bytes per output row
  // Brightness: 1.0 is a normally exposed scene; exposure and master gain
  // scale it. Colour gains scale the channels (1.0 = neutral).
  double brightness = 1.0;
  double redScale = 1.0, greenScale = 1.0, blueScale = 1.0;
  // What makes frames differ: a moving element and a printed number.
  uint64_t frameNumber = 0;
  int32_t sequencerSet = 0;  // drawn into the image while a sequence runs
  bool showSequencerSet = false;
};

class FrameGenerator {
 public:
  virtual ~FrameGenerator() = default;
  // Paints one frame of request.height rows into dst (request.pitch bytes
  // apart). Must cost close to a plain copy of the frame: anything that does
  // not change from frame to frame is prepared once and reused.
  virtual void render(const FrameRequest &request, uint8_t *dst) = 0;
};

std::unique_ptr<FrameGenerator> makeTestPatternGenerator();

}  // namespace vexo_sim
