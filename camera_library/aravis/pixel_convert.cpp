// pixel_convert.cpp - frame conversions of the Aravis backend.
//
// Bayer mosaics are demosaiced per 2 x 2 cell: the four pixels of a cell
// share its red, its blue and the mean of its two greens. That keeps the
// full resolution, costs a few operations per pixel, and is what a preview
// and a pixel readout need.
#include "pixel_convert.h"

#include <immintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vexo_api.h"

namespace vexo_arv {

namespace {

// Where red and blue sit in a 2 x 2 Bayer cell: (row, column) of each.
struct BayerLayout {
  int redRow, redColumn, blueRow, blueColumn;
};

BayerLayout bayerLayout(uint32_t format) {
  switch (format) {
    case kBayerRG8:
      return {0, 0, 1, 1};
    case kBayerBG8:
      return {1, 1, 0, 0};
    case kBayerGR8:
      return {0, 1, 1, 0};
    default:  // kBayerGB8
      return {1, 0, 0, 1};
  }
}

inline uint8_t luma(int r, int g, int b) {
  return static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
}

// Output byte order of the RGB modes: offsets of red, green, blue and the
// pixel size.
struct RgbOrder {
  int r, g, b, size;
};

bool rgbOrder(int32_t mode, RgbOrder *order) {
  switch (mode) {
    case VEXO_CM_BGR8_PACKED:
      *order = {2, 1, 0, 3};
      return true;
    case VEXO_CM_RGB8_PACKED:
      *order = {0, 1, 2, 3};
      return true;
    case VEXO_CM_RGBA8_PACKED:
      *order = {2, 1, 0, 4};
      return true;
    default:
      return false;
  }
}

// The bytes of two equal pixels of an RGB mode, in one 64-bit word (little
// endian): stored whole, its bytes past the pair are overwritten by the next
// pair or lie in the row's remaining room.
template <int R, int G, int B, int Size>
inline uint64_t pixelPair(uint32_t r, uint32_t g, uint32_t b) {
  const uint64_t one = static_cast<uint64_t>(r) << (8 * R) | static_cast<uint64_t>(g) << (8 * G) |
                       static_cast<uint64_t>(b) << (8 * B);
  return one | one << (8 * Size);
}

// Shuffle masks of the SSSE3 demosaic for one mosaic layout and one output
// byte order. Sixteen mosaic bytes of the red row and of the blue row (eight
// cells) are shuffled into [8 reds | 8 greens of the red row] and [8 blues |
// 8 greens of the blue row]; their byte-wise rounded mean (pavgb, exactly
// (a + b + 1) >> 1) holds the cells' greens in its upper half, and their low
// halves side by side hold [8 reds | 8 blues]. Each 16-byte output vector is
// then one shuffle of the reds and blues or'ed with one of the greens (an
// index with the top bit set yields 0, the fourth byte of 32-bit pixels).
struct DemosaicMasks {
  __m128i redRow, blueRow;
  __m128i fromRedBlue[4], fromGreen[4];
};

__m128i bytesOf(const int8_t (&b)[16]) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
}

template <int R, int G, int B, int Size>
DemosaicMasks demosaicMasks(const BayerLayout &l) {
  DemosaicMasks m{};
  int8_t redRow[16], blueRow[16];
  for (int i = 0; i < 8; ++i) {
    redRow[i] = static_cast<int8_t>(2 * i + l.redColumn);
    redRow[8 + i] = static_cast<int8_t>(2 * i + 1 - l.redColumn);
    blueRow[i] = static_cast<int8_t>(2 * i + l.blueColumn);
    blueRow[8 + i] = static_cast<int8_t>(2 * i + 1 - l.blueColumn);
  }
  m.redRow = bytesOf(redRow);
  m.blueRow = bytesOf(blueRow);
  for (int v = 0; v < Size; ++v) {
    int8_t fromRedBlue[16], fromGreen[16];
    for (int i = 0; i < 16; ++i) {
      const int byte = 16 * v + i, channel = byte % Size, cell = byte / Size / 2;
      fromRedBlue[i] = static_cast<int8_t>(channel == R ? cell : channel == B ? 8 + cell : -1);
      fromGreen[i] = static_cast<int8_t>(channel == G ? 8 + cell : -1);
    }
    m.fromRedBlue[v] = bytesOf(fromRedBlue);
    m.fromGreen[v] = bytesOf(fromGreen);
  }
  return m;
}

// Eight cells (16 mosaic bytes of each row, from the cell's first column)
// into sixteen pixels of both output rows, written from the same registers.
// Streaming stores need 16-byte aligned outputs.
template <int Size, bool Streaming>
__attribute__((target("ssse3"), always_inline)) inline void demosaicBlock(const uint8_t *redRow,
                                                                          const uint8_t *blueRow,
                                                                          const DemosaicMasks &m,
                                                                          uint8_t *out0,
                                                                          uint8_t *out1) {
  const __m128i red =
      _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(redRow)), m.redRow);
  const __m128i blue =
      _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(blueRow)), m.blueRow);
  const __m128i redBlue = _mm_unpacklo_epi64(red, blue);
  const __m128i green = _mm_avg_epu8(red, blue);
  for (int v = 0; v < Size; ++v) {
    const __m128i o = _mm_or_si128(_mm_shuffle_epi8(redBlue, m.fromRedBlue[v]),
                                   _mm_shuffle_epi8(green, m.fromGreen[v]));
    __m128i *d0 = reinterpret_cast<__m128i *>(out0) + v;
    __m128i *d1 = out1 ? reinterpret_cast<__m128i *>(out1) + v : nullptr;
    if (Streaming) {
      _mm_stream_si128(d0, o);
      if (d1) _mm_stream_si128(d1, o);
    } else {
      _mm_storeu_si128(d0, o);
      if (d1) _mm_storeu_si128(d1, o);
    }
  }
}

