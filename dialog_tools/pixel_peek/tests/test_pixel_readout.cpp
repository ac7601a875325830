// test_pixel_readout.cpp - colour-mode table, display-to-image mapping, pixel
// decoding and address texts of the pixel readout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "color_modes.h"
#include "guarded_memory.h"
#include "pixel_readout.h"

using pixel_peek::bitsPerPixelForColorMode;
using pixel_peek::bytesPerPixelForBits;
using pixel_peek::colorModeName;
using pixel_peek::decodePixel;
using pixel_peek::formatAddress;
using pixel_peek::ImageMemoryView;
using pixel_peek::mapDisplayToImage;
using pixel_peek::PixelReadout;
using Kind = pixel_peek::PixelReadout::Kind;

// A test name from a case's description.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case> &param) {
  // gtest puts this name into the test's full name, which may hold only letters, digits and
  // underscores. Every other character becomes '_', so "half size display" turns into
  // "half_size_display". Two descriptions that differ only in such characters would end up with
  // the same name.
  std::string name = param.param.name;
  for (char &ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// --- colour modes ----------------------------------------------------------

struct BitsCase {
  // The colour mode passed to the table.
  int32_t mode;
  // The bits per pixel the table must give for the mode.
  int32_t bits;
  // The bytes per pixel expected from those bits; 15 bits expect 2, so bits are rounded up to
  // whole bytes.
  int32_t bytes;
};

class ColorModeBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(ColorModeBits, TableGivesBitsAndBytes) {
  const BitsCase c = GetParam();
  EXPECT_EQ(bitsPerPixelForColorMode(c.mode), c.bits) << "mode " << c.mode;
  // The bytes are derived from the table's bits, not from the mode directly. This checks the same
  // chain the decoding tests use to size their views.
  EXPECT_EQ(bytesPerPixelForBits(bitsPerPixelForColorMode(c.mode)), c.bytes) << "mode " << c.mode;
}

// Besides modes with their own entries, the list holds -1, 4 and 0x8000, which the test expects to
// fall back to 8 bits and 1 byte, the same as mode 6.
INSTANTIATE_TEST_SUITE_P(
    AllListedAndSomeOthers, ColorModeBits,
    ::testing::Values(BitsCase{0, 32, 4}, BitsCase{24, 32, 4}, BitsCase{25, 32, 4},
                      BitsCase{128, 32, 4}, BitsCase{152, 32, 4}, BitsCase{153, 32, 4},
                      BitsCase{1, 24, 3}, BitsCase{129, 24, 3}, BitsCase{8321, 24, 3},
                      BitsCase{2, 16, 2}, BitsCase{12, 16, 2}, BitsCase{23, 16, 2},
                      BitsCase{26, 16, 2}, BitsCase{27, 16, 2}, BitsCase{28, 16, 2},
                      BitsCase{29, 16, 2}, BitsCase{33, 16, 2}, BitsCase{34, 16, 2},
                      BitsCase{3, 15, 2}, BitsCase{30, 48, 6}, BitsCase{35, 48, 6},
                      BitsCase{158, 48, 6}, BitsCase{163, 48, 6}, BitsCase{31, 64, 8},
                      BitsCase{159, 64, 8}, BitsCase{6, 8, 1}, BitsCase{11, 8, 1},
                      BitsCase{-1, 8, 1}, BitsCase{4, 8, 1}, BitsCase{0x8000, 8, 1}));

// Modes with a bits entry are not all named. 6 and 1 must compare equal to an empty text, and only
// the five modes below get a text.
TEST(ColorModeName, NamesOnlyTheModesTheDialogKnows) {
  EXPECT_EQ(colorModeName(6), std::string());
  EXPECT_EQ(colorModeName(1), std::string());
  EXPECT_EQ(colorModeName(0), std::string("RGB32 color"));
  EXPECT_EQ(colorModeName(2), std::string("RGB16 color"));
  EXPECT_EQ(colorModeName(3), std::string("RGB15 color"));
  EXPECT_EQ(colorModeName(11), std::string("Raw Bayer"));
  EXPECT_EQ(colorModeName(12), std::string("UYVY color"));
  // 28, 129 and 24 have bits entries in the table yet must give no name, just like -1 and 0x8000.
  for (int32_t unnamed : {28, 129, 24, -1, 0x8000}) EXPECT_FALSE(colorModeName(unnamed)) << unnamed;
}

// --- display to image ------------------------------------------------------

struct MappingCase {
  const char *name;
  // (cx, cy) is the display point, (cw, ch) the display size and (width, height) the image size.
  int32_t cx, cy, cw, ch, width, height;
  // Whether the mapping must return a point at all.
  bool inside;
  // The expected image pixel, read only when inside is true.
  int32_t ix, iy;
};

class DisplayMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DisplayMapping, MapsOrRefuses) {
  const MappingCase c = GetParam();
  // The last case guards against overflow: 39999 * 100000 = 3,999,900,000 exceeds the int32
  // maximum of 2,147,483,647. The expected 99997 (3,999,900,000 / 40000 = 99997.5, truncated)
  // holds only if the product is formed in a wider type.
  const auto point = mapDisplayToImage(c.cx, c.cy, c.cw, c.ch, c.width, c.height);
  // ASSERT stops the case before the optional is dereferenced when no point came back.
  ASSERT_EQ(point.has_value(), c.inside) << c.name;
  if (point) {
    EXPECT_EQ(point->x, c.ix) << c.name;
    EXPECT_EQ(point->y, c.iy) << c.name;
  }
}

