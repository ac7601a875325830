// test_aravis_sequencer.cpp - the sequencer end to end on the sequencer
// fake: the library writes a three-set sequence through the GenICam
// sequencer features in the order cameras demand, the harness switches the
// sets frame by frame, and each image carries the set it was taken with.
// Sequence files round-trip in the simulator's XML format.
#include <array>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "aravis_test_support.h"

namespace vexo_arv_test {
namespace {

class Sequencer : public AravisTest {
 protected:
  vexo_arv_fake::GvFake::Options fakeOptions() const override {
    vexo_arv_fake::GvFake::Options options;
    options.sequencer = true;
    options.serial = "VXSEQ01";
    return options;
  }

  int32_t command(VEXO_HCAM camera, uint32_t cmd, int32_t value) {
    return cl_sequencer(camera, cmd, &value, sizeof(value));
  }
  int32_t query(VEXO_HCAM camera, uint32_t cmd) {
    int32_t value = -1;
    EXPECT_EQ(cl_sequencer(camera, cmd, &value, sizeof(value)), VEXO_SUCCESS) << "command " << cmd;
    return value;
  }
  void enable(VEXO_HCAM camera, uint64_t feature) {
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_FEATURE, &feature, sizeof(feature)),
              VEXO_SUCCESS);
    ASSERT_EQ(command(camera, VEXO_SEQ_ENABLE_FEATURE, 1), VEXO_SUCCESS);
  }

  // Sets 0, 1, 2 with rising exposure and gain, each leading to the next.
  void writeThreeSets(VEXO_HCAM camera, std::array<double, 3> exposures = {2.0, 4.0, 8.0}) {
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
    ASSERT_EQ(command(camera, VEXO_SEQ_SET_CONFIGURATION_MODE, 1), VEXO_SUCCESS);
    enable(camera, VEXO_SEQ_FEATURE_EXPOSURE);
    enable(camera, VEXO_SEQ_FEATURE_GAIN);
    const int32_t gains[3] = {0, 50, 100};
    for (int32_t set = 0; set < 3; ++set) {
      ASSERT_EQ(command(camera, VEXO_SEQ_SELECT_SET, set), VEXO_SUCCESS);
      double ms = exposures[static_cast<size_t>(set)];
      ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)), VEXO_SUCCESS);
      ASSERT_EQ(cl_hardware_gain(camera, gains[set], -1, -1, -1), VEXO_SUCCESS);
      VexoSequencerPath path{0, (set + 1) % 3, VEXO_SEQ_TRIGGER_SOURCE_FRAME_END, 0};
      ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &path, sizeof(path)), VEXO_SUCCESS);
      ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_STORE_SET, nullptr, 0), VEXO_SUCCESS);
    }
    ASSERT_EQ(command(camera, VEXO_SEQ_SET_START_SET, 0), VEXO_SUCCESS);
    ASSERT_EQ(command(camera, VEXO_SEQ_SET_CONFIGURATION_MODE, 0), VEXO_SUCCESS);
  }
};

TEST_F(Sequencer, DescribesTheSequencerOfTheCamera) {
  const VEXO_HCAM camera = openFake();
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_SUPPORTED), 1);
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_SET_COUNT), 32);
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_PATH_COUNT), 1);
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_TRIGGER_SOURCES), 7);
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_MODE), 0);
  // Flash has no GenICam sequencer counterpart: enabling it is refused.
  uint64_t flash = VEXO_SEQ_FEATURE_FLASH;
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_FEATURE, &flash, sizeof(flash)), VEXO_SUCCESS);
  EXPECT_EQ(command(camera, VEXO_SEQ_ENABLE_FEATURE, 1), VEXO_NOT_SUPPORTED_BY_MODEL);
  EXPECT_EQ(command(camera, VEXO_SEQ_ENABLE_FEATURE, 0), VEXO_SUCCESS);
  EXPECT_EQ(command(camera, VEXO_SEQ_SELECT_SET, 32), VEXO_INVALID_PARAMETER);
}

// Sequencer mode off before configuration mode goes on, configuration mode
// off before sequencer mode goes on: the camera never sees both on.
TEST_F(Sequencer, ModesSwitchInTheOrderCamerasDemand) {
  const VEXO_HCAM camera = openFake();
  ArvFakeCamera *fakeCamera = fake().fakeCamera();
  auto registerValue = [fakeCamera](uint32_t address) {
    guint32 v = 0;
    arv_fake_camera_read_register(fakeCamera, address, &v);
    return v;
  };
  constexpr uint32_t kMode = 0x8000, kConfiguration = 0x8004;
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_CONFIGURATION_MODE, 1), VEXO_SUCCESS);
  EXPECT_EQ(registerValue(kConfiguration), 1u);
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  EXPECT_EQ(registerValue(kConfiguration), 0u);
  EXPECT_EQ(registerValue(kMode), 1u);
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_CONFIGURATION_MODE), 0);
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_CONFIGURATION_MODE, 1), VEXO_SUCCESS);
  EXPECT_EQ(registerValue(kMode), 0u);
  EXPECT_EQ(registerValue(kConfiguration), 1u);
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_MODE), 0);
}