// Cells [from, cells) of a row pair, eight at a time while eight remain;
// returns the first cell left for the caller. The rows start at their first
// cell (column 0); out1 is null for a last row without partner.
template <int Size, bool Streaming>
__attribute__((target("ssse3"))) int demosaicCellsSsse3(const uint8_t *redRow,
                                                        const uint8_t *blueRow,
                                                        const DemosaicMasks &m, uint8_t *out0,
                                                        uint8_t *out1, int from, int cells) {
  int c = from;
  for (; c + 8 <= cells; c += 8)
    demosaicBlock<Size, Streaming>(redRow + 2 * c, blueRow + 2 * c, m, out0 + 2 * c * Size,
                                   out1 ? out1 + 2 * c * Size : nullptr);
  return c;
}

// Frames at least this large go out with streaming stores: the size of the
// last-level cache, which the frame would only flush, and at most 16 MB.
// Virtual machines report their host's whole cache (hundreds of MB), of
// which a guest's core sees a small part; without the cap a 20 MP frame
// was written through the cache there, reading every line before writing
// it, at 1.5 times a copy's cost.
size_t streamingThreshold() {
  static const size_t threshold = [] {
    const long cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
    return static_cast<size_t>(cache > 0 ? std::min(cache, 16L << 20) : 8L << 20);
  }();
  return threshold;
}

