// tool_routines.cpp - firmware notice at opening, image size choice.
#include "tool_routines.h"

#include <QCoreApplication>
#include <QString>

#include "message_box.h"
#include "user_feedback.h"

namespace vexo_dlg {

// Only the starter-firmware result leads to the notice and a second open; any other result of the
// first call, success or error, is returned as it is.
int32_t CamOpenWithFirmwareNotice(VEXO_HCAM *handle, VexoWindow *window) {
  const int32_t result = cl_open_camera(handle, window);
  if (result != VEXO_STARTER_FW_UPLOAD_NEEDED) return result;

  // The preset stays when the library does not fill in the upload time.
  int32_t durationMs = 25000;
  // The result of cl_get_duration is ignored, so durationMs keeps its preset unless the library
  // writes it; integer division then shows whole seconds, e.g. 25000 ms gives 25 and 1999 ms gives
  // 1.
  cl_get_duration(*handle, VEXO_DURATION_FIRMWARE_UPLOAD, &durationMs);
  const QString notice =
      QStringLiteral("%1 %2 %3")
          .arg(QCoreApplication::translate(
              "ToolRoutines", "This camera requires a new firmware. The upload will take about"))
          .arg(durationMs / 1000)
          .arg(QCoreApplication::translate("ToolRoutines", "seconds. Please wait ..."));
  messageBox(notice, MessageIcon::Warning);
  // The cursor is set before the blocking second open so that it covers the upload; its zero timer
  // cannot run until that call returns to the event loop.
  showWaitCursorUntilIdle();

  *handle |= VEXO_OPEN_ALLOW_FW_UPLOAD;
  // The upload flag is OR-ed into whatever the first call left in *handle, not into the original
  // selector.
  return cl_open_camera(handle, window);
}

int32_t CamGetMaxImageSize(VEXO_HCAM handle, int32_t *width, int32_t *height) {
  uint32_t arbitraryAoi = 0;
  const int32_t result = cl_image_format(handle, VEXO_IMGFRMT_GET_ARBITRARY_AOI_SUPPORTED,
                                         &arbitraryAoi, sizeof(arbitraryAoi));
  // A failing query also takes the sensor branch, yet its failing result is what the caller gets
  // back.
  if (result == VEXO_SUCCESS && arbitraryAoi == 0) {
    VexoPoint size = {0, 0};
    cl_aoi(handle, VEXO_AOI_GET_SIZE, &size, sizeof(size));
    *width = size.x;
    *height = size.y;
  } else {
    VexoSensorInfo sensor = {};
    cl_get_sensor_info(handle, &sensor);
    *width = static_cast<int32_t>(sensor.max_width);
    *height = static_cast<int32_t>(sensor.max_height);
  }
  return result;
}

int32_t CamGetColorMode(VEXO_HCAM handle, int32_t *mode) {
  // The answer is stored as the mode whenever the info query does not report the camera gone,
  // including an answer of 3.
  const int32_t answer = cl_color_mode(handle, VEXO_GET_CURRENT);
  if (answer == VEXO_CAMERA_NOT_PRESENT) {
    VexoCameraInfo info = {};
    if (cl_get_camera_info(handle, &info) == VEXO_CAMERA_NOT_PRESENT)
      return VEXO_CAMERA_NOT_PRESENT;
  }
  *mode = answer;
  return VEXO_SUCCESS;
}

}  // namespace vexo_dlg
