// camera_model.h - what a simulated camera is: its fixed properties, as the
// built-in population or a VEXO_SIM_CONFIG file describes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo_sim {

// One entry of a camera's image-format list (a fixed resolution profile).
struct ImageFormat {
  int32_t id = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string name;  // shown to the user, for example "1280x1024 SXGA"
};

struct CameraModel {
  std::string model;        // short model name, at most 15 characters
  std::string fullModel;    // full model name, at most 31 characters
  std::string sensorModel;  // sensor name, at most 31 characters
  std::string serial;       // at most 11 characters, unique in a population
  uint32_t deviceId = 0;    // USB from 1, Ethernet from 1001; unique
  uint32_t cameraId = 1;    // user-defined id 1..254
  uint16_t sensorId = 0;
  bool ethernet = false;
  bool color = true;  // Bayer colour sensor; false: monochrome
  int32_t maxWidth = 1280;
  int32_t maxHeight = 1024;
  std::vector<uint32_t> pixelClocks;  // MHz, ascending, at least one
  uint32_t defaultPixelClock = 0;     // one of pixelClocks
  std::vector<ImageFormat> formats;   // may be empty
  bool arbitraryAoi = true;           // any AOI size is accepted
  int32_t supportedBinning = 0;       // mode word of supported bits
  int32_t supportedSubsampling = 0;   // mode word of supported bits
  bool hasMasterGain = true;
  bool hasColorGains = true;  // red, green and blue gains (colour sensors)
  bool sequencerSupported = false;
  int32_t sequencerSets = 32;
  // The trigger sources the sequencer's paths offer: VEXO_SEQ_TRIGGER_MASK_*
  // bits (0x7: frame end, frame start and exposure end).
  int32_t sequencerTriggerSources = 0x7;
  bool memoryMode = true;
  bool needsStarterFirmware = false;  // the first open answers 184
  int32_t firmwareUploadMs = 0;       // what the upload takes; 0 = not reported
  double minExposureMs = 0.01;
};

// The population served when VEXO_SIM_CONFIG is not set: a colour and a
// monochrome USB camera with a sequencer, and a colour Ethernet camera
// without one; all open without a firmware upload and have memory mode on.
std::vector<CameraModel> defaultPopulation();

// Reads a population from an INI file (one section per camera). Returns false
// with one line in *error for a file that cannot be read or holds a bad value;
// *cameras is then left unchanged.
bool loadPopulationFile(const std::string &path, std::vector<CameraModel> *cameras,
                        std::string *error);

}  // namespace vexo_sim