// Demosaics per 2 x 2 cell into an RGB mode with bytes R, G, B of Size:
// eight cells at a time with SSSE3 where the CPU has them and `simd` allows,
// cell by cell elsewhere and at the end of a row.
template <int R, int G, int B, int Size>
void bayerToRgb(const uint8_t *src, int width, int height, int srcStride, uint32_t format,
                uint8_t *dst, int outWidth, int outHeight, int dstPitch, bool simd) {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  simd = simd && ssse3;
  const bool streaming = simd &&
                         static_cast<size_t>(dstPitch) * outHeight >= streamingThreshold() &&
                         dstPitch % 16 == 0;
  const BayerLayout l = bayerLayout(format);
  const DemosaicMasks masks = simd ? demosaicMasks<R, G, B, Size>(l) : DemosaicMasks{};
  const int greenColumnOnRedRow = 1 - l.redColumn;
  const int greenColumnOnBlueRow = 1 - l.blueColumn;
  const int cells = outWidth / 2;
  // The last cell of a row is stored exactly; the others may spill 2 (24-bit)
  // bytes into the next cell, which writes them again.
  const int wholeCells = Size == 4 ? cells : cells - 1;
  bool streamed = false;
  for (int y = 0; y < outHeight; y += 2) {
    // A last odd row reuses the row above it as its cell partner.
    const int row0 = std::min(y, height - 1) & ~1;
    const int row1 = std::min(row0 + 1, height - 1);
    const uint8_t *top = src + static_cast<size_t>(row0) * srcStride;
    const uint8_t *bottom = src + static_cast<size_t>(row1) * srcStride;
    const uint8_t *redRowStart = l.redRow == 0 ? top : bottom;
    const uint8_t *blueRowStart = l.blueRow == 0 ? top : bottom;
    const uint8_t *redRow = redRowStart + l.redColumn;
    const uint8_t *blueRow = blueRowStart + l.blueColumn;
    const uint8_t *greenA = redRowStart + greenColumnOnRedRow;
    const uint8_t *greenB = blueRowStart + greenColumnOnBlueRow;
    uint8_t *out0 = dst + static_cast<size_t>(y) * dstPitch;
    uint8_t *out1 = y + 1 < outHeight ? out0 + dstPitch : nullptr;
    auto cell = [&](int c) {
      const int x = 2 * c;
      return pixelPair<R, G, B, Size>(redRow[x], (greenA[x] + greenB[x] + 1) >> 1, blueRow[x]);
    };
    int c = 0;
    if (simd) {
      // Streaming stores start at the first cell whose output is 16-byte
      // aligned (both rows alike, the pitch being a multiple of 16); the
      // cells before it are stored exactly.
      int first = 0;
      if (streaming)
        while (first < 8 && (reinterpret_cast<uintptr_t>(out0 + 2 * first * Size) & 15) != 0)
          ++first;
      if (streaming && first < 8 && first + 8 <= cells) {
        for (; c < first; ++c) {
          const uint64_t v = cell(c);
          std::memcpy(out0 + 2 * c * Size, &v, 2 * Size);
          if (out1) std::memcpy(out1 + 2 * c * Size, &v, 2 * Size);
        }
        c = demosaicCellsSsse3<Size, true>(redRowStart, blueRowStart, masks, out0, out1, c, cells);
        streamed = true;
      } else {
        c = demosaicCellsSsse3<Size, false>(redRowStart, blueRowStart, masks, out0, out1, 0, cells);
      }
    }
    if (out1) {
      for (; c < wholeCells; ++c) {
        const uint64_t v = cell(c);
        std::memcpy(out0 + 2 * c * Size, &v, 8);
        std::memcpy(out1 + 2 * c * Size, &v, 8);
      }
    } else {
      for (; c < wholeCells; ++c) {
        const uint64_t v = cell(c);
        std::memcpy(out0 + 2 * c * Size, &v, 8);
      }
    }
    for (; c < cells; ++c) {
      const uint64_t v = cell(c);
      std::memcpy(out0 + 2 * c * Size, &v, 2 * Size);
      if (out1) std::memcpy(out1 + 2 * c * Size, &v, 2 * Size);
    }
    if (outWidth % 2 == 1) {
      // The last column of an odd width: its cell lies to the left.
      const int x = outWidth - 1;
      const int cx = std::max(0, std::min(x, width - 2) & ~1);
      const int last = width - 1;
      const uint64_t v = pixelPair<R, G, B, Size>(redRow[std::min(cx, last - l.redColumn)],
                                                  greenA[std::min(cx, last - greenColumnOnRedRow)],
                                                  blueRow[std::min(cx, last - l.blueColumn)]);
      std::memcpy(out0 + x * Size, &v, Size);
      if (out1) std::memcpy(out1 + x * Size, &v, Size);
    }
  }
  if (streamed) _mm_sfence();  // streaming stores are seen before the frame is
}

bool bayerToMode(const uint8_t *src, int width, int height, int srcStride, uint32_t format,
                 uint8_t *dst, int w, int h, int dstPitch, int32_t mode, bool simd) {
  switch (mode) {
    case VEXO_CM_BGR8_PACKED:
      bayerToRgb<2, 1, 0, 3>(src, width, height, srcStride, format, dst, w, h, dstPitch, simd);
      return true;
    case VEXO_CM_RGB8_PACKED:
      bayerToRgb<0, 1, 2, 3>(src, width, height, srcStride, format, dst, w, h, dstPitch, simd);
      return true;
    case VEXO_CM_RGBA8_PACKED:
      bayerToRgb<2, 1, 0, 4>(src, width, height, srcStride, format, dst, w, h, dstPitch, simd);
      return true;
    default:
      return false;
  }
}

