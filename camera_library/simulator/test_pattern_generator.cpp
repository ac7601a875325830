// test_pattern_generator.cpp - the simulator's synthetic scene.
//
// The scene is defined in sensor coordinates, so the AOI offset pans over it
// and binning or subsampling (factorX/Y) sample it more coarsely: output pixel
// (x, y) shows sensor pixel (aoiX + x * factorX, aoiY + y * factorY). From top
// to bottom the sensor shows a grey step wedge, colour bars, a hue gradient
// with a 64-pixel grid (heavier lines every 256), a ring target, and a
// conveyor band whose chevrons move by kBandStep output pixels per frame.
// Overlays drawn in output coordinates: the frame number (top left, white on
// black) and, while a sequence runs, the set number ("SET n", top right) on a
// set colour that also fills a bar along the bottom edge.
//
// Brightness and channel scales multiply the scene linearly and clip. Every
// static region of the scene has all channels above zero, so a very high
// brightness with some channel scales at 0 gives a flat colour (useful to
// check layouts). Overlays are drawn at full level regardless of brightness.
//
// Output layouts (8-bit values are the 12-bit scene values >> 4):
//   0  VEXO_CM_RGBA8_PACKED   B, G, R, 0
//   1  VEXO_CM_BGR8_PACKED    B, G, R
//   2  VEXO_CM_BGR565_PACKED  uint16 LE (R>>3)<<11 | (G>>2)<<5 | B>>3
//   3  VEXO_CM_BGR5_PACKED    uint16 LE (R>>3)<<10 | (G>>3)<<5 | B>>3
//   6  VEXO_CM_MONO8          Y = (77 R + 150 G + 29 B + 128) >> 8
//   11 VEXO_CM_SENSOR_RAW8    RGGB mosaic by output row and column parity
//   12 VEXO_CM_UYVY_PACKED    U, Y0, V, Y1 per pixel pair (BT.601 limited range)
//   28 VEXO_CM_MONO16         uint16 LE, 12-bit Y in the high bits (Y12 << 4)
//   129 VEXO_CM_RGB8_PACKED   R, G, B
// A monochrome sensor gives R = G = B = its grey level. An unknown mode, or a
// bits-per-pixel that does not belong to the mode, gives mid-grey bytes.
//
// Cost: a frame is one memcpy per row from a prepared copy of the scene in
// the output layout (the band rows come from a buffer wider than the frame,
// at an offset that follows the frame number), plus the small overlays. The
// prepared copies are kept in a small LRU cache keyed by everything that
// makes them differ, so a sequence that cycles through sets stays cheap.
//
// Exposure and gain change with every frame of a sequence, so for the
// layouts with one byte per channel sample (BGRA, BGR, RGB, Bayer, and mono
// 8 of a monochrome sensor) the prepared copy is painted at the power of two
// at or below each channel's factor, and the rest of the factor (1 to 2) is
// applied while copying: a multiply per byte with saturation, which runs at
// about the speed of the copy. A new gain then only prepares a scene when it
// crosses a power of two. The result differs from a scene painted at the
// exact factor by at most a level or two of 255.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "frame_generator.h"
#include "vexo_api.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vexo_sim {

