// test_sequencer_engine.cpp - the cl_sequencer commands of the simulated
// camera's sequencer and the sets its frames are taken with.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sequencer_test_support.h"

namespace vexo_sim::testing {
namespace {

// ---------------------------------------------------------------------------
// Argument checks: every command with a block too small for its value, a
// record of the wrong size, a null block or an unknown number is refused and
// changes nothing.

struct ArgumentCase {
  // This is the command number passed to raw, and `size` is the byte size passed with it.
  uint32_t command;
  uint32_t size;
  // When nullData is true, a null block is passed together with the given size.
  bool nullData;
  int32_t expected;
};

class SequencerArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(SequencerArguments, RefusedWithoutChange) {
  const ArgumentCase c = GetParam();
  EngineDriver driver;
  // After store, set 3 is both stored and selected, with its path leading to set 4.
  driver.store(3, cameraValues(33.0), 4);
  const SequencerSequence before = driver.engine.sequence();
  // A 32 byte block covers every size in the table, the largest being 20.
  uint8_t block[32] = {};
  std::memset(block, 0, sizeof block);
  EXPECT_EQ(driver.raw(c.command, c.nullData ? nullptr : block, c.size), c.expected);
  // None of the refused calls may change the start set, the features, set 3, the selection or the
  // running state.
  EXPECT_EQ(driver.engine.sequence().startSet, before.startSet);
  EXPECT_EQ(driver.engine.sequence().enabledFeatures, before.enabledFeatures);
  EXPECT_TRUE(driver.engine.sequence().sets[3].stored);
  EXPECT_EQ(driver.engine.sequence().sets[3].path.nextSet, 4);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_SELECTED_SET), 3);
  // This covers the refused mode switches in particular: they must not start the sequencer.
  EXPECT_FALSE(driver.engine.running());
}

// No feature is selected in this test, so the feature-value cases rely on exposure being the
// engine's initial selection. A path record is 16 bytes, so 12 and 20 are refused. For file
// commands with size 0, the zeroed block is an empty path.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SequencerArguments,
    ::testing::Values(
        // Scalars: a block smaller than the value, or none.
        ArgumentCase{VEXO_SEQ_SET_MODE, 2, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_SET_MODE, 4, true, VEXO_NULL_POINTER},
        ArgumentCase{VEXO_SEQ_GET_MODE, 2, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_SET_CONFIGURATION_MODE, 0, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_GET_START_SET, 4, true, VEXO_NULL_POINTER},
        ArgumentCase{VEXO_SEQ_SELECT_SET, 3, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_SELECT_SET, 4, true, VEXO_NULL_POINTER},
        ArgumentCase{VEXO_SEQ_GET_SELECTED_SET, 0, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_GET_SET_COUNT, 2, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_SELECT_FEATURE, 4, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_SELECT_FEATURE, 8, true, VEXO_NULL_POINTER},
        ArgumentCase{VEXO_SEQ_GET_SELECTED_FEATURE, 4, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_ENABLE_FEATURE, 1, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_GET_FEATURE_ENABLED, 4, true, VEXO_NULL_POINTER},
        ArgumentCase{VEXO_SEQ_GET_PATH_COUNT, 1, false, VEXO_INVALID_PARAMETER},
        ArgumentCase{VEXO_SEQ_GET_TRIGGER_SOURCES, 4, true, VEXO_NULL_POINTER},
        // Records: exactly their size.
        ArgumentCase{VEXO_SEQ_SET_PATH, 12, false, VEXO_WRONG_STRUCT_SIZE},
        ArgumentCase{VEXO_SEQ_SET_PATH, 16, true, VEXO_NULL_POINTER},
        ArgumentCase{VEXO_SEQ_GET_PATH, 20, false, VEXO_WRONG_STRUCT_SIZE},
        // Exposure is selected: its value is 8 bytes, no more, no less.
        ArgumentCase{VEXO_SEQ_GET_FEATURE_VALUE, 4, false, VEXO_WRONG_STRUCT_SIZE},
        ArgumentCase{VEXO_SEQ_GET_FEATURE_VALUE, 16, false, VEXO_WRONG_STRUCT_SIZE},
        ArgumentCase{VEXO_SEQ_GET_FEATURE_VALUE, 8, true, VEXO_NULL_POINTER},
        ArgumentCase{VEXO_SEQ_LOAD_FILE, 0, true, VEXO_NULL_POINTER},
        ArgumentCase{VEXO_SEQ_SAVE_FILE, 0, true, VEXO_NULL_POINTER},
        // An empty path names no file.
        ArgumentCase{VEXO_SEQ_LOAD_FILE, 0, false, VEXO_FILE_READ_OPEN_ERROR},
        ArgumentCase{VEXO_SEQ_SAVE_FILE, 0, false, VEXO_FILE_WRITE_OPEN_ERROR},
        // Numbers that are no command.
        ArgumentCase{9, 4, false, VEXO_NOT_SUPPORTED},
        ArgumentCase{99, 4, false, VEXO_NOT_SUPPORTED}));

