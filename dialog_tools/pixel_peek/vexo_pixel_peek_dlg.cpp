// vexo_pixel_peek_dlg.cpp - the pixel peek dialog: camera start-up, colour
// modes, captures, parameter loading, camera events, and the pixel readout
// with its magnifier.
#include "vexo_pixel_peek_dlg.h"

#include <QCoreApplication>
#include <QRect>
#include <QString>

#include "cached_field_style.h"
#include "color_modes.h"
#include "dialog_application.h"
#include "message_box.h"
#include "peek_region.h"
#include "picture_control.h"
#include "pixel_peek_ids.h"
#include "pixel_peek_template.h"
#include "pixel_readout.h"
#include "tool_routines.h"
#include "user_feedback.h"
#include "vexo_pixel_peek_dlg_auto_proxy.h"

using namespace pixel_peek;

namespace {

// Width of the About box's version line in dialog units.
constexpr int kAboutVersionWidth = 119;

QString fromLocal(const std::string &text) {
  return QString::fromLocal8Bit(text.c_str());
}

}  // namespace

CVexoPixelPeekDlg::CVexoPixelPeekDlg(QWidget *parent)
    : ToolMainDialog(pixelPeekTemplate(), kAboutVersionWidth, parent) {
  onCommand(IDC_EXIT, [this] { OnExit(); });
  onCommand(IDC_ACQUIRE, [this] { OnAcquire(); });
  onCommand(IDC_LOAD_PARAMETERS, [this] { OnLoadParameters(); });
  onCommand(IDC_Y8_MONOCHROME, [this] { OnY8Monochrome(); });
  onCommand(IDC_RGB24_COLOR, [this] { OnRgb24Color(); });
  onMessage(kCameraMessage, [this](uintptr_t event, intptr_t) { return OnCameraMessage(event); });
  onMouseMove([this](Qt::MouseButtons, QPoint point) { OnMouseMove(point); });
}

CVexoPixelPeekDlg::~CVexoPixelPeekDlg() {
  DestroyWindow();
  if (autoProxy_) autoProxy_->detachDialog();
  // A program that ends through its last automation client, or a test,
  // still gives the camera back.
  CamClose();
}

// ---------------------------------------------------------------------------
// Start-up and ending

bool CVexoPixelPeekDlg::OnInitDialog() {
  ToolMainDialog::OnInitDialog();
  cameraHandle_ = 0;
  imageMemory_ = nullptr;
  imageMemoryId_ = 0;
  peekMemory_ = nullptr;
  peekMemoryId_ = 0;
  peekWidth_ = kPeekBlockWidth;
  peekHeight_ = kPeekBlockHeight;
  displayWindow_ = itemWindow(IDC_DISPLAY);
  // A mouse move repaints the magnifier and the readout fields. Above the
  // "Pixel Peek" group box (made after them, so on top) and filling their own
  // background, they repaint alone: the group box and the dialog behind them
  // are not painted again for every move. Nothing of the group box shows
  // where they are, so the dialog looks the same. Their frames come from a
  // cache: a new text repaints the characters, not the antialiased frame.
  auto *fieldStyle = new vexo_dlg::CachedFieldStyle(this);
  for (int id : {IDC_POSITION_X, IDC_POSITION_Y, IDC_PIXEL_VALUE_1, IDC_PIXEL_VALUE_2,
                 IDC_PIXEL_VALUE_3, IDC_BUFFER_ADDRESS, IDC_PIXEL_ADDRESS}) {
    if (QWidget *field = item(id)) {
      field->setAutoFillBackground(true);
      field->setStyle(fieldStyle);
      field->raise();
    }
  }
  if (QWidget *magnifier = item(IDC_PEEK)) magnifier->raise();
  if (vexo_dlg::PictureControl *peek = picture(IDC_PEEK)) {
    peekView_ = std::make_unique<PeekViewWindow>(peek);
    peekWindow_ = peekView_->window();
  } else {
    peekWindow_ = nullptr;
  }
  CamOpen();
  // Fails silently when no camera could be opened (the quit is posted).
  CamAcquire();
  return true;
}

bool CVexoPixelPeekDlg::CanExit() {
  if (autoProxy_) {
    hideKeepingLoop();
    return false;
  }
  return true;
}

