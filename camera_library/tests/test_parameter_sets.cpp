// test_parameter_sets.cpp - saving and loading a camera's parameter set,
// in a file and in the camera itself; damaged and foreign files are refused
// and change nothing.
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

// Everything a parameter set holds, as the camera reports it.
struct Snapshot {
  // Every field starts zeroed, so a snapshot whose reads failed still compares deterministically.
  VexoAoiRect aoi{};
  int32_t colorMode = 0, binning = 0, subsampling = 0, triggerMode = 0;
  uint32_t pixelClock = 0, flashMode = 0;
  double frameRate = 0, exposure = 0, whiteBalance = 0;
  int32_t gain[4] = {};
  VexoFlashParams flash{};

  // The AOI and the gains are compared as raw bytes, the flash parameters field by field, and the
  // doubles exactly.
  bool operator==(const Snapshot &o) const {
    return std::memcmp(&aoi, &o.aoi, sizeof(aoi)) == 0 && colorMode == o.colorMode &&
           binning == o.binning && subsampling == o.subsampling && triggerMode == o.triggerMode &&
           pixelClock == o.pixelClock && flashMode == o.flashMode && frameRate == o.frameRate &&
           exposure == o.exposure && whiteBalance == o.whiteBalance &&
           std::memcmp(gain, o.gain, sizeof(gain)) == 0 && flash.delay == o.flash.delay &&
           flash.duration == o.flash.duration;
  }
};

// Lets gtest print a snapshot when EXPECT_EQ fails; binning, subsampling and white balance are
// compared but not printed.
std::ostream &operator<<(std::ostream &os, const Snapshot &s) {
  return os << "aoi " << s.aoi.x << "," << s.aoi.y << " " << s.aoi.width << "x" << s.aoi.height
            << " mode " << s.colorMode << " clock " << s.pixelClock << " fps " << s.frameRate
            << " exposure " << s.exposure << " gain " << s.gain[0] << "/" << s.gain[1] << "/"
            << s.gain[2] << "/" << s.gain[3] << " flash " << s.flashMode << " " << s.flash.delay
            << " " << s.flash.duration << " trigger " << s.triggerMode;
}

