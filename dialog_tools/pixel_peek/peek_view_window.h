// peek_view_window.h - the window the camera library draws the magnifier
// into. It enlarges the 12 x 12 block to the magnifier control's size itself,
// pixel by pixel, so that every image pixel shows as a sharp block (the
// picture control would blend neighbouring pixels when stretching), and
// hands the enlarged picture on to the control.
#pragma once

#include "vexo_api.h"

namespace vexo_dlg {
class PictureControl;
}

class PeekViewWindow {
 public:
  // `control` must outlive this window (both belong to the dialog).
  explicit PeekViewWindow(vexo_dlg::PictureControl *control);
  PeekViewWindow(const PeekViewWindow &) = delete;
  PeekViewWindow &operator=(const PeekViewWindow &) = delete;

  // The window struct for cl_render_image.
  VexoWindow *window() { return &window_; }

 private:
  static void draw(void *context, const uint8_t *bgrx, int32_t width, int32_t height, int32_t pitch,
                   int32_t mode);
  static void post(void *context, uint32_t message, uintptr_t wparam, intptr_t lparam);

  vexo_dlg::PictureControl *control_;
  VexoWindow window_;
};
