// camera_scan_dialog.cpp - scan, capture and clean-up of the camera grid.
#include "camera_scan_dialog.h"

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "camera_scan_template.h"
#include "dialog_application.h"
#include "message_box.h"
#include "picture_control.h"
#include "resources.h"
#include "tool_routines.h"

using namespace camera_scan;
using vexo_dlg::MessageIcon;

namespace {

// Width of the About box's version line in this program (dialog units).
constexpr int kAboutVersionWidth = 135;

// Shown in the logo cell.
const char *const kWebAddress = "www.norvane.example";

// An 8-bit text field of a library record, which need not be terminated.
QString recordText(const char *text, size_t size) {
  return QString::fromLocal8Bit(text, static_cast<int>(strnlen(text, size)));
}

}  // namespace

CVexoMultipleCameraScanDlg::CVexoMultipleCameraScanDlg(OsVersionSource osVersion, QWidget *parent)
    : ToolMainDialog(cameraScanTemplate(), kAboutVersionWidth, parent),
      osVersion_(std::move(osVersion)) {
  onCommand(IDC_EXIT, [this] { OnExit(); });
  onCommand(IDC_GET_IMAGE, [this] { OnGetImage(); });
  onCommand(IDC_ENABLE_REPORT, [this] { OnEnableReport(); });
  onDestroy([this] { OnDestroy(); });
}

CVexoMultipleCameraScanDlg::~CVexoMultipleCameraScanDlg() {
  DestroyWindow();
}

int CVexoMultipleCameraScanDlg::slotsInUse() const {
  return std::clamp<int32_t>(cameraCount_, 0, kSlots);
}

bool CVexoMultipleCameraScanDlg::OnInitDialog() {
  ToolMainDialog::OnInitDialog();
  cameraBitmap_ = vexo_dlg::loadBitmap(IDB_CAMERA_FRONT);
  framePen_ = QPen(QColor(255, 0, 0), 2, Qt::SolidLine);
  ScanCameras();  // its result is not needed: failures were reported
  return true;
}

bool CVexoMultipleCameraScanDlg::ScanCameras() {
  const int32_t reportResult = cl_set_error_report(0, 1);
  lastResult_ = reportResult;
  if (reportResult != VEXO_SUCCESS) {
    vexo_dlg::messageBox(tr("ERROR: Can not enable the automatic Vexo error report!"),
                         MessageIcon::Warning);
    return false;
  }
  reportEnabled_ = true;
  checkButton(IDC_ENABLE_REPORT, true);

  cameraCount_ = 0;
  cl_get_number_of_cameras(&cameraCount_);
  setItemText(IDC_CAMERA_COUNT, QString::number(cameraCount_));
  if (cameraCount_ > kSlots) {
    vexo_dlg::messageBox(
        QString::asprintf("%d camera connected! \n%d cameras will be used, ", cameraCount_, kSlots),
        MessageIcon::Warning);
  }

  for (int slot = 0; slot < slotsInUse(); ++slot) openSlot(slot);

  const OsVersionRecord osRecord = osVersion_ ? osVersion_() : OsVersionRecord();
  setItemText(IDC_OPERATING_SYSTEM, operatingSystemName(osRecord));
  item(IDC_OPERATING_SYSTEM)->setToolTip(operatingSystemDescription(osRecord));
  const int32_t version = cl_get_driver_version();
  setItemText(IDC_DRIVER_VERSION, QString::asprintf("%d.%02d.%04d", version >> 24,
                                                    (version >> 16) & 255, version & 65535));
  setItemText(IDC_WEB_ADDRESS, QString::fromLatin1(kWebAddress));
  return true;
}

