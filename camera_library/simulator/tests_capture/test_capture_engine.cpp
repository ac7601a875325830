// test_capture_engine.cpp - when the capture engine paints a triggered frame
// and when it publishes it: the painting happens while the exposure runs,
// the frame shows up (info, ready queue, listener) only when the exposure
// has ended, a frame stopped in flight is never delivered, and frames of
// overlapping triggers arrive in order.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "capture_engine.h"

namespace vexo_sim {
namespace {

using Clock = std::chrono::steady_clock;

// What the engine did, seen from the generator and the listener.
struct Record {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Clock::time_point> painted;    // when each painting began
  std::vector<Clock::time_point> published;  // when each frame was told
  std::vector<int32_t> events;

  template <typename Predicate>
  bool waitFor(Predicate predicate) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return predicate(*this); });
  }
};

class RecordingGenerator : public FrameGenerator {
 public:
  explicit RecordingGenerator(Record *record) : record_(record) {}
  void render(const FrameRequest &request, uint8_t *dst) override {
    {
      std::lock_guard<std::mutex> lock(record_->mutex);
      record_->painted.push_back(Clock::now());
    }
    record_->changed.notify_all();
    std::memset(dst, 0xAB, static_cast<size_t>(request.pitch) * request.height);
  }

 private:
  Record *record_;
};

class CaptureEngineTiming : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 64, kHeight = 48;

  void makeEngine(double exposureMs) {
    setup_.request.width = kWidth;
    setup_.request.height = kHeight;
    setup_.request.bitsPerPixel = 32;
    setup_.request.colorMode = VEXO_CM_RGBA8_PACKED;
    setup_.exposureMs = exposureMs;
    setup_.framePeriodMs = 1000.0;
    setup_.triggerMode = VEXO_TRIGGER_SOFTWARE;
    engine_ = std::make_unique<CaptureEngine>([this] { return setup(); },
                                              [this](int32_t event) {
                                                {
                                                  std::lock_guard<std::mutex> lock(record_.mutex);
                                                  record_.published.push_back(Clock::now());
                                                  record_.events.push_back(event);
                                                }
                                                record_.changed.notify_all();
                                              },
                                              std::make_unique<RecordingGenerator>(&record_));
  }

  int32_t allocate(char **address) {
    int32_t id = 0;
    EXPECT_EQ(engine_->allocate(kWidth, kHeight, 32, address, &id), VEXO_SUCCESS);
    return id;
  }

  FrameSetup setup() {
    std::lock_guard<std::mutex> lock(setupMutex_);
    return setup_;
  }
  void setExposure(double ms) {
    std::lock_guard<std::mutex> lock(setupMutex_);
    setup_.exposureMs = ms;
  }

  std::mutex setupMutex_;
  FrameSetup setup_;  // what the camera's settings are, read by the producer
  Record record_;
  std::unique_ptr<CaptureEngine> engine_;
};

// How a frame's exposure is started: by a trigger during live capture, or by
// a single capture.
struct StartCase {
  const char *name;
  bool trigger;
};

class FramePaintedDuringExposure : public CaptureEngineTiming,
                                   public ::testing::WithParamInterface<StartCase> {};

// The camera reads its sensor out by itself: the host's share of a frame
// happens while the exposure runs, not after it. The frame is published only
// when the exposure has ended.
TEST_P(FramePaintedDuringExposure, PaintsAtStartPublishesAtDue) {
  // Long enough that a producer starting late on a busy machine still paints
  // well before the exposure ends.
  const double exposureMs = 1500.0;
  makeEngine(exposureMs);
  char *address = nullptr;
  const int32_t id = allocate(&address);
  ASSERT_EQ(engine_->activate(address, id), VEXO_SUCCESS);
  const Clock::time_point before = Clock::now();
  const Clock::time_point exposureEnd =
      before + std::chrono::microseconds(static_cast<int64_t>(exposureMs * 1000));
  if (GetParam().trigger) {
    ASSERT_EQ(engine_->startLive(VEXO_DONT_WAIT), VEXO_SUCCESS);
    ASSERT_EQ(engine_->forceTrigger(), VEXO_SUCCESS);
  } else {
    ASSERT_EQ(engine_->captureFrame(VEXO_DONT_WAIT), VEXO_SUCCESS);
  }

  ASSERT_TRUE(record_.waitFor([](Record &r) { return !r.painted.empty(); }));
  VexoImageInfo info{};
  const int32_t infoWhilePainted = engine_->imageInfo(id, &info);
  bool publishedWhilePainted = false;
  {
    std::lock_guard<std::mutex> lock(record_.mutex);
    publishedWhilePainted = !record_.published.empty();
    EXPECT_LT(record_.painted.front(), exposureEnd) << "painted after the exposure ended";
  }
  // Only what was seen before the exposure ended tells anything.
  if (Clock::now() < exposureEnd) {
    EXPECT_EQ(infoWhilePainted, VEXO_IMAGE_NOT_PRESENT);
    EXPECT_FALSE(publishedWhilePainted);
  }

  ASSERT_TRUE(record_.waitFor([](Record &r) { return !r.published.empty(); }));
  {
    std::lock_guard<std::mutex> lock(record_.mutex);
    EXPECT_GE(record_.published.front(), exposureEnd) << "published before the exposure ended";
    EXPECT_EQ(record_.events, std::vector<int32_t>{VEXO_EVENT_FRAME});
    EXPECT_EQ(record_.painted.size(), 1u);
  }
  ASSERT_EQ(engine_->imageInfo(id, &info), VEXO_SUCCESS);
  EXPECT_EQ(info.frame_number, 1u);
  EXPECT_EQ(static_cast<uint8_t>(address[0]), 0xAB);
}

