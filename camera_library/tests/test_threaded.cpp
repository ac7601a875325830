// test_threaded.cpp - several threads calling the library at once, as the
// programs do (GUI, capture, trigger and event threads): capture, setting
// changes, triggers, drawing, lists, plugging and opening all overlap.
// Run under ThreadSanitizer in CI.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

class Threaded : public SimulatorTest {};

TEST_F(Threaded, CaptureSettingsTriggersAndPluggingOverlap) {
  const VEXO_HCAM camera = openDevice(1);
  setAoi(camera, 256, 192);
  std::vector<Memory> ring;
  for (int i = 0; i < 6; ++i) {
    ring.push_back(allocate(camera, 256, 192, 24));
    ASSERT_EQ(cl_add_buffer(camera, ring.back().address, ring.back().id), VEXO_SUCCESS);
  }
  ASSERT_EQ(cl_init_image_queue(camera, 0), VEXO_SUCCESS);
  double fps = 0;
  ASSERT_EQ(cl_set_frame_rate(camera, 200.0, &fps), VEXO_SUCCESS);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  EventObject frames;
  ASSERT_EQ(cl_init_event(camera, frames.fd(), VEXO_EVENT_FRAME), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_FRAME), VEXO_SUCCESS);

  std::atomic<bool> done{false};
  std::atomic<int> received{0};
  std::vector<std::thread> threads;
  // The capture thread: wait, look, unlock.
  threads.emplace_back([&] {
    while (!done) {
      char *address = nullptr;
      int32_t id = 0;
      if (cl_wait_for_next_image(camera, 20, &address, &id) != VEXO_SUCCESS) continue;
      VexoImageInfo info{};
      cl_get_image_info(camera, id, &info, sizeof(info));
      volatile uint8_t first = static_cast<uint8_t>(address[0]);
      (void)first;
      cl_unlock_buffer(camera, id, address);
      ++received;
    }
  });
  // The GUI thread: settings of every kind, and drawing.
  threads.emplace_back([&] {
    VexoWindow window{nullptr,
                      [](void *, const uint8_t *p, int32_t, int32_t, int32_t, int32_t) {
                        volatile uint8_t b = p[0];
                        (void)b;
                      },
                      nullptr};
    for (int i = 0; i < 300; ++i) {
      double exposure = 1.0 + i % 5;
      cl_exposure(camera, VEXO_EXPOSURE_SET, &exposure, sizeof(exposure));
      cl_hardware_gain(camera, i % 100, -1, -1, -1);
      VexoPoint offset{(i % 8) * 2, (i % 4) * 2};
      cl_aoi(camera, VEXO_AOI_SET_POS, &offset, sizeof(offset));
      cl_color_mode(camera, i % 2 ? VEXO_CM_RGB8_PACKED : VEXO_CM_BGR8_PACKED);
      cl_set_trigger_mode(camera, i % 3 ? VEXO_TRIGGER_OFF : VEXO_TRIGGER_SOFTWARE);
      cl_render_image(camera, ring[i % ring.size()].id, &window, VEXO_RENDER_STRETCH);
      double rate = 0;
      cl_get_frame_rate(camera, &rate);
    }
    cl_set_trigger_mode(camera, VEXO_TRIGGER_OFF);
  });
  // The trigger thread.
  threads.emplace_back([&] {
    while (!done) {
      cl_force_trigger(camera);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Event and list threads, another camera opened and closed, and another
  // camera pulled out and put back.
  threads.emplace_back([&] {
    for (int i = 0; i < 40; ++i) {
      VEXO_HCAM other = VEXO_OPEN_BY_DEVICE_ID | 2;
      if (cl_open_camera(&other, nullptr) == VEXO_SUCCESS) cl_close_camera(other);
      control().unplug(1001);
      control().plug(1001);
      int32_t count = 0;
      cl_get_number_of_cameras(&count);
      VexoCameraListEntry entries[4];
      auto *list = reinterpret_cast<VexoCameraList *>(entries);
      list->count = 3;
      cl_get_camera_list(list);
      control().trace();
    }
  });
  threads[1].join();
  threads[3].join();
  // Frames keep coming once the setting changes are over.
  const int before = received;
  EXPECT_TRUE(waitUntil([&] { return received > before + 3; }));
  EXPECT_TRUE(waitSignalled(frames.fd()));
  done = true;
  threads[0].join();
  threads[2].join();
  ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
  ASSERT_EQ(cl_clear_buffers(camera), VEXO_SUCCESS);
  for (const Memory &m : ring) EXPECT_EQ(cl_free_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
}

// A drawing shows one frame, also while the camera delivers the next one
// into the same memory from its own thread: here the memory holds 32-bit
// B, G, R, 0, the drawing's own layout, and a capture is started in the
// middle of the drawing.
TEST_F(Threaded, DrawingShowsOneFrameWhileTheNextArrives) {
  const VEXO_HCAM camera = openDevice(1);
  setAoi(camera, 256, 192);
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_RGBA8_PACKED), VEXO_SUCCESS);
  const Memory memory = allocate(camera, 256, 192, 32);
  ASSERT_EQ(cl_set_image_mem(camera, memory.address, memory.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  VexoImageInfo first{};
  ASSERT_EQ(cl_get_image_info(camera, memory.id, &first, sizeof(first)), VEXO_SUCCESS);

  struct Context {
    VEXO_HCAM camera;
    std::vector<uint8_t> atStart, atEnd;
    std::thread capture;
    std::atomic<int32_t> captureResult{-1};
  } context{camera, {}, {}, {}, {}};
  VexoWindow window{
      &context,
      [](void *c, const uint8_t *pixels, int32_t width, int32_t height, int32_t pitch, int32_t) {
        auto *self = static_cast<Context *>(c);
        const size_t bytes = size_t(pitch) * size_t(height - 1) + size_t(width) * 4;
        self->atStart.assign(pixels, pixels + bytes);
        self->capture = std::thread(
            [self] { self->captureResult = cl_capture_frame(self->camera, VEXO_WAIT); });
        // Long past the exposure: the next frame is due meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        self->atEnd.assign(pixels, pixels + bytes);
      },
      nullptr};
  ASSERT_EQ(cl_render_image(camera, memory.id, &window, VEXO_RENDER_NORMAL), VEXO_SUCCESS);
  context.capture.join();
  EXPECT_EQ(context.captureResult.load(), VEXO_SUCCESS);
  ASSERT_FALSE(context.atStart.empty());
  EXPECT_TRUE(context.atStart == context.atEnd) << "the drawing changed while it was drawn";
  // The drawing's unused bytes are 0; the memory now holds the next frame
  // (with another frame number in its corner).
  for (size_t i = 3; i < context.atStart.size(); i += 4) ASSERT_EQ(context.atStart[i], 0) << i;
  EXPECT_FALSE(std::equal(context.atStart.begin(), context.atStart.end(),
                          reinterpret_cast<const uint8_t *>(memory.address)));
  VexoImageInfo next{};
  ASSERT_EQ(cl_get_image_info(camera, memory.id, &next, sizeof(next)), VEXO_SUCCESS);
  EXPECT_GT(next.frame_number, first.frame_number);
}

// A capture thread waits with a timeout of two frame periods, which is long
// at a low frame rate; stopping live capture must end its wait at once so
// that the thread can be joined without waiting the timeout out.
TEST_F(Threaded, StoppingLiveEndsAWaitInProgress) {
  const VEXO_HCAM camera = openDevice(1);
  setAoi(camera, 256, 192);
  Memory memory = allocate(camera, 256, 192, 24);
  ASSERT_EQ(cl_add_buffer(camera, memory.address, memory.id), VEXO_SUCCESS);
  cl_unlock_buffer(camera, memory.id, memory.address);
  ASSERT_EQ(cl_init_image_queue(camera, 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_trigger_mode(camera, VEXO_TRIGGER_SOFTWARE),
            VEXO_SUCCESS);  // software trigger: no frame comes
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  std::atomic<bool> waiting{false};
  std::atomic<int32_t> result{-1};
  const auto started = std::chrono::steady_clock::now();
  std::thread waiter([&] {
    char *address = nullptr;
    int32_t id = 0;
    waiting = true;
    result = cl_wait_for_next_image(camera, 60000, &address, &id);
  });
  while (!waiting) std::this_thread::yield();
  // The wait may not have begun yet when a stop comes: stop again until it
  // has ended.
  while (result.load() == -1) {
    ASSERT_EQ(cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP), VEXO_SUCCESS);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  waiter.join();
  EXPECT_EQ(result.load(), VEXO_TIMED_OUT);
  // Far below the 60 s timeout, however slow the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST_F(Threaded, ConcurrentOpensNeverShareACamera) {
  std::vector<std::thread> threads;
  std::mutex mutex;  // guards handles
  std::vector<VEXO_HCAM> handles;
  std::atomic<int> busy{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      VEXO_HCAM camera = VEXO_OPEN_FIRST_FREE;
      const int32_t r = cl_open_camera(&camera, nullptr);
      if (r == VEXO_SUCCESS) {
        std::lock_guard<std::mutex> lock(mutex);
        handles.push_back(camera);
      } else if (r == VEXO_ALL_DEVICES_BUSY) {
        ++busy;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(handles.size(), 3u);
  EXPECT_EQ(busy, 3);
  std::set<uint32_t> serials;
  for (VEXO_HCAM h : handles) {
    VexoCameraInfo info{};
    ASSERT_EQ(cl_get_camera_info(h, &info), VEXO_SUCCESS);
    serials.insert(info.camera_id);
  }
  EXPECT_EQ(serials.size(), 3u);
  // Closing while another thread waits for a frame wakes the waiter.
  const VEXO_HCAM camera = handles.front();
  Memory m = allocate(camera, 64, 64, 24);
  ASSERT_EQ(cl_add_buffer(camera, m.address, m.id), VEXO_SUCCESS);
  ASSERT_EQ(cl_init_image_queue(camera, 0), VEXO_SUCCESS);
  std::thread waiter([camera] {
    char *address = nullptr;
    int32_t id = 0;
    const int32_t r = cl_wait_for_next_image(camera, kPatienceMs * 4, &address, &id);
    EXPECT_TRUE(r == VEXO_INVALID_HANDLE || r == VEXO_TIMED_OUT) << r;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  waiter.join();
}

}  // namespace
}  // namespace vexo_test