// The expectations fit x = cx * width / cw, truncated. Worked: 320 * 1280 / 640 = 640; 1 * 10 / 3
// = 3.33, giving 3; 639 * 1280 / 640 = 1278, so a half-size display skips every second column. 799
// * 4 / 800 = 3.995, giving 3. cx == cw or cy == ch (the far edge), negative points and a zero
// display or image size all return no point.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayMapping,
    ::testing::Values(
        MappingCase{"half size display", 320, 256, 640, 512, 1280, 1024, true, 640, 512},
        MappingCase{"top left", 0, 0, 640, 512, 1280, 1024, true, 0, 0},
        MappingCase{"last display pixel", 639, 511, 640, 512, 1280, 1024, true, 1278, 1022},
        MappingCase{"truncates", 1, 1, 3, 3, 10, 10, true, 3, 3},
        MappingCase{"right edge", 640, 10, 640, 512, 1280, 1024, false, 0, 0},
        MappingCase{"bottom edge", 10, 512, 640, 512, 1280, 1024, false, 0, 0},
        MappingCase{"left of area", -1, 10, 640, 512, 1280, 1024, false, 0, 0},
        MappingCase{"above area", 10, -1, 640, 512, 1280, 1024, false, 0, 0},
        MappingCase{"empty display", 0, 0, 0, 0, 1280, 1024, false, 0, 0},
        MappingCase{"empty image", 0, 0, 640, 512, 0, 0, false, 0, 0},
        MappingCase{"display larger than image", 799, 599, 800, 600, 4, 3, true, 3, 2},
        MappingCase{"no 32-bit overflow", 39999, 39999, 40000, 40000, 100000, 100000, true, 99997,
                    99997}),
    caseName<MappingCase>);

// Walks every display point of four size pairs: display smaller than the image, larger, equal, and
// 1x1. Each inside point must land in [0, width) by [0, height), so truncation never yields the
// one-past-the-end pixel.
TEST(DisplayMapping, EveryInsidePointLandsOnAnImagePixel) {
  const int32_t sizes[][4] = {
      {640, 512, 1280, 1024}, {7, 5, 3, 11}, {13, 17, 13, 17}, {1, 1, 1, 1}};
  for (const auto &s : sizes) {
    for (int32_t cy = 0; cy < s[1]; ++cy) {
      for (int32_t cx = 0; cx < s[0]; ++cx) {
        const auto point = mapDisplayToImage(cx, cy, s[0], s[1], s[2], s[3]);
        ASSERT_TRUE(point);
        ASSERT_GE(point->x, 0);
        ASSERT_LT(point->x, s[2]);
        ASSERT_GE(point->y, 0);
        ASSERT_LT(point->y, s[3]);
      }
    }
  }
}

