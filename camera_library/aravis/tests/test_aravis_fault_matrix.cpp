// test_aravis_fault_matrix.cpp - the fault matrix of the library over
// Aravis: each long operation against each fault the strict GigE Vision
// fake can really show. A row names "<operation> / <fault>" and checks
// that the operation ends or recovers within a bound, that its answer is
// honest (an error code after a refused write or a lost camera, never 0),
// and that what is reported as written is what the camera holds.
//
// Faults: a feature that refuses a write (the fake's locks: exposure under
// its automatic function, AcquisitionStart refused), the camera removed
// (the fake stops, not back), the camera power-cycled (the fake stops and
// a fresh one starts in its power-on state).
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "aravis_test_support.h"

namespace vexo_arv_test {
namespace {

using vexo_arv_fake::GvFake;

enum class Operation { ConfigurationSave, ConfigurationLoad, SequenceWriteAndRun, Live, Forced };
enum class Fault { RefusedWrite, Removed, PowerCycled };

struct Cell {
  const char *name;  // "<operation> / <fault>"
  Operation operation;
  Fault fault;
  const char *outcome;  // what must happen, as docs/faults.md's table says it
};

// Each call of an operation ends within this bound, whatever the fault.
constexpr auto kCallBound = std::chrono::seconds(15);

// Registers of the fake camera the rows look at.
constexpr uint32_t kOffsetX = 0x130, kWidth = 0x100;
// The exposure the fake's automatic function holds, in ms.
constexpr double kAutoExposureMs = GvFake::kAutoExposureUs / 1000.0;

class FaultMatrix : public AravisTest, public ::testing::WithParamInterface<Cell> {
 protected:
  GvFake::Options fakeOptions() const override {
    GvFake::Options options;
    options.sequencer = true;
    options.serial = "VXFAULT1";
    return options;
  }

  void SetUp() override {
    AravisTest::SetUp();
    char pattern[] = "/tmp/vexo-aravis-faults-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf " + directory_;
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << directory_;
    AravisTest::TearDown();
  }

  std::string path(const char *name) const { return directory_ + "/" + name; }
  static std::string text(const std::string &file) {
    std::stringstream out;
    out << std::ifstream(file).rdbuf();
    return out.str();
  }
  static bool exists(const std::string &file) { return std::ifstream(file).good(); }

  // Runs one call and checks that it ended within the bound.
  template <typename F>
  int32_t bounded(const char *what, F call) {
    const auto start = std::chrono::steady_clock::now();
    const int32_t result = call();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kCallBound) << what << " did not end";
    return result;
  }

