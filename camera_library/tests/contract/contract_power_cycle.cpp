// contract_power_cycle.cpp - a camera pulled out and plugged back while open
// has been power-cycled (vexo_api.h, after VEXO_CAMERA_NOT_PRESENT): the
// handle stays valid, the library writes back what was set through it
// before it reports VEXO_EVENT_DEVICE_RECONNECTED and starts live capture
// again, while the sequencer's memory and modes come back in their
// power-on state.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "contract_support.h"

namespace vexo_contract {
namespace {

// What the handle's getters report of the settings written back.
struct HandleSettings {
  int32_t colorMode = -1;
  int32_t binning = -1;
  int32_t subsampling = -1;
  VexoAoiRect aoi{};
  uint32_t pixelClock = 0;
  double frameRate = 0.0;
  double exposureMs = 0.0;
  int32_t masterGain = -1;
  int32_t triggerMode = -1;
  VexoFlashParams flash{};
  uint32_t flashMode = 0;
};

HandleSettings readBack(VEXO_HCAM camera) {
  HandleSettings s;
  s.colorMode = cl_color_mode(camera, VEXO_GET_CURRENT);
  s.binning = cl_binning(camera, VEXO_GET_CURRENT);
  s.subsampling = cl_subsampling(camera, VEXO_GET_CURRENT);
  EXPECT_EQ(cl_aoi(camera, VEXO_AOI_GET_RECT, &s.aoi, sizeof(s.aoi)), VEXO_SUCCESS);
  EXPECT_EQ(cl_pixel_clock(camera, VEXO_PIXELCLOCK_GET, &s.pixelClock, sizeof(s.pixelClock)),
            VEXO_SUCCESS);
  EXPECT_EQ(cl_get_frame_rate(camera, &s.frameRate), VEXO_SUCCESS);
  EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_GET, &s.exposureMs, sizeof(s.exposureMs)),
            VEXO_SUCCESS);
  s.masterGain = cl_hardware_gain(camera, VEXO_GET_GAIN_MASTER, VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE,
                                  VEXO_GAIN_IGNORE);
  s.triggerMode = cl_set_trigger_mode(camera, VEXO_GET_CURRENT);
  EXPECT_EQ(cl_flash(camera, VEXO_FLASH_GET_PARAMS, &s.flash, sizeof(s.flash)), VEXO_SUCCESS);
  EXPECT_EQ(cl_flash(camera, VEXO_FLASH_GET_MODE, &s.flashMode, sizeof(s.flashMode)), VEXO_SUCCESS);
  return s;
}

void expectSameSettings(const HandleSettings &before, const HandleSettings &after) {
  EXPECT_EQ(after.colorMode, before.colorMode);
  EXPECT_EQ(after.binning, before.binning);
  EXPECT_EQ(after.subsampling, before.subsampling);
  EXPECT_EQ(after.aoi.x, before.aoi.x);
  EXPECT_EQ(after.aoi.y, before.aoi.y);
  EXPECT_EQ(after.aoi.width, before.aoi.width);
  EXPECT_EQ(after.aoi.height, before.aoi.height);
  EXPECT_EQ(after.pixelClock, before.pixelClock);
  EXPECT_NEAR(after.frameRate, before.frameRate, 0.01 * before.frameRate);
  EXPECT_NEAR(after.exposureMs, before.exposureMs, 0.01 * before.exposureMs);
  EXPECT_EQ(after.masterGain, before.masterGain);
  EXPECT_EQ(after.triggerMode, before.triggerMode);
  EXPECT_EQ(after.flash.delay, before.flash.delay);
  EXPECT_EQ(after.flash.duration, before.flash.duration);
  EXPECT_EQ(after.flashMode, before.flashMode);
}

int32_t sequencerValue(VEXO_HCAM camera, uint32_t command) {
  int32_t value = -1;
  EXPECT_EQ(cl_sequencer(camera, command, &value, sizeof(value)), VEXO_SUCCESS);
  return value;
}

class ContractPowerCycle : public ContractTest {
 protected:
  void SetUp() override {
    ContractTest::SetUp();
    std::string why;
    if (!implementation().canPowerCycle(&why)) GTEST_SKIP() << why;
  }