// --- decoding --------------------------------------------------------------

struct DecodeCase {
  const char *name;
  int32_t colorMode;
  // Passed to the view and used to derive the width. The raw Bayer case has two bytes at one byte
  // per pixel, giving width 2 and letting x = 1 hit the second byte.
  int32_t bytesPerPixel;
  std::vector<uint8_t> line;  // the image's only line, width = size / bytes per pixel
  int32_t x;
  Kind kind;
  // The three expected field texts; fields a kind does not use are expected empty.
  std::string first, second, third;
};

class KnownPixels : public ::testing::TestWithParam<DecodeCase> {};

// Values are three zero-padded decimal digits, prefixed by their channel in three-component modes.
// The UYVY cases share one pair U=10, Y0=20, V=30, Y1=40. Even x shows Y0 and odd x shows Y1, and
// both show the pair's U and V. With width 3, x = 2 would need bytes 6 and 7 of a 6-byte line, so
// it is not decoded.
TEST_P(KnownPixels, DecodesAsTheTableSays) {
  const DecodeCase &c = GetParam();
  // For the UYVY odd-width case, 6 bytes / 2 bytes per pixel gives width 3.
  const int32_t width = static_cast<int32_t>(c.line.size()) / c.bytesPerPixel;
  // Guard::After puts the memory right against an inaccessible page. A read past the line's last
  // byte faults and fails the test instead of passing by chance.
  GuardedMemory memory(c.line.size(), GuardedMemory::Guard::After);
  std::memcpy(memory.data(), c.line.data(), c.line.size());
  // One line high, with the pitch equal to the line's size, so there is no padding between the
  // pixel data and the guard.
  const auto view = ImageMemoryView::ofLines(memory.data(), width, 1,
                                             static_cast<int32_t>(c.line.size()), c.bytesPerPixel);
  // Every case reads from the only line, y = 0.
  const PixelReadout readout = decodePixel(view, c.x, 0, c.colorMode);
  EXPECT_EQ(readout.kind, c.kind);
  EXPECT_EQ(readout.components[0], c.first);
  EXPECT_EQ(readout.components[1], c.second);
  EXPECT_EQ(readout.components[2], c.third);
}

