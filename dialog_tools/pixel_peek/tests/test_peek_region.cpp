// test_peek_region.cpp - the magnifier block: where it starts at the image's
// corners and edges, what it holds, images smaller than the block, and that
// it neither reads outside the image memory nor writes outside the magnifier
// memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guarded_memory.h"
#include "peek_region.h"

using pixel_peek::copyPeekRegion;
using pixel_peek::ImageMemoryView;
using pixel_peek::kPeekBlockHeight;
using pixel_peek::kPeekBlockWidth;
using pixel_peek::PeekBlock;
using pixel_peek::peekBlockStart;
using pixel_peek::PeekMemory;

namespace {

// The byte an image pixel's component holds in these tests: distinct for
// nearby pixels and components.
uint8_t patternByte(int32_t x, int32_t y, int32_t component) {
  return static_cast<uint8_t>(x * 7 + y * 31 + component * 3 + 1);
}

// An image in guarded memory, filled with patternByte; padding bytes hold 0xEE.
class PatternImage {
 public:
  PatternImage(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t padding,
               GuardedMemory::Guard guard)
      : pitch_(width * bytesPerPixel + padding),
        memory_(static_cast<size_t>(pitch_) * height, guard) {
    std::memset(memory_.data(), 0xEE, memory_.size());
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        for (int32_t c = 0; c < bytesPerPixel; ++c)
          memory_.data()[y * pitch_ + x * bytesPerPixel + c] = patternByte(x, y, c);
    view_ = ImageMemoryView::ofLines(memory_.data(), width, height, pitch_, bytesPerPixel);
  }
  const ImageMemoryView &view() const { return view_; }

 private:
  int32_t pitch_;
  GuardedMemory memory_;
  ImageMemoryView view_;
};

// A 12 x 12 magnifier memory with lines back to back, in guarded memory.
class PeekBuffer {
 public:
  PeekBuffer(int32_t bytesPerPixel, GuardedMemory::Guard guard)
      : lineBytes_(kPeekBlockWidth * bytesPerPixel),
        memory_(static_cast<size_t>(lineBytes_) * kPeekBlockHeight, guard) {
    std::memset(memory_.data(), 0xCC, memory_.size());
  }
  PeekMemory peek() const { return {memory_.data(), memory_.size(), lineBytes_}; }
  uint8_t at(int32_t bx, int32_t by, int32_t bytesPerPixel, int32_t component) const {
    return memory_.data()[by * lineBytes_ + bx * bytesPerPixel + component];
  }

 private:
  int32_t lineBytes_;
  GuardedMemory memory_;
};

}  // namespace

struct StartCase {
  int32_t position, extent, start;
};

TEST(PeekBlockStart, HeldInsideTheImage) {
  const StartCase cases[] = {
      {0, 1280, 0},     {2, 1280, 0},       {6, 1280, 0},       {7, 1280, 1},
      {640, 1280, 634}, {1273, 1280, 1267}, {1274, 1280, 1268}, {1279, 1280, 1268},
      {12, 12, 0},      {11, 12, 0},        {0, 13, 0},         {12, 13, 1},
      {4, 5, 0},        {-100, 1280, 0},    {5000, 1280, 1268}, {0, 1, 0}};
  for (const StartCase &c : cases)
    EXPECT_EQ(peekBlockStart(c.position, c.extent, 12), c.start)
        << "position " << c.position << " extent " << c.extent;
}

struct CornerCase {
  const char *name;
  int32_t x, y;
  int32_t x0, y0;  // expected block start in a 40 x 30 image
};

class MagnifierCorners : public ::testing::TestWithParam<CornerCase> {};