// Grey of a cell: the luma of its red, its blue and the exact mean of its
// two greens, rounded once: (77 r + 75 (g1 + g2) + 29 b + 128) >> 8.
inline uint8_t cellGrey(int r, int g1, int g2, int b) {
  return static_cast<uint8_t>((77 * r + 75 * (g1 + g2) + 29 * b + 128) >> 8);
}

// Grey of one row from pixel `from` on: the grey of each pixel's cell.
void bayerRowToGrey(const uint8_t *redRow, const uint8_t *blueRow, const BayerLayout &l, int width,
                    uint8_t *out, int from, int outWidth) {
  for (int x = from; x < outWidth; ++x) {
    const int cx = std::min(x & ~1, std::max(0, width - 2));
    out[x] = cellGrey(redRow[std::min(cx + l.redColumn, width - 1)],
                      redRow[std::min(cx + 1 - l.redColumn, width - 1)],
                      blueRow[std::min(cx + 1 - l.blueColumn, width - 1)],
                      blueRow[std::min(cx + l.blueColumn, width - 1)]);
  }
}

// Constants of the vector grey loops. Each cell's two bytes of a row are a
// pmaddubsw pair (unsigned pixel times signed weight, summed into a signed
// 16-bit lane), so the mosaic needs no shuffle. The red row's pair would
// reach 77 * 255 + 75 * 255, past the lane's signed range, so its green is
// inverted first (255 - g1) and weighed -75; the 75 * 255 this takes away
// comes back with the rounding half. Red row pair -19125..19635, blue row
// pair 0..26520; their sum with the constant is the exact numerator of
// cellGrey, 0..65408, whose high byte (wrapping 16-bit adds, read as
// unsigned) is the grey. One byte shuffle copies it into both pixels.
struct GreyWeights {
  __m128i invertGreen, redRowWeights, blueRowWeights, bias, spread;
};

GreyWeights greyWeights(const BayerLayout &l) {
  int8_t invert[16], red[16], blue[16], spread[16];
  for (int i = 0; i < 16; ++i) {
    const bool redByte = i % 2 == l.redColumn, blueByte = i % 2 == l.blueColumn;
    invert[i] = static_cast<int8_t>(redByte ? 0 : -1);
    red[i] = static_cast<int8_t>(redByte ? 77 : -75);
    blue[i] = static_cast<int8_t>(blueByte ? 29 : 75);
    spread[i] = static_cast<int8_t>(i | 1);  // the high byte of each cell's lane, twice
  }
  return {bytesOf(invert), bytesOf(red), bytesOf(blue), _mm_set1_epi16(75 * 255 + 128),
          bytesOf(spread)};
}

// Cells [from, cells) of a row pair into grey pixels of both output rows,
// eight cells (sixteen pixels) at a time while eight remain; returns the
// first cell left.
__attribute__((target("ssse3"))) int bayerCellsToGreySsse3(const uint8_t *redRow,
                                                           const uint8_t *blueRow,
                                                           const GreyWeights &k, uint8_t *out0,
                                                           uint8_t *out1, int from, int cells) {
  int c = from;
  for (; c + 8 <= cells; c += 8) {
    const __m128i red = _mm_xor_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(redRow + 2 * c)), k.invertGreen);
    const __m128i blue = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blueRow + 2 * c));
    const __m128i sum =
        _mm_add_epi16(_mm_add_epi16(_mm_maddubs_epi16(red, k.redRowWeights), k.bias),
                      _mm_maddubs_epi16(blue, k.blueRowWeights));
    const __m128i pixels = _mm_shuffle_epi8(sum, k.spread);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out0 + 2 * c), pixels);
    if (out1) _mm_storeu_si128(reinterpret_cast<__m128i *>(out1 + 2 * c), pixels);
  }
  return c;
}

