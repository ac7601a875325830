// setpreviewtap.cpp - sampling a frame into a set preview, and the per-set
// period.
#include "setpreviewtap.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Samples taken along each side of a picture pixel's area: 2 × 2 points give
// a picture close to the area mean and figures over ~75 000 pixels of any
// frame, for a small part of what a copy of the frame costs.
constexpr int kSamplesPerSide = 2;
static_assert(kSamplesPerSide == 2, "the mean of a pixel's samples is taken by a shift");

// The frame positions sampled for picture pixel `index` of `count` along a
// frame side of `length` pixels: up to kSamplesPerSide points spread evenly
// over the pixel's area (every point when the area is smaller).
int samplePositions(int index, int count, int length, int *positions) {
  const int begin = int(int64_t(index) * length / count);
  const int end = qMax(begin + 1, int(int64_t(index + 1) * length / count));
  const int span = end - begin;
  const int n = qMin(span, kSamplesPerSide);
  for (int k = 0; k < n; ++k) positions[k] = begin + int((int64_t(2 * k + 1) * span) / (2 * n));
  return n;
}

struct Sums {
  uint64_t samples = 0, saturated = 0, black = 0, luma = 0;
};

// Fills `picture` with the mean of each pixel's samples of a frame of
// `BytesPerPixel` 1 (grey) or 3 (RGB), and sums the figures over all samples.
template <int BytesPerPixel>
Sums samplePicture(const uchar *memory, int width, int height, int pitch, QImage *picture) {
  const int pictureWidth = picture->width(), pictureHeight = picture->height();
  std::vector<int> columns(size_t(pictureWidth) * kSamplesPerSide);
  std::vector<int> columnCounts(static_cast<size_t>(pictureWidth));
  for (int x = 0; x < pictureWidth; ++x)
    columnCounts[size_t(x)] =
        samplePositions(x, pictureWidth, width, &columns[size_t(x) * kSamplesPerSide]);
  Sums sums;
  int rows[kSamplesPerSide];
  for (int y = 0; y < pictureHeight; ++y) {
    const int rowCount = samplePositions(y, pictureHeight, height, rows);
    QRgb *out = reinterpret_cast<QRgb *>(picture->scanLine(y));
    for (int x = 0; x < pictureWidth; ++x) {
      const int *column = &columns[size_t(x) * kSamplesPerSide];
      const int columnCount = columnCounts[size_t(x)];
      uint32_t r = 0, g = 0, b = 0;
      for (int j = 0; j < rowCount; ++j) {
        const uchar *line = memory + int64_t(rows[j]) * pitch;
        for (int i = 0; i < columnCount; ++i) {
          const uchar *p = line + int64_t(column[i]) * BytesPerPixel;
          const uint32_t red = p[0];
          const uint32_t green = BytesPerPixel == 3 ? p[1] : red;
          const uint32_t blue = BytesPerPixel == 3 ? p[2] : red;
          r += red, g += green, b += blue;
          sums.saturated += (red == 255) | (green == 255) | (blue == 255);
          sums.black += (red | green | blue) == 0;
        }
      }
      // 1, 2 or 4 samples: the mean is a shift (a division per pixel would
      // cost as much as all the sampling).
      const uint32_t n = uint32_t(rowCount * columnCount);
      const int shift = n == 4 ? 2 : n == 2 ? 1 : 0;
      out[x] =
          qRgb(int((r + n / 2) >> shift), int((g + n / 2) >> shift), int((b + n / 2) >> shift));
      sums.samples += n;
      // Rec. 601 luma in 8.8 fixed point (grey keeps its value); it is
      // linear, so the samples' sums give the sum of their lumas.
      sums.luma += 77 * uint64_t(r) + 150 * uint64_t(g) + 29 * uint64_t(b);
    }
  }
  return sums;
}

}  // namespace

SetPreviewTap::SetPreviewTap(Notify notify)
    : m_notify(std::move(notify)), m_clock([] { return std::chrono::steady_clock::now(); }) {}

void SetPreviewTap::setClock(Clock clock) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_clock = std::move(clock);
}

void SetPreviewTap::frameArrived(const VexoImageInfo &info, const char *memory, int width,
                                 int height, int bitsPerPixel, int pitch) {
  const int set = int(info.sequencer_set);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = m_clock();
    if (m_madeOnce[size_t(set)] && now - m_made[size_t(set)] < std::chrono::milliseconds(kPeriodMs))
      return;
    m_made[size_t(set)] = now;
    m_madeOnce[size_t(set)] = true;
  }
  // Sampled outside the lock: takeFresh() on the GUI thread never waits for it.
  Preview preview =
      makePreview(reinterpret_cast<const uchar *>(memory), width, height, bitsPerPixel, pitch);
  if (preview.picture.isNull()) return;
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    first = m_fresh.isEmpty();
    m_fresh.insert(set, std::move(preview));
  }
  if (first && m_notify) m_notify();
}

QMap<int, SetPreviewTap::Preview> SetPreviewTap::takeFresh() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::exchange(m_fresh, {});
}

void SetPreviewTap::reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fresh.clear();
  m_madeOnce.fill(false);
}

SetPreviewTap::Preview SetPreviewTap::makePreview(const uchar *memory, int width, int height,
                                                  int bitsPerPixel, int pitch) {
  Preview preview;
  const int bytesPerPixel = bitsPerPixel / 8;
  if (!memory || width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 24) ||
      pitch < width * bytesPerPixel)
    return preview;
  // The picture fits kPictureWidth × kPictureHeight with the frame's aspect
  // ratio, and is never larger than the frame.
  const double scale =
      qMin(1.0, qMin(double(kPictureWidth) / width, double(kPictureHeight) / height));
  const int pictureWidth = qBound(1, qRound(width * scale), width);
  const int pictureHeight = qBound(1, qRound(height * scale), height);
  QImage picture(pictureWidth, pictureHeight, QImage::Format_RGB32);
  if (picture.isNull()) return preview;
  const Sums sums = bytesPerPixel == 3 ? samplePicture<3>(memory, width, height, pitch, &picture)
                                       : samplePicture<1>(memory, width, height, pitch, &picture);
  preview.picture = std::move(picture);
  preview.meanBrightness = double(sums.luma) / 256.0 / double(sums.samples);
  preview.saturatedShare = double(sums.saturated) / double(sums.samples);
  preview.blackShare = double(sums.black) / double(sums.samples);
  return preview;
}
