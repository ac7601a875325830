// peek_view_window.cpp - block-wise enlargement of the magnifier picture.
#include "peek_view_window.h"

#include <QImage>
#include <QThread>
#include <cstring>
#include <vector>

#include "picture_control.h"

namespace {

// `block` (32-bit pixels) enlarged to `size`, nearest pixel: each block
// pixel becomes a solid rectangle. Destination pixel d takes source pixel
// (2d + 1) * source / (2 * destination), the source pixel under its centre.
QImage enlargeBlock(const uint8_t *bgrx, int32_t width, int32_t height, int32_t pitch,
                    const QSize &size) {
  QImage enlarged(size, QImage::Format_RGB32);
  if (enlarged.isNull()) return enlarged;
  const int w = size.width(), h = size.height();
  std::vector<int32_t> columns(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x)
    columns[size_t(x)] = int32_t((int64_t(2 * x + 1) * width) / (int64_t(2) * w));
  int previousRow = -1;
  for (int y = 0; y < h; ++y) {
    const int row = int((int64_t(2 * y + 1) * height) / (int64_t(2) * h));
    uint32_t *out = reinterpret_cast<uint32_t *>(enlarged.scanLine(y));
    if (row == previousRow) {  // the same block line as the line above
      std::memcpy(out, enlarged.constScanLine(y - 1), size_t(w) * 4);
      continue;
    }
    const uint32_t *in = reinterpret_cast<const uint32_t *>(bgrx + size_t(row) * size_t(pitch));
    for (int x = 0; x < w; ++x) out[x] = in[columns[size_t(x)]];
    previousRow = row;
  }
  return enlarged;
}

}  // namespace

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
  const QImage enlarged = enlargeBlock(bgrx, width, height, pitch, client);
  if (QThread::currentThread() == self->control_->thread()) {
    // The enlarged picture is already a copy of its own: the control keeps it.
    self->control_->showFrame(enlarged, mode);
    return;
  }
  target->draw(target->context, enlarged.constBits(), enlarged.width(), enlarged.height(),
               static_cast<int32_t>(enlarged.bytesPerLine()), mode);
}

void PeekViewWindow::post(void *context, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  auto *self = static_cast<PeekViewWindow *>(context);
  if (!self || !self->control_) return;
  VexoWindow *target = self->control_->window();
  target->post(target->context, message, wparam, lparam);
}
