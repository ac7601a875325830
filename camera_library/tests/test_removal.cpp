// test_removal.cpp - a camera pulled out while open: every operation on its
// handle answers "camera not present" and does nothing, except those a
// program needs to wind down or to hear of the return, until the camera is
// plugged back; then each works again on the settings the handle had, which
// the library wrote back to the power-cycled camera.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

constexpr uint32_t kDevice = 1;  // the colour USB camera with a sequencer

// What a row needs: the open camera, a memory set as the active one and a
// second memory, a window, and a file path in the test's state directory.
struct Prepared {
  VEXO_HCAM camera = 0;
  Memory active;
  Memory spare;
  VexoWindow window{};
  std::string file;
};

struct OperationCase {
  const char *name;
  // The answer once the camera is back (a result code, or a value for the
  // queries that return one).
  int32_t worksWith;
  std::function<int32_t(Prepared &)> call;
};

void PrintTo(const OperationCase &c, std::ostream *out) {
  *out << c.name;
}

void drawNothing(void *, const uint8_t *, int32_t, int32_t, int32_t, int32_t) {}

class RemovedCamera : public SimulatorTest, public ::testing::WithParamInterface<OperationCase> {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    setup_.camera = openDevice(kDevice);
    setAoi(setup_.camera, 320, 240);
    ASSERT_EQ(cl_color_mode(setup_.camera, VEXO_CM_BGR8_PACKED), VEXO_SUCCESS);
    ASSERT_EQ(cl_hardware_gain(setup_.camera, 10, -1, -1, -1), VEXO_SUCCESS);
    setup_.active = allocate(setup_.camera, 320, 240, 24);
    setup_.spare = allocate(setup_.camera, 320, 240, 24);
    ASSERT_EQ(cl_set_image_mem(setup_.camera, setup_.active.address, setup_.active.id),
              VEXO_SUCCESS);
    ASSERT_EQ(cl_capture_frame(setup_.camera, VEXO_WAIT), VEXO_SUCCESS);
    setup_.window.draw = drawNothing;
    setup_.file = stateDirectory() + "/saved.ini";
  }

  Prepared setup_;
};

TEST_P(RemovedCamera, FailsWhileRemovedAndWorksAfterReplug) {
  const OperationCase &c = GetParam();
  ASSERT_EQ(control().unplug(kDevice), VEXO_SUCCESS);
  EXPECT_EQ(c.call(setup_), VEXO_CAMERA_NOT_PRESENT);
  ASSERT_EQ(control().plug(kDevice), VEXO_SUCCESS);
  EXPECT_EQ(c.call(setup_), c.worksWith);
}

