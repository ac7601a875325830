// area_mean.cpp - shrinking a 32-bit frame by area mean.
//
// A camera scan cell shows a whole 1.3 MP (or larger) frame in a few
// hundred pixels, eight cameras at a time on few cores, so the shrink reads
// each frame once and does as little as it can per byte read: the rows under
// one picture row are added byte by byte into 16-bit column sums, row after
// row as they lie in memory, four or eight pixels a step (SSE2, or AVX2
// where the processor has it); then the columns under each picture pixel
// are added and each mean is rounded by a product kept per area size.
#include "area_mean.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vexo_dlg {

namespace {

// 255 x 256 still fits a 16-bit column sum.
constexpr int kRowsPerRun = 256;

// Writes into `sums` (four 16-bit sums a pixel: B, G, R, unused) the sums of
// `rowCount` rows (at most kRowsPerRun, `pitch` bytes apart, the first at
// `first`) for the pixels from `from` to `to`.
void sumRowsScalar(const uint8_t *first, ptrdiff_t pitch, int rowCount, int from, int to,
                   uint16_t *sums) {
  for (int x = from; x < to; ++x) {
    unsigned b = 0, g = 0, r = 0;
    const uint8_t *p = first + ptrdiff_t(x) * 4;
    for (int row = 0; row < rowCount; ++row, p += pitch) b += p[0], g += p[1], r += p[2];
    uint16_t *sum = sums + size_t(x) * 4;
    sum[0] = uint16_t(b), sum[1] = uint16_t(g), sum[2] = uint16_t(r), sum[3] = 0;
  }
}

#if defined(__SSE2__)
// As sumRowsScalar, four pixels a step; returns where it stopped. The rows
// are read one after the other, as they lie in memory, and added into the
// sums, which stay in the first level cache (a 5000-pixel row's take 40 KB).
int sumRowsSse2(const uint8_t *first, ptrdiff_t pitch, int rowCount, int from, int to,
                uint16_t *sums) {
  const __m128i zero = _mm_setzero_si128();
  const int end = from + (to - from) / 4 * 4;
  for (int row = 0; row < rowCount; ++row) {
    const uint8_t *in = first + ptrdiff_t(row) * pitch;
    for (int x = from; x < end; x += 4) {
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x * 4));
      __m128i *sum = reinterpret_cast<__m128i *>(sums + size_t(x) * 4);
      __m128i low = _mm_unpacklo_epi8(pixels, zero), high = _mm_unpackhi_epi8(pixels, zero);
      if (row > 0) {
        low = _mm_add_epi16(low, _mm_loadu_si128(sum));
        high = _mm_add_epi16(high, _mm_loadu_si128(sum + 1));
      }
      _mm_storeu_si128(sum, low);
      _mm_storeu_si128(sum + 1, high);
    }
  }
  return end;
}

// As sumRowsSse2, eight pixels a step.
__attribute__((target("avx2"))) int sumRowsAvx2(const uint8_t *first, ptrdiff_t pitch, int rowCount,
                                                int from, int to, uint16_t *sums) {
  const int end = from + (to - from) / 8 * 8;
  for (int row = 0; row < rowCount; ++row) {
    const uint8_t *in = first + ptrdiff_t(row) * pitch;
    for (int x = from; x < end; x += 8) {
      const uint8_t *pixels = in + x * 4;
      __m256i *sum = reinterpret_cast<__m256i *>(sums + size_t(x) * 4);
      __m256i low =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels)));
      __m256i high =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + 16)));
      if (row > 0) {
        low = _mm256_add_epi16(low, _mm256_loadu_si256(sum));
        high = _mm256_add_epi16(high, _mm256_loadu_si256(sum + 1));
      }
      _mm256_storeu_si256(sum, low);
      _mm256_storeu_si256(sum + 1, high);
    }
  }
  return end;
}
#endif

void sumRows(const uint8_t *first, ptrdiff_t pitch, int rowCount, int width, uint16_t *sums) {
  int x = 0;
#if defined(__SSE2__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) x = sumRowsAvx2(first, pitch, rowCount, x, width, sums);
  x = sumRowsSse2(first, pitch, rowCount, x, width, sums);
#endif
  sumRowsScalar(first, pitch, rowCount, x, width, sums);
}

// Adds the column sums under each picture pixel (columns[i] to
// columns[i + 1]) to its totals (four a pixel, as the column sums).
void addColumns(const uint16_t *sums, const std::vector<int> &columns, uint64_t *totals) {
  const size_t w = columns.size() - 1;
  for (size_t i = 0; i < w; ++i, totals += 4) {
    int sx = columns[i];
    const int end = columns[i + 1];
#if defined(__SSE2__)
    // 65536 column sums of 255 x 256 rows still fit 32 bits.
    const __m128i zero = _mm_setzero_si128();
    while (sx < end) {
      const int stop = std::min(end, sx + 65536);
      __m128i total = zero;
      for (; sx < stop; ++sx) {
        const __m128i column =
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(sums + size_t(sx) * 4));
        total = _mm_add_epi32(total, _mm_unpacklo_epi16(column, zero));
      }
      alignas(16) uint32_t lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i *>(lanes), total);
      for (int c = 0; c < 3; ++c) totals[c] += lanes[c];
    }
#else
    for (; sx < end; ++sx)
      for (int c = 0; c < 3; ++c) totals[c] += sums[size_t(sx) * 4 + size_t(c)];
#endif
  }
}

// Rounding by an integer product: for an area of n <= kExactArea pixels,
// (sum + n / 2) * ceil(2^31 / n) >> 31 is (sum + n / 2) / n exactly, since
// sum + n / 2 < 2^19 and the product's excess, under 2^19 / 2^31, stays
// below the smallest fraction the quotient can have (1 / n).
constexpr int kExactArea = 2048;
constexpr int kRoundingShift = 31;