class ParameterSets : public SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    camera_ = openDevice(1);
    // Each test starts from a fresh opened camera 1 and writes its file into the state directory.
    path_ = stateDirectory() + "/set.ini";
  }

  // Uses EXPECT, not ASSERT, because it returns a value; a failed read leaves that field at zero.
  Snapshot snapshot() {
    Snapshot s;
    EXPECT_EQ(cl_aoi(camera_, VEXO_AOI_GET_RECT, &s.aoi, sizeof(s.aoi)), VEXO_SUCCESS);
    s.colorMode = cl_color_mode(camera_, VEXO_GET_CURRENT);
    s.binning = cl_binning(camera_, VEXO_GET_CURRENT);
    s.subsampling = cl_subsampling(camera_, VEXO_GET_CURRENT);
    s.triggerMode = cl_set_trigger_mode(camera_, VEXO_GET_CURRENT);
    EXPECT_EQ(cl_pixel_clock(camera_, VEXO_PIXELCLOCK_GET, &s.pixelClock, 4), VEXO_SUCCESS);
    EXPECT_EQ(cl_get_frame_rate(camera_, &s.frameRate), VEXO_SUCCESS);
    EXPECT_EQ(cl_exposure(camera_, VEXO_EXPOSURE_GET, &s.exposure, 8), VEXO_SUCCESS);
    // Reads the four gains through consecutive commands starting at the master gain; the -1
    // arguments are passed unchanged to each of these reads.
    for (int i = 0; i < 4; ++i)
      s.gain[i] = cl_hardware_gain(camera_, VEXO_GET_GAIN_MASTER + i, -1, -1, -1);
    EXPECT_EQ(cl_flash(camera_, VEXO_FLASH_GET_PARAMS, &s.flash, 8), VEXO_SUCCESS);
    EXPECT_EQ(cl_flash(camera_, VEXO_FLASH_GET_MODE, &s.flashMode, 4), VEXO_SUCCESS);
    // The white-balance enable state is read back as a double.
    EXPECT_EQ(
        cl_auto_parameter(camera_, VEXO_GET_ENABLE_AUTO_WHITEBALANCE, &s.whiteBalance, nullptr),
        VEXO_SUCCESS);
    return s;
  }

  // Changes every setting the set holds; `variant` picks one of two sets.
  void changeEverything(int variant) {
    // Zero picks set a, and any other value picks set b; every field below differs between the
    // two, e.g. pixel clock 20 against 40 MHz, exposure 20.0 against 3.5 ms.
    const bool a = variant == 0;
    ASSERT_EQ(cl_color_mode(camera_, a ? VEXO_CM_RGB8_PACKED : VEXO_CM_MONO8), VEXO_SUCCESS);
    uint32_t clock = a ? 20 : 40;
    ASSERT_EQ(cl_pixel_clock(camera_, VEXO_PIXELCLOCK_SET, &clock, 4), VEXO_SUCCESS);
    ASSERT_EQ(cl_subsampling(camera_, a ? 0 : VEXO_FACTOR_H2X), VEXO_SUCCESS);
    VexoAoiRect rect = a ? VexoAoiRect{100, 60, 640, 480} : VexoAoiRect{0, 0, 320, 240};
    ASSERT_EQ(cl_aoi(camera_, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
    double fps = a ? 12.0 : 7.5;
    ASSERT_EQ(cl_set_frame_rate(camera_, fps, &fps), VEXO_SUCCESS);
    double exposure = a ? 20.0 : 3.5;
    ASSERT_EQ(cl_exposure(camera_, VEXO_EXPOSURE_SET, &exposure, 8), VEXO_SUCCESS);
    // Set a writes gains 10/20/30/40 and set b 0/5/6/7, so all four gains change between the
    // variants.
    ASSERT_EQ(a ? cl_hardware_gain(camera_, 10, 20, 30, 40) : cl_hardware_gain(camera_, 0, 5, 6, 7),
              VEXO_SUCCESS);
    VexoFlashParams flash = a ? VexoFlashParams{100, 500} : VexoFlashParams{0, 0};
    ASSERT_EQ(cl_flash(camera_, VEXO_FLASH_SET_PARAMS, &flash, 8), VEXO_SUCCESS);
    uint32_t flashMode = a ? VEXO_FLASH_MODE_HIGH_ACTIVE : VEXO_FLASH_MODE_OFF;
    ASSERT_EQ(cl_flash(camera_, VEXO_FLASH_SET_MODE, &flashMode, 4), VEXO_SUCCESS);
    // The same variable serves as input and output of the call.
    double on = a ? 1.0 : 0.0;
    ASSERT_EQ(cl_auto_parameter(camera_, VEXO_SET_ENABLE_AUTO_WHITEBALANCE, &on, &on),
              VEXO_SUCCESS);
    ASSERT_EQ(cl_set_trigger_mode(camera_, a ? VEXO_TRIGGER_SOFTWARE : VEXO_TRIGGER_OFF),
              VEXO_SUCCESS);
  }

  // The wide path lives on the stack until the call returns; the final 0 is the size argument.
  int32_t save(const std::string &path) {
    std::u16string wide = utf16(path);
    return cl_parameter_set(camera_, VEXO_PARAMETER_SAVE_FILE, wide.data(), 0);
  }
  int32_t load(const std::string &path) {
    std::u16string wide = utf16(path);
    return cl_parameter_set(camera_, VEXO_PARAMETER_LOAD_FILE, wide.data(), 0);
  }

  VEXO_HCAM camera_ = 0;
  std::string path_;
};

TEST_F(ParameterSets, FileRoundTripRestoresEverySetting) {
  changeEverything(0);
  const Snapshot saved = snapshot();
  ASSERT_EQ(save(path_), VEXO_SUCCESS);
  changeEverything(1);
  // Confirms variant 1 really differs from the saved state; otherwise the equality after the load
  // would prove nothing.
  ASSERT_FALSE(snapshot() == saved);
  ASSERT_EQ(load(path_), VEXO_SUCCESS);
  EXPECT_EQ(snapshot(), saved);
}

TEST_F(ParameterSets, TheSetStoredInTheCameraOutlivesTheOpen) {
  // Before anything is stored, a load with no path has no set in the camera and reports it
  // missing.
  EXPECT_EQ(cl_parameter_set(camera_, VEXO_PARAMETER_LOAD_FILE, nullptr, 0),
            VEXO_PARAMETER_SET_NOT_PRESENT);
  changeEverything(0);
  const Snapshot saved = snapshot();
  // A null path saves into the camera instead of a file, and the set must survive the close and
  // reopen below.
  ASSERT_EQ(cl_parameter_set(camera_, VEXO_PARAMETER_SAVE_FILE, nullptr, 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_close_camera(camera_), VEXO_SUCCESS);
  camera_ = openDevice(1);
  ASSERT_FALSE(snapshot() == saved);  // a fresh open starts from the defaults
  ASSERT_EQ(cl_parameter_set(camera_, VEXO_PARAMETER_LOAD_FILE, nullptr, 0), VEXO_SUCCESS);
  EXPECT_EQ(snapshot(), saved);
}

TEST_F(ParameterSets, UnwritableFileIsReported) {
  // The directory does not exist, so the file cannot be created.
  EXPECT_EQ(save(stateDirectory() + "/no/such/dir/set.ini"), VEXO_FILE_WRITE_OPEN_ERROR);
}

struct DamageCase {
  const char *name;
  // Turns the text of a valid file into the file to load; empty: no file.
  std::function<std::string(const std::string &)> damage;
  // The result code the load must return for this damage.
  int32_t expected;
};

std::ostream &operator<<(std::ostream &os, const DamageCase &c) {
  return os << c.name;
}

class DamagedParameterFile : public ParameterSets,
                             public ::testing::WithParamInterface<DamageCase> {};

// Copies the text line by line and replaces every line that starts with key followed by "=": for
// key "pixel_clock", "pixel_clock=40" becomes "pixel_clock=7". Every output line ends in a
// newline, including the last one.
std::string replaceLine(const std::string &text, const std::string &key, const std::string &line) {
  std::istringstream in(text);
  std::string out, current;
  while (std::getline(in, current))
    out += (current.rfind(key + "=", 0) == 0 ? line : current) + "\n";
  return out;
}

TEST_P(DamagedParameterFile, IsRefusedAndChangesNothing) {
  // Saves the valid variant-0 file whose text each case then damages.
  changeEverything(0);
  ASSERT_EQ(save(path_), VEXO_SUCCESS);
  std::ifstream in(path_);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  const std::string damaged = GetParam().damage(text.str());
  const std::string damagedPath = stateDirectory() + "/damaged.ini";
  // An empty result from damage writes no file, so the load meets a missing path.
  if (!damaged.empty()) std::ofstream(damagedPath, std::ios::binary) << damaged;

  // Switches to variant 1, so any setting partly applied from the damaged file would show up as a
  // difference from this snapshot.
  changeEverything(1);
  const Snapshot before = snapshot();
  EXPECT_EQ(load(damagedPath), GetParam().expected);
  // A refused load must leave every setting exactly as it was.
  EXPECT_EQ(snapshot(), before);
}

// The "empty" case writes a single newline, because an empty string would mean no file at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedParameterFile,
    ::testing::Values(
        DamageCase{"missing", [](const std::string &) { return std::string(); },
                   VEXO_FILE_READ_OPEN_ERROR},
        DamageCase{"empty", [](const std::string &) { return std::string("\n"); },
                   VEXO_INVALID_PARAMETER},
        DamageCase{"not_ini",
                   [](const std::string &) { return std::string("\x01\x02 no equals\n"); },
                   VEXO_INVALID_PARAMETER},
        DamageCase{"truncated",
                   [](const std::string &text) { return text.substr(0, text.size() / 2) + "\n"; },
                   VEXO_INVALID_PARAMETER},
        DamageCase{
            "another_model",
            [](const std::string &text) { return replaceLine(text, "model", "model=VX-E23C"); },
            VEXO_INVALID_CAMERA_TYPE},
        DamageCase{"aoi_too_wide",
                   [](const std::string &text) {
                     // The width is far wider than the 1280-pixel sensor of camera 1.
                     return replaceLine(text, "aoi_width", "aoi_width=9000");
                   },
                   VEXO_INVALID_PARAMETER},
        DamageCase{"unknown_pixel_clock",
                   [](const std::string &text) {
                     // The other pixel clocks used on this camera are 20 and 40 MHz.
                     return replaceLine(text, "pixel_clock", "pixel_clock=7");
                   },
                   VEXO_INVALID_PARAMETER},
        DamageCase{"exposure_not_a_number",
                   [](const std::string &text) {
                     // The value does not parse as a number.
                     return replaceLine(text, "exposure_ms", "exposure_ms=fast");
                   },
                   VEXO_INVALID_PARAMETER},
        DamageCase{"last_setting_bad",
                   [](const std::string &text) {
                     // Only trigger_mode is bad here; since the snapshot must not change, none of
                     // the file's valid settings may be applied either.
                     return replaceLine(text, "trigger_mode", "trigger_mode=7");
                   },
                   VEXO_INVALID_PARAMETER},
        DamageCase{"unknown_key",
                   [](const std::string &text) { return text + "[extra]\nshiny=1\n"; },
                   VEXO_INVALID_PARAMETER},
        DamageCase{"duplicate_key",
                   [](const std::string &text) { return text + "[gain]\nmaster=1\n"; },
                   VEXO_INVALID_PARAMETER}),
    [](const auto &p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vexo_test
