// test_aravis_first_contact.cpp - the library against the strict GigE Vision
// fake the way a real camera meets it: the state the camera boots in,
// triggers written in the order cameras accept, locked features, AOI moves
// while frames flow, colour over the cable, sequencer paths, a removed
// camera, an open that fails for want of an answer, the packet size, the
// stream statistics in the error report.
#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "aravis_test_support.h"

namespace vexo_arv_test {
namespace {

using vexo_arv_fake::GvFake;

// Captures what the library writes on standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    char pattern[] = "/tmp/vexo-aravis-stderr-XXXXXX";
    fd_ = mkstemp(pattern);
    path_ = pattern;
    dup2(fd_, STDERR_FILENO);
  }
  ~StderrCapture() {
    restore();
    close(fd_);
    unlink(path_.c_str());
  }
  std::string text() {
    restore();
    std::stringstream out;
    out << std::ifstream(path_).rdbuf();
    return out.str();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1, fd_ = -1;
  std::string path_;
};

class FirstContact : public AravisTest {
 protected:
  GvFake::Options fakeOptions() const override { return options_; }
  GvFake::Options options_;
};

// The camera boots with its automatic functions on: opening switches them
// off, so an exposure set stays set; closing leaves them off.
TEST_F(FirstContact, OpeningSwitchesTheAutomaticFunctionsOff) {
  ASSERT_EQ(fake().registerValue(GvFake::kExposureAutoRegister), 2u);
  const VEXO_HCAM camera = openFake();
  EXPECT_EQ(fake().registerValue(GvFake::kExposureAutoRegister), 0u);
  EXPECT_EQ(fake().registerValue(GvFake::kGainAutoRegister), 1u);  // stock GainAuto: Off is 1
  EXPECT_EQ(fake().registerValue(GvFake::kBalanceWhiteAutoRegister), 0u);
  double ms = 5.0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)), VEXO_SUCCESS);
  ASSERT_EQ(cl_hardware_gain(camera, 50, -1, -1, -1), VEXO_SUCCESS);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the camera's firmware runs
  EXPECT_EQ(fake().registerValue(GvFake::kExposureRegister), 5000u);
  EXPECT_EQ(fake().registerValue(GvFake::kGainRegister), 5u);
  double value = 1;
  EXPECT_EQ(cl_auto_parameter(camera, VEXO_GET_ENABLE_AUTO_SHUTTER, &value, nullptr), VEXO_SUCCESS);
  EXPECT_EQ(value, 0.0);
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  EXPECT_EQ(fake().registerValue(GvFake::kExposureAutoRegister), 0u);
}

// A locked feature is not written: the write is refused with a clear code
// and the error report names the feature.
TEST_F(FirstContact, ExposureLockedByAutoExposureIsRefusedByName) {
  const VEXO_HCAM camera = openFake();
  double on = 1.0;
  ASSERT_EQ(cl_auto_parameter(camera, VEXO_SET_ENABLE_AUTO_SHUTTER, &on, nullptr), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_error_report(camera, 1), VEXO_SUCCESS);
  StderrCapture capture;
  double ms = 5.0;
  EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)), VEXO_AUTO_EXPOSURE_RUNNING);
  const std::string report = capture.text();
  EXPECT_NE(report.find("ExposureTimeAbs"), std::string::npos) << report;
  EXPECT_NE(report.find("locked"), std::string::npos) << report;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fake().refusedWrites(), 0) << "the library wrote a locked feature";
  ASSERT_EQ(cl_set_error_report(camera, 0), VEXO_SUCCESS);
}

// An open that fails for a reason other than another controller holding
// the camera is not "busy": a camera that stopped answering between the
// list and the open cannot be opened, and the error report says where and
// why.
TEST_F(FirstContact, CameraThatStopsAnsweringIsNotReportedBusy) {
  int32_t count = 0;
  ASSERT_EQ(cl_get_number_of_cameras(&count), VEXO_SUCCESS);
  ASSERT_EQ(count, 1);
  stopFake();
  ASSERT_EQ(cl_set_error_report(0, 1), VEXO_SUCCESS);
  StderrCapture capture;
  VEXO_HCAM camera = static_cast<VEXO_HCAM>(VEXO_OPEN_BY_DEVICE_ID | kFakeDevice);
  const int32_t result = cl_open_camera(&camera, nullptr);
  const std::string report = capture.text();
  ASSERT_EQ(cl_set_error_report(0, 0), VEXO_SUCCESS);
  EXPECT_EQ(result, VEXO_CANT_OPEN_DEVICE);
  EXPECT_NE(report.find("127.0.0.1"), std::string::npos) << report;
}

