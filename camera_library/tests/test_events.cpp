// test_events.cpp - camera events crossing threads: event objects
// (eventfd) set by the library's threads and waited for by the caller's,
// window messages posted from library threads, and the per-camera and
// all-camera events of unplugging and plugging.
#include <atomic>
#include <mutex>
#include <vector>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

// A window that records the messages posted to it, from any thread.
class RecordingWindow {
 public:
  // window_.context points back at this object. The std::mutex member makes the class neither
  // copyable nor movable, so that pointer stays valid for as long as the object lives.
  RecordingWindow() {
    window_.context = this;
    window_.draw = nullptr;
    // The callback may run on any library thread while the test thread reads the list, so every
    // access to events_ takes the mutex. Only camera messages are kept, and their wparam is stored
    // as the event number; other messages and the lparam are dropped.
    window_.post = [](void *context, uint32_t message, uintptr_t wparam, intptr_t) {
      auto *self = static_cast<RecordingWindow *>(context);
      std::lock_guard<std::mutex> lock(self->mutex_);
      if (message == VEXO_WM_CAMERA_MESSAGE) self->events_.push_back(static_cast<int32_t>(wparam));
    };
  }
  VexoWindow *window() { return &window_; }
  bool received(int32_t event) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t e : events_)
      if (e == event) return true;
    return false;
  }
  // Each match adds one through the bool-to-int conversion, so a repeated message is counted every
  // time it arrives. The test uses this to check that one unplug gave exactly one removal message.
  size_t count(int32_t event) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (int32_t e : events_) n += e == event;
    return n;
  }

 private:
  VexoWindow window_{};
  std::mutex mutex_;  // guards events_
  std::vector<int32_t> events_;
};

class Events : public SimulatorTest {
 protected:
  // The event fd is registered first and enabled second. An ASSERT failing here returns only from
  // this helper, and the calling test goes on.
  void watch(VEXO_HCAM camera, const EventObject &event, int32_t which) {
    ASSERT_EQ(cl_init_event(camera, event.fd(), which), VEXO_SUCCESS);
    ASSERT_EQ(cl_enable_event(camera, which), VEXO_SUCCESS);
  }
};

TEST_F(Events, UnplugAndPlugSignalEventObjectsOnAnotherThread) {
  const VEXO_HCAM camera = openDevice(1);
  EventObject removed, reconnected, anyRemoved, anyArrived;
  watch(camera, removed, VEXO_EVENT_REMOVE);
  watch(camera, reconnected, VEXO_EVENT_DEVICE_RECONNECTED);
  // Handle 0 registers the removal and arrival events for all cameras rather than for one camera.
  watch(0, anyRemoved, VEXO_EVENT_REMOVAL);
  watch(0, anyArrived, VEXO_EVENT_NEW_DEVICE);

  // The unplug runs on another thread, so the signal must cross threads to reach the waits below.
  std::thread puller([] { control().unplug(1); });
  EXPECT_TRUE(waitSignalled(removed.fd()));
  EXPECT_TRUE(waitSignalled(anyRemoved.fd()));
  puller.join();
  // A zero timeout only polls. An unplug must not also signal the reconnect event.
  EXPECT_FALSE(waitSignalled(reconnected.fd(), 0));
  int32_t count = 0;
  ASSERT_EQ(cl_get_number_of_cameras(&count), VEXO_SUCCESS);
  // After camera 1 is unplugged, the library reports two cameras.
  EXPECT_EQ(count, 2);

  std::thread plugger([] { control().plug(1); });
  EXPECT_TRUE(waitSignalled(reconnected.fd()));
  EXPECT_TRUE(waitSignalled(anyArrived.fd()));
  plugger.join();
  EXPECT_FALSE(waitSignalled(removed.fd(), 0));
}

