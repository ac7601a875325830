// dialogcamera.h - what the acquisition and image size dialogs share in
// talking to the camera: calls whose failure is dropped, and the pixel
// clock, frame rate and exposure read together.
//
// Threads: GUI thread only.
#pragma once

#include "vexocamera.h"
#include "vexocameraexception.h"

// Runs one camera call; a VexoCameraException is dropped. Returns whether
// the call went through.
template <typename Call>
bool tryCamera(Call call) {
  try {
    call();
    return true;
  } catch (const VexoCameraException &) {
    return false;
  }
}

// The pixel clock (MHz), frame rate (fps) and exposure (ms) of a camera,
// each with whether it could be read.
struct CameraTiming {
  int pixelClock = 0;
  double fps = 0.0;
  double exposureMs = 0.0;
  bool havePixelClock = false;
  bool haveFramerate = false;
  bool haveExposure = false;
};

// Reads all three values; a failing read leaves its value 0 and its flag
// false.
inline CameraTiming readCameraTiming(VexoCamera &camera) {
  CameraTiming timing;
  timing.havePixelClock = tryCamera([&] { timing.pixelClock = camera.pixelClock(); });
  timing.haveFramerate = tryCamera([&] { timing.fps = camera.framerate(); });
  timing.haveExposure = tryCamera([&] { timing.exposureMs = camera.exposure(); });
  return timing;
}