// Values that the camera refuses: switches other than 0 and 1, sets and
// feature ids that do not exist, paths the camera cannot hold.
struct ValueCase {
  const char *name;
  // Each case's captureless lambda converts to this plain function pointer.
  int32_t (*call)(EngineDriver &);
};

class SequencerValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SequencerValues, RefusedAsInvalidParameter) {
  EngineDriver driver;
  // The stored set, its path and the gain selection are the state that every refused value must
  // leave untouched.
  driver.store(3, cameraValues(33.0), 4, 1);
  ASSERT_EQ(driver.selectFeature(VEXO_SEQ_FEATURE_GAIN), VEXO_SUCCESS);
  EXPECT_EQ(GetParam().call(driver), VEXO_INVALID_PARAMETER);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_SELECTED_SET), 3);
  uint64_t feature = 0;
  ASSERT_EQ(driver.raw(VEXO_SEQ_GET_SELECTED_FEATURE, &feature, 8), VEXO_SUCCESS);
  EXPECT_EQ(feature, uint64_t{VEXO_SEQ_FEATURE_GAIN});
  VexoSequencerPath path = driver.path();
  EXPECT_EQ(path.next_set, 4);
  EXPECT_EQ(path.trigger_source, 1);
  // The start set, the mode and the features are still at their fresh values, since nothing in the
  // test set them.
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_START_SET), 0);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_MODE), 0);
  EXPECT_EQ(driver.engine.sequence().enabledFeatures, 0u);
}

// The valid feature ids are single bits from 1 to 16, so 0, 3 (two bits), 255 and a bit above 32
// are all refused. Only path index 0 exists, for both writing and reading.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SequencerValues,
    ::testing::Values(
        ValueCase{"SetBelowZero",
                  [](EngineDriver &d) { return d.setInt(VEXO_SEQ_SELECT_SET, -1); }},
        ValueCase{"SetPastLast", [](EngineDriver &d) { return d.setInt(VEXO_SEQ_SELECT_SET, 32); }},
        ValueCase{"StartSetPastLast",
                  [](EngineDriver &d) { return d.setInt(VEXO_SEQ_SET_START_SET, 32); }},
        ValueCase{"FeatureZero", [](EngineDriver &d) { return d.selectFeature(0); }},
        ValueCase{"FeatureThree", [](EngineDriver &d) { return d.selectFeature(3); }},
        ValueCase{"FeaturePath", [](EngineDriver &d) { return d.selectFeature(255); }},
        ValueCase{"FeatureHighBits", [](EngineDriver &d) { return d.selectFeature(1ull << 32); }},
        ValueCase{"ModeTwo", [](EngineDriver &d) { return d.setInt(VEXO_SEQ_SET_MODE, 2); }},
        ValueCase{"ConfigurationMinusOne",
                  [](EngineDriver &d) { return d.setInt(VEXO_SEQ_SET_CONFIGURATION_MODE, -1); }},
        ValueCase{"EnableTwo",
                  [](EngineDriver &d) { return d.setInt(VEXO_SEQ_ENABLE_FEATURE, 2); }},
        ValueCase{"PathIndexOne", [](EngineDriver &d) { return d.setPath(5, 1, 1); }},
        ValueCase{"NextSetPastLast", [](EngineDriver &d) { return d.setPath(32, 1); }},
        ValueCase{"NextSetNegative", [](EngineDriver &d) { return d.setPath(-1, 1); }},
        ValueCase{"TriggerSourcePastList", [](EngineDriver &d) { return d.setPath(5, 4); }},
        ValueCase{"ReadPathIndexOne",
                  [](EngineDriver &d) {
                    VexoSequencerPath path{1, 0, 0, 0};
                    return d.raw(VEXO_SEQ_GET_PATH, &path, sizeof path);
                  }}),
    CaseName());