namespace {

constexpr int kBandPeriod = 128;  // output pixels; the band pattern repeats with it
constexpr int kBandStep = 4;      // output pixels per frame; even keeps UYVY pairs and Bayer phase
constexpr size_t kMaxPrepared = 8;
// Enough for a 20 MP RGB frame prepared at four powers of two (gains from a
// quarter to four times), as a sequence whose sets span them needs.
constexpr size_t kMaxPreparedBytes = size_t(320) << 20;
constexpr int kMaxLevel = 4095;  // scene values are 12-bit
constexpr int kFloor = 96;       // lowest scene level of any static region
constexpr int64_t kMaxPixels = int64_t(1) << 27;

enum class Layout { kBgra32, kBgr24, kRgb565, kRgb555, kMono8, kBayer8, kUyvy, kMono16, kRgb24 };

// The layout of a colour mode, or false when the mode (with this
// bits-per-pixel) is not one the generator paints.
bool layoutOf(int32_t colorMode, int32_t bitsPerPixel, Layout *layout, int *bytesPerPixel) {
  struct Entry {
    int32_t mode;
    Layout layout;
    int bpp;
    int bitsA, bitsB;  // accepted bits-per-pixel values
  };
  static const Entry kEntries[] = {
      {VEXO_CM_RGBA8_PACKED, Layout::kBgra32, 4, 32, 32},
      {VEXO_CM_BGR8_PACKED, Layout::kBgr24, 3, 24, 24},
      {VEXO_CM_BGR565_PACKED, Layout::kRgb565, 2, 16, 16},
      {VEXO_CM_BGR5_PACKED, Layout::kRgb555, 2, 15, 16},
      {VEXO_CM_MONO8, Layout::kMono8, 1, 8, 8},
      {VEXO_CM_SENSOR_RAW8, Layout::kBayer8, 1, 8, 8},
      {VEXO_CM_UYVY_PACKED, Layout::kUyvy, 2, 16, 16},
      {VEXO_CM_MONO16, Layout::kMono16, 2, 16, 16},
      {VEXO_CM_RGB8_PACKED, Layout::kRgb24, 3, 24, 24},
  };
  for (const Entry &e : kEntries) {
    if (e.mode == colorMode && (bitsPerPixel == e.bitsA || bitsPerPixel == e.bitsB)) {
      *layout = e.layout;
      *bytesPerPixel = e.bpp;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// A 5x7 bitmap font for the overlays: each glyph is 7 rows of 5 bits.

struct Glyph {
  char ch;
  uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};

const uint8_t *glyphRows(char ch) {
  for (const Glyph &g : kFont) {
    if (g.ch == ch) return g.rows;
  }
  return nullptr;  // blank
}

// ---------------------------------------------------------------------------
// Pixel packing.

// Channel lookup tables: 12-bit scene value -> 12-bit output value.
struct Luts {
  std::vector<uint16_t> r, g, b, grey;
};

inline uint16_t clampLevel(double v) {
  if (!(v > 0)) return 0;
  if (v >= kMaxLevel) return kMaxLevel;
  return static_cast<uint16_t>(v + 0.5);
}

std::vector<uint16_t> makeLut(double factor) {
  std::vector<uint16_t> lut(kMaxLevel + 1);
  for (int i = 0; i <= kMaxLevel; ++i) lut[i] = clampLevel(i * factor);
  return lut;
}

inline int lumaOf(int r, int g, int b) {
  return (77 * r + 150 * g + 29 * b + 128) >> 8;
}

inline void putLe16(uint8_t *p, unsigned v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline int clamp8(int v) {
  return v < 0 ? 0 : (v > 255 ? 255 : v);
}
inline int yOf(int r, int g, int b) {
  return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
}
inline int uOf(int r, int g, int b) {
  return clamp8(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
inline int vOf(int r, int g, int b) {
  return clamp8(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// Packs `count` scene pixels (12-bit R, G, B triples) of output row `y`,
// starting at an even output column, into `out` in the given layout.
void packRow(Layout layout, const uint16_t *rgb, int count, int y, const Luts &luts,
             bool monoSensor, uint8_t *out) {
  auto levels = [&](int i, int *r, int *g, int *b) {
    const uint16_t *p = rgb + 3 * i;
    if (monoSensor) {
      *r = *g = *b = luts.grey[lumaOf(p[0], p[1], p[2])];
    } else {
      *r = luts.r[p[0]];
      *g = luts.g[p[1]];
      *b = luts.b[p[2]];
    }
  };
  int r, g, b;
  switch (layout) {
    case Layout::kBgra32:
      for (int i = 0; i < count; ++i, out += 4) {
        levels(i, &r, &g, &b);
        out[0] = static_cast<uint8_t>(b >> 4);
        out[1] = static_cast<uint8_t>(g >> 4);
        out[2] = static_cast<uint8_t>(r >> 4);
        out[3] = 0;
      }
      break;
    case Layout::kBgr24:
      for (int i = 0; i < count; ++i, out += 3) {
        levels(i, &r, &g, &b);
        out[0] = static_cast<uint8_t>(b >> 4);
        out[1] = static_cast<uint8_t>(g >> 4);
        out[2] = static_cast<uint8_t>(r >> 4);
      }
      break;
    case Layout::kRgb24:
      for (int i = 0; i < count; ++i, out += 3) {
        levels(i, &r, &g, &b);
        out[0] = static_cast<uint8_t>(r >> 4);
        out[1] = static_cast<uint8_t>(g >> 4);
        out[2] = static_cast<uint8_t>(b >> 4);
      }
      break;
    case Layout::kRgb565:
      for (int i = 0; i < count; ++i, out += 2) {
        levels(i, &r, &g, &b);
        putLe16(out, ((r >> 7) << 11) | ((g >> 6) << 5) | (b >> 7));
      }
      break;
    case Layout::kRgb555:
      for (int i = 0; i < count; ++i, out += 2) {
        levels(i, &r, &g, &b);
        putLe16(out, ((r >> 7) << 10) | ((g >> 7) << 5) | (b >> 7));
      }
      break;
    case Layout::kMono8:
      for (int i = 0; i < count; ++i) {
        levels(i, &r, &g, &b);
        out[i] = static_cast<uint8_t>(lumaOf(r >> 4, g >> 4, b >> 4));
      }
      break;
    case Layout::kMono16:
      for (int i = 0; i < count; ++i, out += 2) {
        levels(i, &r, &g, &b);
        putLe16(out, static_cast<unsigned>(lumaOf(r, g, b)) << 4);
      }
      break;
    case Layout::kBayer8:
      for (int i = 0; i < count; ++i) {
        levels(i, &r, &g, &b);
        const bool evenRow = (y & 1) == 0, evenCol = (i & 1) == 0;
        const int v = evenRow ? (evenCol ? r : g) : (evenCol ? g : b);
        out[i] = static_cast<uint8_t>(v >> 4);
      }
      break;
    case Layout::kUyvy:
      for (int i = 0; i < count; i += 2, out += 4) {
        int r0, g0, b0;
        levels(i, &r0, &g0, &b0);
        r0 >>= 4, g0 >>= 4, b0 >>= 4;
        if (i + 1 < count) {
          int r1, g1, b1;
          levels(i + 1, &r1, &g1, &b1);
          r1 >>= 4, g1 >>= 4, b1 >>= 4;
          const int ra = (r0 + r1 + 1) >> 1, ga = (g0 + g1 + 1) >> 1, ba = (b0 + b1 + 1) >> 1;
          out[0] = static_cast<uint8_t>(uOf(ra, ga, ba));
          out[1] = static_cast<uint8_t>(yOf(r0, g0, b0));
          out[2] = static_cast<uint8_t>(vOf(ra, ga, ba));
          out[3] = static_cast<uint8_t>(yOf(r1, g1, b1));
        } else {  // odd width: the last pixel has only U and Y
          out[0] = static_cast<uint8_t>(uOf(r0, g0, b0));
          out[1] = static_cast<uint8_t>(yOf(r0, g0, b0));
        }
      }
      break;
  }
}

// One colour of an overlay as the bytes of two output pixels, for an even
// and an odd output row (the Bayer mosaic differs between them).
struct PairColor {
  uint8_t bytes[2][8];
};

PairColor pairColor(Layout layout, bool monoSensor, int r, int g, int b, const Luts &unit) {
  PairColor pc{};
  const uint16_t rgb[6] = {uint16_t(r), uint16_t(g), uint16_t(b),
                           uint16_t(r), uint16_t(g), uint16_t(b)};
  packRow(layout, rgb, 2, 0, unit, monoSensor, pc.bytes[0]);
  packRow(layout, rgb, 2, 1, unit, monoSensor, pc.bytes[1]);
  return pc;
}

// Draws `text` with font pixels of `scale` x `scale` output pixels (scale
// even) on a box with a one-font-pixel margin, at output (x0, y0) (x0 even),
// clipped to width x height. Rows are `pitch` bytes apart in dst. `rowBuf` is
// scratch space reused between calls.
void drawText(const std::string &text, int scale, int x0, int y0, int width, int height,
              int bytesPerPixel, const PairColor &ink, const PairColor &paper, uint8_t *dst,
              size_t pitch, std::vector<uint8_t> *rowBuf) {
  const int fontCols = static_cast<int>(text.size()) * 6 + 1;
  const int boxW = fontCols * scale, boxH = 9 * scale;
  if (x0 < 0 || y0 < 0 || x0 >= width || y0 >= height) return;
  const int visW = std::min(boxW, width - x0), visH = std::min(boxH, height - y0);
  const size_t pairBytes = 2 * static_cast<size_t>(bytesPerPixel);
  rowBuf->resize(static_cast<size_t>(boxW) * bytesPerPixel * 2);
  for (int fy = 0; fy < 9 && fy * scale < visH; ++fy) {
    // Build the row for both row parities, then copy it to `scale` rows.
    for (int parity = 0; parity < 2; ++parity) {
      uint8_t *out = rowBuf->data() + parity * static_cast<size_t>(boxW) * bytesPerPixel;
      for (int fx = 0; fx < fontCols; ++fx) {
        bool on = false;
        const int glyphCol = fx % 6 - 1;  // -1 is the gap before each glyph
        if (fy >= 1 && fy <= 7 && glyphCol >= 0 && fx / 6 < static_cast<int>(text.size())) {
          const uint8_t *rows = glyphRows(text[fx / 6]);
          on = rows && ((rows[fy - 1] >> (4 - glyphCol)) & 1);
        }
        const uint8_t *src = on ? ink.bytes[parity] : paper.bytes[parity];
        for (int p = 0; p < scale; p += 2, out += pairBytes) std::memcpy(out, src, pairBytes);
      }
    }
    for (int s = 0; s < scale; ++s) {
      const int y = y0 + fy * scale + s;
      if (y - y0 >= visH) break;
      const uint8_t *row = rowBuf->data() + (y & 1) * static_cast<size_t>(boxW) * bytesPerPixel;
      std::memcpy(dst + y * pitch + static_cast<size_t>(x0) * bytesPerPixel, row,
                  static_cast<size_t>(visW) * bytesPerPixel);
    }
  }
}

// ---------------------------------------------------------------------------
// The scene in sensor coordinates, as 12-bit R, G, B.

struct Rgb12 {
  uint16_t r, g, b;
};

struct SceneGeometry {
  int w, h;              // sensor size
  int bandTop, bandEnd;  // sensor rows of the moving band
  int targetX, targetY, targetR;

  SceneGeometry(int sensorW, int sensorH) : w(sensorW), h(sensorH) {
    bandTop = h * 13 / 16;
    bandEnd = std::min(h, bandTop + std::max(8, h / 12));
    targetX = w / 2;
    targetY = h * 17 / 32;
    targetR = std::max(8, std::min(w, h) / 6);
  }
  bool inBand(int sy) const { return sy >= bandTop && sy < bandEnd; }
};

// Samples the scene at the output pixels of one request, row by row. What
// depends only on the column is worked out once, so a pixel costs a few
// comparisons and multiplications.
class SceneSampler {
 public:
  explicit SceneSampler(const FrameRequest &req)
      : g_(req.sensorWidth, req.sensorHeight),
        aoiY_(req.aoiY),
        factorY_(req.factorY),
        width_(req.width) {
    columns_.resize(req.width);
    for (int x = 0; x < req.width; ++x) {
      const int sx =
          static_cast<int>(std::clamp<int64_t>(req.aoiX + int64_t(x) * req.factorX, 0, g_.w - 1));
      Column &c = columns_[x];
      const int step = std::min(15, static_cast<int>(int64_t(sx) * 16 / g_.w));
      c.wedge = static_cast<uint16_t>(kFloor + (kMaxLevel - kFloor) * step / 15);
      c.bar = static_cast<uint8_t>(std::min(7, static_cast<int>(int64_t(sx) * 8 / g_.w)));
      c.grid = (sx % 256 < 2) ? 2 : (sx % 64 == 0 ? 1 : 0);
      c.dx = sx - g_.targetX;
      // Hue across the width, saturation 0.65: each channel is the row's
      // value times a multiplier (4096 = 1) from 0.35 to 1.
      const int hue = static_cast<int>(int64_t(sx) * 1536 / g_.w);  // 6 sectors of 256
      const int sector = hue >> 8, f = hue & 255;
      const int low = 1434, span = 4096 - low;  // 0.35 and 0.65 of 4096
      const int full = 4096, rising = low + span * f / 256, falling = full - span * f / 256;
      static const int kPick[6][3] = {{0, 1, 2}, {3, 0, 2}, {2, 0, 1},
                                      {2, 3, 0}, {1, 2, 0}, {0, 2, 3}};
      const int choices[4] = {full, rising, low, falling};
      c.hueR = static_cast<uint16_t>(choices[kPick[sector][0]]);
      c.hueG = static_cast<uint16_t>(choices[kPick[sector][1]]);
      c.hueB = static_cast<uint16_t>(choices[kPick[sector][2]]);
    }
    // The band repeats every kBandPeriod output columns; its buffer is that
    // much wider than the frame, and the columns are not clamped to the
    // sensor so that the repetition holds.
    const int64_t period = int64_t(kBandPeriod) * req.factorX;
    bandPhase_.resize(size_t(req.width) + kBandPeriod);
    for (size_t x = 0; x < bandPhase_.size(); ++x) {
      const int64_t sx = req.aoiX + int64_t(x) * req.factorX;
      bandPhase_[x] =
          static_cast<uint8_t>((((sx % period) + period) % period) * kBandPeriod / period);
    }
  }

  int sensorRow(int y) const {
    return static_cast<int>(std::clamp<int64_t>(aoiY_ + int64_t(y) * factorY_, 0, g_.h - 1));
  }
  bool inBand(int y) const { return g_.inBand(sensorRow(y)); }

  // The static scene along output row y: width pixels of 12-bit R, G, B.
  void staticRow(int y, uint16_t *out) const {
    const int sy = sensorRow(y);
    if (sy < g_.h / 8) {  // grey step wedge, 16 steps
      for (const Column &c : columns_) out = put(out, c.wedge, c.wedge, c.wedge);
      return;
    }
    if (sy < g_.h / 4) {  // colour bars
      static const uint16_t kBars[8][3] = {{3600, 3600, 3600},     {3600, 3600, kFloor},
                                           {kFloor, 3600, 3600},   {kFloor, 3600, kFloor},
                                           {3600, kFloor, 3600},   {3600, kFloor, kFloor},
                                           {kFloor, kFloor, 3600}, {kFloor, kFloor, kFloor}};
      for (const Column &c : columns_) {
        const uint16_t *b = kBars[c.bar];
        out = put(out, b[0], b[1], b[2]);
      }
      return;
    }
    // A hue gradient, darker at the top, under a grid of 64 and 256 pixels,
    // and a ring target with a cross hair.
    const int rowGrid = (sy % 256 < 2) ? 2 : (sy % 64 == 0 ? 1 : 0);
    const int value = 1400 + static_cast<int>(int64_t(2400) * (sy - g_.h / 4) / g_.h);
    const int64_t dy = sy - g_.targetY, r2 = int64_t(g_.targetR) * g_.targetR;
    const bool targetRow = dy * dy < r2;
    for (const Column &c : columns_) {
      if (targetRow) {
        const int64_t d2 = int64_t(c.dx) * c.dx + dy * dy;
        if (d2 < r2) {
          if (c.dx == 0 || dy == 0) {
            out = put(out, 3900, kFloor, kFloor);
          } else {
            const int ring = static_cast<int>(std::sqrt(static_cast<double>(d2))) / 8;
            const uint16_t v = (ring & 1) ? 3800 : 2 * kFloor;
            out = put(out, v, v, v);
          }
          continue;
        }
      }
      const int grid = std::max<int>(rowGrid, c.grid);
      if (grid == 2) {
        out = put(out, 3300, 3300, 3300);
      } else if (grid == 1) {
        out = put(out, 600, 600, 600);
      } else {
        out = put(out, static_cast<uint16_t>((value * c.hueR) >> 12),
                  static_cast<uint16_t>((value * c.hueG) >> 12),
                  static_cast<uint16_t>((value * c.hueB) >> 12));
      }
    }
  }

  // The conveyor band along output row y: width + kBandPeriod pixels of
  // orange chevrons on dark blue.
  void bandRow(int y, uint16_t *out) const {
    const int bh = std::max(1, g_.bandEnd - g_.bandTop);
    const int v = std::abs(sensorRow(y) - g_.bandTop - bh / 2) * kBandPeriod / bh;
    for (uint8_t t : bandPhase_) {
      out = ((t + v) % 64 < 24) ? put(out, 3900, 2000, 300) : put(out, 300, 500, 1600);
    }
  }

  int width() const { return width_; }

 private:
  struct Column {
    uint16_t wedge;
    uint8_t bar;
    uint8_t grid;  // 0 none, 1 minor line, 2 major line
    int32_t dx;    // from the target centre
    uint16_t hueR, hueG, hueB;
  };
  static uint16_t *put(uint16_t *out, uint16_t r, uint16_t g, uint16_t b) {
    out[0] = r, out[1] = g, out[2] = b;
    return out + 3;
  }

  SceneGeometry g_;
  int aoiY_, factorY_, width_;
  std::vector<Column> columns_;
  std::vector<uint8_t> bandPhase_;  // per band column: 0..kBandPeriod-1
};

// What decides the scene's pixels (before brightness and layout).
struct SceneKey {
  int32_t sensorW, sensorH, aoiX, aoiY, width, height, factorX, factorY;
  bool operator==(const SceneKey &o) const {
    return sensorW == o.sensorW && sensorH == o.sensorH && aoiX == o.aoiX && aoiY == o.aoiY &&
           width == o.width && height == o.height && factorX == o.factorX && factorY == o.factorY;
  }
};

// Quantises a brightness or channel factor (0.25 % steps on a log scale) so
// that settings that differ by less than that share a prepared scene.
int32_t quantiseFactor(double f) {
  if (!(f > 1e-6)) return INT32_MIN;  // black (also NaN)
  const double q = std::log(f) * 400.0;
  return static_cast<int32_t>(std::lround(std::clamp(q, -20000.0, 20000.0)));
}

double factorOf(int32_t q) {
  return q == INT32_MIN ? 0.0 : std::exp(q / 400.0);
}

// The power of two at or below a quantised factor (its exponent, or INT32_MIN
// for black) and the rest of the factor as a multiplier of 128 = 1 (128 to
// 256), for scenes whose gain is applied while copying.
struct SplitFactor {
  int32_t octave = 0;
  uint16_t multiplier = 128;
};

SplitFactor splitFactor(int32_t quantised) {
  SplitFactor split;
  if (quantised == INT32_MIN) {
    split.octave = INT32_MIN;
    return split;
  }
  const double f = factorOf(quantised);
  split.octave = static_cast<int32_t>(std::floor(std::log2(f)));
  double rest = f / std::ldexp(1.0, split.octave);
  if (rest < 1.0) rest = 1.0;  // rounding at an exact power of two
  split.multiplier = static_cast<uint16_t>(std::min(256L, std::lround(rest * 128)));
  return split;
}

// Layouts whose bytes are each one channel's level, so that a factor can be
// applied byte by byte. Mono 8 of a colour sensor mixes channels with their
// own gains, so it is not one of them.
bool gainAppliesInCopy(Layout layout, bool colorSensor) {
  switch (layout) {
    case Layout::kBgra32:
    case Layout::kBgr24:
    case Layout::kRgb24:
    case Layout::kBayer8:
      return true;
    case Layout::kMono8:
      return !colorSensor;
    default:
      return false;
  }
}

// Multipliers (128 = 1) for each byte of 48 (a whole number of pixels of
// every layout above), for an even and an odd output row, and the same
// doubled in the order the vector loops take them, prepared once per frame
// (not per row: for a short row that would cost more than the copy).
struct CopyGain {
  bool identity = true;
  alignas(16) uint16_t pattern[2][48];
  alignas(16) uint16_t twice[2][48];                // SSE2: 2 x pattern, 16-byte chunk by chunk
  alignas(32) uint16_t lo[2][3][16], hi[2][3][16];  // AVX2, see copyWithGainAvx2
};

// Fills the doubled multipliers of `gain` from its pattern.
//
// The vector loops put each byte in the high half of a 16-bit lane (v << 8)
// and keep the high half of its product with 2 x multiplier, which is
// (v x multiplier) >> 7, the same as the tail computes. Unpacking and packing
// work within 16-byte lanes, so a lane's multipliers are those of its low 8
// bytes, then of its high 8 bytes. Chunks of 32 bytes take turns with three
// sets of multipliers: three of them make two rounds of the 48-byte pattern.
void prepareVectorMultipliers(CopyGain *gain) {
  for (int parity = 0; parity < 2; ++parity) {
    const uint16_t *pattern = gain->pattern[parity];
    for (int j = 0; j < 48; ++j) gain->twice[parity][j] = uint16_t(2 * pattern[j]);
    for (int c = 0; c < 3; ++c) {
      for (int j = 0; j < 8; ++j) {
        gain->lo[parity][c][j] = uint16_t(2 * pattern[(32 * c + j) % 48]);
        gain->lo[parity][c][8 + j] = uint16_t(2 * pattern[(32 * c + 16 + j) % 48]);
        gain->hi[parity][c][j] = uint16_t(2 * pattern[(32 * c + 8 + j) % 48]);
        gain->hi[parity][c][8 + j] = uint16_t(2 * pattern[(32 * c + 24 + j) % 48]);
      }
    }
  }
}

// The bytes from i on of copyWithGain, one at a time.
inline void copyWithGainTail(const uint8_t *src, uint8_t *dst, size_t i, size_t n,
                             const uint16_t *pattern) {
  for (; i < n; ++i) {
    const unsigned v = (unsigned(src[i]) * pattern[i % 48]) >> 7;
    dst[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// 32 bytes a step, for processors that have AVX2 (chosen at run time).
__attribute__((target("avx2"))) void copyWithGainAvx2(const uint8_t *src, uint8_t *dst, size_t n,
                                                      const CopyGain &gain, int parity) {
  __m256i mlo[3], mhi[3];
  for (int c = 0; c < 3; ++c) {
    mlo[c] = _mm256_load_si256(reinterpret_cast<const __m256i *>(gain.lo[parity][c]));
    mhi[c] = _mm256_load_si256(reinterpret_cast<const __m256i *>(gain.hi[parity][c]));
  }
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 96 <= n; i += 96) {
    // Unrolled by three so that the multipliers stay in registers.
    for (int c = 0; c < 3; ++c) {
      const size_t at = i + 32 * size_t(c);
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + at));
      const __m256i a = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, v), mlo[c]);
      const __m256i b = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, v), mhi[c]);
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + at), _mm256_packus_epi16(a, b));
    }
  }
  for (int c = 0; i + 32 <= n; i += 32, ++c) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
    const __m256i a = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, v), mlo[c]);
    const __m256i b = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, v), mhi[c]);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), _mm256_packus_epi16(a, b));
  }
  copyWithGainTail(src, dst, i, n, gain.pattern[parity]);
}
#endif

