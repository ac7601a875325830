// displayscaler.cpp - the display's scaling thread and its area-mean
// downscaling.
#include "displayscaler.h"

#include <QtGlobal>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Picture height for `width`, as QImage::scaledToWidth rounds it.
int heightFor(const QSize &frame, int width) {
  return qMax(1, qRound(double(frame.height()) * width / frame.width()));
}

// The half-open frame ranges [begin[i], begin[i + 1]) that the picture's
// `to` pixels cover along a frame of `from` pixels (to <= from).
std::vector<int> spans(int from, int to) {
  std::vector<int> begin(size_t(to) + 1);
  for (int i = 0; i <= to; ++i) begin[size_t(i)] = int(int64_t(i) * from / to);
  return begin;
}

// Every picture pixel is the rounded mean of the frame pixels in its area.
// One pass over the frame: each row adds into per-column sums, and a
// picture row is written when its last frame row is added.
QImage areaMean(const QImage &rgb, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  if (picture.isNull()) return picture;
  const std::vector<int> columns = spans(rgb.width(), width);
  const std::vector<int> rows = spans(rgb.height(), height);
  std::vector<uint32_t> sums(size_t(width) * 3);
  // Reciprocals of the pixel counts (16.16 fixed point is exact enough for
  // counts up to 2^16 with 8-bit values: the error stays below half a level).
  const int maxColumns = columns[1] - columns[0] + 1, maxRows = rows[1] - rows[0] + 1;
  std::vector<uint64_t> reciprocal(size_t(maxColumns + 1) * size_t(maxRows + 1) + 1);
  for (size_t n = 1; n < reciprocal.size(); ++n) reciprocal[n] = ((uint64_t(1) << 32) + n - 1) / n;
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int sy = rows[size_t(y)]; sy < rows[size_t(y) + 1]; ++sy) {
      const uchar *in = rgb.constScanLine(sy);
      uint32_t *sum = sums.data();
      for (int x = 0; x < width; ++x, sum += 3) {
        uint32_t r = 0, g = 0, b = 0;
        const uchar *p = in + 3 * columns[size_t(x)];
        const uchar *end = in + 3 * columns[size_t(x) + 1];
        for (; p < end; p += 3) r += p[0], g += p[1], b += p[2];
        sum[0] += r, sum[1] += g, sum[2] += b;
      }
    }
    const int rowCount = rows[size_t(y) + 1] - rows[size_t(y)];
    QRgb *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
    const uint32_t *sum = sums.data();
    for (int x = 0; x < width; ++x, sum += 3) {
      const size_t count = size_t(rowCount) * size_t(columns[size_t(x) + 1] - columns[size_t(x)]);
      const uint64_t inv = reciprocal[count];
      const uint64_t half = uint64_t(1) << 31;
      out[x] = qRgb(int((sum[0] * inv + half) >> 32), int((sum[1] * inv + half) >> 32),
                    int((sum[2] * inv + half) >> 32));
    }
  }
  return picture;
}

}  // namespace

DisplayScaler::DisplayScaler(Delivery deliver)
    : m_deliver(std::move(deliver)), m_thread([this] { run(); }) {}

DisplayScaler::~DisplayScaler() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_pending.reset();
  }
  m_wake.notify_all();
  m_thread.join();
}

void DisplayScaler::submit(QSharedPointer<QImage> frame, int width) {
  if (!frame || frame->isNull() || width <= 0) return;
  QSharedPointer<QImage> replaced;  // released outside the lock
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stop) return;
    replaced = std::exchange(m_pending, std::move(frame));
    m_pendingWidth = width;
  }
  m_wake.notify_one();
}

void DisplayScaler::run() {
  for (;;) {
    QSharedPointer<QImage> frame;
    int width = 0;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stop || m_pending; });
      if (m_stop) return;
      frame = std::move(m_pending);
      m_pending.reset();
      width = m_pendingWidth;
    }
    QImage picture = scaleToWidth(*frame, width);
    for (const QString &key : frame->textKeys()) picture.setText(key, frame->text(key));
    frame.reset();  // the camera's frame goes back before the picture is shown
    if (!picture.isNull()) m_deliver(std::move(picture));
  }
}

QImage DisplayScaler::scaleToWidth(const QImage &frame, int width) {
  if (frame.isNull() || width <= 0) return QImage();
  const int height = heightFor(frame.size(), width);
  if (width >= frame.width() && height >= frame.height()) {
    // 1:1 and zoom-in stay exact: every frame pixel becomes a block.
    const QImage rgb32 = frame.convertToFormat(QImage::Format_RGB32);
    if (width == frame.width() && height == frame.height()) return rgb32;
    return rgb32.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  if (width > frame.width() || height > frame.height()) {
    // One side grows (a rounding of the height): nearest pixel, as zoom-in.
    return frame.convertToFormat(QImage::Format_RGB32)
        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  if (frame.format() == QImage::Format_RGB888) return areaMean(frame, width, height);
  return areaMean(frame.convertToFormat(QImage::Format_RGB888), width, height);
}
