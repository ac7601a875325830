// test_capture.cpp - what the simulator's capture adds to the contract suite
// (contract/contract_capture.cpp): one frame per trigger in the hardware
// trigger modes, frame numbers counted from 1, and the capture results of
// an unplugged camera and of a transfer error, and a started frame waited for
// beyond the capture timeout.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

class Capture : public SimulatorTest {
 protected:
  // A ring of `count` memories of the current AOI size in queue mode, as
  // the sequencer editor builds it.
  std::vector<Memory> buildRing(VEXO_HCAM camera, int count) {
    VexoAoiRect aoi{};
    EXPECT_EQ(cl_aoi(camera, VEXO_AOI_GET_RECT, &aoi, sizeof(aoi)), VEXO_SUCCESS);
    std::vector<Memory> ring;
    for (int i = 0; i < count; ++i) {
      Memory m = allocate(camera, aoi.width, aoi.height, 24);
      EXPECT_EQ(cl_add_buffer(camera, m.address, m.id), VEXO_SUCCESS);
      cl_unlock_buffer(camera, m.id, m.address);
      ring.push_back(m);
    }
    EXPECT_EQ(cl_init_image_queue(camera, 0), VEXO_SUCCESS);
    return ring;
  }

  // Takes the next filled buffer and returns it to the ring; the result of
  // the wait.
  int32_t takeOne(VEXO_HCAM camera, uint32_t timeoutMs, VexoImageInfo *info = nullptr) {
    char *address = nullptr;
    int32_t id = 0;
    const int32_t r = cl_wait_for_next_image(camera, timeoutMs, &address, &id);
    if (r == VEXO_SUCCESS) {
      if (info) {
        EXPECT_EQ(cl_get_image_info(camera, id, info, sizeof(*info)), VEXO_SUCCESS);
      }
      EXPECT_EQ(cl_unlock_buffer(camera, id, address), VEXO_SUCCESS);
    }
    return r;
  }

  VEXO_HCAM smallCamera() {
    const VEXO_HCAM camera = openDevice(1);
    setAoi(camera, 320, 240);
    return camera;
  }
};

struct TriggerCase {
  const char *name;
  int32_t mode;
};

class TriggerMode : public Capture, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerMode, OneFramePerTriggerWhileLive) {
  const VEXO_HCAM camera = smallCamera();
  buildRing(camera, 8);
  ASSERT_EQ(cl_set_trigger_mode(camera, GetParam().mode), VEXO_SUCCESS);
  EXPECT_EQ(cl_set_trigger_mode(camera, VEXO_GET_CURRENT), GetParam().mode);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  EXPECT_EQ(takeOne(camera, 300), VEXO_TIMED_OUT) << "a frame came without a trigger";
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(cl_force_trigger(camera), VEXO_SUCCESS);
    VexoImageInfo info{};
    ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS);
    EXPECT_EQ(info.trigger_mode, GetParam().mode);
    EXPECT_EQ(takeOne(camera, 100), VEXO_TIMED_OUT) << "more than one frame for one trigger";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TriggerMode,
                         ::testing::Values(TriggerCase{"hardware_falling", VEXO_TRIGGER_HI_LO}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(Capture, SingleCaptureWaitsForItsFrame) {
  const VEXO_HCAM camera = smallCamera();
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  for (uint64_t expected = 1; expected <= 3; ++expected) {
    ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
    VexoImageInfo info{};
    ASSERT_EQ(cl_get_image_info(camera, m.id, &info, sizeof(info)), VEXO_SUCCESS);
    EXPECT_EQ(info.frame_number, expected);
  }
  bool painted = false;
  for (int i = 0; i < 320 * 240 * 3 && !painted; ++i) painted = m.address[i] != 0;
  EXPECT_TRUE(painted);
}

TEST_F(Capture, HardwareTriggeredCaptureWaitsForTheTrigger) {
  const VEXO_HCAM camera = smallCamera();
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_LO_HI), VEXO_SUCCESS);
  std::thread trigger([camera] {
    // The capture below is armed by then or soon; retry until it is.
    waitUntil([camera] { return cl_force_trigger(camera) == VEXO_SUCCESS; });
  });
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  trigger.join();
  VexoImageInfo info{};
  EXPECT_EQ(cl_get_image_info(camera, m.id, &info, sizeof(info)), VEXO_SUCCESS);
}

// A single capture whose frame has started is waited for until the frame
// is published, however long its read-out takes on the host (a busy or
// sanitized machine paints slowly): the timeout bounds only the wait for
// the frame to start. Here the frame's memory is drawn in place for longer
// than the capture timeout, which holds the frame back.
TEST_F(Capture, StartedFrameIsWaitedForBeyondTheCaptureTimeout) {
  const VEXO_HCAM camera = smallCamera();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_RGBA8_PACKED), VEXO_SUCCESS);
  Memory m = allocate(camera, 320, 240, 32);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);  // drawn in place from now on

  struct Drawer {
    std::atomic<bool> drawing{false};
    std::atomic<bool> released{false};
  } drawer;
  VexoWindow window{};
  window.context = &drawer;
  window.draw = [](void *context, const uint8_t *, int32_t, int32_t, int32_t, int32_t) {
    auto *d = static_cast<Drawer *>(context);
    d->drawing = true;
    // Longer than the simulator's shortest capture timeout (4 s).
    std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    d->released = true;
  };
  std::thread render(
      [&] { EXPECT_EQ(cl_render_image(camera, m.id, &window, VEXO_RENDER_NORMAL), VEXO_SUCCESS); });
  ASSERT_TRUE(waitUntil([&] { return drawer.drawing.load(); }));
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  EXPECT_TRUE(drawer.released.load());  // the frame came after the drawing
  render.join();
  VexoImageInfo info{};
  ASSERT_EQ(cl_get_image_info(camera, m.id, &info, sizeof(info)), VEXO_SUCCESS);
  EXPECT_EQ(info.frame_number, 2u);
}

TEST_F(Capture, UnpluggedCameraCannotCapture) {
  const VEXO_HCAM camera = smallCamera();
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(control().unplug(1), VEXO_SUCCESS);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_CAMERA_NOT_PRESENT);
  ASSERT_EQ(control().plug(1), VEXO_SUCCESS);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
}

TEST_F(Capture, TransferErrorLosesOneFrame) {
  const VEXO_HCAM camera = smallCamera();
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(control().transferError(1), VEXO_SUCCESS);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_TRANSFER_ERROR);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
}

}  // namespace
}  // namespace vexo_test
