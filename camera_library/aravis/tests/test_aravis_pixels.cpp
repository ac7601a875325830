// test_aravis_pixels.cpp - the backend's own pixel work (Aravis converts no
// pixels): Bayer demosaicing for each mosaic layout, the byte orders of the
// colour modes, rows with padding, odd sizes, and memories smaller than the
// frame, all without writing past the destination.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backend.h"
#include "pixel_convert.h"
#include "vexo_api.h"

namespace vexo_arv {
namespace {

// A destination with sentinel bytes after `size` bytes.
struct Destination {
  explicit Destination(size_t bytesWanted) : bytes(bytesWanted + 64, 0xAB), size(bytesWanted) {}
  uint8_t *data() { return bytes.data(); }
  bool tailUntouched() const {
    for (size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != 0xAB) return false;
    return true;
  }
  std::vector<uint8_t> bytes;
  size_t size;
};

struct BayerCase {
  const char *name;
  uint32_t format;
  // Positions in the 2 x 2 cell: row * 2 + column of red and blue.
  int red, blue;
};

class BayerLayouts : public ::testing::TestWithParam<BayerCase> {};

// Every cell holds red 200, greens 100 and 60, blue 20: each of its four
// pixels becomes red 200, green 80, blue 20 in every RGB mode.
TEST_P(BayerLayouts, EveryPixelOfACellGetsItsColourInEachByteOrder) {
  const BayerCase &c = GetParam();
  constexpr int w = 6, h = 4;
  std::vector<uint8_t> mosaic(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int position = (y % 2) * 2 + (x % 2);
      int firstGreen = 0;
      while (firstGreen == c.red || firstGreen == c.blue) ++firstGreen;
      mosaic[y * w + x] = position == c.red        ? 200
                          : position == c.blue     ? 20
                          : position == firstGreen ? 100
                                                   : 60;
    }
  struct Order {
    int32_t mode, size, r, g, b;
  };
  for (Order o : {Order{VEXO_CM_BGR8_PACKED, 3, 2, 1, 0}, Order{VEXO_CM_RGB8_PACKED, 3, 0, 1, 2},
                  Order{VEXO_CM_RGBA8_PACKED, 4, 2, 1, 0}}) {
    const int pitch = (w * o.size + 3) & ~3;
    Destination out(static_cast<size_t>(pitch) * h);
    convertFrame(mosaic.data(), w, h, w, c.format, out.data(), w, h, pitch, o.mode);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        SCOPED_TRACE(testing::Message() << "mode " << o.mode << " pixel " << x << "," << y);
        const uint8_t *p = out.data() + y * pitch + x * o.size;
        EXPECT_EQ(p[o.r], 200);
        EXPECT_EQ(p[o.g], 80);
        EXPECT_EQ(p[o.b], 20);
      }
    EXPECT_TRUE(out.tailUntouched());
  }
  Destination grey(static_cast<size_t>(w) * h);
  convertFrame(mosaic.data(), w, h, w, c.format, grey.data(), w, h, w, VEXO_CM_MONO8);
  for (int i = 0; i < w * h; ++i)
    EXPECT_NEAR(grey.bytes[i], (77 * 200 + 150 * 80 + 29 * 20) / 256, 1);
  // Raw mode keeps the mosaic as it is.
  Destination raw(static_cast<size_t>(w) * h);
  convertFrame(mosaic.data(), w, h, w, c.format, raw.data(), w, h, w, VEXO_CM_SENSOR_RAW8);
  EXPECT_TRUE(std::equal(mosaic.begin(), mosaic.end(), raw.bytes.begin()));
}

// Grey is the luma of red, blue and the exact mean of the two greens,
// rounded once. A row of 25 equal cells goes through the 16-cell, 8-cell
// and per-pixel paths; bright cells show a sum that overflows a signed
// 16-bit lane, and greens of odd sum one rounded twice.
TEST_P(BayerLayouts, GreyIsTheLumaOfTheCellsExactGreenMean) {
  const BayerCase &c = GetParam();
  struct Cell {
    int r, g1, g2, b, grey;
  };
  for (Cell cell : {Cell{0, 0, 0, 0, 0}, Cell{255, 255, 255, 255, 255}, Cell{255, 0, 0, 0, 77},
                    Cell{0, 255, 0, 0, 75}, Cell{0, 0, 255, 0, 75}, Cell{0, 0, 0, 255, 29},
                    Cell{255, 255, 254, 0, 226}, Cell{0, 1, 0, 0, 0}, Cell{0, 2, 1, 0, 1},
                    Cell{10, 201, 200, 30, 124}, Cell{3, 250, 251, 250, 176}}) {
    SCOPED_TRACE(testing::Message()
                 << "cell " << cell.r << " " << cell.g1 << " " << cell.g2 << " " << cell.b);
    constexpr int w = 50, h = 2;
    std::vector<uint8_t> mosaic(w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int position = y * 2 + x % 2;
        // The first green is the one in the red row.
        mosaic[y * w + x] = static_cast<uint8_t>(position == c.red           ? cell.r
                                                 : position == c.blue        ? cell.b
                                                 : position / 2 == c.red / 2 ? cell.g1
                                                                             : cell.g2);
      }
    Destination grey(static_cast<size_t>(w) * h);
    convertFrame(mosaic.data(), w, h, w, c.format, grey.data(), w, h, w, VEXO_CM_MONO8);
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(grey.bytes[i], cell.grey) << "pixel " << i;
    EXPECT_TRUE(grey.tailUntouched());
  }
}

INSTANTIATE_TEST_SUITE_P(Mosaics, BayerLayouts,
                         ::testing::Values(BayerCase{"RG", kBayerRG8, 0, 3},
                                           BayerCase{"GR", kBayerGR8, 1, 2},
                                           BayerCase{"GB", kBayerGB8, 2, 1},
                                           BayerCase{"BG", kBayerBG8, 3, 0}),
                         [](const auto &p) { return std::string(p.param.name); });

// The fast (SIMD) demosaic against the plain per-pixel reference, byte for
// byte, padding and the bytes after the memory included: each mosaic layout
// into each mode, for widths around the ends of the eight-cell blocks, odd
// widths and heights, memories narrower, shorter, wider and taller than the
// frame, and destinations that are not 16-byte aligned.
struct DemosaicCase {
  const char *name;
  uint32_t format;
  int32_t mode;
  int bytesPerPixel;
};

class DemosaicMatchesReference : public ::testing::TestWithParam<DemosaicCase> {};

// A mosaic of pseudo-random bytes (all values, greens whose sum is odd).
std::vector<uint8_t> noisyFrame(size_t size) {
  std::vector<uint8_t> frame(size);
  uint32_t state = 12345;
  for (uint8_t &b : frame) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 16);
  }
  return frame;
}

