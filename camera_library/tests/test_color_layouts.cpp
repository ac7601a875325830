// test_color_layouts.cpp - the bytes of known pixels of the simulator's scene
// in each colour mode's memory layout. Row pitch and the 32-bit conversion of
// cl_render_image are in the contract suite (contract/contract_color_layouts.cpp).
#include <cstring>
#include <vector>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

// 4 x 4 binning of the 1280 x 1024 colour camera: the whole scene in a
// small image, output pixel (x, y) showing sensor pixel (4x, 4y).
constexpr int32_t kWidth = 320, kHeight = 256;

struct Rgb {
  int r, g, b;
};

class ColorLayout : public SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    camera_ = openDevice(1);  // colour USB camera
    ASSERT_EQ(cl_binning(camera_, VEXO_FACTOR_H4X | VEXO_FACTOR_V4X), VEXO_SUCCESS);
    VexoPoint size{};
    ASSERT_EQ(cl_aoi(camera_, VEXO_AOI_GET_SIZE, &size, sizeof(size)), VEXO_SUCCESS);
    ASSERT_EQ(size.x, kWidth);
    ASSERT_EQ(size.y, kHeight);
  }

  // Captures one frame in `mode` into a fresh memory and returns its bytes
  // (pitch * height) and pitch.
  std::vector<uint8_t> capture(int32_t mode, int32_t bitsPerPixel, int32_t *pitch,
                               int32_t width = kWidth, int32_t height = kHeight) {
    EXPECT_EQ(cl_color_mode(camera_, mode), VEXO_SUCCESS);
    Memory m = allocate(camera_, width, height, bitsPerPixel);
    EXPECT_EQ(cl_set_image_mem(camera_, m.address, m.id), VEXO_SUCCESS);
    EXPECT_EQ(cl_capture_frame(camera_, VEXO_WAIT), VEXO_SUCCESS);
    EXPECT_EQ(cl_inquire_image_mem(camera_, m.address, m.id, nullptr, nullptr, nullptr, pitch),
              VEXO_SUCCESS);
    std::vector<uint8_t> bytes(m.address, m.address + *pitch * height);
    EXPECT_EQ(cl_free_image_mem(camera_, m.address, m.id), VEXO_SUCCESS);
    return bytes;
  }

  // Pixels of the static part of the scene: the middle of each colour bar
  // (sensor rows 1/8 to 1/4) and a row through the hue gradient and the
  // ring target, away from the moving band and the frame-number overlay.
  static std::vector<std::pair<int, int>> probes() {
    std::vector<std::pair<int, int>> points;
    for (int bar = 0; bar < 8; ++bar)
      points.push_back({bar * kWidth / 8 + kWidth / 16, kHeight * 3 / 16});
    for (int x = 8; x < kWidth; x += 40) points.push_back({x, kHeight / 2});
    return points;
  }

  VEXO_HCAM camera_ = 0;
};

Rgb bgr24At(const std::vector<uint8_t> &bytes, int pitch, int x, int y) {
  const uint8_t *p = &bytes[y * pitch + x * 3];
  return {p[2], p[1], p[0]};
}