// The camera boots with 1400-byte packets, and a test packet of that size
// arrives, which alone would keep it there. The loopback route carries far
// more: the stream starts with the largest packet the library asks for
// (Ethernet's jumbo frames), a sixth of the packets per frame.
TEST_F(FirstContact, StreamTakesTheLargestPacketTheRouteCarries) {
  constexpr uint32_t kPacketSizeRegister = 0x0D04;  // GevSCPSPacketSize, low 16 bits
  ASSERT_EQ(fake().registerValue(kPacketSizeRegister) & 0xFFFF, 1400u);
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  buildRing(camera, 2, 8);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  ASSERT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS);
  EXPECT_EQ(fake().registerValue(kPacketSizeRegister) & 0xFFFF, 9000u);
  ASSERT_EQ(cl_stop_live(camera, VEXO_WAIT), VEXO_SUCCESS);
}

// A reader that keeps every memory of a ring the camera writes into
// directly leaves the stream without buffers: the frames the camera sends
// meanwhile are lost on the host. When the stream stops, the error report
// carries Aravis's statistics, so a user can tell this (underruns) from
// the network losing packets (failures, resent and missing packets).
TEST_F(FirstContact, StreamStoppedWithLossesReportsItsStatistics) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  setAoi(camera, 64, 32);
  double applied = 0;
  ASSERT_EQ(cl_set_frame_rate(camera, 40.0, &applied), VEXO_SUCCESS);
  buildRing(camera, 14, 8);  // more than the stream's own slack: filled directly
  ASSERT_EQ(cl_set_error_report(camera, 1), VEXO_SUCCESS);
  StderrCapture capture;
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  // No memory is given back: after 14 frames the stream has no buffer left.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // about 40 frames
  ASSERT_EQ(cl_stop_live(camera, VEXO_WAIT), VEXO_SUCCESS);
  const std::string report = capture.text();
  ASSERT_EQ(cl_set_error_report(camera, 0), VEXO_SUCCESS);
  for (const char *figure : {"completed", "failures", "underruns", "resent packets"})
    EXPECT_NE(report.find(figure), std::string::npos) << figure << " in: " << report;
  const size_t underruns = report.find("underruns ");
  ASSERT_NE(underruns, std::string::npos) << report;
  EXPECT_NE(report.compare(underruns, 11, "underruns 0"), 0) << report;
}

struct TriggerCase {
  const char *name;
  bool linesFromOne;
  const char *namedLine;  // VEXO_ARAVIS_TRIGGER_LINE, or null
  uint32_t lineValue;     // the TriggerSource register of the hardware modes
};

class Triggers : public FirstContact, public ::testing::WithParamInterface<TriggerCase> {
 protected:
  void SetUp() override {
    options_.linesFromOne = GetParam().linesFromOne;
    if (GetParam().namedLine)
      setenv("VEXO_ARAVIS_TRIGGER_LINE", GetParam().namedLine, 1);
    else
      unsetenv("VEXO_ARAVIS_TRIGGER_LINE");
    FirstContact::SetUp();
  }
  void TearDown() override {
    unsetenv("VEXO_ARAVIS_TRIGGER_LINE");
    FirstContact::TearDown();
  }
};

