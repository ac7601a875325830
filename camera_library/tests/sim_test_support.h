// sim_test_support.h - what the simulator's tests share beyond any camera
// library's test support (camera_test_support.h: waiting, event objects,
// memories, AOI, rings): the library loaded through the programs' own
// loader and a fresh state directory per test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "camera_test_support.h"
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

  const std::string &stateDirectory() const { return stateDirectory_; }

 private:
  std::string stateDirectory_;
};

}  // namespace vexo_test
