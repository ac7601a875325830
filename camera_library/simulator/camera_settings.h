// camera_settings.h - everything an opened simulated camera can be set to.
//
// SetParameters is the part a sequencer set holds (exposure, the four gains,
// the AOI offset and the flash); a sequencer can keep one copy per set and
// hand it to SimulatedCamera::frameSetup() for each frame.
#pragma once

#include <cstdint>

namespace vexo_sim {

// Gains in the order of cl_hardware_gain.
enum GainChannel { kGainMaster = 0, kGainRed = 1, kGainGreen = 2, kGainBlue = 3, kGainCount = 4 };

struct SetParameters {
  double exposureMs = 10.0;
  int32_t gain[kGainCount] = {0, 0, 0, 0};  // 0..100 each
  int32_t aoiX = 0, aoiY = 0;               // AOI offset in image pixels
  uint32_t flashMode = 0;                   // VEXO_FLASH_MODE_*
  int32_t flashDelayUs = 0;
  uint32_t flashDurationUs = 0;
};

struct CameraSettings {
  SetParameters set;
  // AOI size in image pixels, that is after binning and subsampling.
  int32_t aoiWidth = 0, aoiHeight = 0;
  int32_t binning = 0;      // mode word, at most one bit per direction
  int32_t subsampling = 0;  // mode word, at most one bit per direction
  uint32_t pixelClockMhz = 0;
  double frameRate = 0.0;  // frames per second
  bool longExposure = false;
  int32_t colorMode = 0;  // VEXO_CM_*
  int32_t displayMode = 1;
  int32_t triggerMode = 0;  // VEXO_TRIGGER_*
  bool autoGain = false;
  bool autoShutter = false;
  bool autoWhiteBalance = false;
  bool autoSensorWhiteBalance = false;
};

}  // namespace vexo_sim