  // Sets every setting the library keeps to a value other than the camera's
  // power-on value, where the camera allows one.
  void setAwayFromPowerOn(VEXO_HCAM camera) {
    ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
    constexpr int32_t kTwice = VEXO_FACTOR_H2X | VEXO_FACTOR_V2X;
    if ((cl_binning(camera, VEXO_GET_SUPPORTED) & kTwice) == kTwice) {
      ASSERT_EQ(cl_binning(camera, kTwice), VEXO_SUCCESS);
    }
    VexoPoint largest{}, step{};
    ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_SIZE_MAX, &largest, sizeof(largest)), VEXO_SUCCESS);
    ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_POS_INC, &step, sizeof(step)), VEXO_SUCCESS);
    const int32_t width = largest.x / 2 - (largest.x / 2) % 8;
    const int32_t height = largest.y / 2 - (largest.y / 2) % 8;
    VexoAoiRect aoi{4 * std::max(1, step.x), 2 * std::max(1, step.y), width, height};
    ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &aoi, sizeof(aoi)), VEXO_SUCCESS);

    uint32_t clock = 0, clocks = 0;
    ASSERT_EQ(cl_pixel_clock(camera, VEXO_PIXELCLOCK_GET, &clock, sizeof(clock)), VEXO_SUCCESS);
    ASSERT_EQ(cl_pixel_clock(camera, VEXO_PIXELCLOCK_GET_NUMBER, &clocks, sizeof(clocks)),
              VEXO_SUCCESS);
    std::vector<uint32_t> list(std::max<uint32_t>(clocks, 1));
    ASSERT_EQ(cl_pixel_clock(camera, VEXO_PIXELCLOCK_GET_LIST, list.data(),
                             uint32_t(list.size() * sizeof(uint32_t))),
              VEXO_SUCCESS);
    for (uint32_t other : list) {
      if (other == clock) continue;
      ASSERT_EQ(cl_pixel_clock(camera, VEXO_PIXELCLOCK_SET, &other, sizeof(other)), VEXO_SUCCESS);
      break;
    }
    double fps = 0.0;
    ASSERT_EQ(cl_set_frame_rate(camera, 7.0, &fps), VEXO_SUCCESS);
    double exposure = 9.5;
    ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &exposure, sizeof(exposure)), VEXO_SUCCESS);
    ASSERT_EQ(cl_hardware_gain(camera, 37, VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE, VEXO_GAIN_IGNORE),
              VEXO_SUCCESS);
    ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
    VexoFlashParams flash{250, 1500};
    ASSERT_EQ(cl_flash(camera, VEXO_FLASH_SET_PARAMS, &flash, sizeof(flash)), VEXO_SUCCESS);
    // A camera without a flash output of its own refuses the mode with
    // "not supported by this model"; the mode then stays at its power-on
    // value on both sides of the power cycle.
    uint32_t flashMode = VEXO_FLASH_MODE_HIGH_ACTIVE;
    const int32_t modeResult = cl_flash(camera, VEXO_FLASH_SET_MODE, &flashMode, sizeof(flashMode));
    ASSERT_TRUE(modeResult == VEXO_SUCCESS || modeResult == VEXO_NOT_SUPPORTED_BY_MODEL)
        << modeResult;
  }

  // Fills set 1 of the sequencer with an exposure the handle does not keep,
  // enables the exposure for the sequence, starts at set 1 and switches
  // sequencer mode on. False when the camera has no sequencer.
  bool programSequencer(VEXO_HCAM camera, double storedExposureMs) {
    int32_t supported = 0;
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_SUPPORTED, &supported, sizeof(supported)),
              VEXO_SUCCESS);
    if (!supported) return false;
    double kept = 0.0;
    EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_GET, &kept, sizeof(kept)), VEXO_SUCCESS);
    double stored = storedExposureMs;
    EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &stored, sizeof(stored)), VEXO_SUCCESS);
    int32_t one = 1;
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_CONFIGURATION_MODE, &one, sizeof(one)),
              VEXO_SUCCESS);
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_SET, &one, sizeof(one)), VEXO_SUCCESS);
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_STORE_SET, nullptr, 0), VEXO_SUCCESS);
    uint64_t feature = VEXO_SEQ_FEATURE_EXPOSURE;
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_FEATURE, &feature, sizeof(feature)),
              VEXO_SUCCESS);
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_ENABLE_FEATURE, &one, sizeof(one)), VEXO_SUCCESS);
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_START_SET, &one, sizeof(one)), VEXO_SUCCESS);
    // The handle keeps its own exposure, not the one stored in the set.
    EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &kept, sizeof(kept)), VEXO_SUCCESS);
    int32_t zero = 0;
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_CONFIGURATION_MODE, &zero, sizeof(zero)),
              VEXO_SUCCESS);
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_MODE, &one, sizeof(one)), VEXO_SUCCESS);
    EXPECT_EQ(sequencerValue(camera, VEXO_SEQ_GET_MODE), 1);
    return true;
  }
};

