// testcameras.h - a simulator population for the camera-access tests,
// written to a file the simulator reads (vexo_sim_reset).
#pragma once

#include <QFile>
#include <QString>

// Device 3: every binning and subsampling factor, model text starting with
// "QX" and a digit. Device 4: no factors, model already with the dash.
// Device 1001: an Ethernet camera without a sequencer.
inline bool writeTestCameras(const QString &path) {
  QFile file(path);
  if (!file.open(QFile::WriteOnly | QFile::Truncate)) return false;
  file.write(
      "[camera.qx]\n"
      "model = QX1234C\n"
      "full_model = QX1234C Factor Colour\n"
      "serial = 5000000003\n"
      "device_id = 3\n"
      "camera_id = 7\n"
      "width = 1024\n"
      "height = 768\n"
      "pixel_clocks = 8,16,24,32\n"
      "binning = 0x3FFF\n"
      "subsampling = 0x3FFF\n"
      "sequencer = true\n"
      "\n"
      "[camera.dash]\n"
      "model = QX-12M\n"
      "serial = 5000000004\n"
      "device_id = 4\n"
      "camera_id = 8\n"
      "color = false\n"
      "width = 640\n"
      "height = 480\n"
      "\n"
      "[camera.eth]\n"
      "model = VX-E1\n"
      "serial = 5000001001\n"
      "device_id = 1001\n"
      "camera_id = 9\n"
      "width = 800\n"
      "height = 600\n");
  return file.error() == QFile::NoError;
}