void CVexoPixelPeekDlg::OnCancel() {
  if (!CanExit()) return;
  CamClose();
  EndDialog(vexo_dlg::IDCANCEL);
}

void CVexoPixelPeekDlg::OnClose() {
  if (CanExit()) ToolMainDialog::OnClose();
}

void CVexoPixelPeekDlg::EndForLastClient() {
  CamClose();
  if (isHidden()) {
    // A hidden dialog's modal loop only ends through showing it; keep it off
    // the screen while doing so.
    setAttribute(Qt::WA_DontShowOnScreen, true);
    show();
  }
  EndDialog(vexo_dlg::IDCANCEL);
}

void CVexoPixelPeekDlg::hideKeepingLoop() {
  // QDialog::setVisible(false) would also end the modal loop; the widget's
  // own hiding leaves the loop running.
  QWidget::setVisible(false);
}

void CVexoPixelPeekDlg::OnExit() {
  cl_stop_live(cameraHandle_, VEXO_FORCE_VIDEO_STOP);
  CamClose();
  vexo_dlg::PostQuitMessage(0);
}

void CVexoPixelPeekDlg::CamClose() {
  if (cameraHandle_ != 0) cl_close_camera(cameraHandle_);
  cameraHandle_ = 0;
  // Closing the camera released the memories.
  imageMemory_ = nullptr;
  imageMemoryId_ = 0;
  peekMemory_ = nullptr;
  peekMemoryId_ = 0;
  peekMemorySize_ = 0;
}

// ---------------------------------------------------------------------------
// Camera set-up

bool CVexoPixelPeekDlg::CamOpen() {
  if (cameraHandle_ != 0) cl_close_camera(cameraHandle_);
  cameraHandle_ = VEXO_OPEN_FIRST_FREE;
  lastResult_ = vexo_dlg::CamOpenWithFirmwareNotice(&cameraHandle_, displayWindow_);
  if (lastResult_ != VEXO_SUCCESS) {
    // Whatever the library left there is no open camera.
    cameraHandle_ = 0;
    vexo_dlg::messageBox(tr("ERROR: Cannot open Vexo camera!"), vexo_dlg::MessageIcon::Warning);
    vexo_dlg::PostQuitMessage(0);
    return true;
  }

  VexoSensorInfo sensor = {};
  cl_get_sensor_info(cameraHandle_, &sensor);
  CamGetMaxImageSize(&imageWidth_, &imageHeight_);
  VexoPoint size = {imageWidth_, imageHeight_};
  cl_aoi(cameraHandle_, VEXO_AOI_SET_SIZE, &size, sizeof(size));

  if (sensor.color_mode == VEXO_SENSOR_COLOR_MONO) {
    colorMode_ = VEXO_CM_MONO8;
    CamSetColorMode();
  } else {
    colorMode_ = VEXO_CM_BGR8_PACKED;
    CamSetColorMode();
    double whiteBalance = 0.0;
    double sensorWhiteBalance = 0.0;
    cl_auto_parameter(cameraHandle_, VEXO_GET_ENABLE_AUTO_WHITEBALANCE, &whiteBalance, nullptr);
    cl_auto_parameter(cameraHandle_, VEXO_GET_ENABLE_AUTO_SENSOR_WHITEBALANCE, &sensorWhiteBalance,
                      nullptr);
    double off = 0.0;
    if (whiteBalance == 1.0)
      cl_auto_parameter(cameraHandle_, VEXO_SET_ENABLE_AUTO_WHITEBALANCE, &off, &off);
    if (sensorWhiteBalance == 1.0)
      cl_auto_parameter(cameraHandle_, VEXO_SET_ENABLE_AUTO_SENSOR_WHITEBALANCE, &off, &off);
  }

  cl_set_display_mode(cameraHandle_, VEXO_SET_DM_DIB);
  for (int32_t event : {kEventFrame, kEventTransferFailed, kEventDisconnected, kEventReconnected})
    cl_enable_message(cameraHandle_, event, window());
  return true;
}

int32_t CVexoPixelPeekDlg::CamGetMaxImageSize(int32_t *width, int32_t *height) {
  return vexo_dlg::CamGetMaxImageSize(cameraHandle_, width, height);
}

