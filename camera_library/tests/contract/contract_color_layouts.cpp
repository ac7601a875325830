// contract_color_layouts.cpp - memory layouts every implementation keeps:
// the row pitch of image memories, the 32-bit pixels cl_render_image hands
// to the window, and the bytes of a memory read in the current colour mode.
#include <cstring>
#include <vector>

#include "contract_support.h"

namespace vexo_contract {
namespace {

// 320 pixels of 3 bytes make a 960-byte row, already a multiple of four. Rows therefore carry no
// padding, and the render test can find a pixel at y*kWidth*3 + x*3. The drawn 32-bit rows are
// 1280 bytes.
constexpr int32_t kWidth = 320, kHeight = 256;

// Before every test, each one gets an open camera whose AOI is 320x256. The base SetUp runs first.
class ContractColorLayout : public ContractTest {
 protected:
  void SetUp() override {
    ContractTest::SetUp();
    camera_ = openCamera();
    setAoi(camera_, kWidth, kHeight);
  }

  VEXO_HCAM camera_ = 0;
};

// The pitch is the row's bytes rounded up to a multiple of four. For example, 34 pixels of 24 bits
// are 102 bytes, giving 104. 33 of 8 bits are 33 bytes, giving 36. 35 of 16 bits are 70 bytes,
// giving 72. 12 of 24 bits and 13 of 32 bits are 36 and 52 bytes, which are already multiples of
// four.
TEST_F(ContractColorLayout, RowsArePaddedToFourBytes) {
  struct Case {
    int32_t width, bitsPerPixel, pitch;
  };
  for (const Case &c :
       {Case{34, 24, 104}, Case{33, 8, 36}, Case{35, 16, 72}, Case{12, 24, 36}, Case{13, 32, 52}}) {
    Memory m = allocate(camera_, c.width, 8, c.bitsPerPixel);
    int32_t width = 0, height = 0, bits = 0, pitch = 0;
    ASSERT_EQ(cl_inquire_image_mem(camera_, m.address, m.id, &width, &height, &bits, &pitch),
              VEXO_SUCCESS);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(bits, c.bitsPerPixel);
    EXPECT_EQ(pitch, c.pitch) << c.width << " pixels of " << c.bitsPerPixel << " bits";
    // Once the memory is active, the pitch and base address reported for the active memory must
    // equal those of the memory just inquired.
    ASSERT_EQ(cl_set_image_mem(camera_, m.address, m.id), VEXO_SUCCESS);
    int32_t active = 0;
    EXPECT_EQ(cl_get_image_mem_pitch(camera_, &active), VEXO_SUCCESS);
    EXPECT_EQ(active, c.pitch);
    void *base = nullptr;
    EXPECT_EQ(cl_get_image_mem(camera_, &base), VEXO_SUCCESS);
    EXPECT_EQ(base, m.address);
  }
}

// cl_render_image converts to B, G, R, unused and calls draw on this thread.
TEST_F(ContractColorLayout, RenderHandsThirtyTwoBitPixelsToTheWindow) {
  // Records the arguments and calling thread of the last draw call, so the test can check them
  // after cl_render_image returns.
  struct Drawn {
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0, pitch = 0, mode = -1;
    std::thread::id thread;
  } drawn;
  // The window's context is `drawn`. Its draw callback copies pitch*height bytes of the converted
  // image, and its third member is left null.
  VexoWindow window{&drawn,
                    [](void *context, const uint8_t *bgrx, int32_t width, int32_t height,
                       int32_t pitch, int32_t mode) {
                      auto *d = static_cast<Drawn *>(context);
                      d->pixels.assign(bgrx, bgrx + pitch * height);
                      d->width = width;
                      d->height = height;
                      d->pitch = pitch;
                      d->mode = mode;
                      d->thread = std::this_thread::get_id();
                    },
                    nullptr};
  // Both 24-bit modes are rendered. They differ only in which source byte holds red, and the check
  // below swaps accordingly.
  for (int32_t mode : {VEXO_CM_BGR8_PACKED, VEXO_CM_RGB8_PACKED}) {
    ASSERT_EQ(cl_color_mode(camera_, mode), VEXO_SUCCESS);
    Memory m = allocate(camera_, kWidth, kHeight, 24);
    ASSERT_EQ(cl_set_image_mem(camera_, m.address, m.id), VEXO_SUCCESS);
    ASSERT_EQ(cl_capture_frame(camera_, VEXO_WAIT), VEXO_SUCCESS);
    ASSERT_EQ(cl_render_image(camera_, m.id, &window, VEXO_RENDER_STRETCH), VEXO_SUCCESS);
    EXPECT_EQ(drawn.thread, std::this_thread::get_id());
    EXPECT_EQ(drawn.width, kWidth);
    EXPECT_EQ(drawn.height, kHeight);
    EXPECT_EQ(drawn.pitch, kWidth * 4);
    EXPECT_EQ(drawn.mode, VEXO_RENDER_STRETCH);
    // The two sampled pixels are (20,48) and (160,128), taken from kWidth/16, kHeight*3/16 and the
    // image centre.
    for (auto [x, y] :
         {std::pair{kWidth / 16, kHeight * 3 / 16}, std::pair{kWidth / 2, kHeight / 2}}) {
      const uint8_t *src = reinterpret_cast<uint8_t *>(m.address) + y * kWidth * 3 + x * 3;
      const uint8_t *dst = &drawn.pixels[y * kWidth * 4 + x * 4];
      // In RGB8 the first source byte is red; in BGR8 it is the third. The drawn pixel must always
      // hold blue, green, red in that order.
      const int r = mode == VEXO_CM_RGB8_PACKED ? src[0] : src[2];
      const int b = mode == VEXO_CM_RGB8_PACKED ? src[2] : src[0];
      EXPECT_EQ(dst[0], b);
      EXPECT_EQ(dst[1], src[1]);
      EXPECT_EQ(dst[2], r);
    }
    // Each mode's memory is freed before the next loop allocates its own.
    ASSERT_EQ(cl_free_image_mem(camera_, m.address, m.id), VEXO_SUCCESS);
  }
}

// The magnifier of the pixel-peek tool copies bytes into a memory that never
// received a frame and draws it: the bytes are read in the current mode.
TEST_F(ContractColorLayout, MemoryFilledByTheCallerIsDrawnInTheCurrentMode) {
  std::vector<uint8_t> drawn;
  VexoWindow window{
      &drawn,
      [](void *context, const uint8_t *bgrx, int32_t, int32_t height, int32_t pitch, int32_t) {
        static_cast<std::vector<uint8_t> *>(context)->assign(bgrx, bgrx + pitch * height);
      },
      nullptr};
  ASSERT_EQ(cl_color_mode(camera_, VEXO_CM_RGB8_PACKED), VEXO_SUCCESS);
  Memory m = allocate(camera_, 12, 12, 24);
  // A 12-pixel row of 24 bits is 36 bytes, a multiple of four. The 144 pixels therefore lie back
  // to back, and this loop fills every row. The mode is RGB8, so 10 is red and 30 is blue.
  for (int i = 0; i < 12 * 12; ++i) {
    m.address[i * 3] = 10;  // red
    m.address[i * 3 + 1] = 20;
    m.address[i * 3 + 2] = 30;
  }
  ASSERT_EQ(cl_render_image(camera_, m.id, &window, VEXO_RENDER_STRETCH), VEXO_SUCCESS);
  // 12 rows with a 48-byte pitch of 32-bit pixels give 576 bytes.
  ASSERT_EQ(drawn.size(), 12u * 12u * 4u);
  EXPECT_EQ(drawn[0], 30);  // blue
  EXPECT_EQ(drawn[1], 20);
  EXPECT_EQ(drawn[2], 10);  // red
  // Id 0 draws the active memory.
  ASSERT_EQ(cl_set_image_mem(camera_, m.address, m.id), VEXO_SUCCESS);
  drawn.clear();
  // Id 0, after the memory was made active, must draw that same 12x12 image. This time
  // VEXO_RENDER_NORMAL is used.
  ASSERT_EQ(cl_render_image(camera_, 0, &window, VEXO_RENDER_NORMAL), VEXO_SUCCESS);
  EXPECT_EQ(drawn.size(), 12u * 12u * 4u);
}

}  // namespace
}  // namespace vexo_contract
