// contract_capture.cpp - capture as the programs drive it, for every
// implementation: the queue of image memories with its timeout, free run at
// the frame rate, one frame per software trigger, single captures that wait
// for their frame, and the image information of a filled memory.
#include <vector>

#include "contract_support.h"

namespace vexo_contract {
namespace {

class ContractCapture : public ContractTest {
 protected:
  VEXO_HCAM smallCamera() {
    const VEXO_HCAM camera = openCamera();
    setAoi(camera, 320, 240);
    return camera;
  }
};

// Before live starts, the queue has no frame to hand out, so a 50 ms wait must end in
// VEXO_TIMED_OUT. Once live is on, VEXO_GET_CURRENT reads 1, and five waits each deliver a 320x240
// frame. `last` starts at 0, so the first frame_number must already be above 0, and each later one
// must be strictly larger. After a forced stop, the same query reads 0.
TEST_F(ContractCapture, QueueWaitTimesOutWithoutCaptureAndDeliversWhileLive) {
  const VEXO_HCAM camera = smallCamera();
  buildRing(camera, 4, 24);
  EXPECT_EQ(takeOne(camera, 50), VEXO_TIMED_OUT);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  EXPECT_EQ(cl_start_live(camera, VEXO_GET_CURRENT), 1);
  uint64_t last = 0;
  for (int i = 0; i < 5; ++i) {
    VexoImageInfo info{};
    ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
    EXPECT_GT(info.frame_number, last);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    last = info.frame_number;
  }
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
  EXPECT_EQ(cl_start_live(camera, VEXO_GET_CURRENT), 0);
}

// The ring has only two memories, and neither is unlocked after it is taken, so the camera has
// nowhere to write. The first memory's frame_number is read before and after the 200 ms timeout.
// An equal value shows that the locked memory was not refilled. Unlocking the first memory then
// makes it the only free target, so the next delivered id must be the same id.
TEST_F(ContractCapture, LockedBuffersAreNotOverwrittenUntilUnlocked) {
  const VEXO_HCAM camera = smallCamera();
  buildRing(camera, 2, 24);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  char *first = nullptr, *second = nullptr;
  int32_t firstId = 0, secondId = 0;
  ASSERT_EQ(cl_wait_for_next_image(camera, kPatienceMs, &first, &firstId), VEXO_SUCCESS);
  ASSERT_EQ(cl_wait_for_next_image(camera, kPatienceMs, &second, &secondId), VEXO_SUCCESS);
  EXPECT_NE(firstId, secondId);
  VexoImageInfo before{}, after{};
  ASSERT_EQ(cl_get_image_info(camera, firstId, &before, sizeof(before)), VEXO_SUCCESS);
  // Both buffers are locked: frames are lost, nothing new arrives.
  EXPECT_EQ(takeOne(camera, 200), VEXO_TIMED_OUT);
  ASSERT_EQ(cl_get_image_info(camera, firstId, &after, sizeof(after)), VEXO_SUCCESS);
  EXPECT_EQ(after.frame_number, before.frame_number);
  ASSERT_EQ(cl_unlock_buffer(camera, firstId, first), VEXO_SUCCESS);
  char *third = nullptr;
  int32_t thirdId = 0;
  ASSERT_EQ(cl_wait_for_next_image(camera, kPatienceMs, &third, &thirdId), VEXO_SUCCESS);
  EXPECT_EQ(thirdId, firstId);
}

// Clearing the buffers drops queue mode. A wait with a 0 ms timeout is then refused with
// VEXO_INVALID_MODE rather than timing out. The memories of the former ring stay allocated, so
// freeing each one must still succeed.
TEST_F(ContractCapture, ClearBuffersEndsQueueMode) {
  const VEXO_HCAM camera = smallCamera();
  std::vector<Memory> ring = buildRing(camera, 3, 24);
  ASSERT_EQ(cl_clear_buffers(camera), VEXO_SUCCESS);
  char *address = nullptr;
  int32_t id = 0;
  EXPECT_EQ(cl_wait_for_next_image(camera, 0, &address, &id), VEXO_INVALID_MODE);
  for (const Memory &m : ring) EXPECT_EQ(cl_free_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
}

// At 20 frames per second the period is 50 ms. Counting after the first frame, ten more frames
// span ten periods, or 500000 us. The check only needs 8 x 50000 = 400000 us, which leaves two
// periods of slack.
TEST_F(ContractCapture, FreeRunKeepsToTheFrameRate) {
  const VEXO_HCAM camera = smallCamera();
  buildRing(camera, 8, 24);
  double applied = 0.0;
  ASSERT_EQ(cl_set_frame_rate(camera, 20.0, &applied), VEXO_SUCCESS);
  // The rate must be applied exactly, or the 50 ms period used below would not hold.
  ASSERT_DOUBLE_EQ(applied, 20.0);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_OFF), VEXO_SUCCESS);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  VexoImageInfo first{}, last{};
  ASSERT_EQ(takeOne(camera, kPatienceMs, &first), VEXO_SUCCESS);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(takeOne(camera, kPatienceMs, &last), VEXO_SUCCESS);
  // The camera never runs ahead of its frame rate (a busy machine may make
  // it slower, never faster): 10 periods of 50 ms. A camera that was late
  // with one frame may catch up on its schedule with the next ones, so two
  // periods are allowed for that.
  EXPECT_GE(last.timestamp_us - first.timestamp_us, 8u * 50000u);
}

// Software trigger mode is set, but live is off and no capture is waiting. The allocated memory is
// never made active. The trigger therefore has nothing to release and is refused with
// VEXO_NO_SUCCESS.
TEST_F(ContractCapture, TriggerWithoutLiveOrPendingCaptureFails) {
  const VEXO_HCAM camera = smallCamera();
  allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
  EXPECT_EQ(cl_force_trigger(camera), VEXO_NO_SUCCESS);
}

// A ring of one memory: the first capture fills and locks it. A second capture finds no free
// memory and reports VEXO_SEQUENCE_BUF_ALREADY_LOCKED instead of waiting. After takeOne collects
// the frame, a capture succeeds again.
TEST_F(ContractCapture, SingleCaptureWithEveryBufferLockedSaysSo) {
  const VEXO_HCAM camera = smallCamera();
  std::vector<Memory> ring = buildRing(camera, 1, 24);
  ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SEQUENCE_BUF_ALREADY_LOCKED);
  EXPECT_EQ(takeOne(camera, kPatienceMs), VEXO_SUCCESS);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
}

