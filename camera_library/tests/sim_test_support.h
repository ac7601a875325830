// sim_test_support.h - what the simulator's tests share: the library loaded
// through the programs' own loader, a fresh state directory per test, and
// small waiting helpers that never assert on wall-clock time.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "vexo_api.h"
#include "vexo_api_loader.h"
#include "vexo_sim_control_loader.h"

namespace vexo_test {

// Generous: the tests must pass on a slow, busy machine.
constexpr int kPatienceMs = 15000;

// The simulator library built with the tests.
inline const char *simulatorPath() {
  return VEXO_TEST_LIBRARY;
}

// The simulator's test functions, bound once per test program after the
// library was loaded through vexo::loadCameraLibrary.
inline vexo_sim::VexoSimControl &control() {
  static vexo_sim::VexoSimControl *bound = [] {
    std::string error;
    if (!vexo::loadCameraLibrary(simulatorPath(), &error)) {
      ADD_FAILURE() << error;
    }
    return new vexo_sim::VexoSimControl(simulatorPath());
  }();
  return *bound;
}

// Waits until `done` holds, looking every few milliseconds.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = kPatienceMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// True when the event object was signalled within the timeout; resets it.
inline bool waitSignalled(int fd, int timeoutMs = kPatienceMs) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return false;
  uint64_t count = 0;
  return read(fd, &count, sizeof(count)) == sizeof(count) && count > 0;
}

// An eventfd event object, as the programs create one.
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

// An image memory of the library.
struct Memory {
  char *address = nullptr;
  int32_t id = 0;
};

// Each test gets its own state directory and a simulator reset to the
// default cameras; everything it opened is closed afterwards.
class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(control().valid()) << "the simulator's test functions are missing";
    char pattern[] = "/tmp/vexo-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    stateDirectory_ = pattern;
    setenv("VEXO_SIM_STATE", stateDirectory_.c_str(), 1);
    unsetenv("VEXO_SIM_CONFIG");
    ASSERT_EQ(control().reset(nullptr), VEXO_SUCCESS);
  }

  void TearDown() override {
    control().reset(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(stateDirectory_, ignored);
  }

  // Opens a camera by device id and fails the test when it cannot.
  VEXO_HCAM openDevice(uint32_t deviceId) {
    VEXO_HCAM camera = static_cast<VEXO_HCAM>(VEXO_OPEN_BY_DEVICE_ID | deviceId);
    EXPECT_EQ(cl_open_camera(&camera, nullptr), VEXO_SUCCESS);
    return camera;
  }

  Memory allocate(VEXO_HCAM camera, int32_t width, int32_t height, int32_t bitsPerPixel) {
    Memory m;
    EXPECT_EQ(cl_alloc_image_mem(camera, width, height, bitsPerPixel, &m.address, &m.id),
              VEXO_SUCCESS);
    return m;
  }

  // Sets an AOI of width x height at (0, 0).
  void setAoi(VEXO_HCAM camera, int32_t width, int32_t height) {
    VexoAoiRect rect{0, 0, width, height};
    ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  }

  const std::string &stateDirectory() const { return stateDirectory_; }

 private:
  std::string stateDirectory_;
};

// A UTF-16 copy of an 8-bit path, zero-terminated, as the programs pass it.
inline std::u16string utf16(const std::string &text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace vexo_test
