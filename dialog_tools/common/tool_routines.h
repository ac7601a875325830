// tool_routines.h - camera routines both dialog programs share: opening a
// camera with the firmware-upload notice, choosing its image size and
// reading its colour mode.
// GUI thread only (the notice is a modal box).
#pragma once

#include <cstdint>

#include "vexo_api.h"

namespace vexo_dlg {

// Opens a camera with cl_open_camera(handle, window); *handle is the selector
// on entry (0: the first free camera) and the handle on return. When the
// camera needs its starter firmware (184), tells the user how long the upload
// takes ("... about <seconds> seconds. Please wait ...", 25 seconds when the
// library does not say), shows the wait cursor and opens again with the
// upload allowed (bit 0x10000 added to what the first call left in *handle),
// which blocks for the whole upload. Returns the result of the last open;
// shows no error itself.
int32_t CamOpenWithFirmwareNotice(VEXO_HCAM *handle, VexoWindow *window);

// The image size to use for an opened camera: its current AOI size when the
// camera answers the arbitrary-AOI query with success and 0 (it works with
// fixed formats only), otherwise the sensor's maximum size. Outputs are 0 when the library answers
// nothing. Returns the result of the size query.
int32_t CamGetMaxImageSize(VEXO_HCAM handle, int32_t *width, int32_t *height);

// The camera's current colour mode in *mode. A removed camera answers the
// query with VEXO_CAMERA_NOT_PRESENT, which is also a mode (3, 15-bit
// colour): an answer of 3 is taken as a mode only while the camera still
// answers a result code with success. Returns VEXO_SUCCESS, or
// VEXO_CAMERA_NOT_PRESENT (*mode unchanged).
int32_t CamGetColorMode(VEXO_HCAM handle, int32_t *mode);

}  // namespace vexo_dlg