TEST_P(DemosaicMatchesReference, ForEverySizeAndMemory) {
  const DemosaicCase &c = GetParam();
  struct Memory {
    int extraWidth, extraHeight, extraPitch, offset;
  };
  for (int width : {1, 2, 3, 15, 16, 17, 18, 19, 31, 32, 33, 34, 47, 48, 49, 64, 101, 130}) {
    for (int height : {1, 2, 3, 4, 7}) {
      const int srcStride = width + 3;
      const std::vector<uint8_t> mosaic = noisyFrame(static_cast<size_t>(srcStride) * height);
      for (Memory m :
           {Memory{0, 0, 0, 0}, Memory{-3, -1, 12, 4}, Memory{5, 2, 0, 4}, Memory{0, 0, 16, 8}}) {
        const int dw = width + m.extraWidth, dh = height + m.extraHeight;
        if (dw <= 0 || dh <= 0) continue;
        SCOPED_TRACE(testing::Message()
                     << width << " x " << height << " into " << dw << " x " << dh << " (pitch +"
                     << m.extraPitch << ", offset " << m.offset << ")");
        const int pitch = ((dw * c.bytesPerPixel + 3) & ~3) + m.extraPitch;
        const size_t bytes = static_cast<size_t>(pitch) * dh + m.offset;
        Destination fast(bytes), reference(bytes);
        convertFrame(mosaic.data(), width, height, srcStride, c.format, fast.data() + m.offset, dw,
                     dh, pitch, c.mode);
        convertFrameReference(mosaic.data(), width, height, srcStride, c.format,
                              reference.data() + m.offset, dw, dh, pitch, c.mode);
        ASSERT_TRUE(fast.bytes == reference.bytes);
        ASSERT_TRUE(fast.tailUntouched());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    LayoutsAndModes, DemosaicMatchesReference,
    ::testing::Values(DemosaicCase{"RG_to_BGR24", kBayerRG8, VEXO_CM_BGR8_PACKED, 3},
                      DemosaicCase{"RG_to_RGB24", kBayerRG8, VEXO_CM_RGB8_PACKED, 3},
                      DemosaicCase{"RG_to_RGB32", kBayerRG8, VEXO_CM_RGBA8_PACKED, 4},
                      DemosaicCase{"RG_to_Y8", kBayerRG8, VEXO_CM_MONO8, 1},
                      DemosaicCase{"GR_to_BGR24", kBayerGR8, VEXO_CM_BGR8_PACKED, 3},
                      DemosaicCase{"GR_to_RGB24", kBayerGR8, VEXO_CM_RGB8_PACKED, 3},
                      DemosaicCase{"GR_to_RGB32", kBayerGR8, VEXO_CM_RGBA8_PACKED, 4},
                      DemosaicCase{"GR_to_Y8", kBayerGR8, VEXO_CM_MONO8, 1},
                      DemosaicCase{"GB_to_BGR24", kBayerGB8, VEXO_CM_BGR8_PACKED, 3},
                      DemosaicCase{"GB_to_RGB24", kBayerGB8, VEXO_CM_RGB8_PACKED, 3},
                      DemosaicCase{"GB_to_RGB32", kBayerGB8, VEXO_CM_RGBA8_PACKED, 4},
                      DemosaicCase{"GB_to_Y8", kBayerGB8, VEXO_CM_MONO8, 1},
                      DemosaicCase{"BG_to_BGR24", kBayerBG8, VEXO_CM_BGR8_PACKED, 3},
                      DemosaicCase{"BG_to_RGB24", kBayerBG8, VEXO_CM_RGB8_PACKED, 3},
                      DemosaicCase{"BG_to_RGB32", kBayerBG8, VEXO_CM_RGBA8_PACKED, 4},
                      DemosaicCase{"BG_to_Y8", kBayerBG8, VEXO_CM_MONO8, 1}),
    [](const auto &p) { return std::string(p.param.name); });

// A 20 MP frame, larger than most last-level caches, goes out with streaming
// stores: in colour from the first 16-byte aligned cell of each row (the
// destination starts 4 bytes past an alignment so the first cells are
// stored plainly), in grey when every row starts aligned.
TEST(PixelConversion, DemosaicOfFramesLargerThanTheCacheMatchesTheReference) {
  const int width = 5472, height = 3648;
  const std::vector<uint8_t> mosaic = noisyFrame(static_cast<size_t>(width) * height);
  struct LargeCase {
    int32_t mode;
    int bytesPerPixel;
    int offset;  // of the destination past a 16-byte boundary
  };
  for (const LargeCase &c :
       {LargeCase{VEXO_CM_BGR8_PACKED, 3, 4}, LargeCase{VEXO_CM_RGBA8_PACKED, 4, 4},
        LargeCase{VEXO_CM_MONO8, 1, 0}}) {
    const int32_t mode = c.mode;
    const int pitch = width * c.bytesPerPixel;
    const size_t bytes = static_cast<size_t>(pitch) * height + 4;
    std::vector<uint8_t> fast(bytes + 16, 0xAB), reference(bytes + 16, 0xAB);
    uint8_t *fastStart =
        fast.data() + (16 - reinterpret_cast<uintptr_t>(fast.data()) % 16) + c.offset;
    uint8_t *referenceStart = reference.data() + (fastStart - fast.data());
    convertFrame(mosaic.data(), width, height, width, kBayerGB8, fastStart, width, height, pitch,
                 mode);
    convertFrameReference(mosaic.data(), width, height, width, kBayerGB8, referenceStart, width,
                          height, pitch, mode);
    EXPECT_TRUE(fast == reference) << "mode " << mode;
  }
}

TEST(PixelConversion, OddSizesAndSmallerMemoriesStayInside) {
  // 5 x 3 mosaic into a memory of 4 x 2 and of 7 x 5 (larger than the frame).
  std::vector<uint8_t> mosaic(5 * 3, 128);
  for (auto [dw, dh] : {std::pair{4, 2}, std::pair{7, 5}, std::pair{5, 3}}) {
    const int pitch = (dw * 3 + 3) & ~3;
    Destination out(static_cast<size_t>(pitch) * dh);
    convertFrame(mosaic.data(), 5, 3, 5, kBayerRG8, out.data(), dw, dh, pitch, VEXO_CM_BGR8_PACKED);
    EXPECT_TRUE(out.tailUntouched()) << dw << " x " << dh;
    EXPECT_EQ(out.bytes[0], 128);
    // Rows below the frame are left as they were.
    if (dh > 3) {
      EXPECT_EQ(out.bytes[static_cast<size_t>(pitch) * 3], 0xAB);
    }
  }
}

TEST(PixelConversion, ColourFormatsSwapAndGreyRepeats) {
  const uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
  uint8_t out[8] = {};
  convertFrame(rgb, 2, 1, 6, kRgb8, out, 2, 1, 8, VEXO_CM_BGR8_PACKED);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{30, 20, 10, 60, 50, 40}));
  convertFrame(rgb, 2, 1, 6, kBgr8, out, 2, 1, 8, VEXO_CM_RGBA8_PACKED);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
            (std::vector<uint8_t>{10, 20, 30, 0, 40, 50, 60, 0}));
  const uint8_t mono[] = {7, 9};
  convertFrame(mono, 2, 1, 2, kMono8, out, 2, 1, 8, VEXO_CM_RGB8_PACKED);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{7, 7, 7, 9, 9, 9}));
  const uint8_t yuyv[] = {100, 110, 120, 130};  // Y0 U Y1 V
  convertFrame(yuyv, 2, 1, 4, kYuv422Yuyv, out, 2, 1, 4, VEXO_CM_UYVY_PACKED);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{110, 100, 130, 120}));
}