TEST_F(Sequencer, EachImageCarriesTheSetItWasTakenWith) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  VexoAoiRect rect{0, 0, 128, 64};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  writeThreeSets(camera);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
  buildRing(camera, 4, 8);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  // Changes the sets hold are refused while the sequence runs.
  double ms = 3.0;
  EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)), VEXO_INVALID_MODE);
  // The harness applies a set's values before its frame: the camera's
  // exposure register shows the set of the image just taken.
  ArvFakeCamera *fakeCamera = fake().fakeCamera();
  const guint32 exposureUs[3] = {2000, 4000, 8000};
  for (int frame = 0; frame < 6; ++frame) {
    ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS);
    VexoImageInfo info{};
    ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
    EXPECT_EQ(info.sequencer_set, frame % 3) << "frame " << frame;
    guint32 us = 0;
    arv_fake_camera_read_register(fakeCamera, 0x120, &us);
    EXPECT_EQ(us, exposureUs[frame % 3]) << "frame " << frame;
  }
  EXPECT_EQ(fake().framesFired(), 6);
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_MODE, 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
}

TEST_F(Sequencer, SequenceFilesRoundTripAndForeignFilesAreRefused) {
  const VEXO_HCAM camera = openFake();
  writeThreeSets(camera);
  char pattern[] = "/tmp/vexo-aravis-sequence-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string directory = pattern;
  std::u16string file = utf16(directory + "/three.xml");
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SAVE_FILE, file.data(), 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_LOAD_FILE, file.data(), 0), VEXO_SUCCESS);
  ASSERT_EQ(command(camera, VEXO_SEQ_SELECT_SET, 2), VEXO_SUCCESS);
  VexoSequencerPath path{0, -1, -1, 0};
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_PATH, &path, sizeof(path)), VEXO_SUCCESS);
  EXPECT_EQ(path.next_set, 0);
  EXPECT_EQ(path.trigger_source, VEXO_SEQ_TRIGGER_SOURCE_FRAME_END);
  uint64_t exposure = VEXO_SEQ_FEATURE_EXPOSURE;
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_FEATURE, &exposure, sizeof(exposure)),
            VEXO_SUCCESS);
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_FEATURE_ENABLED), 1);
  double ms = 0;
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_FEATURE_VALUE, &ms, sizeof(ms)), VEXO_SUCCESS);
  EXPECT_NEAR(ms, 8.0, 0.01);

  std::stringstream text;
  text << std::ifstream(directory + "/three.xml").rdbuf();
  std::string foreign = text.str();
  foreign.replace(foreign.find("model=\"Fake\""), 12, "model=\"VX-U13C\"");
  std::ofstream(directory + "/foreign.xml") << foreign;
  std::ofstream(directory + "/damaged.xml") << text.str().substr(0, text.str().size() / 2);
  std::string outOfRange = text.str();
  outOfRange.replace(outOfRange.find("next=\"0\""), 8, "next=\"40\"");
  std::ofstream(directory + "/range.xml") << outOfRange;
  struct Case {
    const char *file;
    int32_t expected;
  };
  for (Case c : {Case{"foreign.xml", VEXO_INVALID_CAMERA_TYPE},
                 Case{"damaged.xml", VEXO_FILE_READ_OPEN_ERROR},
                 Case{"range.xml", VEXO_INVALID_PARAMETER}}) {
    std::u16string p = utf16(directory + "/" + c.file);
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_LOAD_FILE, p.data(), 0), c.expected) << c.file;
  }
  const std::string command = "rm -rf " + directory;
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// The camera keeps one current path, which SequencerSetSave stores with
// whatever set is selected: paths given before the sets are stored, and a
// path changed for a stored set, must still be the ones the camera follows.
TEST_F(Sequencer, PathsSurviveTheOrderTheyAreWrittenIn) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  VexoAoiRect rect{0, 0, 64, 32};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
  enable(camera, VEXO_SEQ_FEATURE_EXPOSURE);
  // Paths first: 0 -> 2 -> 1 -> 0; then the values of each set.
  const int32_t next[3] = {2, 0, 1};
  for (int32_t set = 0; set < 3; ++set) {
    ASSERT_EQ(command(camera, VEXO_SEQ_SELECT_SET, set), VEXO_SUCCESS);
    VexoSequencerPath path{0, next[set], VEXO_SEQ_TRIGGER_SOURCE_FRAME_END, 0};
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &path, sizeof(path)), VEXO_SUCCESS);
  }
  for (int32_t set = 0; set < 3; ++set) {
    ASSERT_EQ(command(camera, VEXO_SEQ_SELECT_SET, set), VEXO_SUCCESS);
    double ms = 2.0 * (set + 1);
    ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)), VEXO_SUCCESS);
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_STORE_SET, nullptr, 0), VEXO_SUCCESS);
  }
  // A stored set's path changes: set 1 now leads to 2 (0 -> 2 -> 1 -> 2 ...).
  ASSERT_EQ(command(camera, VEXO_SEQ_SELECT_SET, 1), VEXO_SUCCESS);
  VexoSequencerPath changed{0, 2, VEXO_SEQ_TRIGGER_SOURCE_FRAME_END, 0};
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &changed, sizeof(changed)), VEXO_SUCCESS);
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_START_SET, 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
  buildRing(camera, 4, 8);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  const int expected[] = {0, 2, 1, 2, 1};
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS);
    VexoImageInfo info{};
    ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
    EXPECT_EQ(fake().lastSet(), expected[frame]) << "frame " << frame << " (the camera's set)";
    EXPECT_EQ(info.sequencer_set, expected[frame]) << "frame " << frame << " (the image's set)";
  }
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_MODE, 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
}

