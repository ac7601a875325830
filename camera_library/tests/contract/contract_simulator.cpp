// contract_simulator.cpp - the contract suite against the simulator: each
// test gets its own state directory and the built-in cameras; the colour
// USB camera (device 1) is tested.
#include <stdlib.h>

#include <filesystem>

#include "contract_support.h"
#include "vexo_sim_control_loader.h"

namespace vexo_contract {
namespace {

// Runs the contract suite against the simulator library; each test starts from a fresh temporary
// state directory, which tearDownTest removes again.
class SimulatorImplementation : public Implementation {
 public:
  const char *name() const override { return "simulator"; }
  std::string libraryPath() const override { return VEXO_TEST_LIBRARY; }
  void setUpTest() override {
    // The control object is made on the first test and then kept, because implementation() hands
    // out one static instance for the whole program.
    if (!control_) control_ = std::make_unique<vexo_sim::VexoSimControl>(VEXO_TEST_LIBRARY);
    ASSERT_TRUE(control_->valid()) << "the simulator's test functions are missing";
    // mkdtemp replaces the six X's in place, so the array must be writable; the resulting path is
    // both kept for removal and exported as VEXO_SIM_STATE.
    char pattern[] = "/tmp/vexo-contract-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    stateDirectory_ = pattern;
    setenv("VEXO_SIM_STATE", pattern, 1);
    // With VEXO_SIM_CONFIG unset and no path given, the reset brings back the built-in cameras the
    // suite expects.
    unsetenv("VEXO_SIM_CONFIG");
    ASSERT_EQ(control_->reset(nullptr), VEXO_SUCCESS);
  }
  void tearDownTest() override {
    // The error_code overload of remove_all does not throw, so a directory that is already gone
    // does not break teardown.
    control_->reset(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(stateDirectory_, ignored);
  }
  uint32_t deviceUnderTest() const override { return 1; }
  bool honoursSoftwareTrigger() const override { return true; }
  // Always true, so *why is never written and the power-cycle tests run here.
  bool canPowerCycle(std::string *) const override { return true; }
  void unplugCamera() override { ASSERT_EQ(control_->unplug(deviceUnderTest()), VEXO_SUCCESS); }
  void plugCamera() override { ASSERT_EQ(control_->plug(deviceUnderTest()), VEXO_SUCCESS); }

 private:
  std::unique_ptr<vexo_sim::VexoSimControl> control_;
  std::string stateDirectory_;
};

}  // namespace

// The function-local static is built on the first call.
Implementation &implementation() {
  static SimulatorImplementation simulator;
  return simulator;
}

}  // namespace vexo_contract