// Red and blue trade places over whole rows of any width, padding untouched.
// The widths cover rows shorter than one 16-pixel block, rows ending in part
// of a block, and rows that start at different alignments.
TEST(PixelConversion, RedAndBlueSwapOverWholeRows) {
  for (int width : {1, 2, 7, 15, 16, 17, 64, 101, 333, 1000}) {
    const int height = 3, srcStride = width * 3 + 5;  // a frame with its own padding
    std::vector<uint8_t> frame(static_cast<size_t>(srcStride) * height);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13 + 1);
    const int pitch = (width * 3 + 3) & ~3;
    Destination out(static_cast<size_t>(pitch) * height);
    const size_t padding = static_cast<size_t>(pitch - width * 3);
    convertFrame(frame.data(), width, height, srcStride, kRgb8, out.data(), width, height, pitch,
                 VEXO_CM_BGR8_PACKED);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t *in = &frame[y * srcStride + 3 * x];
        const uint8_t *p = out.data() + y * pitch + 3 * x;
        ASSERT_EQ(p[0], in[2]) << width << ": " << x << "," << y;
        ASSERT_EQ(p[1], in[1]) << width << ": " << x << "," << y;
        ASSERT_EQ(p[2], in[0]) << width << ": " << x << "," << y;
      }
      for (size_t i = 0; i < padding; ++i)
        EXPECT_EQ(out.bytes[y * pitch + width * 3 + i], 0xAB) << "padding of row " << y;
    }
    EXPECT_TRUE(out.tailUntouched());
  }
}