TEST_F(ColorLayout, EachModeHoldsTheSamePixelsInItsOwnLayout) {
  int32_t pitch1 = 0;
  const std::vector<uint8_t> bgr = capture(VEXO_CM_BGR8_PACKED, 24, &pitch1);
  EXPECT_EQ(pitch1, kWidth * 3);
  // The bars differ from each other: the probes see real colours.
  const Rgb white = bgr24At(bgr, pitch1, kWidth / 16, kHeight * 3 / 16);
  const Rgb red = bgr24At(bgr, pitch1, 5 * kWidth / 8 + kWidth / 16, kHeight * 3 / 16);
  EXPECT_GT(red.r, red.g + 64);
  EXPECT_GT(white.g, red.g + 64);

  int32_t pitch = 0;
  const std::vector<uint8_t> rgb = capture(VEXO_CM_RGB8_PACKED, 24, &pitch);
  const std::vector<uint8_t> bgrx = capture(VEXO_CM_RGBA8_PACKED, 32, &pitch);
  const std::vector<uint8_t> rgb565 = capture(VEXO_CM_BGR565_PACKED, 16, &pitch);
  const std::vector<uint8_t> rgb555 = capture(VEXO_CM_BGR5_PACKED, 15, &pitch);
  const std::vector<uint8_t> mono = capture(VEXO_CM_MONO8, 8, &pitch);
  const std::vector<uint8_t> mono16 = capture(VEXO_CM_MONO16, 16, &pitch);
  for (auto [x, y] : probes()) {
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
    const Rgb c = bgr24At(bgr, pitch1, x, y);
    const uint8_t *p129 = &rgb[y * kWidth * 3 + x * 3];
    EXPECT_EQ(p129[0], c.r);
    EXPECT_EQ(p129[1], c.g);
    EXPECT_EQ(p129[2], c.b);
    const uint8_t *p0 = &bgrx[y * kWidth * 4 + x * 4];
    EXPECT_EQ(p0[0], c.b);
    EXPECT_EQ(p0[1], c.g);
    EXPECT_EQ(p0[2], c.r);
    int v = rgb565[y * kWidth * 2 + x * 2] | rgb565[y * kWidth * 2 + x * 2 + 1] << 8;
    EXPECT_EQ(v, (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
    v = rgb555[y * kWidth * 2 + x * 2] | rgb555[y * kWidth * 2 + x * 2 + 1] << 8;
    EXPECT_EQ(v, (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
    const int luma = (77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8;
    EXPECT_NEAR(mono[y * kWidth + x], luma, 2);
    EXPECT_NEAR(mono16[y * kWidth * 2 + x * 2 + 1], luma, 2);  // high byte
  }
}

TEST_F(ColorLayout, RawBayerAndUyvyFollowTheirPatterns) {
  int32_t pitch = 0;
  const std::vector<uint8_t> bgr = capture(VEXO_CM_BGR8_PACKED, 24, &pitch);
  const std::vector<uint8_t> raw = capture(VEXO_CM_SENSOR_RAW8, 8, &pitch);
  const std::vector<uint8_t> uyvy = capture(VEXO_CM_UYVY_PACKED, 16, &pitch);
  for (auto [x, y] : probes()) {
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
    const Rgb c = bgr24At(bgr, kWidth * 3, x, y);
    // R G / G B by row and column parity.
    const int expected = (y % 2 == 0) ? (x % 2 == 0 ? c.r : c.g) : (x % 2 == 0 ? c.g : c.b);
    EXPECT_EQ(raw[y * kWidth + x], expected);
    // Y of the pixel at its place in the pair U Y0 V Y1; BT.601 studio range.
    const int y601 = ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16;
    const uint8_t *pair = &uyvy[y * kWidth * 2 + (x & ~1) * 2];
    EXPECT_NEAR(pair[x % 2 == 0 ? 1 : 3], y601, 2);
  }
}

// The settings show in the picture: exposure and master gain set the
// brightness, the AOI offset pans over the scene.
TEST_F(ColorLayout, ExposureGainAndOffsetShowInTheImage) {
  auto meanOfMiddle = [this](double exposureMs, int32_t gain) {
    EXPECT_EQ(cl_exposure(camera_, VEXO_EXPOSURE_SET, &exposureMs, 8), VEXO_SUCCESS);
    EXPECT_EQ(cl_hardware_gain(camera_, gain, -1, -1, -1), VEXO_SUCCESS);
    int32_t pitch = 0;
    const std::vector<uint8_t> grey = capture(VEXO_CM_MONO8, 8, &pitch);
    double sum = 0;
    for (int y = 100; y < 180; ++y)
      for (int x = 0; x < kWidth; ++x) sum += grey[y * pitch + x];
    return sum / (80.0 * kWidth);
  };
  const double dim = meanOfMiddle(4.0, 0);
  const double normal = meanOfMiddle(8.0, 0);
  const double gained = meanOfMiddle(4.0, 100);
  EXPECT_GT(normal, dim * 1.5);
  EXPECT_GT(gained, dim * 1.5);

  ASSERT_EQ(cl_binning(camera_, 0), VEXO_SUCCESS);
  setAoi(camera_, 320, 256);
  int32_t pitch = 0;
  const std::vector<uint8_t> left = capture(VEXO_CM_MONO8, 8, &pitch);
  VexoPoint offset{640, 0};
  ASSERT_EQ(cl_aoi(camera_, VEXO_AOI_SET_POS, &offset, sizeof(offset)), VEXO_SUCCESS);
  const std::vector<uint8_t> right = capture(VEXO_CM_MONO8, 8, &pitch);
  // Below the frame number, the grey wedge steps up from left to right.
  EXPECT_LT(left[40 * pitch + 100], right[40 * pitch + 100]);
}

TEST_F(ColorLayout, PaddedRowsKeepTheirPixelsInPlace) {
  // 34 pixels of 24 bits: 102 bytes of pixels, 2 bytes of padding per row.
  // The AOI lies over the red bar; rows 40 on are below the frame number.
  VexoAoiRect rect{200, 0, 34, 64};
  ASSERT_EQ(cl_aoi(camera_, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  int32_t pitch = 0;
  const std::vector<uint8_t> bgr = capture(VEXO_CM_BGR8_PACKED, 24, &pitch, 34, 64);
  ASSERT_EQ(pitch, 104);
  const std::vector<uint8_t> rgb = capture(VEXO_CM_RGB8_PACKED, 24, &pitch, 34, 64);
  EXPECT_NE(bgr[40 * 104], bgr[40 * 104 + 2]) << "the probe should see a colour";
  for (int y = 40; y < 64; ++y)
    for (int x = 0; x < 34; ++x) {
      EXPECT_EQ(bgr[y * 104 + x * 3], rgb[y * 104 + x * 3 + 2]);
      EXPECT_EQ(bgr[y * 104 + x * 3 + 1], rgb[y * 104 + x * 3 + 1]);
      EXPECT_EQ(bgr[y * 104 + x * 3 + 2], rgb[y * 104 + x * 3]);
    }
}

TEST_F(ColorLayout, MonochromeCameraGivesGreyPixels) {
  const VEXO_HCAM camera = openDevice(2);
  setAoi(camera, kWidth, kHeight);  // part of the sensor, unbinned
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_BGR8_PACKED), VEXO_SUCCESS);
  Memory m = allocate(camera, kWidth, kHeight, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  for (auto [x, y] : probes()) {
    const uint8_t *p = reinterpret_cast<uint8_t *>(m.address) + y * kWidth * 3 + x * 3;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
  }
}

}  // namespace
}  // namespace vexo_test