// A sequencer that switches sets only at exposure end: SET_PATH refuses the
// other sources with 125 and leaves the path as it was; Off always goes.
class ExposureEndSequencer : public Sequencer {
 protected:
  vexo_arv_fake::GvFake::Options fakeOptions() const override {
    vexo_arv_fake::GvFake::Options options = Sequencer::fakeOptions();
    options.sequencerTriggerSources = VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END;
    return options;
  }
};

TEST_F(ExposureEndSequencer, RefusesTriggerSourcesItDoesNotOffer) {
  const VEXO_HCAM camera = openFake();
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_TRIGGER_SOURCES), VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END);
  ASSERT_EQ(command(camera, VEXO_SEQ_SELECT_SET, 1), VEXO_SUCCESS);
  VexoSequencerPath path{0, 2, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END, 0};
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &path, sizeof(path)), VEXO_SUCCESS);
  for (int32_t source :
       {VEXO_SEQ_TRIGGER_SOURCE_FRAME_END, VEXO_SEQ_TRIGGER_SOURCE_FRAME_START, 4, -1}) {
    VexoSequencerPath refused{0, 3, source, 0};
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &refused, sizeof(refused)),
              VEXO_INVALID_PARAMETER)
        << "source " << source;
    VexoSequencerPath now{0, -1, -1, 0};
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_PATH, &now, sizeof(now)), VEXO_SUCCESS);
    EXPECT_EQ(now.next_set, 2) << "source " << source;
    EXPECT_EQ(now.trigger_source, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END) << "source " << source;
  }
  VexoSequencerPath off{0, 0, VEXO_SEQ_TRIGGER_SOURCE_OFF, 0};
  EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &off, sizeof(off)), VEXO_SUCCESS);
}

// The camera boots with its sequencer running; opening leaves it off and
// configuration mode free, and closing leaves it off.
TEST_F(Sequencer, OpeningStopsASequencerLeftRunning) {
  ASSERT_EQ(fake().registerValue(vexo_arv_fake::GvFake::kSequencerModeRegister), 1u);
  const VEXO_HCAM camera = openFake();
  EXPECT_EQ(fake().registerValue(vexo_arv_fake::GvFake::kSequencerModeRegister), 0u);
  EXPECT_EQ(query(camera, VEXO_SEQ_GET_MODE), 0);
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_CONFIGURATION_MODE, 1), VEXO_SUCCESS);
  EXPECT_EQ(fake().registerValue(vexo_arv_fake::GvFake::kSequencerConfigurationRegister), 1u);
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  EXPECT_EQ(fake().registerValue(vexo_arv_fake::GvFake::kSequencerConfigurationRegister), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fake().refusedWrites(), 0);
}

