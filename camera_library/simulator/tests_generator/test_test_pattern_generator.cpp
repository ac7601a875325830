// test_test_pattern_generator.cpp - the synthetic scene: the bytes of each
// colour layout, and that brightness, AOI offset, binning, frame number and
// sequencer set show in the picture as they should; rows never written past
// their width; prepared scenes reused correctly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame_generator.h"
#include "vexo_api.h"

namespace vexo_sim {
namespace {

// The frame-number stamp sits in the top left corner; with frames narrower
// than 800 pixels it stays within the first kStampRows rows.
constexpr int kStampRows = 24;

// Rounds bits up to whole bytes, so 15 bits takes 2 bytes and 24 bits takes 3; every pitch and
// pixel offset in these tests is built on this.
int bytesPerPixelOf(int32_t bitsPerPixel) {
  return (bitsPerPixel + 7) / 8;
}

// Builds a request whose AOI is the whole sensor and whose pitch is exactly one row of pixels with
// no padding; tests that need padding, an offset or a smaller window change the fields afterwards.
FrameRequest request(int32_t sensorW, int32_t sensorH, int32_t colorMode, int32_t bitsPerPixel) {
  FrameRequest r;
  r.sensorWidth = sensorW;
  r.sensorHeight = sensorH;
  r.width = sensorW;
  r.height = sensorH;
  r.colorMode = colorMode;
  r.bitsPerPixel = bitsPerPixel;
  r.pitch = sensorW * bytesPerPixelOf(bitsPerPixel);
  return r;
}

// A frame as rendered, with the request it was made for.
struct Frame {
  // The request the bytes were rendered for; its pitch and bitsPerPixel drive every address
  // computed below.
  FrameRequest req;
  std::vector<uint8_t> bytes;
  // Address of pixel (x, y): y whole pitches in, then x pixels of rounded-up bytes; there is no
  // bounds check, so callers keep x and y inside the frame.
  const uint8_t *at(int x, int y) const {
    return bytes.data() + size_t(y) * req.pitch + size_t(x) * bytesPerPixelOf(req.bitsPerPixel);
  }
  // Copies one pixel's bytes so two frames can be compared with a single equality that prints both
  // sides on failure.
  std::vector<uint8_t> pixel(int x, int y) const {
    const int n = bytesPerPixelOf(req.bitsPerPixel);
    return std::vector<uint8_t>(at(x, y), at(x, y) + n);
  }
  // Compares only width times bytes-per-pixel bytes per row, leaving padding out, from fromRow to
  // the bottom; passing kStampRows ignores the frame-number stamp.
  bool rowsEqual(const Frame &o, int fromRow) const {
    const size_t rowBytes = size_t(req.width) * bytesPerPixelOf(req.bitsPerPixel);
    for (int y = fromRow; y < req.height; ++y) {
      if (std::memcmp(at(0, y), o.at(0, y), rowBytes) != 0) return false;
    }
    return true;
  }
};

// The buffer is pitch times height bytes, pre-filled with a marker byte, so any byte the generator
// leaves alone can still be told apart afterwards.
Frame render(FrameGenerator &g, const FrameRequest &r, uint8_t fill = 0xEE) {
  Frame f{r, std::vector<uint8_t>(size_t(r.pitch) * r.height, fill)};
  g.render(r, f.bytes.data());
  return f;
}

// A new generator per call has nothing cached, so its output is the reference that reused
// generators are held to.
Frame renderFresh(const FrameRequest &r) {
  auto g = makeTestPatternGenerator();
  return render(*g, r);
}

// ---------------------------------------------------------------------------
// Layouts: a flat colour (very high brightness saturates every channel whose
// scale is above zero) gives these bytes for every pixel pair.

struct FlatCase {
  const char *name;
  int32_t colorMode, bitsPerPixel;
  bool colorSensor;
  double brightness, red, green, blue;
  // Holds one pixel pair per row parity, so byte layouts that only repeat over two pixels (UYVY,
  // Bayer) can be stated too; its size sets how many bytes each comparison takes.
  std::vector<uint8_t> evenRowPair, oddRowPair;  // bytes of pixels (2k, y), (2k + 1, y)
};

// Lets gtest print a parameter by its name instead of a raw byte dump.
std::ostream &operator<<(std::ostream &os, const FlatCase &c) {
  return os << c.name;
}

class FlatColour : public testing::TestWithParam<FlatCase> {};

// Checks each even x with one pixel pair, on every row below the stamp; the width of 66 is even,
// so the last pair is whole.
TEST_P(FlatColour, EveryPixelHasTheLayoutsBytes) {
  const FlatCase &c = GetParam();
  FrameRequest r = request(66, 48, c.colorMode, c.bitsPerPixel);
  r.colorSensor = c.colorSensor;
  r.brightness = c.brightness;
  r.redScale = c.red, r.greenScale = c.green, r.blueScale = c.blue;
  const Frame f = renderFresh(r);
  const size_t pairBytes = c.evenRowPair.size();
  for (int y = kStampRows; y < r.height; ++y) {
    // Bayer is the only case here whose odd rows differ from its even rows.
    const std::vector<uint8_t> &expected = (y & 1) ? c.oddRowPair : c.evenRowPair;
    for (int x = 0; x < r.width; x += 2) {
      ASSERT_EQ(std::vector<uint8_t>(f.at(x, y), f.at(x, y) + pairBytes), expected)
          << "pixels (" << x << ", " << y << ")";
    }
  }
}

// Worked values: red in Mono8 is luma(255, 0, 0) = (77 * 255 + 128) >> 8 = 77, and cyan is (179 *
// 255 + 128) >> 8 = 178; 565 red is 31 << 11 = 0xF800, stored low byte first as 0x00, 0xF8; a
// Bayer red frame has 255 only at even row, even column.
const FlatCase kFlatCases[] = {
    {"RedBgra32",
     VEXO_CM_RGBA8_PACKED,
     32,
     true,
     100,
     1,
     0,
     0,
     {0, 0, 255, 0, 0, 0, 255, 0},
     {0, 0, 255, 0, 0, 0, 255, 0}},
    {"RedBgr24",
     VEXO_CM_BGR8_PACKED,
     24,
     true,
     100,
     1,
     0,
     0,
     {0, 0, 255, 0, 0, 255},
     {0, 0, 255, 0, 0, 255}},
    {"RedRgb24",
     VEXO_CM_RGB8_PACKED,
     24,
     true,
     100,
     1,
     0,
     0,
     {255, 0, 0, 255, 0, 0},
     {255, 0, 0, 255, 0, 0}},
    {"RedRgb565",
     VEXO_CM_BGR565_PACKED,
     16,
     true,
     100,
     1,
     0,
     0,
     {0x00, 0xF8, 0x00, 0xF8},
     {0x00, 0xF8, 0x00, 0xF8}},
    {"RedRgb555",
     VEXO_CM_BGR5_PACKED,
     15,
     true,
     100,
     1,
     0,
     0,
     {0x00, 0x7C, 0x00, 0x7C},
     {0x00, 0x7C, 0x00, 0x7C}},
    {"RedMono8", VEXO_CM_MONO8, 8, true, 100, 1, 0, 0, {77, 77}, {77, 77}},
    {"RedBayer", VEXO_CM_SENSOR_RAW8, 8, true, 100, 1, 0, 0, {255, 0}, {0, 0}},
    {"RedUyvy", VEXO_CM_UYVY_PACKED, 16, true, 100, 1, 0, 0, {90, 82, 240, 82}, {90, 82, 240, 82}},
    {"RedMono16",
     VEXO_CM_MONO16,
     16,
     true,
     100,
     1,
     0,
     0,
     {0x00, 0x4D, 0x00, 0x4D},
     {0x00, 0x4D, 0x00, 0x4D}},
    {"CyanBgra32",
     VEXO_CM_RGBA8_PACKED,
     32,
     true,
     100,
     0,
     1,
     1,
     {255, 255, 0, 0, 255, 255, 0, 0},
     {255, 255, 0, 0, 255, 255, 0, 0}},
    {"CyanBgr24",
     VEXO_CM_BGR8_PACKED,
     24,
     true,
     100,
     0,
     1,
     1,
     {255, 255, 0, 255, 255, 0},
     {255, 255, 0, 255, 255, 0}},
    {"CyanRgb24",
     VEXO_CM_RGB8_PACKED,
     24,
     true,
     100,
     0,
     1,
     1,
     {0, 255, 255, 0, 255, 255},
     {0, 255, 255, 0, 255, 255}},
    {"CyanRgb565",
     VEXO_CM_BGR565_PACKED,
     16,
     true,
     100,
     0,
     1,
     1,
     {0xFF, 0x07, 0xFF, 0x07},
     {0xFF, 0x07, 0xFF, 0x07}},
    {"CyanRgb555",
     VEXO_CM_BGR5_PACKED,
     16,
     true,
     100,
     0,
     1,
     1,
     {0xFF, 0x03, 0xFF, 0x03},
     {0xFF, 0x03, 0xFF, 0x03}},
    {"CyanMono8", VEXO_CM_MONO8, 8, true, 100, 0, 1, 1, {178, 178}, {178, 178}},
    {"CyanBayer", VEXO_CM_SENSOR_RAW8, 8, true, 100, 0, 1, 1, {0, 255}, {255, 255}},
    {"CyanUyvy",
     VEXO_CM_UYVY_PACKED,
     16,
     true,
     100,
     0,
     1,
     1,
     {166, 169, 16, 169},
     {166, 169, 16, 169}},
    {"CyanMono16",
     VEXO_CM_MONO16,
     16,
     true,
     100,
     0,
     1,
     1,
     {0xF0, 0xB2, 0xF0, 0xB2},
     {0xF0, 0xB2, 0xF0, 0xB2}},
    // A monochrome sensor ignores the channel scales and gives grey.
    {"MonoSensorRgb24",
     VEXO_CM_RGB8_PACKED,
     24,
     false,
     100,
     1,
     0,
     0,
     {255, 255, 255, 255, 255, 255},
     {255, 255, 255, 255, 255, 255}},
    {"MonoSensorBayer", VEXO_CM_SENSOR_RAW8, 8, false, 100, 1, 0, 0, {255, 255}, {255, 255}},
    {"MonoSensorUyvy",
     VEXO_CM_UYVY_PACKED,
     16,
     false,
     100,
     1,
     0,
     0,
     {128, 235, 128, 235},
     {128, 235, 128, 235}},
    {"MonoSensorMono16",
     VEXO_CM_MONO16,
     16,
     false,
     100,
     1,
     0,
     0,
     {0xF0, 0xFF, 0xF0, 0xFF},
     {0xF0, 0xFF, 0xF0, 0xFF}},
    // No light at all.
    {"BlackRgb24",
     VEXO_CM_RGB8_PACKED,
     24,
     true,
     0,
     1,
     1,
     1,
     {0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0}},
    {"BlackUyvy",
     VEXO_CM_UYVY_PACKED,
     16,
     true,
     0,
     1,
     1,
     1,
     {128, 16, 128, 16},
     {128, 16, 128, 16}},
    {"BlackMono16", VEXO_CM_MONO16, 16, false, 0, 1, 1, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

// The suffix names each test after its case, so the names in the table have to stay unique and
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, FlatColour, testing::ValuesIn(kFlatCases),
                         [](const testing::TestParamInfo<FlatCase> &tp) {
                           return std::string(tp.param.name);
                         });

// ---------------------------------------------------------------------------
// Layouts of a real picture: every mode holds the same scene as mode 129
// (R, G, B), only packed differently.

int luma(int r, int g, int b) {
  // Integer weights that add up to 256, with +128 for rounding: white gives (256 * 255 + 128) >> 8
  // = 255, black gives 0.
  return (77 * r + 150 * g + 29 * b + 128) >> 8;
}

struct DerivedCase {
  const char *name;
  int32_t colorMode, bitsPerPixel;
};

std::ostream &operator<<(std::ostream &os, const DerivedCase &c) {
  return os << c.name;
}

class LayoutOfScene : public testing::TestWithParam<DerivedCase> {};

// The reference frame carries a frame number and a shown sequencer set, so the stamp and the label
// are compared along with the scene.
TEST_P(LayoutOfScene, MatchesTheRgbFrame) {
  const DerivedCase &c = GetParam();
  FrameRequest r = request(320, 240, VEXO_CM_RGB8_PACKED, 24);
  r.frameNumber = 1234;
  r.showSequencerSet = true;
  r.sequencerSet = 5;
  const Frame rgb = renderFresh(r);
  r.colorMode = c.colorMode;
  r.bitsPerPixel = c.bitsPerPixel;
  // The pitch is recomputed because bytes per pixel change with the mode; leaving the RGB pitch
  // would give rows padded wider than the other frame's.
  r.pitch = r.width * bytesPerPixelOf(c.bitsPerPixel);
  const Frame f = renderFresh(r);

  // Counts pixels whose red and blue differ; a grey scene would make every channel-order check
  // pass even with the channels swapped.
  int colourful = 0;
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const uint8_t *s = rgb.at(x, y);
      const int R = s[0], G = s[1], B = s[2];
      colourful += R != B;
      const uint8_t *p = f.at(x, y);
      SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
      switch (c.colorMode) {
        case VEXO_CM_BGR8_PACKED:
          ASSERT_EQ(p[0], B);
          ASSERT_EQ(p[1], G);
          ASSERT_EQ(p[2], R);
          break;
        case VEXO_CM_RGBA8_PACKED:
          ASSERT_EQ(p[0], B);
          ASSERT_EQ(p[1], G);
          ASSERT_EQ(p[2], R);
          ASSERT_EQ(p[3], 0);
          break;
        case VEXO_CM_BGR565_PACKED:
          // Five bits of red at the top, six of green, five of blue, read as one little-endian
          // 16-bit word.
          ASSERT_EQ(p[0] | (p[1] << 8), ((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3));
          break;
        case VEXO_CM_BGR5_PACKED:
          // Five bits per channel, with red starting at bit 10 and the top bit checked as zero.
          ASSERT_EQ(p[0] | (p[1] << 8), ((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3));
          break;
        case VEXO_CM_MONO8:
          ASSERT_EQ(p[0], luma(R, G, B));
          break;
        // Luma comes only through a tolerance of 1, since the 16-bit path may round differently
        // from the 8-bit formula.
        case VEXO_CM_MONO16: {
          const int v = p[0] | (p[1] << 8);
          ASSERT_EQ(v & 0xF, 0) << "value in the high 12 bits";
          ASSERT_NEAR(v >> 8, luma(R, G, B), 1);
          break;
        }
        case VEXO_CM_SENSOR_RAW8: {
          // An RGGB mosaic: red at even row and even column, blue at odd row and odd column, green
          // at the two other sites.
          const int expected = (y & 1) == 0 ? ((x & 1) == 0 ? R : G) : ((x & 1) == 0 ? G : B);
          ASSERT_EQ(p[0], expected);
          break;
        }
        // Bytes of a pair run U, Y0, V, Y1: each pixel has its own luma, and chroma comes from the
        // rounded mean of the two pixels; black gives Y 16 and U = V = 128, as in BlackUyvy.
        case VEXO_CM_UYVY_PACKED: {
          const uint8_t *pair = f.at(x & ~1, y);
          ASSERT_EQ(p[1], ((66 * R + 129 * G + 25 * B + 128) >> 8) + 16) << "Y";
          // Chroma is checked only when the pair is complete; with an odd width the last pixel has
          // no right neighbour to average with.
          if ((x & 1) == 0 && x + 1 < r.width) {
            const uint8_t *n = rgb.at(x + 1, y);
            const int ra = (R + n[0] + 1) >> 1, ga = (G + n[1] + 1) >> 1, ba = (B + n[2] + 1) >> 1;
            ASSERT_EQ(pair[0],
                      std::clamp(((-38 * ra - 74 * ga + 112 * ba + 128) >> 8) + 128, 0, 255));
            ASSERT_EQ(pair[2],
                      std::clamp(((112 * ra - 94 * ga - 18 * ba + 128) >> 8) + 128, 0, 255));
          }
          // The loop's own increment then moves on to the next even pixel, so each pair is visited
          // once.
          ++x;  // the odd pixel's Y is checked through its pair below
          if (x < r.width) {
            const uint8_t *o = rgb.at(x, y);
            ASSERT_EQ(pair[3], ((66 * o[0] + 129 * o[1] + 25 * o[2] + 128) >> 8) + 16);
          }
          break;
        }
        default:
          FAIL() << "no reference for mode " << c.colorMode;
      }
    }
  }
  // More than a quarter of the pixels must have differing red and blue, or the checks above could
  // pass on a dull scene.
  EXPECT_GT(colourful, r.width * r.height / 4) << "a picture with colours";
}

INSTANTIATE_TEST_SUITE_P(Modes, LayoutOfScene,
                         testing::Values(DerivedCase{"Bgr24", VEXO_CM_BGR8_PACKED, 24},
                                         DerivedCase{"Bgra32", VEXO_CM_RGBA8_PACKED, 32},
                                         DerivedCase{"Rgb565", VEXO_CM_BGR565_PACKED, 16},
                                         DerivedCase{"Rgb555", VEXO_CM_BGR5_PACKED, 15},
                                         DerivedCase{"Mono8", VEXO_CM_MONO8, 8},
                                         DerivedCase{"Mono16", VEXO_CM_MONO16, 16},
                                         DerivedCase{"Bayer", VEXO_CM_SENSOR_RAW8, 8},
                                         DerivedCase{"Uyvy", VEXO_CM_UYVY_PACKED, 16}),
                         [](const testing::TestParamInfo<DerivedCase> &tp) {
                           return std::string(tp.param.name);
                         });

// ---------------------------------------------------------------------------
// Settings that show in the picture.

double meanBelowStamp(const Frame &f) {
  double sum = 0;
  int n = 0;
  for (int y = kStampRows; y < f.req.height; ++y) {
    for (int x = 0; x < f.req.width; ++x, ++n) sum += *f.at(x, y);
  }
  return sum / n;
}

// One generator renders every brightness in rising order: zero must give a black scene, and each
// step must raise the mean strictly while lowering no pixel.
TEST(TestPattern, BrightnessRaisesEveryPixel) {
  auto g = makeTestPatternGenerator();
  FrameRequest r = request(320, 240, VEXO_CM_MONO8, 8);
  // Empty on the first pass, so the comparison is skipped until there is an earlier frame to
  // compare against.
  std::unique_ptr<Frame> previous;
  for (double brightness : {0.0, 0.1, 0.3, 1.0, 3.0}) {
    r.brightness = brightness;
    auto f = std::make_unique<Frame>(render(*g, r));
    if (brightness == 0.0) {
      EXPECT_EQ(meanBelowStamp(*f), 0.0);
    }
    if (previous) {
      EXPECT_GT(meanBelowStamp(*f), meanBelowStamp(*previous)) << "brightness " << brightness;
      for (int y = kStampRows; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) ASSERT_GE(*f->at(x, y), *previous->at(x, y));
      }
    }
    previous = std::move(f);
  }
}

// A gain that changes on every frame (a sequence with its own exposure and
// gain per set): every byte follows the factor within a few levels of the
// unit-gain frame, in every layout whose gain is applied while copying and in
// one that is prepared per setting, and frames of one generator match a
// fresh generator's (the result does not depend on what was cached).
struct GainCase {
  const char *name;
  int32_t colorMode, bitsPerPixel;
  bool colorSensor;
  int32_t width = 192;  // 202: rows that end in bytes the vector loops leave to the byte loop
};

std::ostream &operator<<(std::ostream &os, const GainCase &c) {
  return os << c.name;
}

class PerFrameGain : public testing::TestWithParam<GainCase> {};

// The unit frame comes from a fresh generator; the last check of this test ties it to brightness
// 1.0, red scale 1.0 and set 0.
TEST_P(PerFrameGain, BytesFollowTheFactor) {
  const GainCase &c = GetParam();
  FrameRequest r = request(c.width, 160, c.colorMode, c.bitsPerPixel);
  r.colorSensor = c.colorSensor;
  r.showSequencerSet = true;
  const Frame unit = renderFresh(r);
  auto g = makeTestPatternGenerator();
  uint64_t frame = 0;
  for (double factor : {0.3, 0.37, 0.5, 0.71, 1.0, 1.33, 1.9, 2.0, 2.6, 3.7}) {
    r.brightness = factor;
    r.redScale = c.colorSensor ? 1.25 : 1.0;  // red gets factor x 1.25
    r.frameNumber = 0;                        // the band stands still, as in the unit frame
    // Sets cycle 0, 1, 2, so the shown label and any per-set scene change from one factor to the
    // next.
    r.sequencerSet = static_cast<int32_t>(frame++ % 3);
    const Frame shared = render(*g, r);
    // A generator that has already rendered earlier factors must give the same bytes as one that
    // has not.
    ASSERT_EQ(shared.bytes, renderFresh(r).bytes) << "factor " << factor;
    // The values are checked where each byte is one channel in R, G, B order.
    const bool rgb = c.colorMode == VEXO_CM_RGB8_PACKED;
    const bool grey = c.colorMode == VEXO_CM_MONO8 && !c.colorSensor;
    if (!rgb && !grey) continue;
    // Rows above the set label and the bar: the scene only.
    const int scale = std::max(2, (std::min(r.width, r.height) / 96) & ~1);
    for (int y = kStampRows + 10 * scale; y < r.height - r.height / 48 - 1; ++y) {
      for (int x = 0; x < r.width; ++x) {
        for (int ch = 0; ch < (rgb ? 3 : 1); ++ch) {
          const double f = factor * (ch == 0 ? r.redScale : 1.0);
          // Saturates at 255 like the frame does; the tolerance grows with the factor because a
          // unit byte, already rounded by up to half a level, is multiplied by it.
          const double expected = std::min(255.0, unit.at(x, y)[ch] * f);
          ASSERT_NEAR(shared.at(x, y)[ch], expected, f + 2.0)
              << "factor " << factor << " at (" << x << ", " << y << ") channel " << ch;
        }
      }
    }
  }
  // Back to unit gain: exactly the unit frame.
  r.brightness = 1.0, r.redScale = 1.0, r.sequencerSet = 0;
  // After the sweep, unit settings on the same generator must reproduce the unit frame byte for
  // byte, whatever it rendered before.
  EXPECT_EQ(render(*g, r).bytes, unit.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    TestPattern, PerFrameGain,
    testing::Values(GainCase{"Rgb24Colour", VEXO_CM_RGB8_PACKED, 24, true},
                    GainCase{"Rgb24ColourOddWidth", VEXO_CM_RGB8_PACKED, 24, true, 202},
                    GainCase{"Mono8MonoOddWidth", VEXO_CM_MONO8, 8, false, 202},
                    GainCase{"Bgra32Colour", VEXO_CM_RGBA8_PACKED, 32, true},
                    GainCase{"Bayer8Colour", VEXO_CM_SENSOR_RAW8, 8, true},
                    GainCase{"Mono8Mono", VEXO_CM_MONO8, 8, false},
                    GainCase{"Mono8Colour", VEXO_CM_MONO8, 8, true},
                    GainCase{"UyvyColour", VEXO_CM_UYVY_PACKED, 16, true}),
    [](const testing::TestParamInfo<GainCase> &param) { return std::string(param.param.name); });

// At brightness 0.5, a red scale of 1.8 gives red a total factor of 0.9, so red rises in the
// scene; summed differences in green and blue must come out exactly zero.
TEST(TestPattern, ChannelScalesActOnTheirChannelOnly) {
  FrameRequest r = request(320, 240, VEXO_CM_RGB8_PACKED, 24);
  r.brightness = 0.5;
  const Frame neutral = renderFresh(r);
  r.redScale = 1.8;
  const Frame reddish = renderFresh(r);
  double gainR = 0, gainG = 0, gainB = 0;
  for (int y = kStampRows; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      gainR += reddish.at(x, y)[0] - neutral.at(x, y)[0];
      gainG += reddish.at(x, y)[1] - neutral.at(x, y)[1];
      gainB += reddish.at(x, y)[2] - neutral.at(x, y)[2];
    }
  }
  EXPECT_GT(gainR, 0);
  EXPECT_EQ(gainG, 0);
  EXPECT_EQ(gainB, 0);

  // A monochrome sensor has no colour gains.
  r.colorSensor = false;
  r.redScale = 1.0;
  const Frame mono = renderFresh(r);
  r.redScale = 1.8;
  EXPECT_EQ(renderFresh(r).bytes, mono.bytes);
}

// The AOI offset pans over the scene: the same sensor pixel shows at an
// output position moved by the offset (the moving band included).
TEST(TestPattern, AoiOffsetPansOverTheSensor) {
  // A 128 x 96 window on a 512 x 384 sensor, with a fixed frame number so that both renders show
  // the band in the same place.
  FrameRequest r = request(512, 384, VEXO_CM_RGB8_PACKED, 24);
  r.width = 128;
  r.height = 96;
  r.pitch = r.width * 3;
  r.frameNumber = 5;
  for (const auto &offset : {std::pair<int, int>{16, 0}, {0, 32}, {100, 40}}) {
    SCOPED_TRACE(testing::Message() << "offset " << offset.first << ", " << offset.second);
    // Reset on every pass, because the offset is added onto these fields further down.
    r.aoiX = 200;
    r.aoiY = 10;
    const Frame base = renderFresh(r);
    r.aoiX += offset.first;
    r.aoiY += offset.second;
    const Frame panned = renderFresh(r);
    int compared = 0;
    // Output (x, y) of the panned frame is checked against (x + dx, y + dy) of the base frame, for
    // as long as that stays inside the window and below both stamps.
    for (int y = kStampRows; y + offset.second < r.height; ++y) {
      if (y + offset.second < kStampRows) continue;
      for (int x = 0; x + offset.first < r.width; ++x, ++compared) {
        ASSERT_EQ(panned.pixel(x, y), base.pixel(x + offset.first, y + offset.second))
            << "output (" << x << ", " << y << ")";
      }
    }
    EXPECT_GT(compared, 0);
    // The frames must differ, so a uniform picture cannot pass the comparison.
    EXPECT_NE(panned.bytes, base.bytes);
  }
  // Pixel (0, 0) of the AOI at x 16 is pixel (16, 0) of the AOI at x 0, away
  // from the stamp: take row kStampRows.
  r.aoiX = 0, r.aoiY = 0;
  const Frame left = renderFresh(r);
  r.aoiX = 16;
  const Frame right = renderFresh(r);
  EXPECT_EQ(right.pixel(0, kStampRows), left.pixel(16, kStampRows));
}

struct FactorCase {
  int factorX, factorY;
};

class Factors : public testing::TestWithParam<FactorCase> {};

// Binning and subsampling lower the resolution: output (x, y) shows sensor
// pixel (x * factorX, y * factorY). Checked in the upper half of the sensor,
// where the scene does not move.
TEST_P(Factors, OutputPixelsSampleTheSensor) {
  const FactorCase &c = GetParam();
  FrameRequest full = request(512, 384, VEXO_CM_RGB8_PACKED, 24);
  const Frame sensor = renderFresh(full);
  FrameRequest binned = full;
  binned.factorX = c.factorX;
  binned.factorY = c.factorY;
  binned.width = full.width / c.factorX;
  binned.height = full.height / c.factorY;
  binned.pitch = binned.width * 3;
  const Frame f = renderFresh(binned);
  int compared = 0;
  // Rows start at kStampRows of the output, because both frames carry a stamp, and stop while the
  // sensor row is still in the top half.
  for (int y = kStampRows; y * c.factorY < full.height / 2; ++y) {
    for (int x = 0; x < binned.width; ++x, ++compared) {
      ASSERT_EQ(f.pixel(x, y), sensor.pixel(x * c.factorX, y * c.factorY))
          << "output (" << x << ", " << y << ")";
    }
  }
  EXPECT_GT(compared, 0);
}

// 3 x 3 does not divide 512, which tests rounding down of the output width; 2 x 1 reduces one axis
// only.
INSTANTIATE_TEST_SUITE_P(BinningAndSubsampling, Factors,
                         testing::Values(FactorCase{2, 2}, FactorCase{4, 4}, FactorCase{2, 1},
                                         FactorCase{3, 3}));

// Frames 1 and 2 differ both in the scene and in the stamp rows; frame 33 matches frame 1 below
// the stamp but differs in the stamp, so the band has a period that divides 32.
TEST(TestPattern, FramesMoveAndAreNumbered) {
  auto g = makeTestPatternGenerator();
  FrameRequest r = request(320, 240, VEXO_CM_BGR8_PACKED, 24);
  r.frameNumber = 1;
  const Frame first = render(*g, r);
  r.frameNumber = 2;
  const Frame second = render(*g, r);
  EXPECT_FALSE(second.rowsEqual(first, kStampRows)) << "the scene moves";
  EXPECT_NE(std::vector<uint8_t>(first.bytes.begin(), first.bytes.begin() + kStampRows * r.pitch),
            std::vector<uint8_t>(second.bytes.begin(), second.bytes.begin() + kStampRows * r.pitch))
      << "the stamp shows the number";
  // The moving band repeats, the number does not.
  r.frameNumber = 1 + 32;
  const Frame later = render(*g, r);
  EXPECT_TRUE(later.rowsEqual(first, kStampRows));
  EXPECT_NE(later.bytes, first.bytes);
  // Frame numbers up to the largest are drawn.
  r.frameNumber = UINT64_MAX;
  EXPECT_NE(render(*g, r).bytes, first.bytes);
}

// Without showSequencerSet, sets 3 and 4 give the same bytes; once it is on, each set changes the
// picture.
TEST(TestPattern, SequencerSetShowsOnlyWhileASequenceRuns) {
  auto g = makeTestPatternGenerator();
  FrameRequest r = request(320, 240, VEXO_CM_RGB8_PACKED, 24);
  r.sequencerSet = 3;
  const Frame plain3 = render(*g, r);
  r.sequencerSet = 4;
  EXPECT_EQ(render(*g, r).bytes, plain3.bytes) << "no sequence, no set shown";
  r.showSequencerSet = true;
  const Frame set4 = render(*g, r);
  r.sequencerSet = 3;
  const Frame set3 = render(*g, r);
  EXPECT_NE(set3.bytes, plain3.bytes);
  EXPECT_NE(set3.bytes, set4.bytes);
  // Sets 3 and 11 share a hue but not the label or the shade.
  r.sequencerSet = 11;
  EXPECT_NE(render(*g, r).bytes, set3.bytes);
}

// A generator that cycles through more prepared scenes than it keeps still
// paints each frame as a fresh generator would.
TEST(TestPattern, ReusedScenesMatchFreshOnes) {
  auto g = makeTestPatternGenerator();
  FrameRequest r = request(160, 120, VEXO_CM_UYVY_PACKED, 16);
  r.showSequencerSet = true;
  for (int round = 0; round < 3; ++round) {
    for (int set = 0; set < 10; ++set) {
      r.sequencerSet = set;
      r.brightness = (set & 1) ? 0.5 : 1.5;
      r.aoiX = (set % 3) * 2;
      // The widths cycle through 160, 154, 148 and 142, with pitch following, so cached scenes
      // come in several sizes.
      r.width = 160 - (set % 4) * 6;  // scenes of other sizes reuse evicted memory
      r.pitch = r.width * 2;
      r.frameNumber = uint64_t(round) * 10 + set;
      ASSERT_EQ(render(*g, r).bytes, renderFresh(r).bytes) << "round " << round << " set " << set;
    }
  }
}

// ---------------------------------------------------------------------------
// Rows and bad requests: nothing is written past width x bytes-per-pixel.

struct PaddingCase {
  // A mode, its bit depth, the output width, and whether the set label is drawn.
  int32_t colorMode, bitsPerPixel, width;
  bool showSet;
};

std::ostream &operator<<(std::ostream &os, const PaddingCase &c) {
  return os << "mode " << c.colorMode << " width " << c.width << (c.showSet ? " set" : "");
}

class PaddedRows : public testing::TestWithParam<PaddingCase> {};

// Each row gets 5 bytes of padding that must keep the marker byte; every row must also hold at
// least one byte that differs from it, so a generator that writes nothing fails.
TEST_P(PaddedRows, PaddingKeepsItsBytes) {
  const PaddingCase &c = GetParam();
  FrameRequest r = request(640, 480, c.colorMode, c.bitsPerPixel);
  r.width = c.width;
  r.height = 37;
  r.aoiX = 3;
  // A 37-row window starting at row 380 of a 480-row sensor, where the moving band shows; the
  // large frame number gives the stamp many digits.
  r.aoiY = 380;  // the moving band is in view
  r.showSequencerSet = c.showSet;
  r.sequencerSet = 9;
  r.frameNumber = 987654321;
  const size_t rowBytes = size_t(c.width) * bytesPerPixelOf(c.bitsPerPixel);
  r.pitch = static_cast<int32_t>(rowBytes + 5);
  auto g = makeTestPatternGenerator();
  // Three frames on one generator, with the frame number rising, so rows drawn from cached state
  // are checked as well.
  for (int frame = 0; frame < 3; ++frame, ++r.frameNumber) {
    const Frame f = render(*g, r, 0xEE);
    for (int y = 0; y < r.height; ++y) {
      const uint8_t *row = f.bytes.data() + size_t(y) * r.pitch;
      for (size_t i = rowBytes; i < size_t(r.pitch); ++i)
        ASSERT_EQ(row[i], 0xEE) << "row " << y << " byte " << i;
      ASSERT_FALSE(std::all_of(row, row + rowBytes, [](uint8_t b) { return b == 0xEE; }))
          << "row " << y << " is painted";
    }
  }
}

// Every mode with widths 1, 2, 3, 33 and 130, each with and without the label: 9 x 5 x 2 = 90
// cases, taking in odd widths that split UYVY pairs and Bayer columns.
std::vector<PaddingCase> paddingCases() {
  const std::pair<int32_t, int32_t> modes[] = {
      {VEXO_CM_RGBA8_PACKED, 32}, {VEXO_CM_BGR8_PACKED, 24}, {VEXO_CM_BGR565_PACKED, 16},
      {VEXO_CM_BGR5_PACKED, 15},  {VEXO_CM_MONO8, 8},        {VEXO_CM_SENSOR_RAW8, 8},
      {VEXO_CM_UYVY_PACKED, 16},  {VEXO_CM_MONO16, 16},      {VEXO_CM_RGB8_PACKED, 24}};
  std::vector<PaddingCase> cases;
  for (const auto &m : modes) {
    for (int width : {1, 2, 3, 33, 130}) {
      for (bool showSet : {false, true}) cases.push_back({m.first, m.second, width, showSet});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllModes, PaddedRows, testing::ValuesIn(paddingCases()));

// Each bad request differs from a good 64 x 48 BGR request in one field; the buffer holds 12288
// bytes, more than the 9216 the good request needs, and must keep its marker in full.
TEST(TestPattern, RequestsThatDoNotFitWriteNothing) {
  auto g = makeTestPatternGenerator();
  const FrameRequest good = request(64, 48, VEXO_CM_BGR8_PACKED, 24);
  auto untouched = [&](const FrameRequest &r) {
    std::vector<uint8_t> buf(size_t(64) * 48 * 4, 0xEE);
    g->render(r, buf.data());
    return std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0xEE; });
  };
  FrameRequest r = good;
  // 191 bytes, one less than the 192 a row of 64 three-byte pixels takes.
  r.pitch = r.width * 3 - 1;
  EXPECT_TRUE(untouched(r)) << "pitch below the row size";
  r = good;
  r.width = 0;
  EXPECT_TRUE(untouched(r)) << "no width";
  r = good;
  r.height = -1;
  EXPECT_TRUE(untouched(r)) << "negative height";
  r = good;
  r.factorX = 0;
  EXPECT_TRUE(untouched(r)) << "no factor";
  r = good;
  r.sensorWidth = 0;
  EXPECT_TRUE(untouched(r)) << "no sensor";
  // Must return without writing; the next check shows the good request does paint, so the helper
  // can detect writing at all.
  g->render(good, nullptr);  // no memory: nothing happens
  EXPECT_FALSE(untouched(good));
}

// An unknown mode number, and a known mode given the wrong bit depth, both fill width times stated
// bytes per pixel with 0x80 and leave the padding alone: 20 bytes per row for 8 bits, 80 for 32.
TEST(TestPattern, UnknownLayoutGivesGreyOfTheStatedSize) {
  auto g = makeTestPatternGenerator();
  for (const auto &mode : {std::pair<int32_t, int32_t>{99, 8}, {VEXO_CM_BGR8_PACKED, 32}}) {
    FrameRequest r = request(20, 10, mode.first, mode.second);
    const size_t rowBytes = size_t(r.width) * bytesPerPixelOf(mode.second);
    r.pitch = static_cast<int32_t>(rowBytes + 3);
    const Frame f = render(*g, r, 0xEE);
    for (int y = 0; y < r.height; ++y) {
      const uint8_t *row = f.bytes.data() + size_t(y) * r.pitch;
      EXPECT_TRUE(std::all_of(row, row + rowBytes, [](uint8_t b) { return b == 0x80; }));
      EXPECT_TRUE(std::all_of(row + rowBytes, row + r.pitch, [](uint8_t b) { return b == 0xEE; }));
    }
  }
}

// Generators of different cameras run on different threads at once.
TEST(TestPattern, GeneratorsOnSeveralThreads) {
  // Four cameras of different widths, alternating RGB and Mono8, the last two showing their set
  // label.
  std::vector<FrameRequest> requests;
  for (int i = 0; i < 4; ++i) {
    FrameRequest r =
        request(200 + 40 * i, 150, i % 2 ? VEXO_CM_MONO8 : VEXO_CM_RGB8_PACKED, i % 2 ? 8 : 24);
    r.showSequencerSet = i >= 2;
    r.sequencerSet = i;
    requests.push_back(r);
  }
  // Sized before any thread starts, and thread i only appends to results[i], so no two threads
  // touch the same vector.
  std::vector<std::vector<std::vector<uint8_t>>> results(requests.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < requests.size(); ++i) {
    // i is taken by value, because the loop variable changes while the threads run.
    threads.emplace_back([&, i] {
      auto g = makeTestPatternGenerator();
      FrameRequest r = requests[i];
      for (int frame = 0; frame < 20; ++frame) {
        r.frameNumber = frame;
        r.brightness = 0.5 + (frame % 3) * 0.25;
        results[i].push_back(render(*g, r).bytes);
      }
    });
  }
  // Every thread is joined before results is read; after that, each stored frame is checked
  // against a fresh generator on this thread.
  for (std::thread &t : threads) t.join();
  for (size_t i = 0; i < requests.size(); ++i) {
    FrameRequest r = requests[i];
    for (int frame = 0; frame < 20; ++frame) {
      r.frameNumber = frame;
      r.brightness = 0.5 + (frame % 3) * 0.25;
      ASSERT_EQ(results[i][frame], renderFresh(r).bytes) << "camera " << i << " frame " << frame;
    }
  }
}

}  // namespace
}  // namespace vexo_sim