// What rounding a picture pixel's mean needs, per area size.
struct Area {
  uint32_t half = 0;        // n / 2
  uint32_t multiplier = 0;  // ceil(2^31 / n), for n <= kExactArea
  double inverse = 0.0;     // 1 / n
};

Area areaOf(int64_t pixels) {
  Area area;
  area.half = uint32_t(pixels / 2);
  if (pixels <= kExactArea)
    area.multiplier = uint32_t(((int64_t(1) << kRoundingShift) + pixels - 1) / pixels);
  area.inverse = 1.0 / double(pixels);
  return area;
}

// The rounded mean of `sum` over an area of any size, as a product with
// 1 / n: a row takes three divisions a pixel otherwise. The quotient is at
// most 255 and its fraction, unless 0, at least 1 / n, so a product that
// misses it by far less cannot fall to the integer below.
int roundedMean(uint64_t sum, const Area &area) {
  return int(double(sum + area.half) * area.inverse + 1e-9);
}

#if defined(__SSE2__)
// One picture row from its column sums (one run of rows), each pixel's area
// at most kExactArea pixels: the columns under a picture pixel added in one
// register and its three means rounded by integer products.
void meanRowExact(const uint16_t *sums, const std::vector<int> &columns, const Area *areas,
                  QRgb *out) {
  const __m128i zero = _mm_setzero_si128();
  const size_t w = columns.size() - 1;
  for (size_t i = 0; i < w; ++i) {
    __m128i total = zero;
    for (int sx = columns[i]; sx < columns[i + 1]; ++sx) {
      const __m128i column =
          _mm_loadl_epi64(reinterpret_cast<const __m128i *>(sums + size_t(sx) * 4));
      total = _mm_add_epi32(total, _mm_unpacklo_epi16(column, zero));
    }
    total = _mm_add_epi32(total, _mm_set1_epi32(int(areas[i].half)));
    const __m128i multiplier = _mm_set1_epi32(int(areas[i].multiplier));
    // Lanes 0 and 2, then 1 and 3, multiplied into 64 bits and shifted back.
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(total, multiplier), kRoundingShift);
    const __m128i odd =
        _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(total, 32), multiplier), kRoundingShift);
    const __m128i means = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(means, zero), zero);
    out[i] = uint32_t(_mm_cvtsi128_si32(bytes)) | 0xFF000000u;
  }
}
#endif

}  // namespace

QImage areaMean(const uint8_t *bgrx, int width, int height, int pitch, const QSize &size,
                QImage reuse) {
  const int w = size.width(), h = size.height();
  if (!bgrx || w <= 0 || h <= 0 || w > width || h > height || int64_t(pitch) < int64_t(width) * 4)
    return QImage();
  QImage picture;
  if (reuse.size() == size && reuse.format() == QImage::Format_RGB32 && reuse.isDetached())
    picture = std::move(reuse);
  else
    picture = QImage(w, h, QImage::Format_RGB32);
  if (picture.isNull()) return picture;
  std::vector<int> columns(size_t(w) + 1), rows(size_t(h) + 1);
  for (int i = 0; i <= w; ++i) columns[size_t(i)] = int(int64_t(i) * width / w);
  for (int i = 0; i <= h; ++i) rows[size_t(i)] = int(int64_t(i) * height / h);
  // A picture row covers the fewest rows or one more; its areas, per column.
  const int fewestRows = height / h;
  int widestColumns = 0;
  std::vector<Area> areas(size_t(w) * 2);
  for (int extra = 0; extra < 2; ++extra) {
    for (int x = 0; x < w; ++x) {
      const int columnCount = columns[size_t(x) + 1] - columns[size_t(x)];
      widestColumns = std::max(widestColumns, columnCount);
      areas[size_t(extra) * size_t(w) + size_t(x)] =
          areaOf(int64_t(fewestRows + extra) * columnCount);
    }
  }
  std::vector<uint16_t> columnSums(size_t(width) * 4);
#if defined(__SSE2__)
  const bool exact =
      fewestRows + 1 <= kRowsPerRun && int64_t(fewestRows + 1) * widestColumns <= kExactArea;
#else
  const bool exact = false;
#endif
  std::vector<uint64_t> totals(exact ? 0 : size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    const int rowCount = rows[size_t(y) + 1] - rows[size_t(y)];
    const Area *rowAreas = areas.data() + size_t(rowCount - fewestRows) * size_t(w);
    QRgb *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
#if defined(__SSE2__)
    if (exact) {
      sumRows(bgrx + size_t(rows[size_t(y)]) * size_t(pitch), pitch, rowCount, width,
              columnSums.data());
      meanRowExact(columnSums.data(), columns, rowAreas, out);
      continue;
    }
#endif
    std::fill(totals.begin(), totals.end(), 0u);
    for (int first = rows[size_t(y)]; first < rows[size_t(y) + 1]; first += kRowsPerRun) {
      const int count = std::min(rows[size_t(y) + 1] - first, kRowsPerRun);
      sumRows(bgrx + size_t(first) * size_t(pitch), pitch, count, width, columnSums.data());
      addColumns(columnSums.data(), columns, totals.data());
    }
    const uint64_t *total = totals.data();
    for (int x = 0; x < w; ++x, total += 4) {
      const Area &area = rowAreas[x];
      out[x] = qRgb(roundedMean(total[2], area), roundedMean(total[1], area),
                    roundedMean(total[0], area));
    }
  }
  return picture;
}

}  // namespace vexo_dlg