INSTANTIATE_TEST_SUITE_P(Starts, FramePaintedDuringExposure,
                         ::testing::Values(StartCase{"Trigger", true},
                                           StartCase{"SingleCapture", false}),
                         [](const auto &p) { return std::string(p.param.name); });

// How a frame in flight is called off.
enum class CallOff { StopLive, PullOut, Close };

class FrameCalledOffInFlight : public CaptureEngineTiming,
                               public ::testing::WithParamInterface<CallOff> {};

// Painted already, but the camera stops, is pulled out or closes before the
// exposure ends: nothing is delivered, and the memory is free at once.
TEST_P(FrameCalledOffInFlight, IsNeverDelivered) {
  makeEngine(60000.0);  // never due within the test
  char *address = nullptr;
  const int32_t id = allocate(&address);
  ASSERT_EQ(engine_->activate(address, id), VEXO_SUCCESS);
  ASSERT_EQ(engine_->startLive(VEXO_DONT_WAIT), VEXO_SUCCESS);
  ASSERT_EQ(engine_->forceTrigger(), VEXO_SUCCESS);
  ASSERT_TRUE(record_.waitFor([](Record &r) { return !r.painted.empty(); }));

  switch (GetParam()) {
    case CallOff::StopLive:
      ASSERT_EQ(engine_->stopLive(), VEXO_SUCCESS);
      break;
    case CallOff::PullOut:
      EXPECT_TRUE(engine_->powerOff());  // it was live
      break;
    case CallOff::Close:
      engine_->shutdown();
      break;
  }
  // The memory is given back: its release does not wait for the due time.
  EXPECT_EQ(engine_->release(address, id), VEXO_SUCCESS);
  std::lock_guard<std::mutex> lock(record_.mutex);
  EXPECT_TRUE(record_.events.empty());
}

INSTANTIATE_TEST_SUITE_P(CallOffs, FrameCalledOffInFlight,
                         ::testing::Values(CallOff::StopLive, CallOff::PullOut, CallOff::Close),
                         [](const auto &p) {
                           switch (p.param) {
                             case CallOff::StopLive:
                               return std::string("StopLive");
                             case CallOff::PullOut:
                               return std::string("PullOut");
                             case CallOff::Close:
                               return std::string("Close");
                           }
                           return std::string();
                         });

// A frame stopped in flight took no frame number: the next one gets it.
TEST_F(CaptureEngineTiming, FrameStoppedInFlightLeavesItsNumber) {
  makeEngine(60000.0);
  char *address = nullptr;
  const int32_t id = allocate(&address);
  ASSERT_EQ(engine_->activate(address, id), VEXO_SUCCESS);
  ASSERT_EQ(engine_->startLive(VEXO_DONT_WAIT), VEXO_SUCCESS);
  ASSERT_EQ(engine_->forceTrigger(), VEXO_SUCCESS);
  ASSERT_TRUE(record_.waitFor([](Record &r) { return r.painted.size() == 1; }));
  ASSERT_EQ(engine_->stopLive(), VEXO_SUCCESS);

  setExposure(1.0);
  ASSERT_EQ(engine_->startLive(VEXO_DONT_WAIT), VEXO_SUCCESS);
  ASSERT_EQ(engine_->forceTrigger(), VEXO_SUCCESS);
  ASSERT_TRUE(record_.waitFor([](Record &r) { return !r.events.empty(); }));
  VexoImageInfo info{};
  ASSERT_EQ(engine_->imageInfo(id, &info), VEXO_SUCCESS);
  EXPECT_EQ(info.frame_number, 1u);
}

// Triggers closer together than the exposure: every frame arrives, in
// trigger order, into the ring in order.
TEST_F(CaptureEngineTiming, OverlappingTriggersArriveInOrder) {
  makeEngine(200.0);
  std::vector<int32_t> ring;
  for (int i = 0; i < 3; ++i) {
    char *address = nullptr;
    ring.push_back(allocate(&address));
    ASSERT_EQ(engine_->addBuffer(address, ring.back()), VEXO_SUCCESS);
  }
  ASSERT_EQ(engine_->initQueue(0), VEXO_SUCCESS);
  ASSERT_EQ(engine_->startLive(VEXO_DONT_WAIT), VEXO_SUCCESS);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(engine_->forceTrigger(), VEXO_SUCCESS);

  uint64_t lastTimestamp = 0;
  for (int i = 0; i < 3; ++i) {
    char *address = nullptr;
    int32_t id = 0;
    ASSERT_EQ(engine_->waitForNextImage(20000, &address, &id), VEXO_SUCCESS);
    EXPECT_EQ(id, ring[i]);
    VexoImageInfo info{};
    ASSERT_EQ(engine_->imageInfo(id, &info), VEXO_SUCCESS);
    EXPECT_EQ(info.frame_number, static_cast<uint64_t>(i + 1));
    EXPECT_GE(info.timestamp_us, lastTimestamp);
    lastTimestamp = info.timestamp_us;
  }
}

}  // namespace
}  // namespace vexo_sim