// Copies n bytes of an output row of `parity`, multiplying byte i by
// pattern[i % 48] / 128 and saturating.
void copyWithGain(const uint8_t *src, uint8_t *dst, size_t n, const CopyGain &gain, int parity) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    copyWithGainAvx2(src, dst, n, gain, parity);
    return;
  }
#endif
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i *m = reinterpret_cast<const __m128i *>(gain.twice[parity]);
  for (int k = 0; i + 16 <= n; i += 16, k = k == 2 ? 0 : k + 1) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
    const __m128i a = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, v), _mm_load_si128(m + 2 * k));
    const __m128i b = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, v), _mm_load_si128(m + 2 * k + 1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(a, b));
  }
#endif
  copyWithGainTail(src, dst, i, n, gain.pattern[parity]);
}

struct PreparedKey {
  SceneKey scene;
  int32_t colorMode, bitsPerPixel;
  bool colorSensor;
  int32_t brightness, red, green, blue;  // quantised
  bool showSet;
  int32_t set;
  bool operator==(const PreparedKey &o) const {
    return scene == o.scene && colorMode == o.colorMode && bitsPerPixel == o.bitsPerPixel &&
           colorSensor == o.colorSensor && brightness == o.brightness && red == o.red &&
           green == o.green && blue == o.blue && showSet == o.showSet && set == o.set;
  }
};

