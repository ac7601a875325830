// peek_view_window.cpp - block-wise enlargement of the magnifier picture.
#include "peek_view_window.h"

#include <QImage>

#include "picture_control.h"

PeekViewWindow::PeekViewWindow(vexo_dlg::PictureControl *control) : control_(control) {
  window_.context = this;
  window_.draw = &PeekViewWindow::draw;
  window_.post = &PeekViewWindow::post;
}

void PeekViewWindow::draw(void *context, const uint8_t *bgrx, int32_t width, int32_t height,
                          int32_t pitch, int32_t mode) {
  auto *self = static_cast<PeekViewWindow *>(context);
  if (!self || !self->control_ || !bgrx || width <= 0 || height <= 0 || pitch < width * 4) return;
  VexoWindow *target = self->control_->window();
  const QSize client = self->control_->clientRect().size();
  if (mode != VEXO_RENDER_STRETCH || client.isEmpty()) {
    target->draw(target->context, bgrx, width, height, pitch, mode);
    return;
  }
  // Nearest pixel: each block pixel becomes a solid rectangle.
  const QImage block(bgrx, width, height, pitch, QImage::Format_RGB32);
  const QImage enlarged = block.scaled(client, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  target->draw(target->context, enlarged.constBits(), enlarged.width(), enlarged.height(),
               static_cast<int32_t>(enlarged.bytesPerLine()), mode);
}

void PeekViewWindow::post(void *context, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  auto *self = static_cast<PeekViewWindow *>(context);
  if (!self || !self->control_) return;
  VexoWindow *target = self->control_->window();
  target->post(target->context, message, wparam, lparam);
}
