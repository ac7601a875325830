// picture_control.cpp - static picture that the camera library draws into.
#include "picture_control.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "posted_message.h"

namespace vexo_dlg {

namespace {

// `frame` (32-bit pixels) made `size` smaller: each pixel the mean of the
// frame pixels its area covers. Plain loops on the calling thread (Qt's
// smooth scaling would hand parts of the work to its own thread pool).
QImage areaMean(const QImage &frame, const QSize &size) {
  const int w = size.width(), h = size.height();
  QImage picture(w, h, QImage::Format_RGB32);
  if (picture.isNull()) return picture;
  std::vector<int> columns(size_t(w) + 1), rows(size_t(h) + 1);
  for (int i = 0; i <= w; ++i) columns[size_t(i)] = int(int64_t(i) * frame.width() / w);
  for (int i = 0; i <= h; ++i) rows[size_t(i)] = int(int64_t(i) * frame.height() / h);
  std::vector<uint32_t> sums(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int sy = rows[size_t(y)]; sy < rows[size_t(y) + 1]; ++sy) {
      const QRgb *in = reinterpret_cast<const QRgb *>(frame.constScanLine(sy));
      uint32_t *sum = sums.data();
      for (int x = 0; x < w; ++x, sum += 3) {
        for (int sx = columns[size_t(x)]; sx < columns[size_t(x) + 1]; ++sx) {
          sum[0] += uint32_t(qRed(in[sx]));
          sum[1] += uint32_t(qGreen(in[sx]));
          sum[2] += uint32_t(qBlue(in[sx]));
        }
      }
    }
    QRgb *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
    const uint32_t rowCount = uint32_t(rows[size_t(y) + 1] - rows[size_t(y)]);
    const uint32_t *sum = sums.data();
    for (int x = 0; x < w; ++x, sum += 3) {
      const uint32_t n = rowCount * uint32_t(columns[size_t(x) + 1] - columns[size_t(x)]);
      out[x] =
          qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n));
    }
  }
  return picture;
}

}  // namespace

PictureControl::PictureControl(QWidget *parent) : QFrame(parent) {
  window_.context = this;
  window_.draw = &PictureControl::drawCallback;
  window_.post = &PictureControl::postCallback;
  // The control paints every pixel itself, so its parent never has to paint
  // behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  clientWidth_ = contentsRect().width();
  clientHeight_ = contentsRect().height();
}

PictureControl::~PictureControl() {
  window_.context = nullptr;
}

void PictureControl::setBitmap(const QPixmap &pixmap) {
  bitmap_ = pixmap;
  showsFrame_ = false;
  frame_ = QImage();
  stretched_ = QImage();
  overlays_.clear();
  update();
}

void PictureControl::showFrame(const QImage &frame, int mode) {
  showStretchedFrame(frame, mode, QImage());
}

void PictureControl::showStretchedFrame(const QImage &frame, int mode, const QImage &stretched) {
  frame_ = frame;
  stretched_ = stretched;
  frameMode_ = mode;
  showsFrame_ = true;
  ++drawCount_;
  overlays_.clear();
  // The border stays as it is: only the area inside it is painted again.
  update(contentsRect());
}

QRect PictureControl::clientRect() const {
  return QRect(QPoint(0, 0), contentsRect().size());
}

void PictureControl::drawPolyline(const QPen &pen, const QVector<QPoint> &points) {
  overlays_.push_back({pen, points});
  ++polylinesDrawn_;
  lastPolyline_ = points;
  if (isVisible()) repaint();
}

void PictureControl::drawCallback(void *context, const uint8_t *bgrx, int32_t width, int32_t height,
                                  int32_t pitch, int32_t mode) {
  auto *self = static_cast<PictureControl *>(context);
  if (!self || !bgrx || width <= 0 || height <= 0 || pitch < width * 4) return;
  // The library's memory is only valid during the call: keep a copy.
  const QImage copy = QImage(bgrx, width, height, pitch, QImage::Format_RGB32).copy();
  if (QThread::currentThread() == self->thread()) {
    self->showFrame(copy, mode);
  } else {
    // Scaled here, so that the control's thread (the GUI thread) only
    // copies the picture to the screen when it paints.
    const QSize client(self->clientWidth_.load(), self->clientHeight_.load());
    QImage stretched;
    if (mode == VEXO_RENDER_STRETCH && !client.isEmpty() && client.width() < copy.width() &&
        client.height() < copy.height())
      stretched = areaMean(copy, client);
    QMetaObject::invokeMethod(
        self, [self, copy, mode, stretched] { self->showStretchedFrame(copy, mode, stretched); },
        Qt::QueuedConnection);
  }
}

void PictureControl::postCallback(void *context, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam) {
  auto *self = static_cast<PictureControl *>(context);
  if (!self || !self->messageTarget_) return;
  QCoreApplication::postEvent(self->messageTarget_,
                              new PostedMessageEvent(message, wparam, lparam));
}

void PictureControl::paintEvent(QPaintEvent *event) {
  {
    QPainter painter(this);
    const QRect client = contentsRect();
    // A frame stretched over the client area covers it: only the border
    // around it needs the background.
    const bool covered = showsFrame_ && frameMode_ == VEXO_RENDER_STRETCH && !frame_.isNull();
    if (covered) {
      for (const QRect &part : QRegion(rect()).subtracted(client))
        painter.fillRect(part, palette().window());
    } else {
      painter.fillRect(rect(), palette().window());
    }
    painter.setClipRect(client);
    if (showsFrame_) {
      paintFrame(painter, client);
    } else if (!bitmap_.isNull()) {
      const QSize size = bitmap_.size() / bitmap_.devicePixelRatio();
      const QPoint topLeft(client.left() + (client.width() - size.width()) / 2,
                           client.top() + (client.height() - size.height()) / 2);
      painter.drawPixmap(topLeft, bitmap_);
    }
    painter.translate(client.topLeft());
    for (const Overlay &overlay : overlays_) {
      painter.setPen(overlay.pen);
      painter.drawPolyline(overlay.points.constData(), overlay.points.size());
    }
  }
  // The border, unless only the area inside it is painted (a new frame).
  if (!contentsRect().contains(event->rect())) QFrame::paintEvent(event);
}

void PictureControl::resizeEvent(QResizeEvent *event) {
  clientWidth_ = contentsRect().width();
  clientHeight_ = contentsRect().height();
  QFrame::resizeEvent(event);
}

void PictureControl::paintFrame(QPainter &painter, const QRect &client) {
  if (frameMode_ == VEXO_RENDER_STRETCH && !stretched_.isNull() &&
      stretched_.size() == client.size()) {
    painter.drawImage(client.topLeft(), stretched_);
    return;
  }
  switch (frameMode_) {
    case VEXO_RENDER_NORMAL:
      painter.drawImage(client.topLeft(), frame_);
      break;
    case VEXO_RENDER_FIT_TO_WINDOW: {
      const QSize fitted = frame_.size().scaled(client.size(), Qt::KeepAspectRatio);
      const QRect target(client.left() + (client.width() - fitted.width()) / 2,
                         client.top() + (client.height() - fitted.height()) / 2, fitted.width(),
                         fitted.height());
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(target, frame_);
      break;
    }
    default:                                 // VEXO_RENDER_STRETCH
      if (frame_.size() == client.size()) {  // already the client's size: a plain copy
        painter.drawImage(client.topLeft(), frame_);
        break;
      }
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(client, frame_);
      break;
  }
}

}  // namespace vexo_dlg
