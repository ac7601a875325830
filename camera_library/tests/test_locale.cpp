// test_locale.cpp - the files the library writes and reads, and its trace,
// do not depend on the process locale. A Qt program sets the C locale from
// the user's environment at start; a file saved on a German desktop (decimal
// comma) must load on any other, and the other way round.
#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

// Switches the whole C locale of the process for the lifetime of the object
// and back afterwards.
class ScopedLocale {
 public:
  // Queries the current locale name first and copies it into a std::string, because the pointer
  // setlocale returns may be overwritten by the next setlocale call.
  explicit ScopedLocale(const char *name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    // An uninstalled locale makes setlocale return null and leave the process locale as it was, so
    // switched_ is false and nothing changes.
    switched_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  // Restores the saved name even when the switch failed, which simply sets the locale it already
  // had.
  ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  // Not copyable, so the saved locale is restored exactly once.
  ScopedLocale(const ScopedLocale &) = delete;
  ScopedLocale &operator=(const ScopedLocale &) = delete;
  bool switched() const { return switched_; }

 private:
  std::string previous_;
  bool switched_ = false;
};

// The German locale: a decimal comma and a dot for thousands.
constexpr const char *kGerman = "de_DE.UTF-8";

// Reads the whole file byte for byte, so the two saved files can be compared exactly; a file that
// cannot be opened gives an empty string.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FilesAcrossLocales : public SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    {
      // The probe lives only inside these braces, so the German locale is undone before the camera
      // is opened and before each test body runs.
      ScopedLocale probe(kGerman);
      if (!probe.switched())
        GTEST_SKIP() << kGerman << " is not installed (scripts/install-deps.sh generates it)";
      // The locale really uses a decimal comma: otherwise the test proves nothing.
      ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // Opened under the process's own locale; each test then switches to German only around the
    // call under test.
    camera_ = openDevice(1);
  }

  // Settings with fractions, which a decimal comma would change.
  void setFractionalValues() {
    // The frame rate goes in and the applied rate comes back through the same variable; the tests
    // compare against values read back, not these literals.
    double fps = 7.5;
    ASSERT_EQ(cl_set_frame_rate(camera_, fps, &fps), VEXO_SUCCESS);
    double exposure = 12.34;
    ASSERT_EQ(cl_exposure(camera_, VEXO_EXPOSURE_SET, &exposure, 8), VEXO_SUCCESS);
  }

  // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions that
  // return void.
  double exposure() {
    double value = 0;
    EXPECT_EQ(cl_exposure(camera_, VEXO_EXPOSURE_GET, &value, 8), VEXO_SUCCESS);
    return value;
  }
  double frameRate() {
    double value = 0;
    EXPECT_EQ(cl_get_frame_rate(camera_, &value), VEXO_SUCCESS);
    return value;
  }

  // The UTF-16 copy must stay alive for the whole call, since the library receives a pointer into
  // it.
  int32_t parameterFile(uint32_t command, const std::string &path) {
    std::u16string wide = utf16(path);
    return cl_parameter_set(camera_, command, wide.data(), 0);
  }
  int32_t sequenceFile(uint32_t command, const std::string &path) {
    std::u16string wide = utf16(path);
    return cl_sequencer(camera_, command, wide.data(), 0);
  }

  VEXO_HCAM camera_ = 0;
};

TEST_F(FilesAcrossLocales, ParameterFileIsTheSameUnderEveryLocale) {
  setFractionalValues();
  const double savedExposure = exposure(), savedFrameRate = frameRate();
  const std::string cPath = stateDirectory() + "/c.ini", germanPath = stateDirectory() + "/de.ini";
  // The first file is written under the process's own locale, the second under German; identical
  // bytes show the writer ignores the locale.
  ASSERT_EQ(parameterFile(VEXO_PARAMETER_SAVE_FILE, cPath), VEXO_SUCCESS);
  {
    ScopedLocale german(kGerman);
    ASSERT_EQ(parameterFile(VEXO_PARAMETER_SAVE_FILE, germanPath), VEXO_SUCCESS);
  }
  const std::string cText = readFile(cPath);
  EXPECT_EQ(readFile(germanPath), cText);
  // The leading newline anchors the match at the start of a line, so the key cannot match as the
  // tail of a longer key, and it proves the value was written with a decimal point.
  EXPECT_NE(cText.find("\nexposure_ms=12.34"), std::string::npos) << cText;

  // Each file loads under the other locale and restores the same values.
  for (const std::string &path : {cPath, germanPath}) {
    SCOPED_TRACE(path);
    // Exposure is moved away from the saved value first, so a load that silently did nothing would
    // fail the check below.
    double other = 3.0;
    ASSERT_EQ(cl_exposure(camera_, VEXO_EXPOSURE_SET, &other, 8), VEXO_SUCCESS);
    // Each file is loaded under the locale it was not written in: the C file under German, the
    // German file under the process locale.
    if (path == cPath) {
      ScopedLocale german(kGerman);
      EXPECT_EQ(parameterFile(VEXO_PARAMETER_LOAD_FILE, path), VEXO_SUCCESS);
    } else {
      EXPECT_EQ(parameterFile(VEXO_PARAMETER_LOAD_FILE, path), VEXO_SUCCESS);
    }
    // Exact equality: the text written for the double must read back to the very same value.
    EXPECT_EQ(exposure(), savedExposure);
    EXPECT_EQ(frameRate(), savedFrameRate);
  }
}

