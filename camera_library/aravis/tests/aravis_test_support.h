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

#include "../../tests/camera_test_support.h"
#include "gv_fake.h"
#include "vexo_api.h"
#include "vexo_api_loader.h"

namespace vexo_arv_test {

constexpr int kPatienceMs = 20000;
constexpr uint32_t kFakeDevice = 1001;  // the first (only) address

using vexo_test::allocate;
using vexo_test::buildRing;
using vexo_test::EventObject;
using vexo_test::Memory;
using vexo_test::setAoi;
using vexo_test::takeOne;
using vexo_test::utf16;
using vexo_test::waitSignalled;
using vexo_test::waitUntil;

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

 private:
  std::unique_ptr<vexo_arv_fake::GvFake> fake_;
};

}  // namespace vexo_arv_test
