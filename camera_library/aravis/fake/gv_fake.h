// gv_fake.h - Aravis's GigE Vision fake camera served on 127.0.0.1 for tests
// and for trying the programs without a camera, made as strict as the
// cameras it stands for (camera-features.xml and a harness thread that plays
// the camera's firmware), optionally with the sequencer registers of
// sequencer-registers.xml.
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
  // Every behaviour of a real camera is on by default; a test switches one
  // off only to show what the library does without it.
  struct Options {
    std::string serial = "VXF0001";
    bool sequencer = false;  // add the sequencer registers
    // TriggerSelector/Source/Activation writes refused while TriggerMode is On.
    bool lockTriggerWhileOn = true;
    // Width, Height and PixelFormat writes refused while acquisition runs.
    bool lockFormatWhileAcquiring = true;
    // ExposureAuto, GainAuto, BalanceWhiteAuto boot at Continuous and
    // override exposure and gain while on.
    bool autoFeaturesBootOn = true;
    // With the sequencer: it boots running (SequencerMode On), which locks
    // SequencerConfigurationMode.
    bool sequencerBootsRunning = true;
    // With the sequencer: SequencerSetActive moves on when a frame ends (it
    // names the set of the next frame); false: when the next trigger comes.
    bool setActiveAdvancesAtFrameEnd = true;
    // With the sequencer: the SequencerTriggerSource entries it offers
    // (VEXO_SEQ_TRIGGER_MASK_* bits: FrameEnd 1, FrameStart 2, ExposureEnd 4).
    int sequencerTriggerSources = 7;
    // Input lines Line1..Line4 (no Line0), as some makers count them.
    bool linesFromOne = false;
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
  // Writes the camera refused because their feature was locked.
  int refusedWrites() const { return refusedWrites_.load(); }
  // Times the trigger mode went off while the camera acquired: a camera
  // runs free then, and a frame it starts arrives as if triggered.
  int triggerOffWhileAcquiring() const { return triggerOffWhileAcquiring_.load(); }

  // From now on every frame carries a running number (1, 2, ...) in its
  // first eight bytes instead of the picture, so that a reader sees each
  // frame lost on the way as a gap; framesSent() counts the frames sent.
  void stampFrameNumbers();
  uint64_t framesSent() const { return framesSent_.load(); }

  // A register of the camera as the camera sees it.
  uint32_t registerValue(uint32_t address) const;
  void setRegister(uint32_t address, uint32_t value);

  // Register addresses tests look at.
  static constexpr uint32_t kTriggerModeRegister = 0x300;
  static constexpr uint32_t kTriggerSourceRegister = 0x304;
  static constexpr uint32_t kTriggerActivationRegister = 0x308;
  static constexpr uint32_t kExposureRegister = 0x120;
  static constexpr uint32_t kGainRegister = 0x110;
  static constexpr uint32_t kGainAutoRegister = 0x114;
  static constexpr uint32_t kExposureAutoRegister = 0x8700;
  static constexpr uint32_t kBalanceWhiteAutoRegister = 0x8704;
  static constexpr uint32_t kSequencerModeRegister = 0x8000;
  // 1: the camera refuses AcquisitionStart.
  static constexpr uint32_t kAcquisitionStartLockRegister = 0x8720;
  static constexpr uint32_t kSequencerConfigurationRegister = 0x8004;
  // The exposure and gain the automatic features settle on.
  static constexpr uint32_t kAutoExposureUs = 33333;
  static constexpr uint32_t kAutoGain = 7;

 private:
  void harness();

  Options options_;
  int lockFd_ = -1;
  std::string xmlPath_;
  ArvGvFakeCamera *gvFake_ = nullptr;
  std::thread harness_;
  std::atomic<bool> stop_{false};
  std::atomic<int> framesFired_{0};
  std::atomic<int> lastSet_{-1};
  std::atomic<int> refusedWrites_{0};
  std::atomic<int> triggerOffWhileAcquiring_{0};
  std::atomic<uint64_t> framesSent_{0};
};

// Builds the GenICam description of the fake: the stock fake camera's
// description with the nodes of camera-features.xml (and, with the
// sequencer, sequencer-registers.xml) added, the locks the options ask for,
// and the software trigger routed through the harness. Empty on failure.
std::string fakeDescription(const GvFake::Options &options);

}  // namespace vexo_arv_fake