// Every switch between the trigger modes lands in the camera, which takes a
// source or an activation only with the trigger mode off; the hardware
// line is the camera's own (Line0, or the first LineN), or the one named.
TEST_P(Triggers, EveryModeReachesTheCameraInItsOrder) {
  const VEXO_HCAM camera = openFake();
  struct Step {
    int32_t mode;
    uint32_t triggerMode, source, activation;
  };
  const uint32_t line = GetParam().lineValue;
  const Step steps[] = {{VEXO_TRIGGER_SOFTWARE, 1, 1, 0}, {VEXO_TRIGGER_LO_HI, 1, line, 0},
                        {VEXO_TRIGGER_HI_LO, 1, line, 1}, {VEXO_TRIGGER_SOFTWARE, 1, 1, 1},
                        {VEXO_TRIGGER_LO_HI, 1, line, 0}, {VEXO_TRIGGER_OFF, 0, line, 0}};
  for (const Step &step : steps) {
    ASSERT_EQ(cl_set_trigger_mode(camera, step.mode), VEXO_SUCCESS) << "mode " << step.mode;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(fake().registerValue(GvFake::kTriggerModeRegister), step.triggerMode)
        << "mode " << step.mode;
    EXPECT_EQ(fake().registerValue(GvFake::kTriggerSourceRegister), step.source)
        << "mode " << step.mode;
    if (step.mode != VEXO_TRIGGER_SOFTWARE && step.mode != VEXO_TRIGGER_OFF) {
      EXPECT_EQ(fake().registerValue(GvFake::kTriggerActivationRegister), step.activation)
          << "mode " << step.mode;
    }
  }
  EXPECT_EQ(fake().refusedWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, Triggers,
                         ::testing::Values(TriggerCase{"Line0", false, nullptr, 0},
                                           TriggerCase{"FirstOfLine1To4", true, nullptr, 2},
                                           TriggerCase{"NamedLine3", true, "Line3", 4}),
                         [](const ::testing::TestParamInfo<TriggerCase> &row) {
                           return row.param.name;
                         });

// A forced trigger in a hardware mode turns the source to Software (and
// back after the frame), which the camera takes only with the trigger mode
// off. An acquiring camera whose trigger mode is off runs free, and a frame
// it starts then arrives as if triggered: the camera is not acquiring while
// the source changes, and one trigger is one frame.
TEST_F(FirstContact, ForcedTriggerInALineModeNeverLetsTheCameraRunFree) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  setAoi(camera, 64, 32);
  fake().stampFrameNumbers();
  buildRing(camera, 8, 8);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_LO_HI), VEXO_SUCCESS);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  for (int i = 1; i <= 10; ++i) {
    ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS);
    ASSERT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS) << "trigger " << i;
    EXPECT_EQ(takeOne(camera, 20), VEXO_TIMED_OUT) << "more than one frame for trigger " << i;
    EXPECT_EQ(fake().framesSent(), static_cast<uint64_t>(i)) << "frames sent after trigger " << i;
  }
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
  EXPECT_EQ(fake().triggerOffWhileAcquiring(), 0);
  EXPECT_EQ(fake().refusedWrites(), 0);
  EXPECT_EQ(fake().registerValue(GvFake::kTriggerSourceRegister), 0u) << "the line is back";
}

// A forced trigger whose camera refuses to start again after the switch to
// Software fails; the hardware line still comes back when live stops.
TEST_F(FirstContact, ForcedTriggerThatFailsStillGivesTheLineBack) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  setAoi(camera, 64, 32);
  buildRing(camera, 4, 8);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_LO_HI), VEXO_SUCCESS);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  fake().setRegister(GvFake::kAcquisitionStartLockRegister, 1);
  EXPECT_NE(cl_force_trigger(camera), VEXO_SUCCESS);
  fake().setRegister(GvFake::kAcquisitionStartLockRegister, 0);
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
  EXPECT_EQ(fake().registerValue(GvFake::kTriggerSourceRegister), 0u) << "the line is back";
  EXPECT_EQ(fake().registerValue(GvFake::kTriggerModeRegister), 1u);
  EXPECT_EQ(cl_set_trigger_mode(camera, VEXO_GET_CURRENT), VEXO_TRIGGER_LO_HI);
}

// After a forced trigger whose switch to Software failed, a forced trigger
// either brings its frame or fails: never a success with no frame. Rows:
// the camera takes starts again at once, or refuses them for a few
// triggers more.
struct AfterAFailedSwitch {
  const char *name;
  int refusedTriggers;  // forced triggers while the camera still refuses to start
};

class ForcedTriggerAfterAFailedSwitch : public FirstContact,
                                        public ::testing::WithParamInterface<AfterAFailedSwitch> {};