TEST_F(ContractPowerCycle, HandleSettingsComeBackSequencerMemoryDoesNotAndLiveResumes) {
  const VEXO_HCAM camera = openCamera();
  setAwayFromPowerOn(camera);
  const HandleSettings before = readBack(camera);
  const std::vector<Memory> ring = buildRing(camera, 3, 8);
  const bool sequencer = programSequencer(camera, 3.25);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);

  EventObject removed, reconnected;
  ASSERT_EQ(cl_init_event(camera, removed.fd(), VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  ASSERT_EQ(cl_init_event(camera, reconnected.fd(), VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);

  implementation().unplugCamera();
  ASSERT_TRUE(waitSignalled(removed.fd()));
  implementation().plugCamera();
  ASSERT_TRUE(waitSignalled(reconnected.fd()));

  // Once the return is reported, the handle's settings are back.
  expectSameSettings(before, readBack(camera));
  EXPECT_EQ(cl_start_live(camera, VEXO_GET_CURRENT), 1);

  if (sequencer) {
    // The sequencer's memory and modes are in their power-on state: no mode
    // on, start set 0, no feature enabled, and set 1 holds nothing of its
    // own (an empty set shows the camera's current values).
    EXPECT_EQ(sequencerValue(camera, VEXO_SEQ_GET_MODE), 0);
    EXPECT_EQ(sequencerValue(camera, VEXO_SEQ_GET_CONFIGURATION_MODE), 0);
    EXPECT_EQ(sequencerValue(camera, VEXO_SEQ_GET_START_SET), 0);
    uint64_t feature = VEXO_SEQ_FEATURE_EXPOSURE;
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_FEATURE, &feature, sizeof(feature)),
              VEXO_SUCCESS);
    EXPECT_EQ(sequencerValue(camera, VEXO_SEQ_GET_FEATURE_ENABLED), 0);
    int32_t one = 1;
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_SET, &one, sizeof(one)), VEXO_SUCCESS);
    double inSet = 0.0;
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_FEATURE_VALUE, &inSet, sizeof(inSet)),
              VEXO_SUCCESS);
    EXPECT_NEAR(inSet, before.exposureMs, 0.01 * before.exposureMs);
  }

  // Live capture runs again in the trigger mode that was set, into the same
  // memories, with the image size and colour mode that were set.
  if (implementation().honoursSoftwareTrigger()) {
    EXPECT_TRUE(waitUntil([&] { return cl_force_trigger(camera) == VEXO_SUCCESS; }));
  }
  VexoImageInfo info{};
  ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
  EXPECT_EQ(info.width, before.aoi.width);
  EXPECT_EQ(info.height, before.aoi.height);
  EXPECT_EQ(info.color_mode, VEXO_CM_MONO8);
  EXPECT_EQ(info.trigger_mode, VEXO_TRIGGER_SOFTWARE);
  EXPECT_NEAR(info.exposure_ms, before.exposureMs, 0.01 * before.exposureMs);
  if (sequencer) {
    EXPECT_EQ(info.sequencer_set, 0);
  }
  (void)ring;
}

}  // namespace
}  // namespace vexo_contract