// ---------------------------------------------------------------------------
// Answers.

TEST(SequencerEngine, AnswersCountsAndMasksOutsideConfigurationMode) {
  // A count of 24 shows that the set count follows the constructor argument rather than kSets.
  EngineDriver driver(24);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_CONFIGURATION_MODE), 0);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_SUPPORTED), 1);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_SET_COUNT), 24);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_PATH_COUNT), 1);
  // 0x7 is what the default mask, kAllTriggerSources, reads back as.
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_TRIGGER_SOURCES), 0x7);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_START_SET), 0);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_SELECTED_SET), 0);
  // A fresh set leads back to set 0 on frame end.
  VexoSequencerPath path = driver.path();
  EXPECT_EQ(path.path_index, 0);
  EXPECT_EQ(path.next_set, 0);
  EXPECT_EQ(path.trigger_source, 1);
  EXPECT_EQ(path.reserved, 0);
  // Configuration mode only reads back what was written. It is not needed for any of the reads
  // above.
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_CONFIGURATION_MODE, 1), VEXO_SUCCESS);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_CONFIGURATION_MODE), 1);
}

// Command 25 hands back each feature's stored value in its byte layout:
// exposure one double; gain master, red, green, blue; offsets one int each;
// flash mode, duration, delay.
TEST(SequencerEngine, StoredValuesReadBackInTheirLayouts) {
  EngineDriver driver;
  SequencerSetValues stored = cameraValues(12.5, 40);
  driver.store(7, stored, 0);
  // The stored set keeps its own copy, so changing `current` afterwards must not show up in set 7.
  driver.current = cameraValues(99.0, 0);  // the camera moved on since

  ASSERT_EQ(driver.setInt(VEXO_SEQ_SELECT_SET, 7), VEXO_SUCCESS);
  double exposure = 0;
  ASSERT_EQ(driver.selectFeature(VEXO_SEQ_FEATURE_EXPOSURE), VEXO_SUCCESS);
  ASSERT_EQ(driver.raw(VEXO_SEQ_GET_FEATURE_VALUE, &exposure, 8), VEXO_SUCCESS);
  EXPECT_EQ(exposure, 12.5);

  int32_t gain[4] = {};
  ASSERT_EQ(driver.selectFeature(VEXO_SEQ_FEATURE_GAIN), VEXO_SUCCESS);
  // The gain value is four int32_t values, 16 bytes in all.
  ASSERT_EQ(driver.raw(VEXO_SEQ_GET_FEATURE_VALUE, gain, 16), VEXO_SUCCESS);
  EXPECT_EQ(std::vector<int32_t>(gain, gain + 4), (std::vector<int32_t>{40, 11, 12, 13}));

  int32_t offset = 0;
  ASSERT_EQ(driver.selectFeature(VEXO_SEQ_FEATURE_AOI_OFFSET_X), VEXO_SUCCESS);
  ASSERT_EQ(driver.raw(VEXO_SEQ_GET_FEATURE_VALUE, &offset, 4), VEXO_SUCCESS);
  EXPECT_EQ(offset, 8);
  ASSERT_EQ(driver.selectFeature(VEXO_SEQ_FEATURE_AOI_OFFSET_Y), VEXO_SUCCESS);
  ASSERT_EQ(driver.raw(VEXO_SEQ_GET_FEATURE_VALUE, &offset, 4), VEXO_SUCCESS);
  EXPECT_EQ(offset, 16);

  int32_t flash[3] = {};
  ASSERT_EQ(driver.selectFeature(VEXO_SEQ_FEATURE_FLASH), VEXO_SUCCESS);
  // The flash value is three int32_t values, mode, duration and delay, 12 bytes in all.
  ASSERT_EQ(driver.raw(VEXO_SEQ_GET_FEATURE_VALUE, flash, 12), VEXO_SUCCESS);
  EXPECT_EQ(std::vector<int32_t>(flash, flash + 3), (std::vector<int32_t>{1, 500, 20}));

  // A set never stored shows the camera's current values.
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SELECT_SET, 8), VEXO_SUCCESS);
  ASSERT_EQ(driver.selectFeature(VEXO_SEQ_FEATURE_EXPOSURE), VEXO_SUCCESS);
  ASSERT_EQ(driver.raw(VEXO_SEQ_GET_FEATURE_VALUE, &exposure, 8), VEXO_SUCCESS);
  // Set 8 was never stored, so it reports the current exposure of 99.0, not 20.0.
  EXPECT_EQ(exposure, 99.0);
}