TEST_P(ForcedTriggerAfterAFailedSwitch, BringsItsFrameOrFails) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  setAoi(camera, 64, 32);
  fake().stampFrameNumbers();
  buildRing(camera, 4, 8);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_LO_HI), VEXO_SUCCESS);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  fake().setRegister(GvFake::kAcquisitionStartLockRegister, 1);
  EXPECT_NE(cl_force_trigger(camera), VEXO_SUCCESS) << "the first switch";
  for (int i = 0; i < GetParam().refusedTriggers; ++i) {
    EXPECT_NE(cl_force_trigger(camera), VEXO_SUCCESS) << "trigger " << i << " with starts refused";
    EXPECT_EQ(takeOne(camera, 200), VEXO_TIMED_OUT);
  }
  fake().setRegister(GvFake::kAcquisitionStartLockRegister, 0);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS) << "trigger " << i;
    ASSERT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS) << "no frame for trigger " << i;
    EXPECT_EQ(fake().framesSent(), static_cast<uint64_t>(i));
  }
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
  EXPECT_EQ(fake().registerValue(GvFake::kTriggerSourceRegister), 0u) << "the line is back";
  EXPECT_EQ(fake().registerValue(GvFake::kTriggerModeRegister), 1u);
  EXPECT_EQ(fake().triggerOffWhileAcquiring(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ForcedTriggerAfterAFailedSwitch,
                         ::testing::Values(AfterAFailedSwitch{"StartsAgainAtOnce", 0},
                                           AfterAFailedSwitch{"RefusesStartsForAWhile", 3}),
                         [](const ::testing::TestParamInfo<AfterAFailedSwitch> &row) {
                           return std::string(row.param.name);
                         });

// A camera that comes back has been power-cycled: it boots with its own
// defaults (automatic exposure and gain on, trigger off, the whole sensor).
// Before the reconnection is reported the library writes the handle's
// settings back, and live capture goes on.
TEST_F(FirstContact, PowerCycledCameraGetsTheHandlesSettingsBack) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  VexoAoiRect rect{16, 8, 128, 64};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  double ms = 5.0, applied = 0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)), VEXO_SUCCESS);
  ASSERT_EQ(cl_hardware_gain(camera, 40, -1, -1, -1), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_frame_rate(camera, 12.5, &applied), VEXO_SUCCESS);
  const uint32_t gainRegister = fake().registerValue(GvFake::kGainRegister);
  buildRing(camera, 4, 8);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_LO_HI), VEXO_SUCCESS);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  EventObject removed, reconnected;
  ASSERT_EQ(cl_init_event(camera, removed.fd(), VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  ASSERT_EQ(cl_init_event(camera, reconnected.fd(), VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);

  stopFake();
  ASSERT_TRUE(waitSignalled(removed.fd()));
  startFake();  // a fresh camera in its power-on state
  ASSERT_EQ(fake().registerValue(GvFake::kExposureAutoRegister), 2u);
  ASSERT_TRUE(waitSignalled(reconnected.fd()));

  // The camera holds what the handle had set.
  EXPECT_EQ(fake().registerValue(GvFake::kExposureAutoRegister), 0u);
  EXPECT_EQ(fake().registerValue(GvFake::kExposureRegister), 5000u);
  EXPECT_EQ(fake().registerValue(GvFake::kGainRegister), gainRegister);
  EXPECT_EQ(fake().registerValue(0x130), 16u) << "OffsetX";
  EXPECT_EQ(fake().registerValue(0x100), 128u) << "Width";
  EXPECT_EQ(fake().registerValue(0x104), 64u) << "Height";
  EXPECT_EQ(fake().registerValue(0x138), 80000u) << "frame period";
  EXPECT_EQ(fake().registerValue(GvFake::kTriggerModeRegister), 1u);
  // And the handle reports it.
  EXPECT_EQ(cl_color_mode(camera, VEXO_GET_CURRENT), VEXO_CM_MONO8);
  EXPECT_EQ(cl_set_trigger_mode(camera, VEXO_GET_CURRENT), VEXO_TRIGGER_LO_HI);
  EXPECT_EQ(cl_start_live(camera, VEXO_GET_CURRENT), 1);
  // Frames of the AOI come on a forced trigger.
  ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS);
  VexoImageInfo info{};
  ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
  EXPECT_EQ(info.width, 128);
  EXPECT_EQ(info.height, 64);
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fake().refusedWrites(), 0);
}

// While frames flow the camera refuses size writes: moving the AOI writes
// only the offsets, and the images keep coming from the new place.
TEST_F(FirstContact, AoiMovesWhileLiveWriteOnlyTheOffsets) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  VexoAoiRect rect{16, 16, 128, 64};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  buildRing(camera, 4, 8);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  VexoImageInfo info{};
  ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
  for (VexoPoint to : {VexoPoint{32, 8}, VexoPoint{0, 0}, VexoPoint{200, 100}}) {
    ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_POS, &to, sizeof(to)), VEXO_SUCCESS);
    EXPECT_EQ(fake().registerValue(0x130), static_cast<uint32_t>(to.x));
    EXPECT_EQ(fake().registerValue(0x134), static_cast<uint32_t>(to.y));
  }
  ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fake().refusedWrites(), 0) << "a size write went to the camera while it sent";
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
}

