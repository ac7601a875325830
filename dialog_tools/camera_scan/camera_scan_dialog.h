// camera_scan_dialog.h - CVexoMultipleCameraScanDlg, the main dialog of
// VexoMultipleCameraScan.
//
// At start it switches the camera library's error report on, counts the
// cameras, opens up to eight of them for single full-size captures and lists
// each one's sensor model, camera ID and serial number in a 3 x 3 grid (the
// ninth cell holds the logo and web address), with the camera count, driver
// version and operating system beside it. "&Get Image" captures one frame
// from every ticked camera into its cell, "Enable Report" switches the error
// report off and on, "&Exit" closes the cameras and ends the program.
//
// Everything runs on the GUI thread, which the scan (including firmware
// uploads) and the captures block; "Get Image" captures from all ticked
// cameras at once, each on a thread of its own, and shows each image as its
// capture ends.
//
// The picture controls keep the last frame drawn into them, so a repaint of
// the dialog shows it again without asking the library to draw anew.
#pragma once

#include <QPen>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <optional>

#include "camera_scan_ids.h"
#include "os_version.h"
#include "tool_main_dialog.h"
#include "vexo_api.h"

class CVexoMultipleCameraScanDlg : public vexo_dlg::ToolMainDialog {
  Q_OBJECT

 public:
  // `osVersion` tells the operating system's version (tests inject records).
  explicit CVexoMultipleCameraScanDlg(
      camera_scan::OsVersionSource osVersion = camera_scan::queryOsVersion,
      QWidget *parent = nullptr);
  // Runs the destroy handling (clean-up) if the dialog was not destroyed yet.
  ~CVexoMultipleCameraScanDlg() override;

  // The number of grid slots in use: the camera count, at most 8.
  int slotsInUse() const;
  VEXO_HCAM cameraHandle(int slot) const { return cameraHandles_[slot]; }
  int32_t memoryId(int slot) const { return memoryIds_[slot]; }
  int32_t colorMode(int slot) const { return colorModes_[slot]; }
  int32_t lastResult() const { return lastResult_; }
  int32_t cameraCount() const { return cameraCount_; }
  bool reportEnabled() const { return reportEnabled_; }
  // True while the camera bitmap and frame pen exist (between start-up and
  // the first clean-up).
  bool drawingObjectsExist() const { return cameraBitmap_.has_value() && framePen_.has_value(); }

 protected:
  bool OnInitDialog() override;

 private:
  static constexpr int kSlots = camera_scan::kSlotCount;

  bool ScanCameras();
  void openSlot(int slot);
  void OnGetImage();
  void DrawCameraFrame(int slot);
  void OnEnableReport();
  void OnExit();
  void OnDestroy();
  void CleanUp();

  camera_scan::OsVersionSource osVersion_;

  // Members as the slots use them; slot i belongs to camera number i + 1.
  std::array<VEXO_HCAM, kSlots> cameraHandles_{};
  std::array<VexoWindow *, kSlots> pictureWindows_{};
  std::array<int32_t, kSlots> colorModes_{};
  std::array<int32_t, kSlots> bitsPerPixel_{};
  std::array<int32_t, kSlots> widths_{};
  std::array<int32_t, kSlots> heights_{};
  int32_t lastResult_ = 0;
  int32_t cameraCount_ = 0;
  bool reportEnabled_ = false;
  std::array<int32_t, kSlots> memoryIds_{};
  std::array<char *, kSlots> memoryAddresses_{};
  // Created at start-up, released by the first clean-up.
  std::optional<QPixmap> cameraBitmap_;
  std::optional<QPen> framePen_;
};