// A small rectangle of output pixels pasted onto every frame. A patch of
// one flat colour keeps only two rows (an even and an odd one) and repeats
// them.
struct Patch {
  int x = 0, y = 0, w = 0, h = 0;
  int storedRows = 0;          // h, or 2 for a repeated pair of rows
  std::vector<uint8_t> bytes;  // storedRows rows of w pixels
};

// The scene in the output layout, ready to be copied.
struct PreparedScene {
  PreparedKey key{};
  Layout layout = Layout::kBgr24;
  int bytesPerPixel = 0;
  size_t rowBytes = 0;
  int bandFirstRow = 0, bandRows = 0;
  size_t bandRowBytes = 0;
  std::vector<uint8_t> staticRows;  // height x rowBytes
  std::vector<uint8_t> bandRows_;   // bandRows x bandRowBytes
  PairColor stampInk{}, stampPaper{};

  size_t bytes() const {
    size_t n = staticRows.capacity() + bandRows_.capacity();
    return n;
  }
};

// The set colour: eight hues, lighter for sets 8 to 15 and so on.
Rgb12 setColor(int32_t set) {
  static const Rgb12 kHues[8] = {{4095, 600, 600},  {600, 3600, 600},  {800, 1200, 4095},
                                 {3900, 3300, 400}, {3600, 600, 3600}, {500, 3500, 3600},
                                 {4095, 2200, 300}, {2400, 2400, 2400}};
  Rgb12 c = kHues[((set % 8) + 8) % 8];
  if ((set / 8) & 1)
    c = {uint16_t((c.r + 4095) / 2), uint16_t((c.g + 4095) / 2), uint16_t((c.b + 4095) / 2)};
  return c;
}