// The same sixteen cells at a time with AVX2; every step stays within its
// 128-bit lane, so lane order is output order. Streaming stores (16 bytes
// each) need 16-byte aligned outputs.
template <bool Streaming>
__attribute__((target("avx2"))) int bayerCellsToGreyAvx2(const uint8_t *redRow,
                                                         const uint8_t *blueRow,
                                                         const GreyWeights &k, uint8_t *out0,
                                                         uint8_t *out1, int cells) {
  const __m256i invertGreen = _mm256_broadcastsi128_si256(k.invertGreen);
  const __m256i redRowWeights = _mm256_broadcastsi128_si256(k.redRowWeights);
  const __m256i blueRowWeights = _mm256_broadcastsi128_si256(k.blueRowWeights);
  const __m256i bias = _mm256_broadcastsi128_si256(k.bias);
  const __m256i spread = _mm256_broadcastsi128_si256(k.spread);
  int c = 0;
  for (; c + 16 <= cells; c += 16) {
    if (Streaming) {
      // Far ahead on both rows: a frame this large comes from memory, and
      // the processor's own prefetching left the loop waiting for its loads.
      _mm_prefetch(reinterpret_cast<const char *>(redRow + 2 * c + 1024), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char *>(blueRow + 2 * c + 1024), _MM_HINT_T0);
    }
    const __m256i red = _mm256_xor_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(redRow + 2 * c)), invertGreen);
    const __m256i blue = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(blueRow + 2 * c));
    const __m256i sum =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(red, redRowWeights), bias),
                         _mm256_maddubs_epi16(blue, blueRowWeights));
    const __m256i pixels = _mm256_shuffle_epi8(sum, spread);
    if (Streaming) {
      const __m128i low = _mm256_castsi256_si128(pixels);
      const __m128i high = _mm256_extracti128_si256(pixels, 1);
      auto *d0 = reinterpret_cast<__m128i *>(out0 + 2 * c);
      _mm_stream_si128(d0, low);
      _mm_stream_si128(d0 + 1, high);
      if (out1) {
        auto *d1 = reinterpret_cast<__m128i *>(out1 + 2 * c);
        _mm_stream_si128(d1, low);
        _mm_stream_si128(d1 + 1, high);
      }
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(out0 + 2 * c), pixels);
      if (out1) _mm256_storeu_si256(reinterpret_cast<__m256i *>(out1 + 2 * c), pixels);
    }
  }
  return c;
}

// Demosaics into grey (cellGrey of each cell). Both rows of a pair share
// their cells: sixteen cells at a time with AVX2 and the remaining eight
// with SSSE3 where the CPU has them and `simd` allows, pixel by pixel
// elsewhere and at the end of a row.
void bayerToGrey(const uint8_t *src, int width, int height, int srcStride, uint32_t format,
                 uint8_t *dst, int outWidth, int outHeight, int dstPitch, bool simd) {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  static const bool avx2 = __builtin_cpu_supports("avx2");
  simd = simd && ssse3;
  const BayerLayout l = bayerLayout(format);
  const GreyWeights weights = simd ? greyWeights(l) : GreyWeights{};
  // A large frame goes out with streaming stores from the AVX2 loop where
  // every row starts on a 16-byte boundary.
  const bool streaming = simd && avx2 &&
                         static_cast<size_t>(dstPitch) * outHeight >= streamingThreshold() &&
                         dstPitch % 16 == 0 && reinterpret_cast<uintptr_t>(dst) % 16 == 0;
  for (int y = 0; y < outHeight; y += simd ? 2 : 1) {
    const int row0 = std::min(y, height - 1) & ~1;
    const int row1 = std::min(row0 + 1, height - 1);
    const uint8_t *top = src + static_cast<size_t>(row0) * srcStride;
    const uint8_t *bottom = src + static_cast<size_t>(row1) * srcStride;
    const uint8_t *redRow = l.redRow == 0 ? top : bottom;
    const uint8_t *blueRow = l.blueRow == 0 ? top : bottom;
    uint8_t *out0 = dst + static_cast<size_t>(y) * dstPitch;
    if (!simd) {
      bayerRowToGrey(redRow, blueRow, l, width, out0, 0, outWidth);
      continue;
    }
    // y is even here, so rows y and y + 1 lie in the same cells.
    uint8_t *out1 = y + 1 < outHeight ? out0 + dstPitch : nullptr;
    const int cells = outWidth / 2;
    const int wide = !avx2 ? 0
                     : streaming
                         ? bayerCellsToGreyAvx2<true>(redRow, blueRow, weights, out0, out1, cells)
                         : bayerCellsToGreyAvx2<false>(redRow, blueRow, weights, out0, out1, cells);
    const int done = 2 * bayerCellsToGreySsse3(redRow, blueRow, weights, out0, out1, wide, cells);
    bayerRowToGrey(redRow, blueRow, l, width, out0, done, outWidth);
    if (out1) bayerRowToGrey(redRow, blueRow, l, width, out1, done, outWidth);
  }
  if (streaming) _mm_sfence();  // streaming stores are seen before the frame is
}

