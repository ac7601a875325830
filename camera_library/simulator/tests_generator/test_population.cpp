// test_population.cpp - the built-in cameras and the configuration file
// reader: what a good file gives, and that every kind of bad file is refused
// with one line naming the place and the problem, leaving the cameras as
// they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "camera_model.h"
#include "vexo_api.h"

namespace vexo_sim {
namespace {

// A temporary file holding `content`, removed at the end of the test.
class TempFile {
 public:
  // mkstemp replaces the trailing six X's of its template in place, so the template is copied into
  // a writable, NUL-terminated buffer rather than passed from the std::string.
  explicit TempFile(const std::string &content) {
    std::string templ = testing::TempDir() + "vexo_population_XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    // A failed mkstemp returns -1; it is recorded as a failure without ending the test, and the
    // write below is then skipped.
    EXPECT_GE(fd, 0);
    path_ = buf.data();
    if (fd >= 0) {
      // A single write must store every byte, or the test fails. For the Empty case the content
      // has no bytes, which leaves an empty file on disk.
      EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
      close(fd);
    }
  }
  // The file is removed when the object leaves scope, including when an ASSERT has ended the test
  // early.
  ~TempFile() { unlink(path_.c_str()); }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// A list of serials stands for a camera list: the bad-file test compares serials before and after
// a load to see whether the list changed.
std::vector<std::string> serialsOf(const std::vector<CameraModel> &cameras) {
  std::vector<std::string> serials;
  for (const CameraModel &c : cameras) serials.push_back(c.serial);
  return serials;
}

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------------------
// The built-in population.

TEST(DefaultPopulation, HasTheCamerasTheProgramsRelyOn) {
  // The checks below run on every built-in camera. SCOPED_TRACE labels each failure with the
  // camera's model.
  const std::vector<CameraModel> cameras = defaultPopulation();
  ASSERT_GE(cameras.size(), 3u);

  std::set<uint32_t> deviceIds;
  std::set<std::string> serials;
  const CameraModel *colorUsb = nullptr, *monoUsb = nullptr, *colorEthernet = nullptr;
  for (const CameraModel &c : cameras) {
    SCOPED_TRACE(c.model);
    // set::insert reports false in .second when the value is already present, so each repeated
    // device id or serial fails once.
    EXPECT_TRUE(deviceIds.insert(c.deviceId).second) << "device id used twice";
    EXPECT_TRUE(serials.insert(c.serial).second) << "serial used twice";
    // Device id ranges depend on the interface: USB ids run from 1 to 1000, Ethernet ids from 1001
    // up to VEXO_OPEN_DEVICE_ID_MASK. The reader's EthernetIdOnUsb and UsbIdOnEthernet cases test
    // the same boundary.
    if (c.ethernet) {
      EXPECT_GE(c.deviceId, 1001u);
      EXPECT_LE(c.deviceId, static_cast<uint32_t>(VEXO_OPEN_DEVICE_ID_MASK));
    } else {
      EXPECT_GE(c.deviceId, 1u);
      EXPECT_LE(c.deviceId, 1000u);
    }
    EXPECT_GE(c.cameraId, 1u);
    EXPECT_LE(c.cameraId, 254u);
    // Every built-in camera serves with no set-up.
    EXPECT_TRUE(c.memoryMode);
    EXPECT_FALSE(c.needsStarterFirmware);
    // The texts fit the records of the camera interface.
    EXPECT_FALSE(c.model.empty());
    // These length limits (15, 31, 31, 11) match the bounds that the bad-file cases ModelTooLong,
    // FullModelTooLong and SerialTooLong expect the reader to enforce.
    EXPECT_LE(c.model.size(), 15u);
    EXPECT_LE(c.fullModel.size(), 31u);
    EXPECT_LE(c.sensorModel.size(), 31u);
    EXPECT_FALSE(c.serial.empty());
    EXPECT_LE(c.serial.size(), 11u);
    EXPECT_GT(c.maxWidth, 0);
    EXPECT_GT(c.maxHeight, 0);
    // Pixel clocks ascending, the default one of them.
    ASSERT_FALSE(c.pixelClocks.empty());
    // Requiring strictly increasing clocks also rules out a clock listed twice.
    for (size_t i = 1; i < c.pixelClocks.size(); ++i)
      EXPECT_LT(c.pixelClocks[i - 1], c.pixelClocks[i]);
    EXPECT_NE(std::find(c.pixelClocks.begin(), c.pixelClocks.end(), c.defaultPixelClock),
              c.pixelClocks.end());
    // Formats: ids above 0, unique, within the sensor, named with their size.
    std::set<int32_t> formatIds;
    for (const ImageFormat &f : c.formats) {
      EXPECT_GT(f.id, 0);
      EXPECT_TRUE(formatIds.insert(f.id).second);
      EXPECT_LE(f.width, c.maxWidth);
      EXPECT_LE(f.height, c.maxHeight);
      // A format of 640 by 480, for example, must have a name containing "640x480".
      EXPECT_TRUE(contains(f.name, std::to_string(f.width) + "x" + std::to_string(f.height)))
          << f.name;
      EXPECT_LE(f.name.size(), 63u);
    }
    const int32_t factorBits = VEXO_FACTOR_HORIZONTAL_MASK | VEXO_FACTOR_VERTICAL_MASK;
    // Masking off both factor masks must leave zero, so binning and subsampling may set only bits
    // inside the horizontal and vertical factor masks.
    EXPECT_EQ(c.supportedBinning & ~factorBits, 0);
    EXPECT_EQ(c.supportedSubsampling & ~factorBits, 0);
    if (!c.color) {
      EXPECT_FALSE(c.hasColorGains);
    }
    if (c.sequencerSupported) {
      EXPECT_GT(c.sequencerSets, 0);
      EXPECT_EQ(c.sequencerTriggerSources, 0x7) << "every trigger source";
    }

    // Each pointer keeps the first camera of its kind. The null check stops later matches from
    // replacing it, and all three kinds must be found.
    if (!c.ethernet && c.color && c.sequencerSupported && !colorUsb) colorUsb = &c;
    if (!c.ethernet && !c.color && c.sequencerSupported && !monoUsb) monoUsb = &c;
    if (c.ethernet && c.color && !c.sequencerSupported && !colorEthernet) colorEthernet = &c;
  }
  EXPECT_NE(colorUsb, nullptr) << "a colour USB camera with a sequencer";
  EXPECT_NE(monoUsb, nullptr) << "a monochrome USB camera with a sequencer";
  EXPECT_NE(colorEthernet, nullptr) << "a colour Ethernet camera without a sequencer";
}

// ---------------------------------------------------------------------------
// Good files.

TEST(PopulationFile, MinimalCameraGetsTheDocumentedDefaults) {
  // Only the required keys are given, so every other field checked below comes from the reader's
  // defaults.
  TempFile file(
      "[camera.a]\n"
      "model = VX-MIN\n"
      "serial = S1\n"
      "device_id = 1005\n"
      "width = 640\n"
      "height = 480\n");
  std::vector<CameraModel> cameras;
  std::string error;
  ASSERT_TRUE(loadPopulationFile(file.path(), &cameras, &error)) << error;
  ASSERT_EQ(cameras.size(), 1u);
  const CameraModel &c = cameras[0];
  EXPECT_EQ(c.fullModel, "VX-MIN");
  // No interface key is given; device_id 1005 is above 1000, so the camera counts as Ethernet.
  EXPECT_TRUE(c.ethernet) << "interface follows the device id";
  EXPECT_TRUE(c.color);
  EXPECT_TRUE(c.hasColorGains);
  EXPECT_EQ(c.pixelClocks, (std::vector<uint32_t>{5, 10, 20, 30}));
  EXPECT_EQ(c.defaultPixelClock, 30u);
  EXPECT_TRUE(c.formats.empty());
  EXPECT_FALSE(c.sequencerSupported);
  EXPECT_EQ(c.sequencerSets, 0);
  EXPECT_TRUE(c.memoryMode);
  EXPECT_FALSE(c.needsStarterFirmware);
  EXPECT_EQ(c.cameraId, 1u);
}

TEST(PopulationFile, EveryKeyReachesItsField) {
  // The file mixes both comment styles, a CRLF line, hexadecimal numbers, a continued line and an
  // inline comment, so every key and the syntax around it are read in one pass.
  TempFile file(
      "; comment\n"
      "# another comment\n"
      "[camera.full-1]\r\n"  // CRLF lines are accepted
      "model = VX-ALL\r\n"
      "full_model = VX-ALL Everything\n"
      "sensor_model = VXS-TEST-M\n"
      "serial = AB-12_x\n"
      "device_id = 0x10\n"
      "camera_id = 254\n"
      "sensor_id = 0xBEEF\n"
      "interface = usb\n"
      "color = no\n"
      "width = 8192\n"
      "height = 1\n"
      "pixel_clocks = 7, 11,13\n"
      "default_pixel_clock = 11\n"
      "formats = 3:8192:1:strip one; 9:16:1:tiny\n"
      "    5:100:1:continued line\n"
      "format = 7:200:1:extra: with colon\n"
      "arbitrary_aoi = off\n"
      "binning = 0x3FFF\n"
      "subsampling = 12\n"
      "master_gain = false\n"
      "color_gains = false\n"
      "sequencer = on\n"
      "sequencer_sets = 255\n"
      "sequencer_trigger_sources = 0x4\n"
      "memory_mode = 0\n"
      "starter_firmware = yes\n"
      "firmware_upload_ms = 12500\n"
      "min_exposure_ms = 0.25 ; inline comment\n");
  std::vector<CameraModel> cameras;
  std::string error;
  ASSERT_TRUE(loadPopulationFile(file.path(), &cameras, &error)) << error;
  ASSERT_EQ(cameras.size(), 1u);
  const CameraModel &c = cameras[0];
  EXPECT_EQ(c.model, "VX-ALL");
  EXPECT_EQ(c.fullModel, "VX-ALL Everything");
  EXPECT_EQ(c.sensorModel, "VXS-TEST-M");
  EXPECT_EQ(c.serial, "AB-12_x");
  // device_id 0x10 is read as hexadecimal, giving 16.
  EXPECT_EQ(c.deviceId, 16u);
  EXPECT_EQ(c.cameraId, 254u);
  EXPECT_EQ(c.sensorId, 0xBEEF);
  EXPECT_FALSE(c.ethernet);
  EXPECT_FALSE(c.color);
  EXPECT_EQ(c.maxWidth, 8192);
  EXPECT_EQ(c.maxHeight, 1);
  EXPECT_EQ(c.pixelClocks, (std::vector<uint32_t>{7, 11, 13}));
  EXPECT_EQ(c.defaultPixelClock, 11u);
  // The formats line gives two entries separated by ';'. The indented line continues it with a
  // third, and the separate format key adds a fourth, so there are four in file order.
  ASSERT_EQ(c.formats.size(), 4u);
  EXPECT_EQ(c.formats[0].id, 3);
  EXPECT_EQ(c.formats[0].width, 8192);
  EXPECT_EQ(c.formats[0].name, "strip one");
  EXPECT_EQ(c.formats[1].name, "tiny");
  EXPECT_EQ(c.formats[2].id, 5);
  EXPECT_EQ(c.formats[2].name, "continued line");
  // Only the first three colons split the fields, so the name keeps its own colon.
  EXPECT_EQ(c.formats[3].name, "extra: with colon");
  EXPECT_FALSE(c.arbitraryAoi);
  EXPECT_EQ(c.supportedBinning, 0x3FFF);
  EXPECT_EQ(c.supportedSubsampling, 12);
  EXPECT_FALSE(c.hasMasterGain);
  EXPECT_FALSE(c.hasColorGains);
  EXPECT_TRUE(c.sequencerSupported);
  EXPECT_EQ(c.sequencerSets, 255);
  // sequencer_trigger_sources = 0x4 in the file must come out equal to this named mask.
  EXPECT_EQ(c.sequencerTriggerSources, VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END);
  EXPECT_FALSE(c.memoryMode);
  EXPECT_TRUE(c.needsStarterFirmware);
  EXPECT_EQ(c.firmwareUploadMs, 12500);
  // The text after ';' on the value line is dropped as a comment, leaving 0.25.
  EXPECT_DOUBLE_EQ(c.minExposureMs, 0.25);
}

// Qt programs set the C locale from the environment; numbers in the file
// are read the same way whatever it says about decimal points.
TEST(PopulationFile, NumbersDoNotDependOnTheLocale) {
  // Each language is tried under both spellings of its codeset. The || stops trying once one
  // setlocale call succeeds.
  const char *commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  // The current name is copied into a std::string, because a later setlocale call may overwrite
  // the buffer that the pointer refers to.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  bool switched = false;
  for (const char *name : commaLocales) switched = switched || std::setlocale(LC_NUMERIC, name);
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
  TempFile file(
      "[camera.a]\nmodel=M\nserial=S\ndevice_id=1\nwidth=8\nheight=8\nmin_exposure_ms=0.25\n");
  std::vector<CameraModel> cameras;
  std::string error;
  const bool ok = loadPopulationFile(file.path(), &cameras, &error);
  // The locale is restored before any ASSERT, so a failure cannot leave the comma locale in place
  // for later tests.
  std::setlocale(LC_NUMERIC, previous.c_str());
  ASSERT_TRUE(ok) << error;
  // In a decimal-comma locale, a parse that followed LC_NUMERIC would stop at the '.', so only
  // 0.25 shows that the locale is ignored.
  EXPECT_DOUBLE_EQ(cameras[0].minExposureMs, 0.25);
}

TEST(PopulationFile, AcceptsAByteOrderMark) {
  // The leading bytes come before the first section header. Everything after them is a minimal
  // valid camera.
  TempFile file("\xEF\xBB\xBF[camera.a]\nmodel=M\nserial=S\ndevice_id=1\nwidth=8\nheight=8\n");
  std::vector<CameraModel> cameras;
  std::string error;
  EXPECT_TRUE(loadPopulationFile(file.path(), &cameras, &error)) << error;
  EXPECT_EQ(cameras.size(), 1u);
}

// The example in CONFIG.md is a file the reader accepts, with what the text
// says it shows.
TEST(PopulationFile, DocumentedExampleIsValid) {
  // VEXO_SIM_CONFIG_DOC holds the path of the documentation file. The stream tests false if that
  // file cannot be opened.
  std::ifstream doc(VEXO_SIM_CONFIG_DOC);
  ASSERT_TRUE(doc) << VEXO_SIM_CONFIG_DOC;
  std::stringstream all;
  all << doc.rdbuf();
  const std::string text = all.str();
  // The example is the first ```ini fenced block. begin + 7 skips the seven characters of
  // "```ini\n", and end is the next fence after that point.
  const size_t begin = text.find("```ini\n");
  ASSERT_NE(begin, std::string::npos);
  const size_t end = text.find("```", begin + 7);
  ASSERT_NE(end, std::string::npos);
  // The length end - begin - 7 takes the body of the block without either fence.
  TempFile file(text.substr(begin + 7, end - begin - 7));

  std::vector<CameraModel> cameras;
  std::string error;
  ASSERT_TRUE(loadPopulationFile(file.path(), &cameras, &error)) << error;
  // The example must hold ten cameras: exactly one needing starter firmware (with a 12500 ms
  // upload), exactly one without memory mode, at least one Ethernet camera, and a sequencer on
  // some but not all.
  EXPECT_EQ(cameras.size(), 10u);
  int starter = 0, withoutMemory = 0, ethernet = 0, sequencer = 0;
  for (const CameraModel &c : cameras) {
    if (c.needsStarterFirmware) {
      ++starter;
      EXPECT_EQ(c.firmwareUploadMs, 12500);
    }
    // Each bool adds 0 or 1 to its count.
    withoutMemory += !c.memoryMode;
    ethernet += c.ethernet;
    sequencer += c.sequencerSupported;
  }
  EXPECT_EQ(starter, 1);
  EXPECT_EQ(withoutMemory, 1);
  EXPECT_GT(ethernet, 0);
  EXPECT_GT(sequencer, 0);
  EXPECT_LT(sequencer, 10);
}

// ---------------------------------------------------------------------------
// Bad files: refused as a whole with one line naming the place and problem.

struct BadFileCase {
  const char *name;
  std::string content;
  // expected need only appear somewhere in the error. The file path at its start is checked
  // separately.
  const char *expected;  // a part of the error line after "PATH"
};

// Lets gtest print a failing case by its name instead of as raw struct bytes.
std::ostream &operator<<(std::ostream &os, const BadFileCase &c) {
  return os << c.name;
}

// A valid camera section with `extra` lines appended.
std::string camera(const std::string &section, const std::string &serial, int deviceId,
                   const std::string &extra = "") {
  return "[camera." + section + "]\nmodel = VX-T\nserial = " + serial +
         "\ndevice_id = " + std::to_string(deviceId) + "\nwidth = 1280\nheight = 1024\n" + extra;
}

std::string manyCameras(int n) {
  std::string s;
  // Sections, serials S1 to Sn and device ids 1 to n are all distinct. With n = 65, only the
  // count, one above the limit of 64, can be wrong.
  for (int i = 1; i <= n; ++i) s += camera(std::to_string(i), "S" + std::to_string(i), i);
  return s;
}

class BadPopulationFile : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadPopulationFile, IsRefusedWithOneLineAndChangesNothing) {
  const BadFileCase &c = GetParam();
  TempFile file(c.content);
  // Starting from the non-empty built-in list makes the final check meaningful: a refused load
  // must leave the vector exactly as it was.
  std::vector<CameraModel> cameras = defaultPopulation();
  const std::vector<std::string> before = serialsOf(cameras);
  std::string error;
  EXPECT_FALSE(loadPopulationFile(file.path(), &cameras, &error));
  // rfind(path, 0) returns 0 only when the error begins with the path.
  EXPECT_EQ(error.rfind(file.path(), 0), 0u) << "names the file: " << error;
  EXPECT_TRUE(contains(error, c.expected)) << "got: " << error;
  // The error must contain no newline anywhere, not only at its end.
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  EXPECT_EQ(serialsOf(cameras), before);
}

const BadFileCase kBadFiles[] = {
    {"Empty", "", ": no camera"},
    {"OnlyComments", "# nothing here\n; nor here\n\n", ": no camera"},
    {"UnknownSection", "[cam1]\nmodel = X\n", ":1: unknown section [cam1]"},
    {"SectionWithoutName", "[camera.]\n", ":1: unknown section [camera.]"},
    {"SectionNameWithSpace", "[camera.a b]\n", ":1: unknown section"},
    {"KeyOutsideSection", "model = X\n" + camera("a", "S1", 1), ":1: key 'model' outside"},
    {"UnknownKey", camera("a", "S1", 1, "colour = true\n"), ":7: [camera.a] unknown key 'colour'"},
    {"KeyTwice", camera("a", "S1", 1, "width = 640\n"),
     ":7: [camera.a] key 'width' is given twice"},
    {"SectionTwice", camera("a", "S1", 1) + camera("b", "S2", 2) + camera("a", "S3", 3),
     ":13: section [camera.a] appears twice"},
    {"NotAnIniLine", camera("a", "S1", 1, "width 1280\n"), ":7: not a valid INI line"},
    {"FirstProblemIsReported", camera("a", "S1", 1, "width 1280\ncolour = 1\n"),
     ":7: not a valid INI line"},
    {"UnclosedSection", "[camera.a\nmodel = X\n", ":1: section header without ']'"},
    {"LineTooLong", camera("a", "S1", 1, "sensor_model = " + std::string(250, 'x') + "\n"),
     ":7: line longer than"},
    {"ZeroByte", camera("a", "S1", 1) + std::string(1, '\0'), "not a text file"},
    {"TooManyCameras", manyCameras(65), "65 cameras, at most 64"},
    {"MissingSerial", "[camera.a]\nmodel = M\ndevice_id = 1\nwidth = 8\nheight = 8\n",
     ":1: [camera.a] key 'serial' is missing"},
    {"MissingSize", "[camera.a]\nmodel = M\nserial = S\ndevice_id = 1\nwidth = 8\n",
     "[camera.a] key 'height' is missing"},
    {"WidthNotANumber", "[camera.a]\nwidth = 12a\n", ":2: [camera.a] width = '12a'"},
    {"WidthZero", "[camera.a]\nwidth = 0\n", ":2: [camera.a] width = '0'"},
    {"WidthTooLarge", "[camera.a]\nwidth = 8193\n", "width = '8193' is not a whole number"},
    {"HeightNegative", "[camera.a]\nheight = -5\n", "height = '-5'"},
    {"HeightHuge", "[camera.a]\nheight = 99999999999999999999\n", "height = '9999"},
    {"DeviceIdZero", "[camera.a]\ndevice_id = 0\n", "device_id = '0'"},
    {"DeviceIdTooLarge", "[camera.a]\ndevice_id = 32768\n", "device_id = '32768'"},
    {"EthernetIdOnUsb", camera("a", "S1", 1001, "interface = usb\n"),
     "[camera.a] device_id 1001 is not a USB device id"},
    {"UsbIdOnEthernet", camera("a", "S1", 7, "interface = ethernet\n"),
     "device_id 7 is not an Ethernet device id"},
    {"UnknownInterface", "[camera.a]\ninterface = firewire\n", "interface = 'firewire'"},
    {"DuplicateDeviceId", camera("a", "S1", 1) + camera("b", "S2", 1),
     ":7: [camera.b] device_id 1 is already used by [camera.a]"},
    {"DuplicateSerial", camera("a", "S1", 1) + camera("b", "S1", 2),
     "[camera.b] serial S1 is already used by [camera.a]"},
    {"SerialTooLong", "[camera.a]\nserial = 123456789012\n", "serial must have 1 to 11"},
    {"SerialWithSpace", "[camera.a]\nserial = AB CD\n", "serial may hold only"},
    {"ModelTooLong", "[camera.a]\nmodel = 0123456789ABCDEF\n", "model must have 1 to 15"},
    {"FullModelTooLong", "[camera.a]\nfull_model = " + std::string(32, 'F') + "\n",
     "full_model must have 1 to 31"},
    {"EmptyModel", "[camera.a]\nmodel =\n", "model must have 1 to 15"},
    {"CameraIdOutOfRange", "[camera.a]\ncamera_id = 255\n", "camera_id = '255'"},
    {"FlagNotBoolean", "[camera.a]\ncolor = maybe\n", "color = 'maybe' is not true or false"},
    {"PixelClocksDescending", "[camera.a]\npixel_clocks = 10, 5\n", "ascending"},
    {"PixelClocksEmptyEntry", "[camera.a]\npixel_clocks = 10,,20\n", "pixel clock ''"},
    {"PixelClockTooHigh", "[camera.a]\npixel_clocks = 5, 1001\n", "pixel clock '1001'"},
    {"DefaultPixelClockNotListed",
     camera("a", "S1", 1, "pixel_clocks = 5,10\ndefault_pixel_clock = 7\n"),
     "default_pixel_clock 7 is not one of pixel_clocks"},
    {"FormatNotANumber", "[camera.a]\nformats = 1:640:x:VGA\n", "width and height"},
    {"FormatIdZero", "[camera.a]\nformats = 0:640:480:VGA\n", "the id must be"},
    {"FormatMissingField", "[camera.a]\nformats = 1:640:VGA\n", "is not id:width:height:name"},
    {"FormatWithoutName", "[camera.a]\nformats = 1:640:480:\n", "the name must have"},
    {"FormatLargerThanSensor", camera("a", "S1", 1, "formats = 1:1280:1025:big\n"),
     "image format 1 (1280x1025) is larger than the sensor"},
    {"FormatIdTwice", camera("a", "S1", 1, "format = 1:64:64:a\nformat = 1:32:32:b\n"),
     "image format id 1 is used twice"},
    {"BinningOutsideFactorBits", "[camera.a]\nbinning = 0x4000\n", "outside the factor bits"},
    {"SubsamplingTooLarge", "[camera.a]\nsubsampling = 0x10000\n", "subsampling = '0x10000'"},
    {"NegativeHex", "[camera.a]\nbinning = 0x-1\n", "binning = '0x-1'"},
    {"SetsWithoutSequencer", camera("a", "S1", 1, "sequencer_sets = 4\n"),
     "sequencer_sets needs sequencer = true"},
    {"ZeroSets", "[camera.a]\nsequencer_sets = 0\n", "sequencer_sets = '0'"},
    {"TriggerSourcesWithoutSequencer", camera("a", "S1", 1, "sequencer_trigger_sources = 4\n"),
     "sequencer_trigger_sources needs sequencer = true"},
    {"NoTriggerSource", "[camera.a]\nsequencer_trigger_sources = 0\n",
     "sequencer_trigger_sources = '0'"},
    {"UnknownTriggerSourceBit", "[camera.a]\nsequencer_trigger_sources = 0x8\n",
     "sequencer_trigger_sources = '0x8'"},
    {"UploadTimeWithoutStarterFirmware", camera("a", "S1", 1, "firmware_upload_ms = 500\n"),
     "firmware_upload_ms needs starter_firmware = true"},
    {"UploadTimeTooLong", "[camera.a]\nfirmware_upload_ms = 600001\n",
     "firmware_upload_ms = '600001'"},
    {"ColourGainsOnMono", camera("a", "S1", 1, "color = false\ncolor_gains = true\n"),
     "color_gains needs a colour sensor"},
    {"ExposureZero", "[camera.a]\nmin_exposure_ms = 0\n", "min_exposure_ms = '0'"},
    {"ExposureNotANumber", "[camera.a]\nmin_exposure_ms = nan\n", "min_exposure_ms = 'nan'"},
    {"ExposureTrailingText", "[camera.a]\nmin_exposure_ms = 0.5ms\n", "min_exposure_ms = '0.5ms'"},
};

// Test names come from the case names, which must therefore be unique and valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, BadPopulationFile, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFileCase> &tp) {
                           return std::string(tp.param.name);
                         });

TEST(PopulationFile, MissingFileIsRefused) {
  std::vector<CameraModel> cameras = defaultPopulation();
  std::string error;
  // The name is chosen inside the temporary directory so that no such file is expected to exist.
  const std::string path = testing::TempDir() + "vexo_population_does_not_exist.ini";
  EXPECT_FALSE(loadPopulationFile(path, &cameras, &error));
  // The error must start with the path followed by ": cannot be read".
  EXPECT_EQ(error.rfind(path + ": cannot be read", 0), 0u) << error;
  // The list keeps the built-in size, compared against a freshly built default list.
  EXPECT_EQ(cameras.size(), defaultPopulation().size());
}

TEST(PopulationFile, DirectoryIsRefused) {
  std::vector<CameraModel> cameras;
  std::string error;
  // TempDir names a directory, so it cannot be read as a file. Only a non-empty error is required
  // here, not its wording.
  EXPECT_FALSE(loadPopulationFile(testing::TempDir(), &cameras, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vexo_sim