// A frame larger than any last-level cache goes out with streaming stores:
// every byte is still where it belongs.
TEST(PixelConversion, RedAndBlueSwapInFramesLargerThanTheCache) {
  const int width = 4001, height = 3000, pitch = (width * 3 + 3) & ~3;
  std::vector<uint8_t> frame(static_cast<size_t>(width) * 3 * height);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
  std::vector<uint8_t> expected(static_cast<size_t>(pitch) * height, 0xAB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        expected[static_cast<size_t>(y) * pitch + 3 * x + c] =
            frame[(static_cast<size_t>(y) * width + x) * 3 + 2 - c];
  std::vector<uint8_t> out(expected.size(), 0xAB);
  convertFrame(frame.data(), width, height, width * 3, kRgb8, out.data(), width, height, pitch,
               VEXO_CM_BGR8_PACKED);
  EXPECT_TRUE(out == expected);
}

TEST(PixelConversion, PaddedRowsAreCopiedRowByRow) {
  // Mono8, 3 pixels wide, into a memory with 4-byte rows.
  const uint8_t frame[] = {1, 2, 3, 4, 5, 6};
  uint8_t out[8];
  std::fill(std::begin(out), std::end(out), 0xAB);
  convertFrame(frame, 3, 2, 3, kMono8, out, 3, 2, 4, VEXO_CM_MONO8);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
            (std::vector<uint8_t>{1, 2, 3, 0xAB, 4, 5, 6, 0xAB}));
}

