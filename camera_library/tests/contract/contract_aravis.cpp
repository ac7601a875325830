// contract_aravis.cpp - the contract suite against the library over Aravis,
// with one of Aravis's fake cameras (VEXO_CONTRACT_CAMERA):
//   gigevision (default): the GigE Vision fake this process serves on
//     127.0.0.1, reached by address; it honours software triggers.
//   fake: the in-process "Fake" interface; it ignores triggers.
// VEXO_ARAVIS_INTERFACES names only that camera's way, so the library never
// runs a discovery on a network interface.
#include <stdlib.h>

#include <cstring>
#include <memory>

#include "contract_support.h"
#include "gv_fake.h"

namespace vexo_contract {
namespace {

class AravisImplementation : public Implementation {
 public:
  AravisImplementation() {
    const char *camera = std::getenv("VEXO_CONTRACT_CAMERA");
    inProcess_ = camera && std::strcmp(camera, "fake") == 0;
  }
  const char *name() const override {
    return inProcess_ ? "aravis (in-process fake)" : "aravis (GigE Vision fake)";
  }
  std::string libraryPath() const override { return VEXO_TEST_ARAVIS_LIBRARY; }
  void setUpProcess() override {
    setenv("VEXO_ARAVIS_INTERFACES", inProcess_ ? "Fake" : vexo_arv_fake::kLoopbackAddress, 1);
    if (!inProcess_) {
      fake_ = std::make_unique<vexo_arv_fake::GvFake>(vexo_arv_fake::GvFake::Options{});
      ASSERT_TRUE(fake_->running());
    }
  }
  // The first camera of each kind: the in-process fake counts as USB, the
  // camera at the first address as Ethernet.
  uint32_t deviceUnderTest() const override { return inProcess_ ? 1 : 1001; }
  bool honoursSoftwareTrigger() const override { return !inProcess_; }
  // The GigE Vision fake is pulled out by stopping it and plugged back by
  // starting a new one, which boots with its power-on state like a camera
  // switched off and on. The in-process fake cannot be taken away.
  bool canPowerCycle(std::string *why) const override {
    if (inProcess_) *why = "Aravis's in-process fake cannot be pulled out and plugged back";
    return !inProcess_;
  }
  void unplugCamera() override { fake_.reset(); }
  void plugCamera() override {
    fake_ = std::make_unique<vexo_arv_fake::GvFake>(vexo_arv_fake::GvFake::Options{});
    ASSERT_TRUE(fake_->running());
  }

 private:
  bool inProcess_ = false;
  std::unique_ptr<vexo_arv_fake::GvFake> fake_;
};

}  // namespace

Implementation &implementation() {
  static AravisImplementation *aravis = new AravisImplementation();  // outlives the tests' threads
  return *aravis;
}

}  // namespace vexo_contract