// Renders patch pixels by drawing into a scratch frame of the patch's size.
Patch makeTextPatch(const std::string &text, int scale, int x, int y, int frameW, int frameH,
                    int bytesPerPixel, const PairColor &ink, const PairColor &paper) {
  Patch p;
  p.x = x, p.y = y;
  p.w = std::min((static_cast<int>(text.size()) * 6 + 1) * scale, frameW - x);
  p.h = std::min(9 * scale, frameH - y);
  if (p.w <= 0 || p.h <= 0) return Patch{};
  const size_t rowBytes = size_t(p.w) * bytesPerPixel;
  p.storedRows = p.h;
  p.bytes.resize(rowBytes * p.h);
  std::vector<uint8_t> scratch;
  // drawText works in frame coordinates for the row parity; draw at (0, y & 1)
  // into a buffer one row taller so the parity of every row is kept.
  std::vector<uint8_t> tmp(rowBytes * (p.h + 1));
  drawText(text, scale, 0, y & 1, p.w, p.h + (y & 1), bytesPerPixel, ink, paper, tmp.data(),
           rowBytes, &scratch);
  std::memcpy(p.bytes.data(), tmp.data() + (y & 1) * rowBytes, rowBytes * p.h);
  return p;
}

// The factors a scene is painted with: grey for a monochrome sensor, one per
// channel for a colour sensor.
struct SceneFactors {
  double grey = 1.0, r = 1.0, g = 1.0, b = 1.0;
};