TEST_F(Events, DisabledOrUnregisteredEventsStaySilent) {
  const VEXO_HCAM camera = openDevice(1);
  EventObject removed, other;
  watch(camera, removed, VEXO_EVENT_REMOVE);
  ASSERT_EQ(cl_disable_event(camera, VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  // Another camera's removal does not concern this one either.
  const VEXO_HCAM second = openDevice(2);
  watch(second, other, VEXO_EVENT_REMOVE);
  ASSERT_EQ(control().unplug(1), VEXO_SUCCESS);
  // The 100 ms wait gives a disabled event time to fire wrongly. After that, polling the second
  // camera's event with zero is enough.
  EXPECT_FALSE(waitSignalled(removed.fd(), 100));
  EXPECT_FALSE(waitSignalled(other.fd(), 0));
  ASSERT_EQ(cl_exit_event(camera, VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  // Once the registration is removed, a second removal of it is refused as an invalid parameter.
  EXPECT_EQ(cl_exit_event(camera, VEXO_EVENT_REMOVE), VEXO_INVALID_PARAMETER);
}

TEST_F(Events, FrameEventSignalsEachCapturedFrame) {
  const VEXO_HCAM camera = openDevice(1);
  setAoi(camera, 320, 240);
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  EventObject frame;
  watch(camera, frame, VEXO_EVENT_FRAME);
  // Nothing here waits for the capture, so only the frame event shows that the frame arrived.
  ASSERT_EQ(cl_capture_frame(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  EXPECT_TRUE(waitSignalled(frame.fd()));
}

TEST_F(Events, WindowMessagesArriveForEveryRegisteredEvent) {
  RecordingWindow window;
  VEXO_HCAM camera = 0;
  ASSERT_EQ(cl_open_camera(&camera, window.window()), VEXO_SUCCESS);
  setAoi(camera, 320, 240);
  for (int32_t which : {VEXO_MESSAGE_FRAME, VEXO_MESSAGE_TRANSFER_FAILED,
                        VEXO_MESSAGE_DEVICE_REMOVED, VEXO_MESSAGE_DEVICE_RECONNECTED})
    ASSERT_EQ(cl_enable_message(camera, which, window.window()), VEXO_SUCCESS);
  Memory m = allocate(camera, 320, 240, 24);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);

  ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  EXPECT_TRUE(waitUntil([&] { return window.received(VEXO_MESSAGE_FRAME); }));
  ASSERT_EQ(control().transferError(1), VEXO_SUCCESS);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_TRANSFER_ERROR);
  EXPECT_TRUE(waitUntil([&] { return window.received(VEXO_MESSAGE_TRANSFER_FAILED); }));
  ASSERT_EQ(control().unplug(1), VEXO_SUCCESS);
  EXPECT_TRUE(waitUntil([&] { return window.received(VEXO_MESSAGE_DEVICE_REMOVED); }));
  ASSERT_EQ(control().plug(1), VEXO_SUCCESS);
  EXPECT_TRUE(waitUntil([&] { return window.received(VEXO_MESSAGE_DEVICE_RECONNECTED); }));
  // One unplug posts exactly one removal message.
  EXPECT_EQ(window.count(VEXO_MESSAGE_DEVICE_REMOVED), 1u);

  // A null window stops the posting.
  ASSERT_EQ(cl_enable_message(camera, VEXO_MESSAGE_DEVICE_REMOVED, nullptr), VEXO_SUCCESS);
  ASSERT_EQ(control().unplug(1), VEXO_SUCCESS);
  EXPECT_TRUE(waitUntil([&] { return window.count(VEXO_MESSAGE_DEVICE_RECONNECTED) == 1; }));
  // The second unplug adds no removal message, because the null window switched that message off.
  EXPECT_EQ(window.count(VEXO_MESSAGE_DEVICE_REMOVED), 1u);
}

TEST_F(Events, ClosingTheCameraForgetsItsRegistrations) {
  const VEXO_HCAM camera = openDevice(1);
  EventObject removed;
  watch(camera, removed, VEXO_EVENT_REMOVE);
  // Closing the camera drops its event registration, so a later unplug leaves the fd unsignalled
  // through the 100 ms wait.
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  ASSERT_EQ(control().unplug(1), VEXO_SUCCESS);
  EXPECT_FALSE(waitSignalled(removed.fd(), 100));
}

}  // namespace
}  // namespace vexo_test
