// pixel_peek_ids.h - control, resource and message numbers of VexoPixelPeek.
#pragma once

#include <cstdint>

namespace pixel_peek {

constexpr int IDD_VEXOPIXELPEEK_DIALOG = 102;

// Resources.
constexpr int IDP_OLE_INIT_FAILED = 100;  // string: automation could not start
constexpr int IDB_LOGO = 129;             // bitmap, 118 x 57 pixels

// Controls.
constexpr int IDC_ACQUIRE = 1001;
constexpr int IDC_LOAD_PARAMETERS = 1002;
constexpr int IDC_EXIT = 1003;
constexpr int IDC_POSITION_X = 1004;
constexpr int IDC_POSITION_Y = 1005;
constexpr int IDC_PIXEL_VALUE_1 = 1006;
constexpr int IDC_PIXEL_VALUE_2 = 1007;
constexpr int IDC_PIXEL_VALUE_3 = 1008;
constexpr int IDC_DISPLAY = 1009;
constexpr int IDC_LOGO = 1010;
constexpr int IDC_PEEK = 1011;
constexpr int IDC_Y8_MONOCHROME = 1012;
constexpr int IDC_RGB24_COLOR = 1013;
constexpr int IDC_OTHER_COLOR_MODE = 1014;
constexpr int IDC_IMAGE_WIDTH = 1015;
constexpr int IDC_IMAGE_HEIGHT = 1016;
constexpr int IDC_IMAGE_PITCH = 1017;
constexpr int IDC_IMAGE_SIZE_KB = 1018;
constexpr int IDC_BITS_PER_PIXEL = 1019;
constexpr int IDC_BUFFER_ADDRESS = 1020;
constexpr int IDC_PIXEL_ADDRESS = 1021;

// Camera events the dialog asks the library to post, and the message.
constexpr int32_t kEventFrame = 0;
constexpr int32_t kEventTransferFailed = 3;
constexpr int32_t kEventReconnected = 4;
constexpr int32_t kEventDisconnected = 0x1000;
constexpr uint32_t kCameraMessage = 0x500;

}  // namespace pixel_peek