void prepare(const FrameRequest &req, const PreparedKey &key, const SceneFactors &factors,
             Layout layout, int bytesPerPixel, PreparedScene *ps) {
  const SceneSampler sampler(req);
  ps->key = key;
  ps->layout = layout;
  ps->bytesPerPixel = bytesPerPixel;
  ps->rowBytes = size_t(req.width) * bytesPerPixel;
  const int bandWidth = req.width + kBandPeriod;
  ps->bandRowBytes = size_t(bandWidth) * bytesPerPixel;
  // The band's output rows are consecutive: sensor rows grow with y.
  ps->bandFirstRow = 0;
  ps->bandRows = 0;
  for (int y = 0; y < req.height; ++y) {
    if (sampler.inBand(y)) {
      if (ps->bandRows == 0) ps->bandFirstRow = y;
      ++ps->bandRows;
    }
  }
  const bool mono = !req.colorSensor;

  Luts luts;
  luts.r = makeLut(factors.r);
  luts.g = makeLut(factors.g);
  luts.b = makeLut(factors.b);
  luts.grey = makeLut(factors.grey);

  // Every byte is painted below (the static rows of band rows stay unused).
  ps->staticRows.resize(ps->rowBytes * req.height);
  ps->bandRows_.resize(ps->bandRowBytes * ps->bandRows);
  std::vector<uint16_t> rgb(size_t(bandWidth) * 3);
  for (int y = 0; y < req.height; ++y) {
    if (y >= ps->bandFirstRow && y < ps->bandFirstRow + ps->bandRows) {
      sampler.bandRow(y, rgb.data());
      packRow(layout, rgb.data(), bandWidth, y, luts, mono,
              ps->bandRows_.data() + size_t(y - ps->bandFirstRow) * ps->bandRowBytes);
    } else {
      sampler.staticRow(y, rgb.data());
      packRow(layout, rgb.data(), req.width, y, luts, mono,
              ps->staticRows.data() + y * ps->rowBytes);
    }
  }

  Luts unit;
  unit.r = unit.g = unit.b = unit.grey = makeLut(1.0);
  ps->stampInk = pairColor(layout, mono, kMaxLevel, kMaxLevel, kMaxLevel, unit);
  ps->stampPaper = pairColor(layout, mono, 0, 0, 0, unit);
}

// What decides a set's overlay: the frame's size and layout and the set.
struct OverlayKey {
  int32_t width, height, colorMode, bitsPerPixel;
  bool colorSensor;
  int32_t set;
  bool operator==(const OverlayKey &o) const {
    return width == o.width && height == o.height && colorMode == o.colorMode &&
           bitsPerPixel == o.bitsPerPixel && colorSensor == o.colorSensor && set == o.set;
  }
};

// The overlays of one set while a sequence runs, kept apart from the scene so
// that sets with their own exposure or gain share the prepared scenes.
struct SetOverlay {
  OverlayKey key{};
  std::vector<Patch> patches;  // the set bar and the set label
};