// Without chunk data the library follows the sequence itself. A frame the
// stream has no buffer for (every memory of the ring still held by the
// reader) never arrives, yet the camera took it and moved its sequence on:
// the block ids show the gap, and the frames after it carry the camera's
// set, not one a step behind.
TEST_F(Sequencer, AFrameWithoutABufferDoesNotPutTheFollowedSetBehind) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  VexoAoiRect rect{0, 0, 64, 32};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  writeThreeSets(camera);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
  fake().stampFrameNumbers();
  // The frames go straight into the ring's memories (a ring as long as the
  // stream's slack of 10 buffers), so a ring held by the reader leaves the
  // stream without a buffer.
  constexpr int kRing = 10;
  std::vector<Memory> ring = buildRing(camera, kRing, 8);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_MODE, 1), VEXO_SUCCESS);
  std::vector<int> cameraSets;  // the set the camera took each frame with
  // One trigger at a time: the camera takes one trigger per frame.
  auto trigger = [&] {
    const uint64_t before = fake().framesSent();
    ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS);
    ASSERT_TRUE(waitUntil([&] { return fake().framesSent() == before + 1; }));
    cameraSets.push_back(fake().lastSet());
  };
  // The reader holds every memory: kRing frames fill the ring, one more
  // finds no buffer.
  for (int i = 0; i < kRing + 1; ++i) trigger();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // its packets come and go
  auto read = [&](VexoImageInfo *info, uint64_t *stamp) {
    char *address = nullptr;
    int32_t id = 0;
    ASSERT_EQ(cl_wait_for_next_image(camera, kPatienceMs, &address, &id), VEXO_SUCCESS);
    ASSERT_EQ(cl_get_image_info(camera, id, info, sizeof(*info)), VEXO_SUCCESS);
    std::memcpy(stamp, address, sizeof(*stamp));
    ASSERT_EQ(cl_unlock_buffer(camera, id, address), VEXO_SUCCESS);
  };
  for (int i = 0; i < kRing; ++i) {
    VexoImageInfo info{};
    uint64_t stamp = 0;
    read(&info, &stamp);
    ASSERT_EQ(stamp, static_cast<uint64_t>(i + 1));
    EXPECT_EQ(info.sequencer_set, cameraSets[static_cast<size_t>(i)]) << "frame " << stamp;
  }
  for (int i = 0; i < 4; ++i) {
    trigger();
    VexoImageInfo info{};
    uint64_t stamp = 0;
    read(&info, &stamp);
    ASSERT_EQ(stamp, static_cast<uint64_t>(kRing + 2 + i)) << "frame 11 found no buffer";
    EXPECT_EQ(info.sequencer_set, cameraSets[static_cast<size_t>(stamp - 1)]) << "frame " << stamp;
  }
  ASSERT_EQ(command(camera, VEXO_SEQ_SET_MODE, 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
}

// Sequence files hold the same text under any locale: one saved by a
// program running with a decimal comma reads under C, and the reverse.
struct LocalePair {
  const char *saveIn, *loadIn;
};

class SequenceFileLocale : public Sequencer, public ::testing::WithParamInterface<LocalePair> {
 protected:
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    Sequencer::TearDown();
  }
  static bool use(const char *locale) { return std::setlocale(LC_ALL, locale) != nullptr; }
};

TEST_P(SequenceFileLocale, SavedUnderOneLocaleLoadsUnderTheOther) {
  const LocalePair pair = GetParam();
  if (!use(pair.saveIn) || !use(pair.loadIn))
    GTEST_SKIP() << "locale " << pair.saveIn << " or " << pair.loadIn
                 << " is not installed (scripts/install-deps.sh generates de_DE.UTF-8)";
  const VEXO_HCAM camera = openFake();
  const std::array<double, 3> exposures = {2.5, 4.25, 8.125};
  writeThreeSets(camera, exposures);
  char pattern[] = "/tmp/vexo-aravis-sequence-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string directory = pattern;
  std::u16string file = utf16(directory + "/three.xml");
  ASSERT_TRUE(use(pair.saveIn));
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SAVE_FILE, file.data(), 0), VEXO_SUCCESS);
  std::stringstream text;
  text << std::ifstream(directory + "/three.xml").rdbuf();
  EXPECT_NE(text.str().find("ms=\"2.5\""), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find(','), std::string::npos) << text.str();
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
  ASSERT_TRUE(use(pair.loadIn));
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_LOAD_FILE, file.data(), 0), VEXO_SUCCESS);
  uint64_t exposure = VEXO_SEQ_FEATURE_EXPOSURE;
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_FEATURE, &exposure, sizeof(exposure)),
            VEXO_SUCCESS);
  for (int32_t set = 0; set < 3; ++set) {
    ASSERT_EQ(command(camera, VEXO_SEQ_SELECT_SET, set), VEXO_SUCCESS);
    double ms = 0;
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_FEATURE_VALUE, &ms, sizeof(ms)), VEXO_SUCCESS);
    EXPECT_NEAR(ms, exposures[static_cast<size_t>(set)], 0.002) << "set " << set;
  }
  const std::string command = "rm -rf " + directory;
  EXPECT_EQ(std::system(command.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, SequenceFileLocale,
                         ::testing::Values(LocalePair{"de_DE.UTF-8", "C"},
                                           LocalePair{"C", "de_DE.UTF-8"},
                                           LocalePair{"de_DE.UTF-8", "de_DE.UTF-8"}),
                         [](const ::testing::TestParamInfo<LocalePair> &row) {
                           std::string name = std::string("SavedIn_") + row.param.saveIn +
                                              "_LoadedIn_" + row.param.loadIn;
                           for (char &c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vexo_arv_test