bool CVexoPixelPeekDlg::CamSetColorMode() {
  lastResult_ = cl_color_mode(cameraHandle_, colorMode_);
  // The mode the camera took; a camera removed right after the change has
  // none, and its memories stay as they are.
  int32_t current = colorMode_;
  if (lastResult_ == VEXO_SUCCESS) lastResult_ = vexo_dlg::CamGetColorMode(cameraHandle_, &current);
  if (lastResult_ != VEXO_SUCCESS) {
    // The radio button the user clicked checked itself; the buttons go back
    // to the mode the memories still hold (a removed camera refuses every
    // mode).
    if (imageMemory_) {
      checkButton(IDC_Y8_MONOCHROME, memoryColorMode_ == VEXO_CM_MONO8);
      checkButton(IDC_RGB24_COLOR, memoryColorMode_ == VEXO_CM_BGR8_PACKED);
      checkButton(IDC_OTHER_COLOR_MODE,
                  memoryColorMode_ != VEXO_CM_MONO8 && memoryColorMode_ != VEXO_CM_BGR8_PACKED);
    }
    return false;
  }
  bitsPerPixel_ = bitsPerPixelForColorMode(current);
  bool result = CamAllocImageMem();
  if (result) {
    memoryColorMode_ = current;
    result = CamAllocPeekMem();
  }
  CamSetColorModeGUI();
  return result;
}

bool CVexoPixelPeekDlg::CamAllocImageMem() {
  if (imageMemory_) {
    cl_free_image_mem(cameraHandle_, imageMemory_, imageMemoryId_);
    imageMemory_ = nullptr;
    imageMemoryId_ = 0;
  }
  lastResult_ = cl_alloc_image_mem(cameraHandle_, imageWidth_, imageHeight_, bitsPerPixel_,
                                   &imageMemory_, &imageMemoryId_);
  if (lastResult_ != VEXO_SUCCESS) {
    imageMemory_ = nullptr;
    imageMemoryId_ = 0;
    return false;
  }
  cl_set_image_mem(cameraHandle_, imageMemory_, imageMemoryId_);
  cl_inquire_image_mem(cameraHandle_, imageMemory_, imageMemoryId_, &imageWidth_, &imageHeight_,
                       &bitsPerPixel_, &pitch_);
  bytesPerPixel_ = bytesPerPixelForBits(bitsPerPixel_);
  imageSize_ = imageHeight_ * bytesPerPixel_ * imageWidth_;
  return true;
}

bool CVexoPixelPeekDlg::CamAllocPeekMem() {
  if (peekMemory_) {
    cl_free_image_mem(cameraHandle_, peekMemory_, peekMemoryId_);
    peekMemory_ = nullptr;
    peekMemoryId_ = 0;
    peekMemorySize_ = 0;
  }
  lastResult_ = cl_alloc_image_mem(cameraHandle_, peekWidth_, peekHeight_, bitsPerPixel_,
                                   &peekMemory_, &peekMemoryId_);
  if (lastResult_ != VEXO_SUCCESS) {
    peekMemory_ = nullptr;
    peekMemoryId_ = 0;
    return false;
  }
  // The library gives at least width x bytes per pixel to every line.
  peekBytesPerPixel_ = bytesPerPixelForBits(bitsPerPixel_);
  peekMemorySize_ = static_cast<size_t>(peekWidth_) * static_cast<size_t>(peekHeight_) *
                    static_cast<size_t>(peekBytesPerPixel_);
  return true;
}

void CVexoPixelPeekDlg::CamSetColorModeGUI() {
  int32_t mode = 0;
  // A removed camera has no mode to show: the fields stay as they are.
  if (vexo_dlg::CamGetColorMode(cameraHandle_, &mode) != VEXO_SUCCESS) return;
  const std::optional<std::string> name = colorModeName(mode);
  if (!name) {
    vexo_dlg::messageBox(tr("ERROR in CamSetColorModeGUI().\nInvalid color mode."),
                         vexo_dlg::MessageIcon::Information);
    return;
  }
  const bool other = mode != VEXO_CM_MONO8 && mode != VEXO_CM_BGR8_PACKED;
  checkButton(IDC_Y8_MONOCHROME, mode == VEXO_CM_MONO8);
  checkButton(IDC_RGB24_COLOR, mode == VEXO_CM_BGR8_PACKED);
  checkButton(IDC_OTHER_COLOR_MODE, other);
  // The names are marked for translation in color_modes.cpp.
  setItemText(IDC_OTHER_COLOR_MODE,
              name->empty() ? QString() : QCoreApplication::translate("ColorModes", name->c_str()));
  showItem(IDC_OTHER_COLOR_MODE, other);

  setItemText(IDC_IMAGE_WIDTH, QString::number(static_cast<uint32_t>(imageWidth_)));
  setItemText(IDC_IMAGE_HEIGHT, QString::number(static_cast<uint32_t>(imageHeight_)));
  setItemText(IDC_IMAGE_PITCH, QString::number(static_cast<uint32_t>(pitch_)));
  setItemText(IDC_IMAGE_SIZE_KB, QString::number(static_cast<long>(imageSize_ / 1024)));
  setItemText(IDC_BITS_PER_PIXEL, QString::number(static_cast<uint32_t>(bitsPerPixel_)));
}