void prepareOverlay(const FrameRequest &req, const OverlayKey &key, Layout layout,
                    int bytesPerPixel, SetOverlay *overlay) {
  overlay->key = key;
  overlay->patches.clear();
  const bool mono = !req.colorSensor;
  Luts unit;
  unit.r = unit.g = unit.b = unit.grey = makeLut(1.0);
  const Rgb12 c = setColor(key.set);
  const PairColor setPaper = pairColor(layout, mono, c.r, c.g, c.b, unit);
  const PairColor setInk = pairColor(layout, mono, 0, 0, 0, unit);
  // The bar along the bottom edge: one flat colour, so one row per parity.
  Patch bar;
  bar.h = std::min(req.height, std::max(2, req.height / 48));
  bar.w = req.width;
  bar.x = 0;
  bar.y = req.height - bar.h;
  bar.storedRows = std::min(2, bar.h);
  bar.bytes.resize(size_t(bar.w) * bytesPerPixel * bar.storedRows);
  for (int r = 0; r < bar.storedRows; ++r) {
    uint8_t *out = bar.bytes.data() + size_t(r) * bar.w * bytesPerPixel;
    const int parity = (bar.y + r) & 1;
    for (int x = 0; x < bar.w; x += 2) {
      const size_t n = size_t(std::min(2, bar.w - x)) * bytesPerPixel;
      std::memcpy(out + size_t(x) * bytesPerPixel, setPaper.bytes[parity], n);
    }
  }
  overlay->patches.push_back(std::move(bar));
  // The label "SET n" at the top right, large enough to read at a glance.
  const std::string label = "SET " + std::to_string(key.set);
  const int scale = std::max(2, (std::min(req.width, req.height) / 96) & ~1);
  const int labelW = (static_cast<int>(label.size()) * 6 + 1) * scale;
  const int x = std::max(0, (req.width - labelW - scale) & ~1);
  Patch text = makeTextPatch(label, scale, x, std::min(scale, req.height - 1), req.width,
                             req.height, bytesPerPixel, setInk, setPaper);
  if (!text.bytes.empty()) overlay->patches.push_back(std::move(text));
}

constexpr size_t kMaxOverlays = 64;  // a few hundred kilobytes at most

class TestPatternGenerator final : public FrameGenerator {
 public:
  void render(const FrameRequest &request, uint8_t *dst) override;

 private:
  PreparedScene *find(const FrameRequest &req, Layout layout, int bytesPerPixel, CopyGain *gain);
  const SetOverlay *findOverlay(const FrameRequest &req, Layout layout, int bytesPerPixel);

  // The generator belongs to one camera and is called from one thread at a
  // time, so these need no lock.
  std::list<std::unique_ptr<PreparedScene>> prepared_;  // most recently used first
  std::list<SetOverlay> overlays_;                      // most recently used first
  std::vector<uint8_t> stampRow_;
};

PreparedScene *TestPatternGenerator::find(const FrameRequest &req, Layout layout, int bytesPerPixel,
                                          CopyGain *gain) {
  PreparedKey key{};
  key.scene = {req.sensorWidth, req.sensorHeight, req.aoiX,    req.aoiY,
               req.width,       req.height,       req.factorX, req.factorY};
  key.colorMode = req.colorMode;
  key.bitsPerPixel = req.bitsPerPixel;
  key.colorSensor = req.colorSensor;
  SceneFactors factors;
  gain->identity = true;
  if (gainAppliesInCopy(layout, req.colorSensor)) {
    // Key by each channel's power of two; the rest is applied in the copy.
    SplitFactor grey, red, green, blue;
    if (req.colorSensor) {
      red = splitFactor(quantiseFactor(req.brightness * req.redScale));
      green = splitFactor(quantiseFactor(req.brightness * req.greenScale));
      blue = splitFactor(quantiseFactor(req.brightness * req.blueScale));
      key.red = red.octave, key.green = green.octave, key.blue = blue.octave;
    } else {
      grey = splitFactor(quantiseFactor(req.brightness));
      red = green = blue = grey;
      key.brightness = grey.octave;
    }
    auto level = [](const SplitFactor &f) {
      return f.octave == INT32_MIN ? 0.0 : std::ldexp(1.0, f.octave);
    };
    factors.grey = level(grey), factors.r = level(red), factors.g = level(green);
    factors.b = level(blue);
    // The channel of each byte of a pixel, per row parity.
    const uint16_t r = red.multiplier, g = green.multiplier, b = blue.multiplier;
    uint16_t perPixel[2][4] = {{r, g, b, 128}, {r, g, b, 128}};
    int pixelBytes = bytesPerPixel;
    switch (layout) {
      case Layout::kBgra32:
      case Layout::kBgr24:
        perPixel[0][0] = perPixel[1][0] = b;
        perPixel[0][2] = perPixel[1][2] = r;
        break;
      case Layout::kBayer8:  // a pair of pixels: R G on even rows, G B on odd ones
        pixelBytes = 2;
        perPixel[1][0] = g, perPixel[1][1] = b;
        break;
      default:
        break;
    }
    for (int parity = 0; parity < 2; ++parity) {
      for (int i = 0; i < 48; ++i) {
        gain->pattern[parity][i] = perPixel[parity][i % pixelBytes];
        gain->identity = gain->identity && gain->pattern[parity][i] == 128;
      }
    }
    if (!gain->identity) prepareVectorMultipliers(gain);
  } else {
    key.brightness = quantiseFactor(req.brightness);
    key.red = req.colorSensor ? quantiseFactor(req.redScale) : 0;
    key.green = req.colorSensor ? quantiseFactor(req.greenScale) : 0;
    key.blue = req.colorSensor ? quantiseFactor(req.blueScale) : 0;
    const double bright = factorOf(key.brightness);
    factors.grey = bright;
    factors.r = bright * factorOf(key.red);
    factors.g = bright * factorOf(key.green);
    factors.b = bright * factorOf(key.blue);
  }
  // The set's overlays are kept apart (findOverlay).
  key.showSet = false;
  key.set = 0;

  for (auto it = prepared_.begin(); it != prepared_.end(); ++it) {
    if ((*it)->key == key) {
      prepared_.splice(prepared_.begin(), prepared_, it);
      return prepared_.front().get();
    }
  }
  // A full cache hands its least recently used scene over for reuse, so
  // that its memory (already mapped) is painted again instead of new memory.
  std::unique_ptr<PreparedScene> ps;
  if (prepared_.size() >= kMaxPrepared) {
    ps = std::move(prepared_.back());
    prepared_.pop_back();
  } else {
    ps = std::make_unique<PreparedScene>();
  }
  prepare(req, key, factors, layout, bytesPerPixel, ps.get());
  prepared_.push_front(std::move(ps));
  // Keep at most kMaxPrepared scenes and kMaxPreparedBytes, but always the new one.
  size_t total = 0;
  auto it = prepared_.begin();
  size_t count = 0;
  for (; it != prepared_.end(); ++it, ++count) {
    total += (*it)->bytes();
    if (count > 0 && (count >= kMaxPrepared || total > kMaxPreparedBytes)) break;
  }
  prepared_.erase(it, prepared_.end());
  return prepared_.front().get();
}