// Opens the next free camera into `slot` and prepares it for single captures
// of its full size. The results of the configuration calls are not examined:
// a camera that refuses one of them still shows what it can.
void CVexoMultipleCameraScanDlg::openSlot(int slot) {
  pictureWindows_[slot] = itemWindow(IDC_PICTURE_FIRST + slot);
  VEXO_HCAM handle = VEXO_OPEN_FIRST_FREE;
  const int32_t openResult = vexo_dlg::CamOpenWithFirmwareNotice(&handle, nullptr);
  lastResult_ = openResult;
  if (openResult != VEXO_SUCCESS) {
    // The slot holds no camera, whatever the library left in the handle, so
    // that nothing later acts on a handle this dialog does not own.
    cameraHandles_[slot] = 0;
    vexo_dlg::messageBox(tr("ERROR: Cannot open Vexo camera #%1 ").arg(slot), MessageIcon::Warning);
    return;
  }
  cameraHandles_[slot] = handle;

  cl_get_color_depth(handle, &bitsPerPixel_[slot], &colorModes_[slot]);
  cl_color_mode(handle, colorModes_[slot]);

  VexoCameraInfo cameraInfo = {};
  cl_get_camera_info(handle, &cameraInfo);
  VexoSensorInfo sensorInfo = {};
  cl_get_sensor_info(handle, &sensorInfo);

  vexo_dlg::CamGetMaxImageSize(handle, &widths_[slot], &heights_[slot]);
  VexoPoint size = {widths_[slot], heights_[slot]};
  cl_aoi(handle, VEXO_AOI_SET_SIZE, &size, sizeof(size));

  cl_set_display_mode(handle, VEXO_SET_DM_DIB);

  cl_alloc_image_mem(handle, widths_[slot], heights_[slot], bitsPerPixel_[slot],
                     &memoryAddresses_[slot], &memoryIds_[slot]);
  cl_set_image_mem(handle, memoryAddresses_[slot], memoryIds_[slot]);

  // The camera runs at its lowest pixel clock.
  VexoPixelClockRange clockRange = {0, 0, 0};
  if (cl_pixel_clock(handle, VEXO_PIXELCLOCK_GET_RANGE, &clockRange, sizeof(clockRange)) ==
      VEXO_SUCCESS) {
    cl_pixel_clock(handle, VEXO_PIXELCLOCK_SET, &clockRange.minimum, sizeof(clockRange.minimum));
  }

  double exposure = 0.0;
  cl_exposure(handle, VEXO_EXPOSURE_GET_DEFAULT, &exposure, sizeof(exposure));
  cl_exposure(handle, VEXO_EXPOSURE_SET, &exposure, sizeof(exposure));

  cl_set_trigger_mode(handle, VEXO_TRIGGER_OFF);

  setItemText(IDC_SENSOR_FIRST + slot, recordText(sensorInfo.model, sizeof(sensorInfo.model)));
  setItemText(IDC_CAMERA_ID_FIRST + slot, tr("ID: %1").arg(cameraInfo.camera_id));
  setItemText(IDC_SERIAL_FIRST + slot,
              tr("S/N: %1").arg(recordText(cameraInfo.serial, sizeof(cameraInfo.serial))));

  enableItem(IDC_CHECK_FIRST + slot, true);
  checkButton(IDC_CHECK_FIRST + slot, true);

  if (vexo_dlg::PictureControl *picture = this->picture(IDC_PICTURE_FIRST + slot))
    picture->setBitmap(cameraBitmap_ ? *cameraBitmap_ : QPixmap());
}

