// contract_support.h - the contract suite: tests of the camera library's
// interface that hold for every implementation of vexo_api.h. The same
// sources are built once per implementation; each build links one
// Implementation (contract_simulator.cpp, contract_aravis.cpp) that loads
// its library, provides a camera to test and says what that camera can do.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "vexo_api.h"
#include "vexo_api_loader.h"

namespace vexo_contract {

// Generous: the tests must pass on a slow, busy machine.
constexpr int kPatienceMs = 15000;

// What differs between implementations.
class Implementation {
 public:
  virtual ~Implementation() = default;
  // Name shown in the test output.
  virtual const char *name() const = 0;
  // Called once before the library is loaded (environment, fake cameras).
  virtual void setUpProcess() {}
  virtual std::string libraryPath() const = 0;
  // Per test: a clean world before, everything closed after.
  virtual void setUpTest() {}
  virtual void tearDownTest() {}
  // Device id of the colour camera the tests open.
  virtual uint32_t deviceUnderTest() const = 0;
  // True when the camera sends one frame per software trigger and none
  // without (the in-process fake of Aravis sends frames regardless).
  virtual bool honoursSoftwareTrigger() const = 0;
};

// The implementation this test program was built for.
Implementation &implementation();

// Loads the library once per program (from the first test's SetUp).
void loadOnce();

// Waits until `done` holds, looking every few milliseconds.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = kPatienceMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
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

// True when the event object was signalled within the timeout; resets it.
inline bool waitSignalled(int fd, int timeoutMs = kPatienceMs) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return false;
  uint64_t count = 0;
  return read(fd, &count, sizeof(count)) == sizeof(count) && count > 0;
}

struct Memory {
  char *address = nullptr;
  int32_t id = 0;
};

class ContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loadOnce();
    implementation().setUpTest();
  }
  void TearDown() override {
    for (VEXO_HCAM h = 1; h <= 254; ++h) cl_close_camera(h);
    implementation().tearDownTest();
  }

  // Opens the camera under test and fails the test when it cannot.
  VEXO_HCAM openCamera() {
    VEXO_HCAM camera =
        static_cast<VEXO_HCAM>(VEXO_OPEN_BY_DEVICE_ID | implementation().deviceUnderTest());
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
};

}  // namespace vexo_contract