const SetOverlay *TestPatternGenerator::findOverlay(const FrameRequest &req, Layout layout,
                                                    int bytesPerPixel) {
  const OverlayKey key{req.width,        req.height,      req.colorMode,
                       req.bitsPerPixel, req.colorSensor, req.sequencerSet};
  for (auto it = overlays_.begin(); it != overlays_.end(); ++it) {
    if (it->key == key) {
      overlays_.splice(overlays_.begin(), overlays_, it);
      return &overlays_.front();
    }
  }
  if (overlays_.size() >= kMaxOverlays) {
    overlays_.splice(overlays_.begin(), overlays_, std::prev(overlays_.end()));
  } else {
    overlays_.emplace_front();
  }
  prepareOverlay(req, key, layout, bytesPerPixel, &overlays_.front());
  return &overlays_.front();
}

// Paints one frame into dst (request.height rows, request.pitch bytes apart,
// width x bytes-per-pixel bytes written per row). A request with a size or
// pitch that does not fit writes nothing. Not thread-safe per object: one
// camera, one caller at a time.
void TestPatternGenerator::render(const FrameRequest &req, uint8_t *dst) {
  if (!dst || req.width <= 0 || req.height <= 0 || req.sensorWidth <= 0 || req.sensorHeight <= 0 ||
      req.factorX <= 0 || req.factorY <= 0 || req.pitch <= 0 ||
      int64_t(req.width) * req.height > kMaxPixels || req.sensorWidth > 65536 ||
      req.sensorHeight > 65536 || req.width > 65536 || req.height > 65536 || req.aoiX < -65536 ||
      req.aoiX > 65536 || req.aoiY < -65536 || req.aoiY > 65536 || req.factorX > 64 ||
      req.factorY > 64) {
    return;
  }
  const size_t pitch = static_cast<size_t>(req.pitch);
  Layout layout;
  int bytesPerPixel = 0;
  if (!layoutOf(req.colorMode, req.bitsPerPixel, &layout, &bytesPerPixel)) {
    // A layout the generator does not know: mid-grey bytes of the stated size.
    if (req.bitsPerPixel <= 0 || req.bitsPerPixel > 64) return;
    const size_t rowBytes = (size_t(req.width) * req.bitsPerPixel + 7) / 8;
    if (rowBytes > pitch) return;
    for (int y = 0; y < req.height; ++y) std::memset(dst + y * pitch, 0x80, rowBytes);
    return;
  }
  const size_t rowBytes = size_t(req.width) * bytesPerPixel;
  if (rowBytes > pitch) return;

  CopyGain gain;
  PreparedScene *ps = find(req, layout, bytesPerPixel, &gain);

  // The scene: one copy per row; band rows from an offset that moves.
  // The band buffer holds a pattern that repeats every kBandPeriod columns;
  // reading it from a smaller offset each frame moves the chevrons right.
  const int phase = static_cast<int>(req.frameNumber % (kBandPeriod / kBandStep)) * kBandStep;
  const size_t shift = size_t((kBandPeriod - phase) % kBandPeriod) * bytesPerPixel;
  const int bandEnd = ps->bandFirstRow + ps->bandRows;
  for (int y = 0; y < req.height; ++y) {
    const uint8_t *src;
    if (y >= ps->bandFirstRow && y < bandEnd) {
      src = ps->bandRows_.data() + size_t(y - ps->bandFirstRow) * ps->bandRowBytes + shift;
    } else {
      src = ps->staticRows.data() + size_t(y) * rowBytes;
    }
    if (gain.identity) {
      std::memcpy(dst + y * pitch, src, rowBytes);
    } else {
      copyWithGain(src, dst + y * pitch, rowBytes, gain, y & 1);
    }
  }
  // Prepared overlays.
  if (req.showSequencerSet) {
    for (const Patch &p : findOverlay(req, layout, bytesPerPixel)->patches) {
      const size_t patchRow = size_t(p.w) * bytesPerPixel;
      for (int r = 0; r < p.h; ++r) {
        std::memcpy(dst + (p.y + r) * pitch + size_t(p.x) * bytesPerPixel,
                    p.bytes.data() + size_t(r % p.storedRows) * patchRow, patchRow);
      }
    }
  }
  // The frame number, top left.
  const int scale = req.width >= 800 ? 4 : 2;
  drawText(std::to_string(req.frameNumber), scale, scale, scale, req.width, req.height,
           bytesPerPixel, ps->stampInk, ps->stampPaper, dst, pitch, &stampRow_);
}

}  // namespace

// Returns a new generator owned by the caller. Each generator keeps its own
// cache and no shared state, so generators of different cameras can run on
// different threads at once.
std::unique_ptr<FrameGenerator> makeTestPatternGenerator() {
  return std::make_unique<TestPatternGenerator>();
}

}  // namespace vexo_sim
