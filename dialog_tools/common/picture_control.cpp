// picture_control.cpp - static picture that the camera library draws into.
#include "picture_control.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "posted_message.h"

namespace vexo_dlg {

namespace {

// Adds `count` pixels (0x00RRGGBB) to the column sums: red and blue to
// `redBlue` (red in the high half), green to `green` (at its place).
void addRow(const uint32_t *in, int count, uint32_t *redBlue, uint32_t *green) {
  int x = 0;
#if defined(__SSE2__)
  // Four pixels a step (the compiler's own vector code needs -O3 here).
  const __m128i redBlueMask = _mm_set1_epi32(0x00FF00FF), greenMask = _mm_set1_epi32(0x0000FF00);
  for (; x + 4 <= count; x += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x));
    __m128i *rb = reinterpret_cast<__m128i *>(redBlue + x);
    __m128i *g = reinterpret_cast<__m128i *>(green + x);
    _mm_storeu_si128(rb, _mm_add_epi32(_mm_loadu_si128(rb), _mm_and_si128(pixels, redBlueMask)));
    _mm_storeu_si128(g, _mm_add_epi32(_mm_loadu_si128(g), _mm_and_si128(pixels, greenMask)));
  }
#endif
  for (; x < count; ++x) {
    redBlue[x] += in[x] & 0x00FF00FFu;
    green[x] += in[x] & 0x0000FF00u;
  }
}

// A picture of `size`, made from width x height 32-bit pixels (rows `pitch`
// bytes apart) that are larger in both directions: each pixel the mean of the
// pixels its area covers. Plain loops on the calling thread (Qt's smooth
// scaling would hand parts of the work to its own thread pool), reading the
// pixels once, in place.
//
// The rows under one picture row are first added column by column, red and
// blue side by side in one word and green in another (addRow, four pixels a
// step); up to 256 rows add up without one field running into the next. Then
// the columns under each picture pixel are added.
QImage areaMean(const uint8_t *bgrx, int width, int height, int pitch, const QSize &size) {
  constexpr int kRowsPerRun = 256;
  const int w = size.width(), h = size.height();
  QImage picture(w, h, QImage::Format_RGB32);
  if (picture.isNull()) return picture;
  std::vector<int> columns(size_t(w) + 1), rows(size_t(h) + 1);
  for (int i = 0; i <= w; ++i) columns[size_t(i)] = int(int64_t(i) * width / w);
  for (int i = 0; i <= h; ++i) rows[size_t(i)] = int(int64_t(i) * height / h);
  std::vector<uint32_t> redBlue(static_cast<size_t>(width)), green(static_cast<size_t>(width));
  std::vector<uint32_t> sums(size_t(w) * 3);
  std::vector<double> inverse(static_cast<size_t>(w));  // 1 / pixels under each picture pixel
  int inverseRowCount = -1;                             // the row count `inverse` is for
  for (int y = 0; y < h; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int first = rows[size_t(y)]; first < rows[size_t(y) + 1]; first += kRowsPerRun) {
      const int last = std::min(rows[size_t(y) + 1], first + kRowsPerRun);
      std::fill(redBlue.begin(), redBlue.end(), 0u);
      std::fill(green.begin(), green.end(), 0u);
      for (int sy = first; sy < last; ++sy)
        addRow(reinterpret_cast<const uint32_t *>(bgrx + size_t(sy) * size_t(pitch)), width,
               redBlue.data(), green.data());
      uint32_t *sum = sums.data();
      for (int x = 0; x < w; ++x, sum += 3) {
        for (int sx = columns[size_t(x)]; sx < columns[size_t(x) + 1]; ++sx) {
          sum[0] += redBlue[size_t(sx)] >> 16;
          sum[1] += green[size_t(sx)] >> 8;
          sum[2] += redBlue[size_t(sx)] & 0xFFFFu;
        }
      }
    }
    // Each mean rounded, (sum + n / 2) / n, as a product with 1 / n: a
    // picture row takes three divisions a pixel otherwise. The quotient is
    // at most 255 and its fraction, unless 0, at least 1 / n, so a product
    // that misses it by far less cannot fall to the integer below.
    const int rowCount = rows[size_t(y) + 1] - rows[size_t(y)];
    if (rowCount != inverseRowCount) {
      for (int x = 0; x < w; ++x)
        inverse[size_t(x)] =
            1.0 / (double(rowCount) * (columns[size_t(x) + 1] - columns[size_t(x)]));
      inverseRowCount = rowCount;
    }
    QRgb *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
    const uint32_t *sum = sums.data();
    for (int x = 0; x < w; ++x, sum += 3) {
      const uint32_t half =
          uint32_t(rowCount) * uint32_t(columns[size_t(x) + 1] - columns[size_t(x)]) / 2;
      const double scale = inverse[size_t(x)];
      auto mean = [half, scale](uint32_t total) {
        return int(double(total + half) * scale + 1e-9);
      };
      out[x] = qRgb(mean(sum[0]), mean(sum[1]), mean(sum[2]));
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
  frameSize_ = QSize();
  overlays_.clear();
  update();
}

void PictureControl::showFrame(const QImage &frame, int mode) {
  showFrameOfSize(frame, mode, frame.size());
}

void PictureControl::showFrameOfSize(const QImage &frame, int mode, const QSize &drawnSize) {
  frame_ = frame;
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
    picture = areaMean(bgrx, width, height, pitch, client);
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