// ---------------------------------------------------------------------------
// Captures and drawing

bool CVexoPixelPeekDlg::CamAcquire() {
  if (cl_capture_frame(cameraHandle_, VEXO_WAIT) != VEXO_SUCCESS) return false;
  return CamRenderImage();
}

bool CVexoPixelPeekDlg::CamRenderImage() {
  return cl_render_image(cameraHandle_, imageMemoryId_, displayWindow_, VEXO_RENDER_STRETCH) ==
         VEXO_SUCCESS;
}

bool CVexoPixelPeekDlg::CamRenderPeek() {
  return cl_render_image(cameraHandle_, peekMemoryId_, peekWindow_, VEXO_RENDER_STRETCH) ==
         VEXO_SUCCESS;
}

// ---------------------------------------------------------------------------
// Commands

void CVexoPixelPeekDlg::OnAcquire() {
  CamAcquire();
}

void CVexoPixelPeekDlg::OnY8Monochrome() {
  colorMode_ = VEXO_CM_MONO8;
  CamSetColorMode();
  CamAcquire();
}

void CVexoPixelPeekDlg::OnRgb24Color() {
  colorMode_ = VEXO_CM_BGR8_PACKED;
  CamSetColorMode();
  CamAcquire();
}

void CVexoPixelPeekDlg::OnLoadParameters() {
  if (cameraHandle_ == 0) return;
  if (cl_parameter_set(cameraHandle_, VEXO_PARAMETER_LOAD_FILE, nullptr, 0) == VEXO_SUCCESS) {
    VexoPoint size = {0, 0};
    cl_aoi(cameraHandle_, VEXO_AOI_GET_SIZE, &size, sizeof(size));
    imageWidth_ = size.x;
    imageHeight_ = size.y;
    vexo_dlg::CamGetColorMode(cameraHandle_, &colorMode_);  // kept when the camera is gone
    VexoPoint position = {0, 0};
    cl_aoi(cameraHandle_, VEXO_AOI_GET_POS, &position, sizeof(position));
    cl_aoi(cameraHandle_, VEXO_AOI_SET_POS, &position, sizeof(position));
    enableItem(IDC_ACQUIRE, false);
    if (CamSetColorMode()) enableItem(IDC_ACQUIRE, true);
  }
  CamAcquire();
}

intptr_t CVexoPixelPeekDlg::OnCameraMessage(uintptr_t event) {
  if (cameraHandle_ == 0) return 0;
  switch (event) {
    case kEventTransferFailed:
      vexo_dlg::beep(1000, 100);
      vexo_dlg::messageBox(tr("ERROR: Frame transfer failed!"), vexo_dlg::MessageIcon::Warning);
      break;
    case kEventReconnected:
      CamMatchMemoryToReturnedCamera();
      vexo_dlg::beep(4000, 100);
      vexo_dlg::messageBox(tr("INFO: Camera reconnected!"), vexo_dlg::MessageIcon::Information);
      break;
    case kEventDisconnected:
      vexo_dlg::beep(2000, 100);
      vexo_dlg::messageBox(tr("ERROR: Camera disconnected!"), vexo_dlg::MessageIcon::Warning);
      break;
    default:
      break;
  }
  return 0;
}

