// test_area_mean.cpp - the shrink of a 32-bit frame by area mean against a
// plain per-pixel reference, over sizes that take each of its paths: vector
// blocks and their tails, areas rounded by integer products and larger ones,
// picture rows over more than 256 frame rows, saturated frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "area_mean.h"
#include "guarded_memory.h"

using vexo_dlg::areaMean;

namespace {

struct ShrinkCase {
  const char *name;
  int width, height;  // the frame
  int padding;        // bytes after each row but the last
  int pictureWidth, pictureHeight;
  int value;  // every byte, or -1 for random bytes
};

// Each picture pixel the rounded mean of the frame pixels in its area
// (the area's edges at i * frame / picture, rounded down).
QImage reference(const uint8_t *bgrx, int width, int height, int pitch, int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const int64_t top = int64_t(y) * height / h, bottom = int64_t(y + 1) * height / h;
    for (int x = 0; x < w; ++x) {
      const int64_t left = int64_t(x) * width / w, right = int64_t(x + 1) * width / w;
      uint64_t sum[3] = {0, 0, 0};
      for (int64_t sy = top; sy < bottom; ++sy)
        for (int64_t sx = left; sx < right; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += bgrx[sy * pitch + sx * 4 + c];
      const uint64_t n = uint64_t((bottom - top) * (right - left));
      auto mean = [n](uint64_t s) { return int((s + n / 2) / n); };
      picture.setPixel(x, y, qRgb(mean(sum[2]), mean(sum[1]), mean(sum[0])));
    }
  }
  return picture;
}

class AreaMean : public ::testing::TestWithParam<ShrinkCase> {};

// The frame ends where an inaccessible page begins, so a read past its last
// pixel faults.
TEST_P(AreaMean, EveryPixelIsTheRoundedMeanOfItsArea) {
  const ShrinkCase c = GetParam();
  const int pitch = c.width * 4 + c.padding;
  GuardedMemory frame(size_t(c.height - 1) * size_t(pitch) + size_t(c.width) * 4,
                      GuardedMemory::Guard::After);
  std::mt19937 random(uint32_t(c.width * 7919 + c.height));
  for (size_t i = 0; i < frame.size(); ++i)
    frame.data()[i] = c.value >= 0 ? uint8_t(c.value) : uint8_t(random() & 0xFF);

  const QImage picture =
      areaMean(frame.data(), c.width, c.height, pitch, QSize(c.pictureWidth, c.pictureHeight));
  ASSERT_EQ(picture.size(), QSize(c.pictureWidth, c.pictureHeight));
  ASSERT_EQ(picture.format(), QImage::Format_RGB32);
  const QImage expected =
      reference(frame.data(), c.width, c.height, pitch, c.pictureWidth, c.pictureHeight);
  int wrong = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y) == expected.pixel(x, y)) continue;
      if (++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << picture.pixel(x, y)
                      << ", expected " << expected.pixel(x, y);
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AreaMean,
                         ::testing::Values(
                             // A camera scan cell of a 1.3 MP frame; areas of 5 or 6 by 5 pixels.
                             ShrinkCase{"scan_cell", 1280, 1024, 0, 244, 185, -1},
                             // Rows of 1006 pixels: eight-pixel blocks, a four-pixel block, two
                             // single pixels; rows padded.
                             ShrinkCase{"block_tails", 1006, 301, 12, 97, 61, -1},
                             ShrinkCase{"narrower_than_a_block", 7, 5, 4, 3, 2, -1},
                             ShrinkCase{"same_size", 33, 17, 0, 33, 17, -1},
                             // 2048 pixels an area: the largest rounded by integer products.
                             ShrinkCase{"largest_exact_area", 64, 32, 0, 1, 1, -1},
                             ShrinkCase{"one_more_than_exact", 65, 32, 0, 1, 1, -1},
                             ShrinkCase{"whole_frame_in_one_pixel", 300, 200, 8, 1, 1, -1},
                             // Picture rows over more than 256 frame rows (their 16-bit sums
                             // are added in runs).
                             ShrinkCase{"tall_areas", 16, 1200, 0, 4, 2, -1},
                             ShrinkCase{"wide_areas", 5000, 3, 0, 2, 3, -1},
                             // 256 rows of 255 fill a 16-bit sum to 65280; 260 need a second run.
                             ShrinkCase{"saturated_256_rows", 8, 512, 0, 2, 2, 255},
                             ShrinkCase{"saturated_260_rows", 8, 520, 0, 2, 2, 255},
                             ShrinkCase{"saturated_frame", 1280, 1024, 0, 244, 185, 255},
                             ShrinkCase{"black_frame", 1280, 1024, 0, 244, 185, 0}),
                         [](const ::testing::TestParamInfo<ShrinkCase> &param) {
                           return std::string(param.param.name);
                         });

// A size the frame cannot be shrunk to, or a frame that is not one, gives
// no picture rather than reading outside the frame.
TEST(AreaMeanRefuses, SizesItCannotMake) {
  GuardedMemory frame(size_t(16) * 8 * 4, GuardedMemory::Guard::After);
  EXPECT_TRUE(areaMean(frame.data(), 16, 8, 64, QSize(17, 4)).isNull());  // wider than the frame
  EXPECT_TRUE(areaMean(frame.data(), 16, 8, 64, QSize(4, 9)).isNull());   // taller
  EXPECT_TRUE(areaMean(frame.data(), 16, 8, 64, QSize(0, 4)).isNull());
  EXPECT_TRUE(areaMean(frame.data(), 16, 8, 60, QSize(4, 4)).isNull());  // pitch short of a row
  EXPECT_TRUE(areaMean(nullptr, 16, 8, 64, QSize(4, 4)).isNull());
  EXPECT_FALSE(areaMean(frame.data(), 16, 8, 64, QSize(4, 4)).isNull());
}

// A picture handed back is written over only when nothing else holds it:
// a copy still shown elsewhere keeps its pixels.
TEST(AreaMeanReuse, WritesOverAPictureOnlyWhenNoOtherCopyExists) {
  constexpr int kWidth = 64, kHeight = 32;
  std::vector<uint8_t> grey(size_t(kWidth) * kHeight * 4, 100), white(grey.size(), 255);
  const QSize size(16, 8);

  QImage first = areaMean(grey.data(), kWidth, kHeight, kWidth * 4, size);
  const uchar *memory = first.constBits();
  QImage second = areaMean(white.data(), kWidth, kHeight, kWidth * 4, size, std::move(first));
  EXPECT_EQ(second.constBits(), memory);
  EXPECT_EQ(second.pixel(3, 3), qRgb(255, 255, 255));

  const QImage shown = second;  // another copy: the memory is not free
  const QImage third = areaMean(grey.data(), kWidth, kHeight, kWidth * 4, size, second);
  EXPECT_NE(third.constBits(), shown.constBits());
  EXPECT_EQ(third.pixel(3, 3), qRgb(100, 100, 100));
  EXPECT_EQ(shown.pixel(3, 3), qRgb(255, 255, 255));

  // A picture of another size or format is not used.
  QImage other(size + QSize(1, 0), QImage::Format_RGB32);
  const uchar *otherMemory = other.constBits();
  EXPECT_NE(areaMean(grey.data(), kWidth, kHeight, kWidth * 4, size, std::move(other)).constBits(),
            otherMemory);
  QImage argb(size, QImage::Format_ARGB32);
  const QImage fromArgb = areaMean(grey.data(), kWidth, kHeight, kWidth * 4, size, std::move(argb));
  EXPECT_EQ(fromArgb.format(), QImage::Format_RGB32);
}

}  // namespace