// The block holds exactly the image pixels from (x0, y0) on, and the pointer's
// pixel sits at (x - x0, y - y0) in it.
TEST_P(MagnifierCorners, BlockStartsAndHoldsTheImage) {
  const CornerCase c = GetParam();
  for (int32_t bytesPerPixel : {1, 2, 3, 4}) {
    PatternImage image(40, 30, bytesPerPixel, 4, GuardedMemory::Guard::After);
    PeekBuffer buffer(bytesPerPixel, GuardedMemory::Guard::After);
    const PeekBlock block = copyPeekRegion(image.view(), c.x, c.y, buffer.peek());
    ASSERT_TRUE(block.complete) << c.name;
    EXPECT_EQ(block.x0, c.x0) << c.name;
    EXPECT_EQ(block.y0, c.y0) << c.name;
    for (int32_t by = 0; by < kPeekBlockHeight; ++by)
      for (int32_t bx = 0; bx < kPeekBlockWidth; ++bx)
        for (int32_t k = 0; k < bytesPerPixel; ++k)
          ASSERT_EQ(buffer.at(bx, by, bytesPerPixel, k), patternByte(c.x0 + bx, c.y0 + by, k))
              << c.name << " block pixel " << bx << "," << by;
    // The pointer's own pixel, where the view shows it.
    EXPECT_EQ(buffer.at(c.x - block.x0, c.y - block.y0, bytesPerPixel, 0), patternByte(c.x, c.y, 0))
        << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(FortyByThirty, MagnifierCorners,
                         ::testing::Values(CornerCase{"top_left", 0, 0, 0, 0},
                                           CornerCase{"pixel_2_3", 2, 3, 0, 0},
                                           CornerCase{"centred", 20, 15, 14, 9},
                                           CornerCase{"last_pixel", 39, 29, 28, 18},
                                           CornerCase{"top_right", 39, 0, 28, 0},
                                           CornerCase{"bottom_left", 0, 29, 0, 18},
                                           CornerCase{"left_edge_middle", 0, 15, 0, 9},
                                           CornerCase{"right_edge_middle", 39, 15, 28, 9},
                                           CornerCase{"one_before_clamp", 33, 23, 27, 17},
                                           CornerCase{"first_unclamped", 6, 6, 0, 0},
                                           CornerCase{"first_moving", 7, 7, 1, 1}),
                         [](const ::testing::TestParamInfo<CornerCase> &param) {
                           return std::string(param.param.name);
                         });

TEST(Magnifier, PointerPixelIsTheBlocksCornerAtTheImageCorners) {
  PatternImage image(40, 30, 1, 0, GuardedMemory::Guard::After);
  PeekBuffer buffer(1, GuardedMemory::Guard::After);
  PeekBlock block = copyPeekRegion(image.view(), 0, 0, buffer.peek());
  EXPECT_EQ(0 - block.x0, 0);
  EXPECT_EQ(0 - block.y0, 0);
  block = copyPeekRegion(image.view(), 39, 29, buffer.peek());
  EXPECT_EQ(39 - block.x0, kPeekBlockWidth - 1);
  EXPECT_EQ(29 - block.y0, kPeekBlockHeight - 1);
}

struct SmallCase {
  int32_t width, height;
};

class SmallImages : public ::testing::TestWithParam<SmallCase> {};

// An image smaller than the block fills the block from its top-left corner;
// the rest of the block is black.
TEST_P(SmallImages, FillWhatTheyHaveAndZeroTheRest) {
  const SmallCase c = GetParam();
  for (int32_t bytesPerPixel : {1, 3}) {
    PatternImage image(c.width, c.height, bytesPerPixel, 0, GuardedMemory::Guard::After);
    PeekBuffer buffer(bytesPerPixel, GuardedMemory::Guard::After);
    const PeekBlock block = copyPeekRegion(image.view(), c.width - 1, c.height - 1, buffer.peek());
    ASSERT_TRUE(block.complete);
    for (int32_t by = 0; by < kPeekBlockHeight; ++by) {
      for (int32_t bx = 0; bx < kPeekBlockWidth; ++bx) {
        const int32_t ix = block.x0 + bx;
        const int32_t iy = block.y0 + by;
        const bool inside = ix < c.width && iy < c.height;
        ASSERT_EQ(buffer.at(bx, by, bytesPerPixel, 0), inside ? patternByte(ix, iy, 0) : 0)
            << c.width << "x" << c.height << " block pixel " << bx << "," << by;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallImages,
                         ::testing::Values(SmallCase{1, 1}, SmallCase{5, 7}, SmallCase{11, 12},
                                           SmallCase{12, 11}, SmallCase{30, 3}, SmallCase{3, 30}));

TEST(Magnifier, TooSmallMagnifierMemoryIsLeftAlone) {
  PatternImage image(40, 30, 3, 0, GuardedMemory::Guard::After);
  std::vector<uint8_t> small(kPeekBlockWidth * 3 * kPeekBlockHeight - 1, 0xAB);
  const PeekMemory peek{small.data(), small.size(), kPeekBlockWidth * 3};
  EXPECT_FALSE(copyPeekRegion(image.view(), 10, 10, peek).complete);
  for (uint8_t byte : small) ASSERT_EQ(byte, 0xAB);

  const PeekMemory narrowPitch{small.data(), small.size(), kPeekBlockWidth * 3 - 1};
  EXPECT_FALSE(copyPeekRegion(image.view(), 10, 10, narrowPitch).complete);
  const PeekMemory none{nullptr, 1000, kPeekBlockWidth * 3};
  EXPECT_FALSE(copyPeekRegion(image.view(), 10, 10, none).complete);
}

TEST(Magnifier, ViewThatDoesNotFitItsMemoryCopiesNothing) {
  PatternImage image(40, 30, 2, 0, GuardedMemory::Guard::After);
  ImageMemoryView lying = image.view();
  lying.height = 31;  // one line more than the memory holds
  PeekBuffer buffer(2, GuardedMemory::Guard::After);
  EXPECT_FALSE(copyPeekRegion(lying, 39, 30, buffer.peek()).complete);
  EXPECT_EQ(buffer.at(0, 0, 2, 0), 0xCC);
}

// Every pointer position, also outside the image, for sizes around the block
// size and every bytes-per-pixel the dialog can have, in memory guarded on
// either side: nothing is read outside the image or written outside the block.
TEST(Magnifier, NeverLeavesEitherMemory) {
  const int32_t sizes[][2] = {{1, 1}, {11, 11}, {12, 12}, {13, 13}, {12, 40}, {40, 12}, {25, 17}};
  for (int32_t bytesPerPixel : {1, 2, 3, 4, 6, 8}) {
    for (const auto &s : sizes) {
      for (auto guard : {GuardedMemory::Guard::After, GuardedMemory::Guard::Before}) {
        PatternImage image(s[0], s[1], bytesPerPixel, 0, guard);
        PeekBuffer buffer(bytesPerPixel, guard);
        for (int32_t y = -13; y <= s[1] + 13; ++y)
          for (int32_t x = -13; x <= s[0] + 13; ++x)
            ASSERT_TRUE(copyPeekRegion(image.view(), x, y, buffer.peek()).complete);
      }
    }
  }
}