  // The camera the rows start from: Mono8, a 64 x 32 AOI, 5 ms, a ring.
  VEXO_HCAM openPrepared() {
    const VEXO_HCAM camera = openFake();
    EXPECT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
    VexoAoiRect rect{16, 8, 64, 32};
    EXPECT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
    double ms = 5.0;
    EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)), VEXO_SUCCESS);
    buildRing(camera, 4, 8);
    return camera;
  }

  void removeCamera(VEXO_HCAM camera) {
    EventObject removed;
    ASSERT_EQ(cl_init_event(camera, removed.fd(), VEXO_EVENT_REMOVE), VEXO_SUCCESS);
    ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_REMOVE), VEXO_SUCCESS);
    stopFake();
    ASSERT_TRUE(waitSignalled(removed.fd())) << "the loss was not reported";
  }

  void powerCycle(VEXO_HCAM camera) {
    EventObject back;
    ASSERT_EQ(cl_init_event(camera, back.fd(), VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
    ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
    removeCamera(camera);
    startFake();  // boots with its automatic functions on, trigger off, the whole sensor
    ASSERT_TRUE(waitSignalled(back.fd())) << "the camera was not reconnected";
  }

  double exposureMs(VEXO_HCAM camera) {
    double ms = -1;
    EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_GET, &ms, sizeof(ms)), VEXO_SUCCESS);
    return ms;
  }

  int32_t sequencerValue(VEXO_HCAM camera, uint32_t command) {
    int32_t value = -1;
    EXPECT_EQ(cl_sequencer(camera, command, &value, sizeof(value)), VEXO_SUCCESS);
    return value;
  }

  // Three sets 0 -> 1 -> 2 -> 0 with 2, 4 and 8 ms, written to the camera and
  // saved as a sequence file.
  void writeSequence(VEXO_HCAM camera, const std::u16string &file) {
    int32_t on = 1, off = 0;
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_CONFIGURATION_MODE, &on, 4), VEXO_SUCCESS);
    uint64_t exposure = VEXO_SEQ_FEATURE_EXPOSURE;
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_FEATURE, &exposure, 8), VEXO_SUCCESS);
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_ENABLE_FEATURE, &on, 4), VEXO_SUCCESS);
    for (int32_t set = 0; set < 3; ++set) {
      ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_SET, &set, 4), VEXO_SUCCESS);
      double ms = 2.0 * (1 << set);
      ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)), VEXO_SUCCESS);
      VexoSequencerPath p{0, (set + 1) % 3, VEXO_SEQ_TRIGGER_SOURCE_FRAME_END, 0};
      ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &p, sizeof(p)), VEXO_SUCCESS);
      ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_STORE_SET, nullptr, 0), VEXO_SUCCESS);
    }
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_CONFIGURATION_MODE, &off, 4), VEXO_SUCCESS);
    std::u16string copy = file;
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SAVE_FILE, copy.data(), 0), VEXO_SUCCESS);
  }

  // Runs the written sequence with forced triggers: each image carries the
  // set the camera took it with.
  void runSequence(VEXO_HCAM camera, int frames) {
    int32_t on = 1, off = 0;
    ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
    ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_MODE, &on, 4), VEXO_SUCCESS);
    for (int i = 0; i < frames; ++i) {
      ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS);
      VexoImageInfo info{};
      ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS) << "frame " << i;
      EXPECT_EQ(info.sequencer_set, fake().lastSet()) << "frame " << i;
      EXPECT_EQ(info.sequencer_set, i % 3) << "frame " << i;
    }
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_MODE, &off, 4), VEXO_SUCCESS);
    ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
  }

  // The sets a sequence file holds.
  static size_t setsIn(const std::string &xml) {
    size_t count = 0;
    for (size_t at = xml.find("<set "); at != std::string::npos; at = xml.find("<set ", at + 1))
      ++count;
    return count;
  }

  void configurationSave(Fault fault);
  void configurationLoad(Fault fault);
  void sequenceWriteAndRun(Fault fault);
  void live(Fault fault);
  void forced(Fault fault);

 private:
  std::string directory_;
};

void FaultMatrix::configurationSave(Fault fault) {
  const VEXO_HCAM camera = openPrepared();
  std::u16string file = utf16(path("camera.ini"));
  switch (fault) {
    case Fault::RefusedWrite: {
      // The camera's automatic exposure runs: the exposure write is refused,
      // and the file holds what the camera holds, not what was asked for.
      fake().setRegister(GvFake::kExposureAutoRegister, 2);
      ASSERT_TRUE(waitUntil([&] { return exposureMs(camera) == kAutoExposureMs; }));
      double ms = 7.0;
      EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)),
                VEXO_AUTO_EXPOSURE_RUNNING);
      ASSERT_EQ(bounded("save",
                        [&] {
                          return cl_parameter_set(camera, VEXO_PARAMETER_SAVE_FILE, file.data(), 0);
                        }),
                VEXO_SUCCESS);
      const std::string saved = text(path("camera.ini"));
      EXPECT_NE(saved.find("exposure_ms=33.333\n"), std::string::npos) << saved;
      EXPECT_NE(saved.find("shutter=1\n"), std::string::npos) << saved;
      break;
    }
    case Fault::Removed:
      removeCamera(camera);
      EXPECT_EQ(bounded("save",
                        [&] {
                          return cl_parameter_set(camera, VEXO_PARAMETER_SAVE_FILE, file.data(), 0);
                        }),
                VEXO_CAMERA_NOT_PRESENT);
      EXPECT_FALSE(exists(path("camera.ini")));
      EXPECT_FALSE(exists(path("camera.ini.part")));
      break;
    case Fault::PowerCycled: {
      powerCycle(camera);
      ASSERT_EQ(bounded("save",
                        [&] {
                          return cl_parameter_set(camera, VEXO_PARAMETER_SAVE_FILE, file.data(), 0);
                        }),
                VEXO_SUCCESS);
      // The handle's settings were written back, and the file holds them
      // as the camera does.
      const std::string saved = text(path("camera.ini"));
      EXPECT_NE(saved.find("exposure_ms=5\n"), std::string::npos) << saved;
      EXPECT_NE(saved.find("aoi_x=16\n"), std::string::npos) << saved;
      EXPECT_NE(saved.find("aoi_width=64\n"), std::string::npos) << saved;
      EXPECT_EQ(fake().registerValue(GvFake::kExposureRegister), 5000u);
      EXPECT_EQ(fake().registerValue(kOffsetX), 16u);
      break;
    }
  }
}