// Captures one frame from every ticked camera, all at once: one thread per
// ticked camera (at most eight) blocks in its capture, so eight cameras take
// about as long as one. Every ticked cell is marked with the red frame while
// its capture blocks, and shows its image (or the transfer error) as soon as
// that capture ends. The dialog stays blocked until all have ended, as the
// one-by-one captures blocked it, so nothing else can use the cameras
// meanwhile; lastResult() is the result of the last ticked slot.
void CVexoMultipleCameraScanDlg::OnGetImage() {
  enableItem(IDC_GET_IMAGE, false);
  std::vector<int> ticked;
  for (int slot = 0; slot < slotsInUse(); ++slot) {
    if (isButtonChecked(IDC_CHECK_FIRST + slot)) ticked.push_back(slot);
  }

  struct Finished {
    int slot;
    int32_t result;
  };
  std::mutex mutex;
  std::condition_variable finishedOne;
  std::deque<Finished> finished;  // guarded by mutex
  std::vector<std::thread> captures;
  captures.reserve(ticked.size());
  for (int slot : ticked) {
    const VEXO_HCAM handle = cameraHandles_[slot];
    const int32_t memoryId = memoryIds_[slot];
    const int32_t colorMode = colorModes_[slot];
    VexoWindow *const cell = pictureWindows_[slot];
    captures.emplace_back(
        [&mutex, &finishedOne, &finished, slot, handle, memoryId, colorMode, cell] {
          // A camera that came back power-cycled has what the library wrote
          // back, but a colour mode it refused then is its power-on one: the
          // memory is laid out for the mode set at start, so that is set again
          // (a refusal is ignored as at start: the drawing follows the frame's
          // own layout).
          if (cl_color_mode(handle, VEXO_GET_CURRENT) != colorMode)
            cl_color_mode(handle, colorMode);
          // The image is converted and scaled for its cell here too: the cell
          // takes a draw from another thread as a posted picture.
          const int32_t result = cl_capture_frame(handle, VEXO_WAIT);
          if (result == VEXO_SUCCESS) cl_render_image(handle, memoryId, cell, VEXO_RENDER_STRETCH);
          {
            std::lock_guard<std::mutex> lock(mutex);
            finished.push_back({slot, result});
          }
          finishedOne.notify_one();
        });
  }

  // The marks are drawn while the cameras expose: a capture's image is
  // shown only below (on this thread), so it always replaces its cell's mark.
  for (int slot : ticked) DrawCameraFrame(slot);

  std::array<int32_t, kSlots> results{};
  for (size_t shown = 0; shown < ticked.size(); ++shown) {
    Finished next{};
    {
      std::unique_lock<std::mutex> lock(mutex);
      finishedOne.wait(lock, [&finished] { return !finished.empty(); });
      next = finished.front();
      finished.pop_front();
    }
    results[size_t(next.slot)] = next.result;
    vexo_dlg::PictureControl *cell = picture(IDC_PICTURE_FIRST + next.slot);
    if (next.result == VEXO_SUCCESS) {
      // The picture the capture thread posted to the cell.
      if (cell) QCoreApplication::sendPostedEvents(cell, QEvent::MetaCall);
    } else {
      setItemBitmap(IDC_PICTURE_FIRST + next.slot, IDB_TRANSFER_ERROR);
    }
    // The cell shows its image now, not when the last capture has ended
    // (inside its border, which stays as it is).
    if (cell && cell->isVisible()) cell->repaint(cell->contentsRect());
  }
  for (std::thread &capture : captures) capture.join();
  if (!ticked.empty()) lastResult_ = results[size_t(ticked.back())];
  enableItem(IDC_GET_IMAGE, true);
}

void CVexoMultipleCameraScanDlg::DrawCameraFrame(int slot) {
  vexo_dlg::PictureControl *picture = this->picture(IDC_PICTURE_FIRST + slot);
  if (!picture || !framePen_) return;
  // The client rectangle, each side moved one pixel inwards (right and bottom
  // are exclusive, as the rectangle's edges).
  const QRect client = picture->clientRect();
  const int left = client.left() + 1;
  const int top = client.top() + 1;
  const int right = client.left() + client.width() - 1;
  const int bottom = client.top() + client.height() - 1;
  picture->drawPolyline(*framePen_, {QPoint(left, top), QPoint(right, top), QPoint(right, bottom),
                                     QPoint(left, bottom), QPoint(left, top)});
}

// The check box has already toggled itself; the flag says what to do.
// Slots without a camera are left out: handle 0 would address every camera.
void CVexoMultipleCameraScanDlg::OnEnableReport() {
  const int32_t mode = reportEnabled_ ? 0 : 1;
  for (int slot = 0; slot < slotsInUse(); ++slot) {
    if (cameraHandles_[slot] != 0) cl_set_error_report(cameraHandles_[slot], mode);
  }
  reportEnabled_ = !reportEnabled_;
}

void CVexoMultipleCameraScanDlg::OnExit() {
  CleanUp();
}

void CVexoMultipleCameraScanDlg::OnDestroy() {
  CleanUp();
}

// Runs from "&Exit" and again when the dialog is destroyed: every object is
// released once, and a released handle is 0 so that it is not closed again.
void CVexoMultipleCameraScanDlg::CleanUp() {
  cameraBitmap_.reset();
  framePen_.reset();
  for (int slot = 0; slot < slotsInUse(); ++slot) {
    if (cameraHandles_[slot] == 0) continue;
    cl_close_camera(cameraHandles_[slot]);
    cameraHandles_[slot] = 0;
    memoryAddresses_[slot] = nullptr;  // closing the camera released the memory
    memoryIds_[slot] = 0;
  }
  vexo_dlg::PostQuitMessage(0);
}