// Every operation on a camera handle but the exempt ones, each with
// arguments that succeed on a present camera.
const OperationCase kOperations[] = {
    {"GetCameraInfo", VEXO_SUCCESS,
     [](Prepared &s) {
       VexoCameraInfo info{};
       return cl_get_camera_info(s.camera, &info);
     }},
    {"GetSensorInfo", VEXO_SUCCESS,
     [](Prepared &s) {
       VexoSensorInfo info{};
       return cl_get_sensor_info(s.camera, &info);
     }},
    {"DeviceConfig", VEXO_SUCCESS,
     [](Prepared &s) {
       uint32_t on = 0;
       return cl_device_config(s.camera, VEXO_DEVICE_CONFIG_GET_MEMORY_MODE, &on, sizeof(on));
     }},
    {"SetErrorReport", VEXO_SUCCESS, [](Prepared &s) { return cl_set_error_report(s.camera, 0); }},
    // This camera needs no firmware upload: the query is not supported.
    {"GetDuration", VEXO_NOT_SUPPORTED,
     [](Prepared &s) {
       int32_t ms = 0;
       return cl_get_duration(s.camera, VEXO_DURATION_FIRMWARE_UPLOAD, &ms);
     }},
    {"AllocImageMem", VEXO_SUCCESS,
     [](Prepared &s) {
       Memory m;
       return cl_alloc_image_mem(s.camera, 64, 64, 24, &m.address, &m.id);
     }},
    {"SetImageMem", VEXO_SUCCESS,
     [](Prepared &s) { return cl_set_image_mem(s.camera, s.spare.address, s.spare.id); }},
    {"InquireImageMem", VEXO_SUCCESS,
     [](Prepared &s) {
       int32_t w = 0, h = 0, bits = 0, pitch = 0;
       return cl_inquire_image_mem(s.camera, s.active.address, s.active.id, &w, &h, &bits, &pitch);
     }},
    {"GetImageMem", VEXO_SUCCESS,
     [](Prepared &s) {
       void *memory = nullptr;
       return cl_get_image_mem(s.camera, &memory);
     }},
    {"GetImageMemPitch", VEXO_SUCCESS,
     [](Prepared &s) {
       int32_t pitch = 0;
       return cl_get_image_mem_pitch(s.camera, &pitch);
     }},
    {"AddBuffer", VEXO_SUCCESS,
     [](Prepared &s) { return cl_add_buffer(s.camera, s.spare.address, s.spare.id); }},
    {"ClearBuffers", VEXO_SUCCESS, [](Prepared &s) { return cl_clear_buffers(s.camera); }},
    // Without buffers the queue has nothing to hold: the camera's own answer.
    {"InitImageQueue", VEXO_SEQUENCE_LIST_EMPTY,
     [](Prepared &s) { return cl_init_image_queue(s.camera, 0); }},
    {"WaitForNextImage", VEXO_INVALID_MODE,
     [](Prepared &s) {
       char *memory = nullptr;
       int32_t id = 0;
       return cl_wait_for_next_image(s.camera, 0, &memory, &id);
     }},
    {"UnlockBuffer", VEXO_SUCCESS,
     [](Prepared &s) { return cl_unlock_buffer(s.camera, s.active.id, s.active.address); }},
    {"GetImageInfo", VEXO_SUCCESS,
     [](Prepared &s) {
       VexoImageInfo info{};
       return cl_get_image_info(s.camera, s.active.id, &info, sizeof(info));
     }},
    {"RenderImage", VEXO_SUCCESS,
     [](Prepared &s) {
       return cl_render_image(s.camera, s.active.id, &s.window, VEXO_RENDER_NORMAL);
     }},
    {"StartLive", VEXO_SUCCESS,
     [](Prepared &s) { return cl_start_live(s.camera, VEXO_DONT_WAIT); }},
    {"IsLive", 0, [](Prepared &s) { return cl_start_live(s.camera, VEXO_GET_CURRENT); }},
    {"StopLive", VEXO_SUCCESS, [](Prepared &s) { return cl_stop_live(s.camera, VEXO_WAIT); }},
    {"CaptureFrame", VEXO_SUCCESS,
     [](Prepared &s) { return cl_capture_frame(s.camera, VEXO_WAIT); }},
    {"SetTriggerMode", VEXO_SUCCESS,
     [](Prepared &s) { return cl_set_trigger_mode(s.camera, VEXO_TRIGGER_OFF); }},
    {"ForceTrigger", VEXO_TRIGGER_NOT_ACTIVATED,
     [](Prepared &s) { return cl_force_trigger(s.camera); }},
    {"SetDisplayMode", VEXO_SUCCESS,
     [](Prepared &s) { return cl_set_display_mode(s.camera, VEXO_SET_DM_DIB); }},
    {"SetColorMode", VEXO_SUCCESS,
     [](Prepared &s) { return cl_color_mode(s.camera, VEXO_CM_BGR8_PACKED); }},
    {"GetColorMode", VEXO_CM_BGR8_PACKED,
     [](Prepared &s) { return cl_color_mode(s.camera, VEXO_GET_CURRENT); }},
    {"GetColorDepth", VEXO_SUCCESS,
     [](Prepared &s) {
       int32_t bits = 0, mode = 0;
       return cl_get_color_depth(s.camera, &bits, &mode);
     }},
    {"ImageFormat", VEXO_SUCCESS,
     [](Prepared &s) {
       uint32_t count = 0;
       return cl_image_format(s.camera, VEXO_IMGFRMT_GET_NUM_ENTRIES, &count, sizeof(count));
     }},
    {"GetAoi", VEXO_SUCCESS,
     [](Prepared &s) {
       VexoAoiRect rect{};
       return cl_aoi(s.camera, VEXO_AOI_GET_RECT, &rect, sizeof(rect));
     }},
    {"SetAoi", VEXO_SUCCESS,
     [](Prepared &s) {
       VexoAoiRect rect{0, 0, 320, 240};
       return cl_aoi(s.camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect));
     }},
    {"GetBinning", 0, [](Prepared &s) { return cl_binning(s.camera, VEXO_GET_CURRENT); }},
    {"GetSubsampling", 0, [](Prepared &s) { return cl_subsampling(s.camera, VEXO_GET_CURRENT); }},
    {"PixelClock", VEXO_SUCCESS,
     [](Prepared &s) {
       uint32_t mhz = 0;
       return cl_pixel_clock(s.camera, VEXO_PIXELCLOCK_GET, &mhz, sizeof(mhz));
     }},
    {"SetFrameRate", VEXO_SUCCESS,
     [](Prepared &s) {
       double applied = 0;
       return cl_set_frame_rate(s.camera, 10.0, &applied);
     }},
    {"GetFrameRate", VEXO_SUCCESS,
     [](Prepared &s) {
       double fps = 0;
       return cl_get_frame_rate(s.camera, &fps);
     }},
    {"GetFrameTimeRange", VEXO_SUCCESS,
     [](Prepared &s) {
       double shortest = 0, longest = 0, increment = 0;
       return cl_get_frame_time_range(s.camera, &shortest, &longest, &increment);
     }},
    {"GetExposure", VEXO_SUCCESS,
     [](Prepared &s) {
       double ms = 0;
       return cl_exposure(s.camera, VEXO_EXPOSURE_GET, &ms, sizeof(ms));
     }},
    {"SetExposure", VEXO_SUCCESS,
     [](Prepared &s) {
       double ms = 5.0;
       return cl_exposure(s.camera, VEXO_EXPOSURE_SET, &ms, sizeof(ms));
     }},
    {"SetGain", VEXO_SUCCESS,
     [](Prepared &s) { return cl_hardware_gain(s.camera, 10, -1, -1, -1); }},
    {"GetGain", 10,
     [](Prepared &s) { return cl_hardware_gain(s.camera, VEXO_GET_GAIN_MASTER, -1, -1, -1); }},
    {"AutoParameter", VEXO_SUCCESS,
     [](Prepared &s) {
       double value = 0, unused = 0;
       return cl_auto_parameter(s.camera, VEXO_GET_ENABLE_AUTO_GAIN, &value, &unused);
     }},
    {"Flash", VEXO_SUCCESS,
     [](Prepared &s) {
       uint32_t mode = 0;
       return cl_flash(s.camera, VEXO_FLASH_GET_MODE, &mode, sizeof(mode));
     }},
    {"SequencerQuery", VEXO_SUCCESS,
     [](Prepared &s) {
       int32_t supported = 0;
       return cl_sequencer(s.camera, VEXO_SEQ_GET_SUPPORTED, &supported, sizeof(supported));
     }},
    {"SequencerSetPath", VEXO_SUCCESS,
     [](Prepared &s) {
       VexoSequencerPath path{0, 1, VEXO_SEQ_TRIGGER_SOURCE_FRAME_END, 0};
       return cl_sequencer(s.camera, VEXO_SEQ_SET_PATH, &path, sizeof(path));
     }},
    {"SaveParameterSet", VEXO_SUCCESS,
     [](Prepared &s) {
       std::u16string path = utf16(s.file);
       return cl_parameter_set(s.camera, VEXO_PARAMETER_SAVE_FILE, &path[0], 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Operations, RemovedCamera, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<OperationCase> &tested) {
                           return std::string(tested.param.name);
                         });

class Removal : public SimulatorTest {};

// A refused call changes nothing: the settings and memories from before the
// removal are there when the camera answers again.
TEST_F(Removal, RefusedChangesLeaveTheSettingsAsTheyWere) {
  const VEXO_HCAM camera = openDevice(kDevice);
  double exposure = 7.0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &exposure, sizeof(exposure)), VEXO_SUCCESS);
  ASSERT_EQ(control().unplug(kDevice), VEXO_SUCCESS);
  double other = 3.0;
  EXPECT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &other, sizeof(other)), VEXO_CAMERA_NOT_PRESENT);
  EXPECT_EQ(other, 3.0);  // nothing written back
  EXPECT_EQ(cl_hardware_gain(camera, 55, -1, -1, -1), VEXO_CAMERA_NOT_PRESENT);
  ASSERT_EQ(control().plug(kDevice), VEXO_SUCCESS);
  double now = 0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_GET, &now, sizeof(now)), VEXO_SUCCESS);
  EXPECT_DOUBLE_EQ(now, exposure);
  EXPECT_NE(cl_hardware_gain(camera, VEXO_GET_GAIN_MASTER, -1, -1, -1), 55);
}