TEST_F(FilesAcrossLocales, SequenceFileIsTheSameUnderEveryLocale) {
  int32_t on = 1, set = 0;
  // Configuration mode on and set 0 selected, so setFractionalValues changes that set; the store
  // then keeps the values in it.
  ASSERT_EQ(cl_sequencer(camera_, VEXO_SEQ_SET_CONFIGURATION_MODE, &on, 4), VEXO_SUCCESS);
  ASSERT_EQ(cl_sequencer(camera_, VEXO_SEQ_SELECT_SET, &set, 4), VEXO_SUCCESS);
  setFractionalValues();
  ASSERT_EQ(cl_sequencer(camera_, VEXO_SEQ_STORE_SET, nullptr, 0), VEXO_SUCCESS);
  const double storedExposure = exposure();

  const std::string cPath = stateDirectory() + "/c.xml", germanPath = stateDirectory() + "/de.xml";
  ASSERT_EQ(sequenceFile(VEXO_SEQ_SAVE_FILE, cPath), VEXO_SUCCESS);
  {
    ScopedLocale german(kGerman);
    ASSERT_EQ(sequenceFile(VEXO_SEQ_SAVE_FILE, germanPath), VEXO_SUCCESS);
  }
  const std::string cText = readFile(cPath);
  EXPECT_EQ(readFile(germanPath), cText);
  // The German spelling of the exposure must not appear anywhere in the file.
  EXPECT_EQ(cText.find("12,34"), std::string::npos) << cText;

  for (const std::string &path : {cPath, germanPath}) {
    SCOPED_TRACE(path);
    // The reset clears the stored sets, so the value read afterwards can only have come from the
    // file.
    ASSERT_EQ(cl_sequencer(camera_, VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
    if (path == cPath) {
      ScopedLocale german(kGerman);
      EXPECT_EQ(sequenceFile(VEXO_SEQ_LOAD_FILE, path), VEXO_SUCCESS);
    } else {
      EXPECT_EQ(sequenceFile(VEXO_SEQ_LOAD_FILE, path), VEXO_SUCCESS);
    }
    uint64_t feature = VEXO_SEQ_FEATURE_EXPOSURE;
    // Set 0 and the exposure feature are selected again before reading the value the load put
    // there.
    ASSERT_EQ(cl_sequencer(camera_, VEXO_SEQ_SELECT_SET, &set, 4), VEXO_SUCCESS);
    ASSERT_EQ(cl_sequencer(camera_, VEXO_SEQ_SELECT_FEATURE, &feature, 8), VEXO_SUCCESS);
    double value = 0;
    ASSERT_EQ(cl_sequencer(camera_, VEXO_SEQ_GET_FEATURE_VALUE, &value, 8), VEXO_SUCCESS);
    EXPECT_EQ(value, storedExposure);
  }
}

TEST_F(FilesAcrossLocales, PopulationFileReadsTheSameUnderEveryLocale) {
  const std::string path = stateDirectory() + "/cameras.ini";
  // This text is written the same way whatever the locale is, so only the reading below runs under
  // German.
  std::ofstream(path) << "[camera.a]\nmodel=VX-T1\nserial=T1\ndevice_id=7\nwidth=640\n"
                         "height=480\nmin_exposure_ms=0.25\n";
  int32_t result = 0;
  {
    ScopedLocale german(kGerman);
    result = control().reset(path.c_str());
  }
  ASSERT_EQ(result, VEXO_SUCCESS);
  VEXO_HCAM camera = openDevice(7);
  double minimum = 0;
  EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_GET_RANGE_MIN, &minimum, 8), VEXO_SUCCESS);
  // Under a decimal-comma locale a locale-aware parse such as strtod stops at the dot and yields
  // 0, so reading 0.25 shows the parser ignores the locale.
  EXPECT_EQ(minimum, 0.25);
}

TEST_F(FilesAcrossLocales, TraceWritesDecimalPoints) {
  // Earlier trace lines are cleared, so exactly one line for this call is expected below.
  control().traceClear();
  {
    ScopedLocale german(kGerman);
    double fps = 7.5;
    ASSERT_EQ(cl_set_frame_rate(camera_, fps, &fps), VEXO_SUCCESS);
  }
  const std::vector<std::string> lines = control().traceOf("cl_set_frame_rate");
  ASSERT_EQ(lines.size(), 1u);
  // The handle is written as a decimal integer and the rate with a dot, although the call ran
  // under German.
  EXPECT_EQ(lines[0], "cl_set_frame_rate(" + std::to_string(camera_) + ", 7.5) = 0");
}

}  // namespace
}  // namespace vexo_test