// A start the camera refuses leaves the library not acquiring: once the
// camera can start, a start really starts it.
TEST_F(FirstContact, StartTheCameraRefusedLeavesNothingRunning) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  VexoAoiRect rect{0, 0, 64, 32};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  buildRing(camera, 4, 8);
  fake().setRegister(GvFake::kAcquisitionStartLockRegister, 1);
  EXPECT_NE(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  EXPECT_EQ(cl_start_live(camera, VEXO_GET_CURRENT), 0);
  fake().setRegister(GvFake::kAcquisitionStartLockRegister, 0);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  VexoImageInfo info{};
  EXPECT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
}

// A camera offering RGB8 and Bayer sends Bayer (a third of the bytes) and
// the library demosaics, unless the user asks for the camera's RGB.
TEST_F(FirstContact, ColourTravelsAsBayerUnlessTheUserAsksForRgb) {
  const VEXO_HCAM camera = openFake();
  constexpr uint32_t kPixelFormat = 0x128, kRgb8 = 0x02180014;
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_BGR8_PACKED), VEXO_SUCCESS);
  EXPECT_EQ(fake().registerValue(kPixelFormat) >> 16, 0x0108u) << "an 8-bit Bayer format";
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  setenv("VEXO_ARAVIS_PREFER_BAYER", "0", 1);
  const VEXO_HCAM again = openFake();
  ASSERT_EQ(cl_color_mode(again, VEXO_CM_RGB8_PACKED), VEXO_SUCCESS);
  EXPECT_EQ(fake().registerValue(kPixelFormat), kRgb8);
  unsetenv("VEXO_ARAVIS_PREFER_BAYER");
}

// A removed camera answers VEXO_CAMERA_NOT_PRESENT to everything but close,
// freeing memory and the event operations, until it is back.
TEST_F(FirstContact, RemovedCameraIsNotPresentUntilItIsBack) {
  const VEXO_HCAM camera = openFake();
  Memory m = allocate(camera, 64, 64, 8);
  Memory kept = allocate(camera, 64, 64, 8);
  EventObject removed, reconnected;
  ASSERT_EQ(cl_init_event(camera, removed.fd(), VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  stopFake();
  ASSERT_TRUE(waitSignalled(removed.fd()));
  char *address = nullptr;
  int32_t id = 0;
  VexoAoiRect rect{};
  double ms = 1, fps = 0;
  VexoCameraInfo info{};
  int32_t value = 0;
  struct Call {
    const char *name;
    std::function<int32_t()> call;
  };
  const Call calls[] = {
      {"get_camera_info", [&] { return cl_get_camera_info(camera, &info); }},
      {"alloc_image_mem", [&] { return cl_alloc_image_mem(camera, 8, 8, 8, &address, &id); }},
      {"set_image_mem", [&] { return cl_set_image_mem(camera, m.address, m.id); }},
      {"capture_frame", [&] { return cl_capture_frame(camera, VEXO_WAIT); }},
      {"start_live", [&] { return cl_start_live(camera, VEXO_DONT_WAIT); }},
      {"set_trigger_mode", [&] { return cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE); }},
      {"color_mode", [&] { return cl_color_mode(camera, VEXO_CM_MONO8); }},
      {"aoi", [&] { return cl_aoi(camera, VEXO_AOI_GET_RECT, &rect, sizeof(rect)); }},
      {"exposure", [&] { return cl_exposure(camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms)); }},
      {"frame_rate", [&] { return cl_get_frame_rate(camera, &fps); }},
      {"hardware_gain", [&] { return cl_hardware_gain(camera, 10, -1, -1, -1); }},
      {"sequencer", [&] { return cl_sequencer(camera, VEXO_SEQ_GET_SUPPORTED, &value, 4); }},
  };
  for (const Call &c : calls) EXPECT_EQ(c.call(), VEXO_CAMERA_NOT_PRESENT) << c.name;
  EXPECT_EQ(cl_free_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_init_event(camera, reconnected.fd(), VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);

  startFake();
  ASSERT_TRUE(waitSignalled(reconnected.fd()));
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  VexoAoiRect small{0, 0, 64, 64};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &small, sizeof(small)), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_image_mem(camera, kept.address, kept.id), VEXO_SUCCESS);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  EXPECT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
}

}  // namespace
}  // namespace vexo_arv_test