// Swaps red and blue of 24-bit pixels. Sixteen pixels (48 bytes) at a time
// with SSSE3 byte shuffles where the CPU has them (checked when the library
// loads), one pixel at a time elsewhere and at the ends of a row. Frames
// larger than the last-level cache are written with streaming stores, as
// memcpy does for them: a plain store first reads the destination line it
// overwrites, half as much memory traffic again on a 20 MP frame.
inline void swapPixel(const uint8_t *in, uint8_t *out) {
  out[0] = in[2];
  out[1] = in[1];
  out[2] = in[0];
}

// Sixteen pixels: output byte i of a 48-byte block is input byte i + 2, i or
// i - 2; each output vector gathers its bytes from the input vectors it
// overlaps (a shuffle index with the top bit set yields 0).
template <bool Streaming>
__attribute__((target("ssse3"), always_inline)) inline void swapBlock(const uint8_t *s,
                                                                      __m128i *d) {
  const __m128i a0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
  const __m128i b0 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
  const __m128i a1 = _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i b1 = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
  const __m128i c1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
  const __m128i b2 = _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i c2 = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 32));
  const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(a, a0), _mm_shuffle_epi8(b, b0));
  const __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, a1), _mm_shuffle_epi8(b, b1)),
                                  _mm_shuffle_epi8(c, c1));
  const __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(b, b2), _mm_shuffle_epi8(c, c2));
  if (Streaming) {
    _mm_stream_si128(d, o0);
    _mm_stream_si128(d + 1, o1);
    _mm_stream_si128(d + 2, o2);
  } else {
    _mm_store_si128(d, o0);
    _mm_store_si128(d + 1, o1);
    _mm_store_si128(d + 2, o2);
  }
}

// A row, sixteen pixels at a time from the first pixel whose output is
// aligned (3 shares no factor with 16 or 64, so one of the first 64 pixels
// is). Streaming stores go four blocks at a time from a 64-byte boundary:
// three whole cache lines, which the processor writes out in one piece
// each instead of reading them first.
template <bool Streaming>
__attribute__((target("ssse3"))) void swapRowSsse3(const uint8_t *__restrict in,
                                                   uint8_t *__restrict out, int width) {
  constexpr uintptr_t kAlign = Streaming ? 63 : 15;
  int x = 0;
  for (; x < width && (reinterpret_cast<uintptr_t>(out + 3 * x) & kAlign) != 0; ++x)
    swapPixel(in + 3 * x, out + 3 * x);
  if (Streaming)
    for (; x + 64 <= width; x += 64)
      for (int block = 0; block < 4; ++block)
        swapBlock<true>(in + 3 * (x + 16 * block),
                        reinterpret_cast<__m128i *>(out + 3 * (x + 16 * block)));
  for (; x + 16 <= width; x += 16)
    swapBlock<Streaming>(in + 3 * x, reinterpret_cast<__m128i *>(out + 3 * x));
  for (; x < width; ++x) swapPixel(in + 3 * x, out + 3 * x);
}

void swapRowPlain(const uint8_t *__restrict in, uint8_t *__restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    out[3 * x] = in[3 * x + 2];
    out[3 * x + 1] = in[3 * x + 1];
    out[3 * x + 2] = in[3 * x];
  }
}

