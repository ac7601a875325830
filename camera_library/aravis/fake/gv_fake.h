// gv_fake.h - Aravis's GigE Vision fake camera served on 127.0.0.1 for tests
// and for trying the programs without a camera, optionally with the
// sequencer registers of sequencer-registers.xml and the harness that
// switches the sets frame by frame.
//
// The fake answers on the loopback address only: nothing leaves the
// machine. GigE Vision uses one fixed port, so one fake per machine runs at
// a time: the constructor waits for a lock file that other processes
// serving a fake hold too.
#pragma once

#include <arv.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace vexo_arv_fake {

// The address the fake serves on and the value of VEXO_ARAVIS_INTERFACES that
// reaches it.
constexpr const char *kLoopbackAddress = "127.0.0.1";

class GvFake {
 public:
  struct Options {
    std::string serial = "VXF0001";
    bool sequencer = false;  // add the sequencer registers and harness
  };

  explicit GvFake(const Options &options);
  ~GvFake();
  GvFake(const GvFake &) = delete;
  GvFake &operator=(const GvFake &) = delete;

  // False when the fake could not be started (the reason went to stderr).
  bool running() const;
  ArvFakeCamera *fakeCamera() const;

  // Sequencer harness: frames fired so far and the set of the last one.
  int framesFired() const { return framesFired_.load(); }
  int lastSet() const { return lastSet_.load(); }

 private:
  void harness();

  int lockFd_ = -1;
  std::string xmlPath_;
  ArvGvFakeCamera *gvFake_ = nullptr;
  std::thread harness_;
  std::atomic<bool> stop_{false};
  std::atomic<int> framesFired_{0};
  std::atomic<int> lastSet_{-1};
};

// Builds the GenICam description of the sequencer fake: the stock fake
// camera's description with the nodes of `fragmentPath` added and the
// software trigger routed through the harness. Empty on failure.
std::string sequencerFakeDescription(const std::string &fragmentPath);

}  // namespace vexo_arv_fake