// The RGB24 bytes 10, 20, 30 give B:010 and R:030, so the first byte is blue and the third red;
// RGB32 ignores its fourth byte. RGB16 bytes 0x1F, 0xF8 form the little-endian word 0xF81F, whose
// top and bottom five bits give 31. 0x07E0 gives green 63. RGB15 0x7FFF fills all three fields;
// 0x8000 sets only the unused top bit. Modes 28 and 129 have table entries but no decoding.
INSTANTIATE_TEST_SUITE_P(
    Table, KnownPixels,
    ::testing::Values(
        DecodeCase{"RGB24 bytes 10 20 30",
                   1,
                   3,
                   {10, 20, 30},
                   0,
                   Kind::ThreeComponents,
                   "R:030",
                   "G:020",
                   "B:010"},
        DecodeCase{"RGB24 second pixel",
                   1,
                   3,
                   {1, 2, 3, 200, 100, 255},
                   1,
                   Kind::ThreeComponents,
                   "R:255",
                   "G:100",
                   "B:200"},
        DecodeCase{"RGB32 ignores byte 3",
                   0,
                   4,
                   {5, 6, 7, 99},
                   0,
                   Kind::ThreeComponents,
                   "R:007",
                   "G:006",
                   "B:005"},
        DecodeCase{"RGB16 red and blue set",
                   2,
                   2,
                   {0x1F, 0xF8},
                   0,
                   Kind::ThreeComponents,
                   "R:031",
                   "G:000",
                   "B:031"},
        DecodeCase{"RGB16 green only",
                   2,
                   2,
                   {0xE0, 0x07},
                   0,
                   Kind::ThreeComponents,
                   "R:000",
                   "G:063",
                   "B:000"},
        DecodeCase{"RGB15 all bits",
                   3,
                   2,
                   {0xFF, 0x7F},
                   0,
                   Kind::ThreeComponents,
                   "R:031",
                   "G:031",
                   "B:031"},
        DecodeCase{"RGB15 ignores top bit",
                   3,
                   2,
                   {0x00, 0x80},
                   0,
                   Kind::ThreeComponents,
                   "R:000",
                   "G:000",
                   "B:000"},
        DecodeCase{"Y8 value 7", 6, 1, {7}, 0, Kind::SingleValue, "007", "", ""},
        DecodeCase{"raw Bayer value 255", 11, 1, {0, 255}, 1, Kind::SingleValue, "255", "", ""},
        DecodeCase{"UYVY even pixel",
                   12,
                   2,
                   {10, 20, 30, 40},
                   0,
                   Kind::ThreeComponents,
                   "V:030",
                   "Y:020",
                   "U:010"},
        DecodeCase{"UYVY odd pixel shares the pair's chroma",
                   12,
                   2,
                   {10, 20, 30, 40},
                   1,
                   Kind::ThreeComponents,
                   "V:030",
                   "Y:040",
                   "U:010"},
        DecodeCase{"UYVY last even pixel of an odd width",
                   12,
                   2,
                   {1, 2, 3, 4, 5, 6},
                   2,
                   Kind::NotDecoded,
                   "",
                   "",
                   ""},
        DecodeCase{"mono 16 is not decoded", 28, 2, {1, 2}, 0, Kind::NotDecoded, "", "", ""},
        DecodeCase{
            "RGB24 red first is not decoded", 129, 3, {1, 2, 3}, 0, Kind::NotDecoded, "", "", ""},
        DecodeCase{"pixel right of the image", 6, 1, {1, 2}, 2, Kind::NotDecoded, "", "", ""},
        DecodeCase{"pixel left of the image", 6, 1, {1, 2}, -1, Kind::NotDecoded, "", "", ""}),
    caseName<DecodeCase>);

// 12 bytes hold 4 pixels of 3 bytes. Pixel 3 spans bytes 9 to 11, the last ones, so the exact fit
// still decodes.
TEST(Decoding, RefusesViewsThatDoNotFitTheirMemory) {
  uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ImageMemoryView view = ImageMemoryView::ofLines(bytes, 4, 1, 12, 3);
  ASSERT_TRUE(view.valid());
  EXPECT_EQ(decodePixel(view, 3, 0, 1).kind, Kind::ThreeComponents);

  // A pitch of 11 is less than width times bytes per pixel (4 * 3 = 12), so a line cannot hold its
  // pixels.
  ImageMemoryView pitchTooSmall = ImageMemoryView::ofLines(bytes, 4, 1, 11, 3);
  EXPECT_EQ(decodePixel(pitchTooSmall, 0, 0, 1).kind, Kind::NotDecoded);
  ImageMemoryView sizeTooSmall = view;
  // The pitch stays 12 while only 11 bytes are declared: the one line no longer fits its memory.
  sizeTooSmall.size = 11;
  EXPECT_EQ(decodePixel(sizeTooSmall, 0, 0, 1).kind, Kind::NotDecoded);
  ImageMemoryView noMemory = view;
  // With no base address, every read is refused.
  noMemory.base = nullptr;
  EXPECT_EQ(decodePixel(noMemory, 0, 0, 1).kind, Kind::NotDecoded);
  // Zero bytes per pixel is refused even for mode 6, which reads a single byte.
  ImageMemoryView noBytesPerPixel = ImageMemoryView::ofLines(bytes, 4, 1, 12, 0);
  EXPECT_EQ(decodePixel(noBytesPerPixel, 0, 0, 6).kind, Kind::NotDecoded);
}