TEST(SequencerEngine, FeaturesAreEnabledForTheWholeSequence) {
  EngineDriver driver;
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_GAIN, true), VEXO_SUCCESS);
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_FLASH, true), VEXO_SUCCESS);
  // Flash is switched on and then off again, so only gain (id 2) remains enabled.
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_FLASH, false), VEXO_SUCCESS);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SELECT_SET, 5), VEXO_SUCCESS);  // another set: same answer
  // The five single-bit ids cover every feature.
  for (uint64_t id : {1, 2, 4, 8, 16}) {
    ASSERT_EQ(driver.selectFeature(id), VEXO_SUCCESS);
    EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_FEATURE_ENABLED), id == 2 ? 1 : 0) << "feature " << id;
  }
}

// ---------------------------------------------------------------------------
// Trigger sources: a path takes Off or a source whose bit is in the camera's
// mask; anything else is refused and the path stays as it was.

struct TriggerSourceCase {
  const char *name;
  int32_t mask;
  int32_t source;
  bool accepted;
};

class SequencerTriggerSources : public ::testing::TestWithParam<TriggerSourceCase> {};

TEST_P(SequencerTriggerSources, OnlyTheCamerasOwnSourcesAreTaken) {
  const TriggerSourceCase c = GetParam();
  EngineDriver driver(kSets, kModel, c.mask);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_TRIGGER_SOURCES), c.mask);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SELECT_SET, 6), VEXO_SUCCESS);
  // `before` is the fresh path of set 6, which a refused source must leave as it was.
  const VexoSequencerPath before = driver.path();
  EXPECT_EQ(driver.setPath(7, c.source), c.accepted ? VEXO_SUCCESS : VEXO_INVALID_PARAMETER);
  const VexoSequencerPath after = driver.path();
  EXPECT_EQ(after.next_set, c.accepted ? 7 : before.next_set);
  EXPECT_EQ(after.trigger_source, c.accepted ? c.source : before.trigger_source);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, SequencerTriggerSources,
    ::testing::Values(
        TriggerSourceCase{"ExposureEndOnlyTakesExposureEnd", VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END,
                          VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END, true},
        TriggerSourceCase{"ExposureEndOnlyTakesOff", VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END,
                          VEXO_SEQ_TRIGGER_SOURCE_OFF, true},
        TriggerSourceCase{"ExposureEndOnlyRefusesFrameEnd", VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END,
                          VEXO_SEQ_TRIGGER_SOURCE_FRAME_END, false},
        TriggerSourceCase{"ExposureEndOnlyRefusesFrameStart", VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END,
                          VEXO_SEQ_TRIGGER_SOURCE_FRAME_START, false},
        TriggerSourceCase{"FrameSourcesRefuseExposureEnd",
                          VEXO_SEQ_TRIGGER_MASK_FRAME_END | VEXO_SEQ_TRIGGER_MASK_FRAME_START,
                          VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END, false},
        TriggerSourceCase{"FrameSourcesTakeFrameStart",
                          VEXO_SEQ_TRIGGER_MASK_FRAME_END | VEXO_SEQ_TRIGGER_MASK_FRAME_START,
                          VEXO_SEQ_TRIGGER_SOURCE_FRAME_START, true},
        TriggerSourceCase{"AllTakeExposureEnd", kAllTriggerSources,
                          VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END, true},
        TriggerSourceCase{"AllRefuseFour", kAllTriggerSources, 4, false},
        TriggerSourceCase{"AllRefuseNegative", kAllTriggerSources, -1, false},
        // The mask bit of source 3 is 4: the number is no bit itself.
        TriggerSourceCase{"ExposureEndOnlyRefusesItsMaskBit", VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END,
                          VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END, false}),
    CaseName());

