// aravis_test_support.h - what the Aravis library's own tests share: the
// library loaded through the programs' loader with VEXO_ARAVIS_INTERFACES
// naming only the loopback address, and a GigE Vision fake on 127.0.0.1 per
// test.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gv_fake.h"
#include "vexo_api.h"
#include "vexo_api_loader.h"

namespace vexo_arv_test {

constexpr int kPatienceMs = 20000;
constexpr uint32_t kFakeDevice = 1001;  // the first (only) address

inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = kPatienceMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline bool waitSignalled(int fd, int timeoutMs = kPatienceMs) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return false;
  uint64_t count = 0;
  return read(fd, &count, sizeof(count)) == sizeof(count) && count > 0;
}

class EventObject {
 public:
  EventObject() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~EventObject() { close(fd_); }
  EventObject(const EventObject &) = delete;
  EventObject &operator=(const EventObject &) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A window that records the messages posted to it, from any thread.
class RecordingWindow {
 public:
  RecordingWindow() {
    window_.context = this;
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

 private:
  VexoWindow window_{};
  std::mutex mutex_;
  std::vector<int32_t> events_;
};

struct Memory {
  char *address = nullptr;
  int32_t id = 0;
};

// Loads the library once with only the loopback address reachable, and
// serves a fresh fake camera to each test.
class AravisTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("VEXO_ARAVIS_INTERFACES", vexo_arv_fake::kLoopbackAddress, 1);
    static const bool loaded = [] {
      std::string error;
      const bool ok = vexo::loadCameraLibrary(VEXO_TEST_ARAVIS_LIBRARY, &error);
      if (!ok) ADD_FAILURE() << error;
      return ok;
    }();
    ASSERT_TRUE(loaded);
  }

  void SetUp() override { startFake(); }

  void TearDown() override {
    for (VEXO_HCAM h = 1; h <= 254; ++h) cl_close_camera(h);
    fake_.reset();
  }

  virtual vexo_arv_fake::GvFake::Options fakeOptions() const { return {}; }

  void startFake() {
    fake_ = std::make_unique<vexo_arv_fake::GvFake>(fakeOptions());
    ASSERT_TRUE(fake_->running());
  }
  void stopFake() { fake_.reset(); }
  vexo_arv_fake::GvFake &fake() { return *fake_; }

  VEXO_HCAM openFake() {
    VEXO_HCAM camera = static_cast<VEXO_HCAM>(VEXO_OPEN_BY_DEVICE_ID | kFakeDevice);
    EXPECT_EQ(cl_open_camera(&camera, nullptr), VEXO_SUCCESS);
    return camera;
  }

  Memory allocate(VEXO_HCAM camera, int32_t width, int32_t height, int32_t bits) {
    Memory m;
    EXPECT_EQ(cl_alloc_image_mem(camera, width, height, bits, &m.address, &m.id), VEXO_SUCCESS);
    return m;
  }

  // A ring of memories of the current AOI in queue mode.
  std::vector<Memory> buildRing(VEXO_HCAM camera, int count, int32_t bits) {
    VexoAoiRect aoi{};
    EXPECT_EQ(cl_aoi(camera, VEXO_AOI_GET_RECT, &aoi, sizeof(aoi)), VEXO_SUCCESS);
    std::vector<Memory> ring;
    for (int i = 0; i < count; ++i) {
      Memory m = allocate(camera, aoi.width, aoi.height, bits);
      EXPECT_EQ(cl_add_buffer(camera, m.address, m.id), VEXO_SUCCESS);
      ring.push_back(m);
    }
    EXPECT_EQ(cl_init_image_queue(camera, 0), VEXO_SUCCESS);
    return ring;
  }

  // Waits for the next image, reads its information and hands it back.
  int32_t takeOne(VEXO_HCAM camera, uint32_t timeoutMs, VexoImageInfo *info,
                  std::vector<uint8_t> *pixels = nullptr, size_t bytes = 0) {
    char *address = nullptr;
    int32_t id = 0;
    const int32_t r = cl_wait_for_next_image(camera, timeoutMs, &address, &id);
    if (r != VEXO_SUCCESS) return r;
    EXPECT_EQ(cl_get_image_info(camera, id, info, sizeof(*info)), VEXO_SUCCESS);
    if (pixels) pixels->assign(address, address + bytes);
    EXPECT_EQ(cl_unlock_buffer(camera, id, address), VEXO_SUCCESS);
    return r;
  }

 private:
  std::unique_ptr<vexo_arv_fake::GvFake> fake_;
};

inline std::u16string utf16(const std::string &text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace vexo_arv_test