// Every pixel of small and odd-sized images in every mode, in memory that ends
// (or starts) at an inaccessible page: a read outside the memory faults.
TEST(Decoding, NeverReadsOutsideTheMemory) {
  // 28 and 129 are included although they decode to nothing, so their refusal path also runs
  // against guarded memory.
  const int32_t modes[] = {0, 1, 2, 3, 6, 11, 12, 28, 129};
  // Odd widths leave a UYVY pixel without a partner, and 1x1 leaves no neighbour at all.
  const int32_t sizes[][2] = {{1, 1}, {2, 1}, {3, 2}, {11, 13}, {12, 12}, {13, 1}};
  for (int32_t mode : modes) {
    const int32_t bytesPerPixel = bytesPerPixelForBits(bitsPerPixelForColorMode(mode));
    for (const auto &s : sizes) {
      // A padding of 1 makes the pitch a non-multiple of the pixel size and leaves one unused byte
      // after each line, including the last one before an After guard.
      for (int32_t padding : {0, 1}) {
        const int32_t pitch = s[0] * bytesPerPixel + padding;
        // Before puts the inaccessible page just ahead of the memory, catching reads computed from
        // x or y = -1.
        for (auto guard : {GuardedMemory::Guard::After, GuardedMemory::Guard::Before}) {
          // Exactly pitch * height bytes, so the guard sits right after the last line's padding.
          GuardedMemory memory(static_cast<size_t>(pitch) * s[1], guard);
          std::memset(memory.data(), 0x5A, memory.size());
          const auto view =
              ImageMemoryView::ofLines(memory.data(), s[0], s[1], pitch, bytesPerPixel);
          // -1 and the size itself are one pixel beyond each edge. No expectation is checked:
          // passing means no read faulted.
          for (int32_t y = -1; y <= s[1]; ++y)
            for (int32_t x = -1; x <= s[0]; ++x) decodePixel(view, x, y, mode);
        }
      }
    }
  }
}

// A view whose declared geometry claims more than its memory: still no read
// past the memory's end, whatever the mode reads per pixel.
TEST(Decoding, BytesPerPixelSmallerThanTheModeReads) {
  // Four bytes declared as four 1-byte pixels, while modes 0, 1, 2, 3 and 12 read 2 to 4 bytes per
  // pixel.
  GuardedMemory memory(4, GuardedMemory::Guard::After);
  std::memset(memory.data(), 1, 4);
  const auto view = ImageMemoryView::ofLines(memory.data(), 4, 1, 4, 1);
  for (int32_t mode : {0, 1, 2, 3, 12})
    for (int32_t x = 0; x < 4; ++x) decodePixel(view, x, 0, mode);
  // In mode 1, pixel 3 starts at byte 3 and would need bytes 3 to 5, past the 4-byte end, so it is
  // not decoded.
  EXPECT_EQ(decodePixel(view, 3, 0, 1).kind, Kind::NotDecoded);
  // Pixel 1 needs bytes 1 to 3; the last of them is inside, so it still decodes.
  EXPECT_EQ(decodePixel(view, 1, 0, 1).kind, Kind::ThreeComponents);
}

// --- addresses -------------------------------------------------------------

TEST(AddressText, SixteenUpperCaseDigits) {
  // Texts are "0x" plus sixteen zero-padded upper-case digits. 0xdeadbeef, written in lower case,
  // must come out as DEADBEEF. The last two cases expect a 64-bit uintptr_t.
  struct Case {
    uintptr_t address;
    const char *text;
  } cases[] = {{0, "0x0000000000000000"},
               {0x1234ABCD, "0x000000001234ABCD"},
               {0xdeadbeef, "0x00000000DEADBEEF"},
               {0x7FFFABCDEF012345, "0x7FFFABCDEF012345"},
               {UINTPTR_MAX, "0xFFFFFFFFFFFFFFFF"}};
  for (const Case &c : cases)
    EXPECT_EQ(formatAddress(reinterpret_cast<const void *>(c.address)), c.text);
}