void swapRedBlue(const uint8_t *src, int width, int height, int srcStride, uint8_t *dst,
                 int dstPitch, bool simd) {
  static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
  const bool ssse3 = simd && hasSsse3;
  const bool streaming = static_cast<size_t>(dstPitch) * height >= streamingThreshold();
  for (int y = 0; y < height; ++y) {
    const uint8_t *in = src + static_cast<size_t>(y) * srcStride;
    uint8_t *out = dst + static_cast<size_t>(y) * dstPitch;
    if (ssse3 && streaming)
      swapRowSsse3<true>(in, out, width);
    else if (ssse3)
      swapRowSsse3<false>(in, out, width);
    else
      swapRowPlain(in, out, width);
  }
  if (ssse3 && streaming) _mm_sfence();  // streaming stores are seen before the frame is
}

// One source pixel as red, green, blue (Bayer excepted).
inline void pixelRgb(const uint8_t *row, int x, uint32_t format, int *r, int *g, int *b) {
  switch (format) {
    case kMono8:
      *r = *g = *b = row[x];
      return;
    case kMono16:
      *r = *g = *b = row[2 * x + 1];
      return;
    case kRgb8:
      *r = row[3 * x];
      *g = row[3 * x + 1];
      *b = row[3 * x + 2];
      return;
    case kBgr8:
      *b = row[3 * x];
      *g = row[3 * x + 1];
      *r = row[3 * x + 2];
      return;
    default: {  // YUV 4:2:2, BT.601 studio range
      const int pair = (x & ~1) * 2;
      int yv, u, v;
      if (format == kYuv422Uyvy) {
        u = row[pair];
        v = row[pair + 2];
        yv = row[pair + 1 + 2 * (x & 1)];
      } else {
        u = row[pair + 1];
        v = row[pair + 3];
        yv = row[pair + 2 * (x & 1)];
      }
      const int c = yv - 16, d = u - 128, e = v - 128;
      *r = std::clamp((298 * c + 409 * e + 128) >> 8, 0, 255);
      *g = std::clamp((298 * c - 100 * d - 208 * e + 128) >> 8, 0, 255);
      *b = std::clamp((298 * c + 516 * d + 128) >> 8, 0, 255);
      return;
    }
  }
}

}  // namespace

bool isBayer8(uint32_t format) {
  return format == kBayerGR8 || format == kBayerRG8 || format == kBayerGB8 || format == kBayerBG8;
}

bool isKnownFormat(uint32_t format) {
  return isBayer8(format) || format == kMono8 || format == kMono16 || format == kRgb8 ||
         format == kBgr8 || format == kYuv422Uyvy || format == kYuv422Yuyv;
}

int formatBytesPerPixel(uint32_t format) {
  if (format == kRgb8 || format == kBgr8) return 3;
  if (format == kMono16 || format == kYuv422Uyvy || format == kYuv422Yuyv) return 2;
  return 1;
}

bool canConvert(uint32_t format, int32_t mode) {
  if (!isKnownFormat(format)) return false;
  switch (mode) {
    case VEXO_CM_RGBA8_PACKED:
    case VEXO_CM_BGR8_PACKED:
    case VEXO_CM_RGB8_PACKED:
    case VEXO_CM_MONO8:
      return true;
    case VEXO_CM_SENSOR_RAW8:
      return isBayer8(format);
    case VEXO_CM_UYVY_PACKED:
      return format == kYuv422Uyvy || format == kYuv422Yuyv;
    case VEXO_CM_MONO16:
      return format == kMono16;
    default:
      return false;
  }
}

bool isPassThrough(uint32_t format, int32_t mode) {
  switch (mode) {
    case VEXO_CM_MONO8:
      return format == kMono8;
    case VEXO_CM_BGR8_PACKED:
      return format == kBgr8;
    case VEXO_CM_RGB8_PACKED:
      return format == kRgb8;
    case VEXO_CM_SENSOR_RAW8:
      return isBayer8(format);
    case VEXO_CM_UYVY_PACKED:
      return format == kYuv422Uyvy;
    case VEXO_CM_MONO16:
      return format == kMono16;
    default:
      return false;
  }
}

