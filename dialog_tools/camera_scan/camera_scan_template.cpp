// camera_scan_template.cpp - template 102 of VexoMultipleCameraScan.
#include "camera_scan_template.h"

#include <QtGlobal>

#include "camera_scan_ids.h"

namespace camera_scan {

using vexo_dlg::ControlKind;
using vexo_dlg::ControlTemplate;
using vexo_dlg::kNoId;

namespace {

// Column corners are 168 units apart: a 164-unit cell and a 4-unit gap. The last column therefore
// ends at 343 + 164 = 507, just left of the groups at 512.
constexpr int kCellX[3] = {7, 175, 343};
// Row corners are 133 units apart. Each row holds the 115-unit picture, its 12-unit field row one
// unit below it (7 + 116 = 123 to 135), and a 5-unit gap before 140.
constexpr int kCellY[3] = {7, 140, 273};

// The texts of controls created in a loop live here (the table keeps
// pointers).
const char *const kCheckTexts[kSlotCount] = {QT_TRANSLATE_NOOP("CameraScanDialog", "Camera 1"),
                                             QT_TRANSLATE_NOOP("CameraScanDialog", "Camera 2"),
                                             QT_TRANSLATE_NOOP("CameraScanDialog", "Camera 3"),
                                             QT_TRANSLATE_NOOP("CameraScanDialog", "Camera 4"),
                                             QT_TRANSLATE_NOOP("CameraScanDialog", "Camera 5"),
                                             QT_TRANSLATE_NOOP("CameraScanDialog", "Camera 6"),
                                             QT_TRANSLATE_NOOP("CameraScanDialog", "Camera 7"),
                                             QT_TRANSLATE_NOOP("CameraScanDialog", "Camera 8")};

}  // namespace

// The column is the remainder: cell 4 is column 1, row 1, at (175, 140), and cell 8 is at (343,
// 273), the corner the logo takes.
int cellX(int cell) {
  return kCellX[cell % 3];
}

// The row is the integer quotient, so cells 3 to 5 share row 1 and its y of 140.
int cellY(int cell) {
  return kCellY[cell / 3];
}

// Builds a new table on each call; the dialog's constructor takes it once through
// cameraScanTemplate().
vexo_dlg::DialogTemplate cameraScanTemplate() {
  using namespace vexo_dlg;
  DialogTemplate t;
  t.id = IDD_VEXOMULTIPLECAMERASCAN_DIALOG;
  t.caption = "VexoMultipleCameraScan";
  // The width is the groups' right edge (512 + 76 = 588) plus a 7-unit margin. The height leaves
  // room below the last field row, which ends at 389 + 12 = 401.
  t.width = 595;
  t.height = 406;
  // The translation context the QT_TRANSLATE_NOOP texts below are marked with, so their
  // translations are found under the same name.
  t.context = "CameraScanDialog";
  t.fontFamily = "MS Sans Serif";
  t.fontPointSize = 8;

  // The style shared by every display field; the count field adds kStyleNumber to it.
  const uint32_t field = kStyleReadOnly | kStyleCenter;
  // Every picture starts with bitmap 139, the empty-slot image; openSlot replaces it only in cells
  // whose camera opened.
  for (int i = 0; i < kSlotCount; ++i)
    t.controls.push_back({IDC_PICTURE_FIRST + i, ControlKind::Bitmap, "139",
                          kStyleBorder | kStyleSunken | kStyleCenter, cellX(i), cellY(i), 164,
                          115});
  // The logo takes the ninth cell's corner without the border the camera cells have.
  t.controls.push_back(
      {IDC_LOGO, ControlKind::Bitmap, "129", kStyleSunken | kStyleCenter, 343, 273, 164, 115});
  // The three fields under a picture fill its 164 units: sensor from 0 to 65, ID from 68 to 96,
  // serial from 99 to 164, with 3-unit gaps.
  for (int i = 0; i < kSlotCount; ++i) {
    const int x = cellX(i);
    const int y = cellY(i) + 116;
    t.controls.push_back({IDC_SENSOR_FIRST + i, ControlKind::Edit, "", field, x, y, 65, 12});
    t.controls.push_back(
        {IDC_CAMERA_ID_FIRST + i, ControlKind::Edit, "", field, x + 68, y, 28, 12});
    t.controls.push_back({IDC_SERIAL_FIRST + i, ControlKind::Edit, "", field, x + 99, y, 65, 12});
  }
  // The web address takes the ninth cell's field row, at 273 + 116 = 389.
  t.controls.push_back({IDC_WEB_ADDRESS, ControlKind::Edit, "", field, 343, 389, 164, 12});

  t.controls.push_back({kNoId, ControlKind::GroupBox,
                        QT_TRANSLATE_NOOP("CameraScanDialog", "Camera"), kStyleNone, 512, 7, 76,
                        146});
  t.controls.push_back({IDC_GET_IMAGE, ControlKind::PushButton,
                        QT_TRANSLATE_NOOP("CameraScanDialog", "&Get Image"), kStyleNone, 518, 21,
                        64, 14});
  // The boxes start disabled; openSlot enables and ticks only those of opened cameras. The last
  // box ends at 40 + 14 * 7 + 10 = 148, inside the group's 7 to 153.
  for (int i = 0; i < kSlotCount; ++i)
    t.controls.push_back({IDC_CHECK_FIRST + i, ControlKind::AutoCheckBox, kCheckTexts[i],
                          kStyleDisabled, 518, 40 + 14 * i, 64, 10});
  t.controls.push_back({kNoId, ControlKind::GroupBox,
                        QT_TRANSLATE_NOOP("CameraScanDialog", "Error Report"), kStyleNone, 512, 158,
                        76, 28});
  t.controls.push_back({IDC_ENABLE_REPORT, ControlKind::AutoCheckBox,
                        QT_TRANSLATE_NOOP("CameraScanDialog", "Enable Report"), kStyleNone, 518,
                        170, 64, 10});
  t.controls.push_back({kNoId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("CameraScanDialog", "Info"),
                        kStyleNone, 512, 230, 76, 124});
  t.controls.push_back({kNoId, ControlKind::Label,
                        QT_TRANSLATE_NOOP("CameraScanDialog", "Number of Vexos:"), kStyleNone, 518,
                        246, 64, 8});
  // Only the camera-count field adds the number style to the shared field style.
  t.controls.push_back(
      {IDC_CAMERA_COUNT, ControlKind::Edit, "", field | kStyleNumber, 518, 258, 64, 12});
  t.controls.push_back({kNoId, ControlKind::Label,
                        QT_TRANSLATE_NOOP("CameraScanDialog", "Driver version:"), kStyleNone, 518,
                        283, 64, 8});
  t.controls.push_back({IDC_DRIVER_VERSION, ControlKind::Edit, "", field, 518, 295, 64, 12});
  t.controls.push_back({kNoId, ControlKind::Label,
                        QT_TRANSLATE_NOOP("CameraScanDialog", "Operating System:"), kStyleNone, 518,
                        318, 64, 8});
  t.controls.push_back({IDC_OPERATING_SYSTEM, ControlKind::Edit, "", field, 518, 330, 64, 12});
  t.controls.push_back({kNoId, ControlKind::GroupBox,
                        QT_TRANSLATE_NOOP("CameraScanDialog", "Application"), kStyleNone, 512, 359,
                        76, 40});
  t.controls.push_back({IDC_EXIT, ControlKind::PushButton,
                        QT_TRANSLATE_NOOP("CameraScanDialog", "&Exit"), kStyleNone, 518, 377, 64,
                        14});
  return t;
}

}  // namespace camera_scan