// A camera that comes back was power-cycled. The library has written the
// handle's settings back, but a setting the camera refused has its power-on
// value, and the next capture would fill the image memory with frames of
// another colour mode or size. Where the camera's differ from the memory's,
// they are set again (the memories are made anew); a colour mode the camera
// refuses again is followed, with memories for it.
void CVexoPixelPeekDlg::CamMatchMemoryToReturnedCamera() {
  int32_t mode = 0;
  VexoPoint size = {0, 0};
  if (vexo_dlg::CamGetColorMode(cameraHandle_, &mode) != VEXO_SUCCESS ||
      cl_aoi(cameraHandle_, VEXO_AOI_GET_SIZE, &size, sizeof(size)) != VEXO_SUCCESS)
    return;  // gone again: nothing to match
  if (mode == memoryColorMode_ && size.x == imageWidth_ && size.y == imageHeight_) return;
  if (size.x != imageWidth_ || size.y != imageHeight_) {
    VexoPoint wanted = {imageWidth_, imageHeight_};
    if (cl_aoi(cameraHandle_, VEXO_AOI_SET_SIZE, &wanted, sizeof(wanted)) != VEXO_SUCCESS) {
      imageWidth_ = size.x;
      imageHeight_ = size.y;
    }
  }
  colorMode_ = memoryColorMode_;
  if (CamSetColorMode()) return;
  colorMode_ = mode;
  CamSetColorMode();
}

// ---------------------------------------------------------------------------
// Pixel readout and magnifier

ImageMemoryView CVexoPixelPeekDlg::imageView() const {
  return ImageMemoryView::ofLines(imageMemory_, imageWidth_, imageHeight_, pitch_, bytesPerPixel_);
}

void CVexoPixelPeekDlg::OnMouseMove(QPoint point) {
  if (!imageMemory_) return;
  const QRect client = itemClientRect(IDC_DISPLAY);
  const std::optional<ImagePoint> pixel =
      mapDisplayToImage(point.x() - client.x(), point.y() - client.y(), client.width(),
                        client.height(), imageWidth_, imageHeight_);
  if (!pixel) return;

  // Only the memory whose size the dialog knows is read: the library must
  // still describe the main memory as the active one.
  void *base = nullptr;
  int32_t activePitch = 0;
  if (cl_get_image_mem(cameraHandle_, &base) != VEXO_SUCCESS ||
      cl_get_image_mem_pitch(cameraHandle_, &activePitch) != VEXO_SUCCESS)
    return;
  if (base != imageMemory_ || activePitch != pitch_) return;

  const ImageMemoryView view = imageView();
  const PixelReadout readout = decodePixel(view, pixel->x, pixel->y, memoryColorMode_);
  if (readout.kind == PixelReadout::Kind::NotDecoded) return;

  const bool three = readout.kind == PixelReadout::Kind::ThreeComponents;
  setItemText(IDC_POSITION_X, QString::number(static_cast<uint32_t>(pixel->x)));
  setItemText(IDC_POSITION_Y, QString::number(static_cast<uint32_t>(pixel->y)));
  showItem(IDC_PIXEL_VALUE_1, true);
  showItem(IDC_PIXEL_VALUE_2, three);
  showItem(IDC_PIXEL_VALUE_3, three);
  setItemText(IDC_PIXEL_VALUE_1, fromLocal(readout.components[0]));
  setItemText(IDC_PIXEL_VALUE_2, fromLocal(readout.components[1]));
  setItemText(IDC_PIXEL_VALUE_3, fromLocal(readout.components[2]));
  setItemText(IDC_BUFFER_ADDRESS, fromLocal(formatAddress(base)));
  setItemText(IDC_PIXEL_ADDRESS,
              fromLocal(formatAddress(view.base + view.offsetOf(pixel->x, pixel->y))));

  CamCopyPeekRegion(pixel->x, pixel->y);
  CamRenderPeek();
}

bool CVexoPixelPeekDlg::CamCopyPeekRegion(int32_t x, int32_t y) {
  if (cameraHandle_ == 0) return true;
  // The magnifier memory must hold pixels of the image memory's size.
  if (peekBytesPerPixel_ != bytesPerPixel_) return false;
  PeekMemory peek;
  peek.base = reinterpret_cast<uint8_t *>(peekMemory_);
  peek.size = peekMemorySize_;
  peek.pitch = peekWidth_ * bytesPerPixel_;
  return copyPeekRegion(imageView(), x, y, peek, peekWidth_, peekHeight_).complete;
}
