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

#include "../camera_test_support.h"
#include "vexo_api.h"
#include "vexo_api_loader.h"

namespace vexo_contract {

// Generous: the tests must pass on a slow, busy machine.
constexpr int kPatienceMs = vexo_test::kDefaultPatienceMs;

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
  // Pulls the camera under test out and plugs it back: a power cycle. An
  // implementation whose test camera cannot be pulled out returns false
  // with the reason in *why, and the tests that need it skip.
  virtual bool canPowerCycle(std::string *why) const {
    *why = "the test camera cannot be pulled out";
    return false;
  }
  virtual void unplugCamera() {}
  virtual void plugCamera() {}
};

// The implementation this test program was built for.
Implementation &implementation();

// Loads the library once per program (from the first test's SetUp).
void loadOnce();

using vexo_test::allocate;
using vexo_test::buildRing;
using vexo_test::EventObject;
using vexo_test::Memory;
using vexo_test::setAoi;
using vexo_test::takeOne;
using vexo_test::waitSignalled;
using vexo_test::waitUntil;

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
};

}  // namespace vexo_contract
