// dialogcameras.h - the simulated cameras the dialog tests open, written to
// a file the simulator reads (vexo_sim_reset).
#pragma once

#include <QFile>
#include <QString>

// Device 1: pixel clocks 5, 10, 20, 30, 43 (20 at start), four named image
// formats (two of them the full 1280 x 1024 sensor), 2x and 4x binning and
// subsampling in both directions, a sequencer. Device 2: no image formats
// and no binning or subsampling.
constexpr int kBenchCamera = 1;
constexpr int kPlainCamera = 2;

inline bool writeDialogCameras(const QString &path) {
  QFile file(path);
  if (!file.open(QFile::WriteOnly | QFile::Truncate)) return false;
  file.write(
      "[camera.bench]\n"
      "model = VX-T13C\n"
      "serial = 6000000001\n"
      "device_id = 1\n"
      "camera_id = 1\n"
      "width = 1280\n"
      "height = 1024\n"
      "pixel_clocks = 5, 10, 20, 30, 43\n"
      "default_pixel_clock = 20\n"
      "format = 1:1280:1024:1280x1024 SXGA\n"
      "format = 2:1024:768:1024x768 XGA\n"
      "format = 3:640:480:640x480 VGA\n"
      "format = 4:1280:1024:Full sensor 1280 x 1024\n"
      "binning = 0x000F\n"
      "subsampling = 0x000F\n"
      "sequencer = true\n"
      "\n"
      "[camera.plain]\n"
      "model = VX-T04M\n"
      "serial = 6000000002\n"
      "device_id = 2\n"
      "camera_id = 2\n"
      "color = false\n"
      "width = 640\n"
      "height = 480\n");
  return file.error() == QFile::NoError;
}