TEST_F(ContractCapture, ImageInformationDescribesTheSettings) {
  const VEXO_HCAM camera = smallCamera();
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_RGB8_PACKED), VEXO_SUCCESS);
  VexoSensorInfo sensor{};
  ASSERT_EQ(cl_get_sensor_info(camera, &sensor), VEXO_SUCCESS);
  // A nonzero blue_gain in the sensor information is taken to mean the colour gains exist. Without
  // them, the three colour arguments are passed as VEXO_GAIN_IGNORE, and only the master gain is
  // checked.
  const bool colourGains = sensor.blue_gain != 0;
  ASSERT_EQ(
      cl_hardware_gain(camera, 20, colourGains ? 30 : VEXO_GAIN_IGNORE,
                       colourGains ? 40 : VEXO_GAIN_IGNORE, colourGains ? 50 : VEXO_GAIN_IGNORE),
      VEXO_SUCCESS);
  // The offset 100,60 must come back unchanged as aoi_x and aoi_y in the image information of the
  // captured frame.
  VexoPoint offset{100, 60};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_POS, &offset, sizeof(offset)), VEXO_SUCCESS);
  double exposure = 5.0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &exposure, sizeof(exposure)), VEXO_SUCCESS);
  ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  VexoImageInfo info{};
  ASSERT_EQ(cl_get_image_info(camera, m.id, &info, sizeof(info)), VEXO_SUCCESS);
  EXPECT_EQ(info.color_mode, VEXO_CM_RGB8_PACKED);
  EXPECT_EQ(info.bits_per_pixel, 24);
  EXPECT_EQ(info.aoi_x, 100);
  EXPECT_EQ(info.aoi_y, 60);
  EXPECT_DOUBLE_EQ(info.exposure_ms, exposure);
  EXPECT_EQ(info.gain[0], 20);
  if (colourGains) {
    // gain[3] carries the fourth gain argument, 50.
    EXPECT_EQ(info.gain[3], 50);
  }
  // No sequencer set was selected, so the frame reports set 0.
  EXPECT_EQ(info.sequencer_set, 0);
}

// The AOI is left at the full sensor. A 64x32 memory holds only part of the image, and the image
// information must report the memory's 64x32 rather than the sensor size.
TEST_F(ContractCapture, MemorySmallerThanTheImageGetsThePartThatFits) {
  const VEXO_HCAM camera = openCamera();  // the whole sensor
  Memory m = allocate(camera, 64, 32, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  VexoImageInfo info{};
  ASSERT_EQ(cl_get_image_info(camera, m.id, &info, sizeof(info)), VEXO_SUCCESS);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 32);
}