// A reset path uses a source the camera offers: the lowest one.
TEST(SequencerEngine, ResetPathsTakeTheLowestOfferedSource) {
  // Each case pairs a mask with the source a reset gives every path. With Frame Start and Exposure
  // End offered, Frame Start (2) is chosen over Exposure End (3).
  const struct {
    int32_t mask, source;
  } cases[] = {{kAllTriggerSources, VEXO_SEQ_TRIGGER_SOURCE_FRAME_END},
               {VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END},
               {VEXO_SEQ_TRIGGER_MASK_FRAME_START | VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END,
                VEXO_SEQ_TRIGGER_SOURCE_FRAME_START}};
  for (const auto &c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    EngineDriver driver(4, kModel, c.mask);
    EXPECT_EQ(driver.path().trigger_source, c.source);
    // Set 0's path is changed to Off first, so the reset has to rewrite a changed path, not just
    // leave a fresh one.
    ASSERT_EQ(driver.setPath(2, VEXO_SEQ_TRIGGER_SOURCE_OFF), VEXO_SUCCESS);
    ASSERT_EQ(driver.raw(VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
    for (const SequencerSet &set : driver.engine.sequence().sets)
      EXPECT_EQ(set.path.triggerSource, c.source);
  }
}

// ---------------------------------------------------------------------------
// Running: frames follow the path with the set's values.

std::vector<int32_t> runFrames(EngineDriver &driver, int count) {
  std::vector<int32_t> sets;
  // Each nextFrame call is one frame: it returns the frame's set and values and moves the sequence
  // on.
  for (int i = 0; i < count; ++i) sets.push_back(driver.engine.nextFrame(driver.current).set);
  return sets;
}

TEST(SequencerEngine, FramesFollowThePathFromTheStartSet) {
  EngineDriver driver;
  driver.store(2, cameraValues(5.0), 9);
  driver.store(9, cameraValues(10.0), 4);
  driver.store(4, cameraValues(40.0), 2);
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_EXPOSURE, true), VEXO_SUCCESS);
  // The start set is 9 rather than 2, so the first frame must come from the start set and not from
  // the first stored set.
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_START_SET, 9), VEXO_SUCCESS);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  // Following the path 9 → 4 → 2 → 9, seven frames end on 9, leaving the position at 4.
  EXPECT_EQ(runFrames(driver, 7), (std::vector<int32_t>{9, 4, 2, 9, 4, 2, 9}));

  // Asking for the active set does not move it; only a taken frame does.
  EXPECT_EQ(driver.engine.activeFrame(driver.current).set, 4);
  EXPECT_EQ(driver.engine.activeFrame(driver.current).values.exposureMs, 40.0);
  driver.engine.frameTaken();
  EXPECT_EQ(driver.engine.activeFrame(driver.current).set, 2);
  driver.engine.frameTaken();
  // The three frameTaken calls move the position 4 → 2 → 9 → 4, which is why the frame after the
  // repeated switch-on is set 4.
  driver.engine.frameTaken();

  // Switching on again while on keeps the position; off and on restarts.
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  EXPECT_EQ(driver.engine.nextFrame(driver.current).set, 4);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_MODE, 0), VEXO_SUCCESS);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  // After switching off and on, the sequence restarts at start set 9 with that set's exposure of
  // 10.0, since exposure is enabled.
  FrameSet frame = driver.engine.nextFrame(driver.current);
  EXPECT_EQ(frame.set, 9);
  EXPECT_EQ(frame.values.exposureMs, 10.0);
}

TEST(SequencerEngine, OnlyEnabledFeaturesOfStoredSetsReachTheFrame) {
  EngineDriver driver;
  SequencerSetValues stored = cameraValues(5.0, 77);
  stored.aoiX = 100;
  // Set 0 leads to set 1, and set 1's fresh path leads back to set 0.
  driver.store(0, stored, 1);  // set 1 is never stored
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_GAIN, true), VEXO_SUCCESS);
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_AOI_OFFSET_X, true), VEXO_SUCCESS);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);

  FrameSet first = driver.engine.nextFrame(driver.current);
  EXPECT_EQ(first.set, 0);
  // Exposure is not enabled, so the stored 5.0 does not reach the frame. Gain and the X offset are
  // enabled, and they do.
  EXPECT_EQ(first.values.exposureMs, driver.current.exposureMs);  // exposure not enabled
  EXPECT_EQ(first.values.gain[0], 77);
  EXPECT_EQ(first.values.aoiX, 100);
  EXPECT_EQ(first.values.aoiY, driver.current.aoiY);
  FrameSet second = driver.engine.nextFrame(driver.current);
  EXPECT_EQ(second.set, 1);
  // Set 1 is unstored, so every value of its frame is the camera's current value.
  EXPECT_EQ(second.values, driver.current);
}

