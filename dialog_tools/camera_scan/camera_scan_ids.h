// camera_scan_ids.h - control and resource numbers of VexoMultipleCameraScan.
#pragma once

namespace camera_scan {

constexpr int IDD_VEXOMULTIPLECAMERASCAN_DIALOG = 102;

// Bitmaps (250 x 187 pixels) and the logo (185 x 192 pixels).
constexpr int IDB_LOGO = 129;
constexpr int IDB_CAMERA_BACK = 139;     // empty slot
constexpr int IDB_CAMERA_FRONT = 141;    // opened camera, no image yet
constexpr int IDB_TRANSFER_ERROR = 142;  // capture failed

// Controls; slot i (0 to 7) adds i to the first id of its row.
constexpr int IDC_PICTURE_FIRST = 1000;  // 1000 to 1007
constexpr int IDC_LOGO = 1008;
constexpr int IDC_EXIT = 1009;
constexpr int IDC_GET_IMAGE = 1010;
constexpr int IDC_CAMERA_COUNT = 1011;
constexpr int IDC_SENSOR_FIRST = 1012;     // 1012 to 1019
constexpr int IDC_SERIAL_FIRST = 1020;     // 1020 to 1027
constexpr int IDC_CAMERA_ID_FIRST = 1028;  // 1028 to 1035
constexpr int IDC_DRIVER_VERSION = 1036;
constexpr int IDC_OPERATING_SYSTEM = 1037;
constexpr int IDC_WEB_ADDRESS = 1038;
constexpr int IDC_CHECK_FIRST = 1039;  // 1039 to 1046, "Camera 1" to "Camera 8"
constexpr int IDC_ENABLE_REPORT = 1047;

constexpr int kSlotCount = 8;

}  // namespace camera_scan