// Freeing the memory that live is writing into succeeds. Afterwards no capture target remains, so
// a single capture reports VEXO_NO_ACTIVE_IMG_MEM.
TEST_F(ContractCapture, FreeingTheActiveMemoryLeavesNoCaptureTarget) {
  const VEXO_HCAM camera = smallCamera();
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  ASSERT_EQ(cl_free_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_NO_ACTIVE_IMG_MEM);
}

// `name` becomes the suffix of the test name. `mode` is set on the camera and must come back both
// from the VEXO_GET_CURRENT query and in each frame's trigger_mode.
struct TriggerCase {
  const char *name;
  int32_t mode;
};

class ContractTriggerMode : public ContractCapture,
                            public ::testing::WithParamInterface<TriggerCase> {};

// In the hardware modes cl_force_trigger stands in for the line's edge.
TEST_P(ContractTriggerMode, OneFramePerForcedTriggerWhileLive) {
  if (!implementation().honoursSoftwareTrigger())
    GTEST_SKIP() << "this camera sends frames without waiting for a trigger";
  const VEXO_HCAM camera = smallCamera();
  buildRing(camera, 8, 24);
  ASSERT_EQ(cl_set_trigger_mode(camera, GetParam().mode), VEXO_SUCCESS);
  EXPECT_EQ(cl_set_trigger_mode(camera, VEXO_GET_CURRENT), GetParam().mode);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  // With the trigger mode armed and live running, 300 ms without a frame shows that live waits for
  // a trigger rather than running free.
  EXPECT_EQ(takeOne(camera, 300), VEXO_TIMED_OUT) << "a frame came without a trigger";
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS);
    VexoImageInfo info{};
    ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
    EXPECT_EQ(info.trigger_mode, GetParam().mode);
    // A further 100 ms of silence after each delivered frame shows that one trigger released
    // exactly one frame.
    EXPECT_EQ(takeOne(camera, 100), VEXO_TIMED_OUT) << "more than one frame for one trigger";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ContractTriggerMode,
                         ::testing::Values(TriggerCase{"software", VEXO_TRIGGER_SOFTWARE},
                                           TriggerCase{"rising_edge", VEXO_TRIGGER_LO_HI}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(ContractCapture, SoftwareTriggeredCaptureWaitsForTheTrigger) {
  if (!implementation().honoursSoftwareTrigger())
    GTEST_SKIP() << "this camera sends frames without waiting for a trigger";
  const VEXO_HCAM camera = smallCamera();
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE), VEXO_SUCCESS);
  // cl_force_trigger is refused while no capture is pending, as the free-standing trigger test
  // shows. The capture below may not yet be armed when this thread starts. The thread therefore
  // keeps retrying until the trigger is accepted, which also unblocks the capture.
  std::thread trigger([camera] {
    // The capture below is armed by then or soon; retry until it is.
    waitUntil([camera] { return cl_force_trigger(camera) == VEXO_SUCCESS; });
  });
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  // The trigger thread is joined before the memory's information is read, so the thread has
  // finished before the test returns.
  trigger.join();
  VexoImageInfo info{};
  EXPECT_EQ(cl_get_image_info(camera, m.id, &info, sizeof(info)), VEXO_SUCCESS);
}

// The frame number is the library's own and counts up over single captures
// (a camera's block ids wrap at 16 bits; the library's count does not).
TEST_F(ContractCapture, SingleCapturesFillTheMemoryAndCountUp) {
  // The memory is made active once, and three single captures refill it. Each frame_number must
  // exceed the previous one, starting from 0, while the size stays 320x240.
  const VEXO_HCAM camera = smallCamera();
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  uint64_t last = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
    VexoImageInfo info{};
    ASSERT_EQ(cl_get_image_info(camera, m.id, &info, sizeof(info)), VEXO_SUCCESS);
    EXPECT_GT(info.frame_number, last);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    last = info.frame_number;
  }
  EXPECT_EQ(cl_start_live(camera, VEXO_GET_CURRENT), 0) << "a single capture leaves live off";
  bool painted = false;
  // A 320-pixel row of 24 bits is 960 bytes, a multiple of four, so the image is exactly 320*240*3
  // = 230400 bytes. The scan stops at the first nonzero byte, so a memory left entirely zero
  // fails.
  for (int i = 0; i < 320 * 240 * 3 && !painted; ++i) painted = m.address[i] != 0;
  EXPECT_TRUE(painted);
}

}  // namespace
}  // namespace vexo_contract
