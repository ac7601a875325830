// picture_control.cpp - static picture that the camera library draws into.
#include "picture_control.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <utility>

#include "area_mean.h"
#include "posted_message.h"

namespace vexo_dlg {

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
  frameSize_ = QSize();
  overlays_.clear();
  update();
}

void PictureControl::showFrame(const QImage &frame, int mode) {
  showFrameOfSize(frame, mode, frame.size());
}

void PictureControl::showFrameOfSize(const QImage &frame, int mode, const QSize &drawnSize) {
  QImage previous = std::exchange(frame_, frame);
  if (previous.size() == contentsRect().size()) {
    std::lock_guard<std::mutex> lock(spareMutex_);
    sparePicture_ = std::move(previous);
  }
  frameSize_ = drawnSize;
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
  // The lines lie inside the border, which stays as it is.
  if (isVisible()) repaint(contentsRect());
}

void PictureControl::drawCallback(void *context, const uint8_t *bgrx, int32_t width, int32_t height,
                                  int32_t pitch, int32_t mode) {
  auto *self = static_cast<PictureControl *>(context);
  if (!self || !bgrx || width <= 0 || height <= 0 || pitch < width * 4) return;
  const QSize drawn(width, height);
  if (QThread::currentThread() == self->thread()) {
    // The library's memory is only valid during the call: keep a copy.
    self->showFrame(QImage(bgrx, width, height, pitch, QImage::Format_RGB32).copy(), mode);
    return;
  }
  // Scaled here, so that the control's thread (the GUI thread) only copies
  // the picture to the screen when it paints. A frame shrunk to the client
  // area is made straight from the library's memory and kept in place of
  // the frame, which is not copied at all.
  const QSize client(self->clientWidth_.load(), self->clientHeight_.load());
  QImage picture;
  if (mode == VEXO_RENDER_STRETCH && !client.isEmpty() && client.width() < width &&
      client.height() < height) {
    QImage spare;
    {
      std::lock_guard<std::mutex> lock(self->spareMutex_);
      spare = std::move(self->sparePicture_);
    }
    picture = areaMean(bgrx, width, height, pitch, client, std::move(spare));
  } else {
    picture = QImage(bgrx, width, height, pitch, QImage::Format_RGB32).copy();
  }
  QMetaObject::invokeMethod(
      self, [self, picture, mode, drawn] { self->showFrameOfSize(picture, mode, drawn); },
      Qt::QueuedConnection);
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