void FaultMatrix::configurationLoad(Fault fault) {
  const VEXO_HCAM camera = openPrepared();
  std::u16string file = utf16(path("camera.ini"));
  ASSERT_EQ(cl_parameter_set(camera, VEXO_PARAMETER_SAVE_FILE, file.data(), 0), VEXO_SUCCESS);
  VexoAoiRect other{0, 0, 128, 64};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &other, sizeof(other)), VEXO_SUCCESS);
  double ms = 3.0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)), VEXO_SUCCESS);
  auto load = [&] {
    return bounded(
        "load", [&] { return cl_parameter_set(camera, VEXO_PARAMETER_LOAD_FILE, file.data(), 0); });
  };
  switch (fault) {
    case Fault::RefusedWrite:
      // The file's exposure meets a camera whose automatic exposure runs.
      fake().setRegister(GvFake::kExposureAutoRegister, 2);
      ASSERT_TRUE(waitUntil([&] { return exposureMs(camera) == kAutoExposureMs; }));
      EXPECT_EQ(load(), VEXO_AUTO_EXPOSURE_RUNNING);
      EXPECT_EQ(fake().registerValue(GvFake::kExposureRegister), GvFake::kAutoExposureUs);
      EXPECT_EQ(exposureMs(camera), kAutoExposureMs) << "the handle reports what the camera holds";
      break;
    case Fault::Removed:
      removeCamera(camera);
      EXPECT_EQ(load(), VEXO_CAMERA_NOT_PRESENT);
      break;
    case Fault::PowerCycled:
      powerCycle(camera);
      ASSERT_EQ(load(), VEXO_SUCCESS);
      EXPECT_EQ(fake().registerValue(GvFake::kExposureRegister), 5000u);
      EXPECT_EQ(fake().registerValue(kOffsetX), 16u);
      EXPECT_EQ(fake().registerValue(kWidth), 64u);
      EXPECT_EQ(fake().registerValue(GvFake::kExposureAutoRegister), 0u);
      EXPECT_DOUBLE_EQ(exposureMs(camera), 5.0);
      break;
  }
}

void FaultMatrix::sequenceWriteAndRun(Fault fault) {
  const VEXO_HCAM camera = openPrepared();
  std::u16string file = utf16(path("sequence.xml"));
  writeSequence(camera, file);
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
  auto write = [&] {
    return bounded("sequence load",
                   [&] { return cl_sequencer(camera, VEXO_SEQ_LOAD_FILE, file.data(), 0); });
  };
  std::u16string check = utf16(path("check.xml"));
  switch (fault) {
    case Fault::RefusedWrite:
      // Each set's exposure is refused under the automatic exposure: the
      // write fails, and the library claims no set the camera does not hold.
      fake().setRegister(GvFake::kExposureAutoRegister, 2);
      ASSERT_TRUE(waitUntil([&] { return exposureMs(camera) == kAutoExposureMs; }));
      EXPECT_NE(write(), VEXO_SUCCESS);
      ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SAVE_FILE, check.data(), 0), VEXO_SUCCESS);
      EXPECT_EQ(setsIn(text(path("check.xml"))), 0u) << text(path("check.xml"));
      break;
    case Fault::Removed: {
      ASSERT_EQ(write(), VEXO_SUCCESS);
      ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
      ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
      int32_t on = 1;
      ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_MODE, &on, 4), VEXO_SUCCESS);
      removeCamera(camera);
      EXPECT_EQ(bounded("trigger", [&] { return cl_force_trigger(camera); }),
                VEXO_CAMERA_NOT_PRESENT);
      EXPECT_NE(bounded("wait", [&] { return takeOne(camera, 2000); }), VEXO_SUCCESS);
      EXPECT_EQ(write(), VEXO_CAMERA_NOT_PRESENT);
      break;
    }
    case Fault::PowerCycled:
      ASSERT_EQ(write(), VEXO_SUCCESS);
      runSequence(camera, 3);
      powerCycle(camera);
      // The camera's sequencer memory came back empty: the library claims
      // no set and has the sequencer off, for the program to write again.
      EXPECT_EQ(sequencerValue(camera, VEXO_SEQ_GET_MODE), 0);
      ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SAVE_FILE, check.data(), 0), VEXO_SUCCESS);
      EXPECT_EQ(setsIn(text(path("check.xml"))), 0u) << text(path("check.xml"));
      ASSERT_EQ(write(), VEXO_SUCCESS);
      runSequence(camera, 4);
      break;
  }
}