TEST(SequencerEngine, StartSetNamingItselfRepeatsAndTriggerSourceOffHolds) {
  EngineDriver driver;
  // The path names set 0 itself, so every frame is set 0.
  driver.store(0, cameraValues(5.0), 0);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  EXPECT_EQ(runFrames(driver, 3), (std::vector<int32_t>{0, 0, 0}));

  EngineDriver off;
  off.store(0, cameraValues(5.0), 1);
  // Set 1 uses trigger source Off, so once the sequence reaches set 1 it holds there and never
  // follows the path back to 0.
  off.store(1, cameraValues(6.0), 0, VEXO_SEQ_TRIGGER_SOURCE_OFF);
  ASSERT_EQ(off.setInt(VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  EXPECT_EQ(runFrames(off, 4), (std::vector<int32_t>{0, 1, 1, 1}));
}

// While sequencer mode is on the sequence itself cannot change; reads,
// selections and counts stay available.
TEST(SequencerEngine, RunningSequenceRefusesChangesButAnswersReads) {
  TemporaryFolder folder;
  EngineDriver driver;
  driver.store(0, cameraValues(5.0), 1);
  // The file is saved before the mode is switched on, so the test can later try loading it while
  // the sequence runs.
  ASSERT_EQ(driver.save(folder.file("s.xml")), VEXO_SUCCESS);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  EXPECT_TRUE(driver.engine.refusesSettingChange());

  // Each command that would change the sequence returns VEXO_INVALID_MODE while the sequencer
  // runs, and that includes loading a file.
  EXPECT_EQ(driver.raw(VEXO_SEQ_STORE_SET, nullptr, 0), VEXO_INVALID_MODE);
  EXPECT_EQ(driver.setPath(3, 1), VEXO_INVALID_MODE);
  EXPECT_EQ(driver.setInt(VEXO_SEQ_ENABLE_FEATURE, 1), VEXO_INVALID_MODE);
  EXPECT_EQ(driver.setInt(VEXO_SEQ_SET_START_SET, 2), VEXO_INVALID_MODE);
  EXPECT_EQ(driver.load(folder.file("s.xml")), VEXO_INVALID_MODE);

  // Selecting a set, reading its path and the counts, and saving a file all still succeed while it
  // runs.
  EXPECT_EQ(driver.setInt(VEXO_SEQ_SELECT_SET, 0), VEXO_SUCCESS);
  EXPECT_EQ(driver.path().next_set, 1);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_SET_COUNT), 32);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_TRIGGER_SOURCES), 7);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_MODE), 1);
  EXPECT_EQ(driver.save(folder.file("again.xml")), VEXO_SUCCESS);

  // Switching the mode off lifts the refusal, and the same path change now succeeds.
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_MODE, 0), VEXO_SUCCESS);
  EXPECT_FALSE(driver.engine.refusesSettingChange());
  EXPECT_EQ(driver.setPath(3, 1), VEXO_SUCCESS);
}

TEST(SequencerEngine, ResetEmptiesTheSequenceAndStopsIt) {
  EngineDriver driver;
  driver.store(5, cameraValues(5.0), 6, 2);
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_FLASH, true), VEXO_SUCCESS);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_START_SET, 5), VEXO_SUCCESS);
  // Both modes are switched on, so the reset has to clear each of them.
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_CONFIGURATION_MODE, 1), VEXO_SUCCESS);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);

  // The reset clears the modes, the start set, the selection and the features. Each set becomes
  // unstored with a path to set 0 on source 1, the lowest source of the default mask, while the
  // set count stays 32.
  EXPECT_EQ(driver.raw(VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_MODE), 0);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_CONFIGURATION_MODE), 0);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_START_SET), 0);
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_SELECTED_SET), 0);
  EXPECT_EQ(driver.engine.sequence().enabledFeatures, 0u);
  for (const SequencerSet &set : driver.engine.sequence().sets) {
    EXPECT_FALSE(set.stored);
    EXPECT_EQ(set.path.nextSet, 0);
    EXPECT_EQ(set.path.triggerSource, 1);
  }
  EXPECT_EQ(driver.intOf(VEXO_SEQ_GET_SET_COUNT), 32);
}

}  // namespace
}  // namespace vexo_sim::testing