// Winding down works on a removed camera: events registered and dropped,
// memories freed, the handle closed. Other cameras are not concerned.
TEST_F(Removal, WindingDownAndEventsStillAnswer) {
  const VEXO_HCAM camera = openDevice(kDevice);
  const VEXO_HCAM other = openDevice(2);
  Memory m = allocate(camera, 64, 64, 24);
  ASSERT_EQ(control().unplug(kDevice), VEXO_SUCCESS);
  VexoCameraInfo info{};
  EXPECT_EQ(cl_get_camera_info(other, &info), VEXO_SUCCESS);
  int32_t count = 0;
  EXPECT_EQ(cl_get_number_of_cameras(&count), VEXO_SUCCESS);

  EventObject reconnected;
  EXPECT_EQ(cl_init_event(camera, reconnected.fd(), VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  EXPECT_EQ(cl_enable_event(camera, VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  EXPECT_EQ(cl_disable_event(camera, VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  EXPECT_EQ(cl_exit_event(camera, VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  VexoWindow window{};
  window.post = [](void *, uint32_t, uintptr_t, intptr_t) {};
  EXPECT_EQ(cl_enable_message(camera, VEXO_MESSAGE_DEVICE_RECONNECTED, &window), VEXO_SUCCESS);
  EXPECT_EQ(cl_enable_message(camera, VEXO_MESSAGE_DEVICE_RECONNECTED, nullptr), VEXO_SUCCESS);
  EXPECT_EQ(cl_free_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  EXPECT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  EXPECT_EQ(cl_get_camera_info(camera, &info), VEXO_INVALID_HANDLE);
}

// The camera answers again by the time the reconnect event is signalled, so
// a program that acts on the event finds it working; a removal noticed by
// another thread ends a capture thread's wait at once.
TEST_F(Removal, ReconnectEventComesWhenTheCameraAnswersAndRemovalEndsWaits) {
  const VEXO_HCAM camera = openDevice(kDevice);
  setAoi(camera, 320, 240);
  std::vector<Memory> ring = {allocate(camera, 320, 240, 24), allocate(camera, 320, 240, 24)};
  for (const Memory &m : ring) ASSERT_EQ(cl_add_buffer(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_init_image_queue(camera, 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  EventObject removed, reconnected;
  ASSERT_EQ(cl_init_event(camera, removed.fd(), VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  ASSERT_EQ(cl_init_event(camera, reconnected.fd(), VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);

  // No trigger comes: only the removal can end this wait before its timeout.
  std::atomic<int32_t> waitResult{-1};
  std::thread waiter([&] {
    char *memory = nullptr;
    int32_t id = 0;
    waitResult = cl_wait_for_next_image(camera, 4u * kPatienceMs, &memory, &id);
  });
  std::thread puller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    control().unplug(kDevice);
  });
  ASSERT_TRUE(waitSignalled(removed.fd()));
  waiter.join();
  puller.join();
  EXPECT_EQ(waitResult.load(), VEXO_CAMERA_NOT_PRESENT);

  std::atomic<int32_t> afterEvent{-1};
  std::thread listener([&] {
    if (!waitSignalled(reconnected.fd())) return;
    VexoCameraInfo info{};
    afterEvent = cl_get_camera_info(camera, &info);
  });
  ASSERT_EQ(control().plug(kDevice), VEXO_SUCCESS);
  listener.join();
  EXPECT_EQ(afterEvent.load(), VEXO_SUCCESS);
  // Live capture resumes where it was: a trigger gives a frame again.
  ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS);
  char *memory = nullptr;
  int32_t id = 0;
  EXPECT_EQ(cl_wait_for_next_image(camera, kPatienceMs, &memory, &id), VEXO_SUCCESS);
}

// The trace and the error report show the refusal like any failing call.
TEST_F(Removal, RefusalsAreTraced) {
  const VEXO_HCAM camera = openDevice(kDevice);
  ASSERT_EQ(control().unplug(kDevice), VEXO_SUCCESS);
  control().traceClear();
  double fps = 0;
  EXPECT_EQ(cl_get_frame_rate(camera, &fps), VEXO_CAMERA_NOT_PRESENT);
  const std::vector<std::string> lines = control().traceOf("cl_get_frame_rate");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "cl_get_frame_rate(" + std::to_string(camera) +
                          ") = " + std::to_string(VEXO_CAMERA_NOT_PRESENT));
}

// A camera that comes back is power-cycled and the library writes the
// handle's settings back through the operations a program uses: a setting
// the returned camera refuses keeps the power-on value, the others come
// back, and each write shows in the trace as the library's, not the
// program's.
struct RefusedWriteBack {
  const char *name;
  int32_t ordinal;  // the operation the returned camera refuses once
  const char *traceName;
  std::function<int32_t(VEXO_HCAM)> read;
  int32_t powerOn;  // what the camera then reports
  int32_t set;      // what the program had set
};

void PrintTo(const RefusedWriteBack &c, std::ostream *out) {
  *out << c.name;
}

class PowerCycle : public SimulatorTest, public ::testing::WithParamInterface<RefusedWriteBack> {};

TEST_P(PowerCycle, ARefusedWriteBackKeepsThePowerOnValue) {
  const RefusedWriteBack &c = GetParam();
  const VEXO_HCAM camera = openDevice(kDevice);
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
  ASSERT_EQ(cl_hardware_gain(camera, 40, -1, -1, -1), VEXO_SUCCESS);
  ASSERT_EQ(c.read(camera), c.set);
  ASSERT_EQ(control().unplug(kDevice), VEXO_SUCCESS);
  control().traceClear();
  ASSERT_EQ(control().failCall(c.ordinal, 0, 1, VEXO_NO_SUCCESS), VEXO_SUCCESS);
  ASSERT_EQ(control().plug(kDevice), VEXO_SUCCESS);
  const std::vector<std::string> trace = control().trace();

  EXPECT_EQ(c.read(camera), c.powerOn);
  // The other settings came back.
  const int32_t others[][3] = {
      {17, cl_color_mode(camera, VEXO_GET_CURRENT), VEXO_CM_MONO8},
      {83, cl_set_trigger_mode(camera, VEXO_GET_CURRENT), VEXO_TRIGGER_SOFTWARE},
      {215, cl_hardware_gain(camera, VEXO_GET_GAIN_MASTER, -1, -1, -1), 40}};
  for (const auto &other : others) {
    if (other[0] != c.ordinal) {
      EXPECT_EQ(other[1], other[2]) << "operation " << other[0];
    }
  }

  // The library's writes are in the trace, marked as its own; the program
  // made no call meanwhile.
  const std::string refused =
      "reconnect: " + std::string(c.traceName) + "(" + std::to_string(camera) + ", ";
  int refusals = 0, writes = 0;
  for (const std::string &line : trace) {
    EXPECT_EQ(line.rfind("reconnect: ", 0), 0u) << line;
    ++writes;
    const std::string failed = " = " + std::to_string(VEXO_NO_SUCCESS);
    if (line.rfind(refused, 0) == 0 && line.size() > failed.size() &&
        line.compare(line.size() - failed.size(), failed.size(), failed) == 0)
      ++refusals;
  }
  EXPECT_EQ(refusals, 1);
  EXPECT_GT(writes, 5);
}

const RefusedWriteBack kRefusedWriteBacks[] = {
    {"ColourMode", 17, "cl_color_mode",
     [](VEXO_HCAM h) { return cl_color_mode(h, VEXO_GET_CURRENT); }, VEXO_CM_BGR8_PACKED,
     VEXO_CM_MONO8},
    {"TriggerMode", 83, "cl_set_trigger_mode",
     [](VEXO_HCAM h) { return cl_set_trigger_mode(h, VEXO_GET_CURRENT); }, VEXO_TRIGGER_OFF,
     VEXO_TRIGGER_SOFTWARE},
    {"MasterGain", 215, "cl_hardware_gain",
     [](VEXO_HCAM h) { return cl_hardware_gain(h, VEXO_GET_GAIN_MASTER, -1, -1, -1); }, 0, 40},
};

INSTANTIATE_TEST_SUITE_P(Refused, PowerCycle, ::testing::ValuesIn(kRefusedWriteBacks),
                         [](const ::testing::TestParamInfo<RefusedWriteBack> &tested) {
                           return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace vexo_test