void FaultMatrix::live(Fault fault) {
  const VEXO_HCAM camera = openPrepared();
  switch (fault) {
    case Fault::RefusedWrite:
      fake().setRegister(GvFake::kAcquisitionStartLockRegister, 1);
      EXPECT_NE(bounded("start", [&] { return cl_start_live(camera, VEXO_DONT_WAIT); }),
                VEXO_SUCCESS);
      EXPECT_EQ(cl_start_live(camera, VEXO_GET_CURRENT), 0) << "live reported on";
      EXPECT_EQ(takeOne(camera, 300), VEXO_TIMED_OUT);
      fake().setRegister(GvFake::kAcquisitionStartLockRegister, 0);
      ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
      EXPECT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS);
      break;
    case Fault::Removed:
      ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
      ASSERT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS);
      removeCamera(camera);
      EXPECT_EQ(cl_start_live(camera, VEXO_GET_CURRENT), VEXO_CAMERA_NOT_PRESENT);
      EXPECT_NE(bounded("wait", [&] { return takeOne(camera, 2000); }), VEXO_SUCCESS);
      break;
    case Fault::PowerCycled: {
      ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
      ASSERT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS);
      powerCycle(camera);
      EXPECT_EQ(cl_start_live(camera, VEXO_GET_CURRENT), 1);
      // Frames of the handle's AOI flow again (memories locked at the loss
      // may still hold older frames: the next fresh one counts).
      VexoImageInfo info{};
      ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
      ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
      EXPECT_EQ(info.width, 64);
      EXPECT_EQ(info.height, 32);
      EXPECT_EQ(info.aoi_x, 16);
      break;
    }
  }
  EXPECT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP),
            fault == Fault::Removed ? VEXO_CAMERA_NOT_PRESENT : VEXO_SUCCESS);
}

void FaultMatrix::forced(Fault fault) {
  const VEXO_HCAM camera = openPrepared();
  fake().stampFrameNumbers();
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_LO_HI), VEXO_SUCCESS);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  auto force = [&] { return bounded("forced trigger", [&] { return cl_force_trigger(camera); }); };
  switch (fault) {
    case Fault::RefusedWrite:
      // The camera refuses to start again after the switch to Software:
      // every forced trigger fails while it does, none reports a frame
      // that never comes; once it starts, each trigger brings its frame.
      fake().setRegister(GvFake::kAcquisitionStartLockRegister, 1);
      for (int i = 0; i < 2; ++i) {
        EXPECT_NE(force(), VEXO_SUCCESS) << "trigger " << i;
        EXPECT_EQ(takeOne(camera, 200), VEXO_TIMED_OUT) << "trigger " << i;
      }
      fake().setRegister(GvFake::kAcquisitionStartLockRegister, 0);
      for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(force(), VEXO_SUCCESS) << "trigger " << i;
        ASSERT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS) << "trigger " << i;
        EXPECT_EQ(fake().framesSent(), static_cast<uint64_t>(i));
      }
      break;
    case Fault::Removed:
      removeCamera(camera);
      EXPECT_EQ(force(), VEXO_CAMERA_NOT_PRESENT);
      EXPECT_NE(bounded("wait", [&] { return takeOne(camera, 1000); }), VEXO_SUCCESS);
      return;
    case Fault::PowerCycled:
      ASSERT_EQ(force(), VEXO_SUCCESS);
      ASSERT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS);
      powerCycle(camera);
      fake().stampFrameNumbers();
      EXPECT_EQ(fake().registerValue(GvFake::kTriggerModeRegister), 1u);
      for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(force(), VEXO_SUCCESS) << "trigger " << i;
        ASSERT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS) << "trigger " << i;
        EXPECT_EQ(fake().framesSent(), static_cast<uint64_t>(i));
      }
      break;
  }
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
  EXPECT_EQ(fake().registerValue(GvFake::kTriggerSourceRegister), 0u) << "the line is back";
  EXPECT_EQ(fake().triggerOffWhileAcquiring(), 0);
}