TEST(PixelConversion, WhatEachFormatCanBecome) {
  struct Case {
    uint32_t format;
    int32_t mode;
    bool convert, passThrough;
  };
  for (const Case &c :
       {Case{kMono8, VEXO_CM_MONO8, true, true}, Case{kMono8, VEXO_CM_BGR8_PACKED, true, false},
        Case{kMono8, VEXO_CM_SENSOR_RAW8, false, false},
        Case{kBayerRG8, VEXO_CM_SENSOR_RAW8, true, true},
        Case{kBayerRG8, VEXO_CM_RGB8_PACKED, true, false},
        Case{kRgb8, VEXO_CM_RGB8_PACKED, true, true}, Case{kBgr8, VEXO_CM_BGR8_PACKED, true, true},
        Case{kRgb8, VEXO_CM_UYVY_PACKED, false, false},
        Case{kYuv422Uyvy, VEXO_CM_UYVY_PACKED, true, true},
        Case{kYuv422Yuyv, VEXO_CM_UYVY_PACKED, true, false},
        Case{kMono16, VEXO_CM_MONO16, true, true},
        Case{kMono8, VEXO_CM_BGR565_PACKED, false, false},
        Case{0x12345678u, VEXO_CM_MONO8, false, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.format << " to " << std::dec << c.mode);
    EXPECT_EQ(canConvert(c.format, c.mode), c.convert);
    EXPECT_EQ(isPassThrough(c.format, c.mode), c.passThrough);
  }
}

TEST(PixelConversion, DrawingConvertsEachModeToBlueGreenRedUnused) {
  struct Case {
    int32_t mode;
    std::vector<uint8_t> pixel;
    uint8_t b, g, r;
  };
  for (const Case &c :
       {Case{VEXO_CM_BGR8_PACKED, {1, 2, 3}, 1, 2, 3},
        Case{VEXO_CM_RGB8_PACKED, {1, 2, 3}, 3, 2, 1},
        Case{VEXO_CM_RGBA8_PACKED, {1, 2, 3, 9}, 1, 2, 3}, Case{VEXO_CM_MONO8, {77}, 77, 77, 77},
        Case{VEXO_CM_MONO16, {0, 88}, 88, 88, 88}}) {
    uint8_t out[4] = {9, 9, 9, 9};
    toBgrx(c.pixel.data(), 1, 1, static_cast<int>(c.pixel.size()), c.mode, out);
    EXPECT_EQ(out[0], c.b) << c.mode;
    EXPECT_EQ(out[1], c.g) << c.mode;
    EXPECT_EQ(out[2], c.r) << c.mode;
    EXPECT_EQ(out[3], 0) << c.mode;
  }
}

}  // namespace
}  // namespace vexo_arv

// The local address Aravis writes into the camera's stream destination.
TEST(LocalAddress, TheStreamGoesToTheAddressThatRoutesToTheCamera) {
  // Loopback cameras are reached from a loopback address.
  const std::string loopback = vexo_arv::localAddressFor("127.0.0.1");
  EXPECT_EQ(loopback.rfind("127.", 0), 0u) << loopback;
  // Any camera: never the wildcard (the camera would send its stream to
  // 0.0.0.0); empty when no route leads there. connect() sends nothing.
  for (const char *camera : {"192.0.2.10", "10.254.1.2", "127.0.0.7"}) {
    const std::string local = vexo_arv::localAddressFor(camera);
    EXPECT_NE(local, "0.0.0.0") << camera;
  }
  EXPECT_EQ(vexo_arv::localAddressFor("not an address"), "");
}
