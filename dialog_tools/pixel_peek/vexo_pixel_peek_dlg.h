// vexo_pixel_peek_dlg.h - CVexoPixelPeekDlg, the main dialog of VexoPixelPeek.
//
// At start it opens the first free camera, sets it to full size in Y8
// (monochrome sensor) or RGB24 (colour sensor, automatic white balance off),
// allocates the image memory and the 12 x 12 magnifier memory, and captures
// and shows one frame. "&Acquire" captures a frame, the two radio buttons
// switch the colour mode, "&Load Parameters" loads the camera's stored
// parameter set, and the mouse over the image shows the pixel under it and
// its magnified neighbourhood. Camera events arrive as message 0x500 and are
// announced with a beep and a box; after a reconnection the camera's colour
// mode and image size are checked against the image memory.
//
// Single-threaded: everything runs on the GUI thread, which captures, loads
// and firmware uploads block. While an automation client holds a proxy the
// close box and Escape only hide the dialog.
#pragma once

#include <QPoint>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "automation_target.h"
#include "image_memory_view.h"
#include "peek_view_window.h"
#include "tool_main_dialog.h"
#include "vexo_api.h"

class CVexoPixelPeekDlg : public vexo_dlg::ToolMainDialog, public AutomationTarget {
  Q_OBJECT

 public:
  explicit CVexoPixelPeekDlg(QWidget *parent = nullptr);
  // Detaches the automation proxies and closes the camera if it is still open.
  ~CVexoPixelPeekDlg() override;

  // AutomationTarget.
  void setAutomationProxy(CVexoPixelPeekDlgAutoProxy *proxy) override { autoProxy_ = proxy; }
  CVexoPixelPeekDlgAutoProxy *automationProxy() const override { return autoProxy_; }

  // True when the dialog may close; while an automation proxy exists it hides
  // the dialog instead (without ending it) and returns false.
  bool CanExit();

  // Ends the dialog for the last automation client's release: neither the
  // close handling nor OnCancel run. The camera is closed. Works also while
  // the dialog is hidden.
  void EndForLastClient();

  // State, for the application object and tests.
  VEXO_HCAM cameraHandle() const { return cameraHandle_; }
  int32_t lastResult() const { return lastResult_; }
  int32_t colorMode() const { return colorMode_; }
  int32_t bitsPerPixel() const { return bitsPerPixel_; }
  int32_t bytesPerPixel() const { return bytesPerPixel_; }
  int32_t imageWidth() const { return imageWidth_; }
  int32_t imageHeight() const { return imageHeight_; }
  int32_t pitch() const { return pitch_; }
  int32_t imageSize() const { return imageSize_; }
  char *imageMemory() const { return imageMemory_; }
  int32_t imageMemoryId() const { return imageMemoryId_; }
  char *peekMemory() const { return peekMemory_; }
  int32_t peekMemoryId() const { return peekMemoryId_; }

 protected:
  bool OnInitDialog() override;
  // Enter without a focused push button never closes the dialog.
  void OnOK() override {}
  // Escape: if CanExit allows, closes the camera and ends the dialog.
  void OnCancel() override;
  // Close box: if CanExit allows, the default closing (which ends in
  // OnCancel); otherwise the dialog is only hidden.
  void OnClose() override;

 private:
  // Camera.
  bool CamOpen();
  bool CamSetColorMode();
  bool CamAllocImageMem();
  bool CamAllocPeekMem();
  void CamSetColorModeGUI();
  bool CamAcquire();
  bool CamRenderImage();
  bool CamRenderPeek();
  int32_t CamGetMaxImageSize(int32_t *width, int32_t *height);
  bool CamCopyPeekRegion(int32_t x, int32_t y);
  // After a reconnection: the camera's colour mode and image size made to
  // match the image memory again (see the definition).
  void CamMatchMemoryToReturnedCamera();
  // Closes the camera and forgets the handle and the memories it released.
  void CamClose();

  // Handlers.
  void OnExit();
  void OnAcquire();
  void OnLoadParameters();
  void OnY8Monochrome();
  void OnRgb24Color();
  intptr_t OnCameraMessage(uintptr_t event);
  void OnMouseMove(QPoint point);

  // The main image memory as the readout may read it.
  pixel_peek::ImageMemoryView imageView() const;
  // Hides the dialog without ending its modal loop.
  void hideKeepingLoop();

  VEXO_HCAM cameraHandle_ = 0;
  VexoWindow *displayWindow_ = nullptr;
  VexoWindow *peekWindow_ = nullptr;
  int32_t lastResult_ = 0;
  int32_t colorMode_ = 0;
  // The camera's colour mode when the image memory was allocated: the layout
  // of the pixels in it (differs from colorMode_ after a refused change).
  int32_t memoryColorMode_ = 0;
  int32_t bitsPerPixel_ = 8;
  int32_t bytesPerPixel_ = 1;
  int32_t imageWidth_ = 0;
  int32_t imageHeight_ = 0;
  int32_t pitch_ = 0;
  int32_t imageSize_ = 0;
  int32_t peekWidth_ = 12;
  int32_t peekHeight_ = 12;
  int32_t imageMemoryId_ = 0;
  char *imageMemory_ = nullptr;
  int32_t peekMemoryId_ = 0;
  char *peekMemory_ = nullptr;
  size_t peekMemorySize_ = 0;      // bytes known to be in the magnifier memory
  int32_t peekBytesPerPixel_ = 0;  // its pixel size
  CVexoPixelPeekDlgAutoProxy *autoProxy_ = nullptr;
  // Draws the magnifier block sharply into control 1011.
  std::unique_ptr<PeekViewWindow> peekView_;
};