TEST_P(FaultMatrix, OperationEndsHonestly) {
  const Cell &cell = GetParam();
  RecordProperty("outcome", cell.outcome);
  switch (cell.operation) {
    case Operation::ConfigurationSave:
      configurationSave(cell.fault);
      break;
    case Operation::ConfigurationLoad:
      configurationLoad(cell.fault);
      break;
    case Operation::SequenceWriteAndRun:
      sequenceWriteAndRun(cell.fault);
      break;
    case Operation::Live:
      live(cell.fault);
      break;
    case Operation::Forced:
      forced(cell.fault);
      break;
  }
}

const Cell kCells[] = {
    {"camera configuration save / a feature that refuses a write", Operation::ConfigurationSave,
     Fault::RefusedWrite,
     "the refused exposure gives 162; the file holds the camera's own values (auto exposure)"},
    {"camera configuration save / camera removed", Operation::ConfigurationSave, Fault::Removed,
     "3 (camera not present), no file and no partial file"},
    {"camera configuration save / camera power-cycled", Operation::ConfigurationSave,
     Fault::PowerCycled, "the handle's settings are back in the camera; the file holds them"},
    {"camera configuration load / a feature that refuses a write", Operation::ConfigurationLoad,
     Fault::RefusedWrite, "162 (auto exposure running); the handle reports the camera's exposure"},
    {"camera configuration load / camera removed", Operation::ConfigurationLoad, Fault::Removed,
     "3 (camera not present)"},
    {"camera configuration load / camera power-cycled", Operation::ConfigurationLoad,
     Fault::PowerCycled, "0; the camera holds the file's values"},
    {"sequence write and run / a feature that refuses a write", Operation::SequenceWriteAndRun,
     Fault::RefusedWrite, "an error code; no set is claimed stored"},
    {"sequence write and run / camera removed", Operation::SequenceWriteAndRun, Fault::Removed,
     "3 for the trigger and the write; no frame is reported"},
    {"sequence write and run / camera power-cycled", Operation::SequenceWriteAndRun,
     Fault::PowerCycled,
     "sequencer off and no set claimed after the reconnection; written again, it runs from the "
     "start set"},
    {"live capture / a feature that refuses a write", Operation::Live, Fault::RefusedWrite,
     "start refused with an error, live reads 0; recovers once the camera starts"},
    {"live capture / camera removed", Operation::Live, Fault::Removed,
     "removal event; every call 3, waits end without a frame"},
    {"live capture / camera power-cycled", Operation::Live, Fault::PowerCycled,
     "live again on the reconnected camera with the handle's AOI"},
    {"forced trigger / a feature that refuses a write", Operation::Forced, Fault::RefusedWrite,
     "an error for every trigger while the camera refuses to start; then a frame per trigger"},
    {"forced trigger / camera removed", Operation::Forced, Fault::Removed,
     "3 (camera not present), no frame"},
    {"forced trigger / camera power-cycled", Operation::Forced, Fault::PowerCycled,
     "trigger mode back on the camera; a frame per trigger"},
};

std::string rowName(const ::testing::TestParamInfo<Cell> &row) {
  std::string name;
  for (const char *c = row.param.name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, ::testing::ValuesIn(kCells), rowName);

}  // namespace
}  // namespace vexo_arv_test