namespace {

void convertFrameWith(const uint8_t *src, int width, int height, int srcStride, uint32_t format,
                      uint8_t *dst, int dstWidth, int dstHeight, int dstPitch, int32_t mode,
                      bool simd) {
  const int w = std::min(width, dstWidth);
  const int h = std::min(height, dstHeight);
  if (w <= 0 || h <= 0) return;
  if (isPassThrough(format, mode)) {
    const size_t rowBytes = static_cast<size_t>(w) * formatBytesPerPixel(format);
    for (int y = 0; y < h; ++y)
      std::memcpy(dst + static_cast<size_t>(y) * dstPitch, src + static_cast<size_t>(y) * srcStride,
                  rowBytes);
    return;
  }
  RgbOrder order{};
  if (isBayer8(format) &&
      bayerToMode(src, width, height, srcStride, format, dst, w, h, dstPitch, mode, simd))
    return;
  if ((format == kRgb8 && mode == VEXO_CM_BGR8_PACKED) ||
      (format == kBgr8 && mode == VEXO_CM_RGB8_PACKED)) {
    swapRedBlue(src, w, h, srcStride, dst, dstPitch, simd);
    return;
  }
  if (isBayer8(format) && mode == VEXO_CM_MONO8) {
    bayerToGrey(src, width, height, srcStride, format, dst, w, h, dstPitch, simd);
    return;
  }
  if (mode == VEXO_CM_UYVY_PACKED && format == kYuv422Yuyv) {
    for (int y = 0; y < h; ++y) {
      const uint8_t *in = src + static_cast<size_t>(y) * srcStride;
      uint8_t *out = dst + static_cast<size_t>(y) * dstPitch;
      for (int x = 0; x + 1 < w; x += 2) {
        out[2 * x] = in[2 * x + 1];
        out[2 * x + 1] = in[2 * x];
        out[2 * x + 2] = in[2 * x + 3];
        out[2 * x + 3] = in[2 * x + 2];
      }
    }
    return;
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t *in = src + static_cast<size_t>(y) * srcStride;
    uint8_t *out = dst + static_cast<size_t>(y) * dstPitch;
    for (int x = 0; x < w; ++x) {
      int r, g, b;
      pixelRgb(in, x, format, &r, &g, &b);
      if (mode == VEXO_CM_MONO8) {
        out[x] = format == kMono8 ? static_cast<uint8_t>(r) : luma(r, g, b);
      } else if (rgbOrder(mode, &order)) {
        uint8_t *p = out + x * order.size;
        p[order.r] = static_cast<uint8_t>(r);
        p[order.g] = static_cast<uint8_t>(g);
        p[order.b] = static_cast<uint8_t>(b);
        if (order.size == 4) p[3] = 0;
      }
    }
  }
}

}  // namespace

void convertFrame(const uint8_t *src, int width, int height, int srcStride, uint32_t format,
                  uint8_t *dst, int dstWidth, int dstHeight, int dstPitch, int32_t mode) {
  convertFrameWith(src, width, height, srcStride, format, dst, dstWidth, dstHeight, dstPitch, mode,
                   true);
}

void convertFrameReference(const uint8_t *src, int width, int height, int srcStride,
                           uint32_t format, uint8_t *dst, int dstWidth, int dstHeight, int dstPitch,
                           int32_t mode) {
  convertFrameWith(src, width, height, srcStride, format, dst, dstWidth, dstHeight, dstPitch, mode,
                   false);
}

void toBgrx(const uint8_t *src, int width, int height, int srcPitch, int32_t mode, uint8_t *dst) {
  for (int y = 0; y < height; ++y) {
    const uint8_t *in = src + static_cast<size_t>(y) * srcPitch;
    uint8_t *out = dst + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      int r = 0, g = 0, b = 0;
      switch (mode) {
        case VEXO_CM_RGBA8_PACKED:
          b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
          break;
        case VEXO_CM_BGR8_PACKED:
          b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
          break;
        case VEXO_CM_RGB8_PACKED:
          r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
          break;
        case VEXO_CM_MONO16:
          r = g = b = in[2 * x + 1];
          break;
        case VEXO_CM_UYVY_PACKED:
          pixelRgb(in, x, kYuv422Uyvy, &r, &g, &b);
          break;
        default:  // Y8 and raw Bayer are drawn as grey
          r = g = b = in[x];
          break;
      }
      out[4 * x] = static_cast<uint8_t>(b);
      out[4 * x + 1] = static_cast<uint8_t>(g);
      out[4 * x + 2] = static_cast<uint8_t>(r);
      out[4 * x + 3] = 0;
    }
  }
}

}  // namespace vexo_arv
