// test_aravis_set_follower.cpp - the set of each frame for cameras without
// chunk data, followed by block ids: frames that never arrived still move
// the sequence on, GigE Vision's 16-bit ids wrap past 0, and a gap the ids
// cannot measure makes the set unknown rather than guessed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "set_follower.h"

namespace {

using vexo_arv::SetFollower;
// The set frame() returns when it cannot follow the sequence; once a row expects it, later frames
// of that row also expect it until a restart.
constexpr int32_t kUnknown = VEXO_SEQUENCER_SET_UNKNOWN;

// One arrival: a complete frame with its block id, or the camera started
// again by the library (restart).
struct Arrival {
  // When restart is true, blockId and expectedSet are ignored and the test calls
  // follower.restarted() instead of frame().
  bool restart;
  uint64_t blockId;
  int32_t expectedSet;
};
Arrival frame(uint64_t id, int32_t set) {
  return {false, id, set};
}
Arrival restart() {
  return {true, 0, 0};
}

// One parameterised row; name becomes the test's name suffix, so it must be unique and made of
// characters gtest accepts.
struct FollowedRun {
  const char *name;
  SetFollower::BlockIds ids;
  int32_t startSet;
  // Indexed by set, giving the set that follows it; the arrivals' expected sets are worked out by
  // stepping through this table once per block id advanced.
  std::vector<int32_t> nextOf;
  std::vector<Arrival> arrivals;
};

class SetFollowing : public ::testing::TestWithParam<FollowedRun> {};

TEST_P(SetFollowing, GivesEachFrameTheSetTheCameraTookItWith) {
  const FollowedRun &run = GetParam();
  SetFollower follower;
  // start() comes before any frame() or restarted() call, so the follower has the first set, the
  // table and the id kind before the first arrival.
  follower.start(run.startSet, run.nextOf, run.ids);
  for (size_t i = 0; i < run.arrivals.size(); ++i) {
    const Arrival &a = run.arrivals[i];
    if (a.restart) {
      follower.restarted();
      continue;
    }
    // The message gives the arrival index and block id, so a failing row points to the exact
    // frame.
    EXPECT_EQ(follower.frame(a.blockId), a.expectedSet)
        << "arrival " << i << ", block " << a.blockId;
  }
}

// Lost frames: 7 is set 0, 9 is two steps on (0->1->2) so 2, 13 is four steps on (2->0->1->2->0)
// so 0. Wrapping: 65535 to 1 is one step (2->0), so the GigE Vision ids skip 0.
const std::vector<int32_t> kRingOfThree = {1, 2, 0};  // 0 -> 1 -> 2 -> 0
// With id 1 at set 0, id 5 is four steps on: 0->1, then 1 stays, giving 1 and 1 again for id 6.
const std::vector<int32_t> kTwoThenStay = {1, 1};     // 0 -> 1, 1 stays

// After the restart, id 1 gives set 2, one step on from the set of block 501. Counting ids start
// at 0: 0 gives 2, 1 gives 0, 4 is three steps on (0->1->2->0), and a jump from 4 to 70000 gives
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Runs, SetFollowing,
    ::testing::Values(FollowedRun{"EveryFrameArrives",
                                  SetFollower::BlockIds::GigEVision,
                                  0,
                                  kRingOfThree,
                                  {frame(7, 0), frame(8, 1), frame(9, 2), frame(10, 0)}},
                      FollowedRun{"FramesLostOnTheWayStillCount",
                                  SetFollower::BlockIds::GigEVision,
                                  0,
                                  kRingOfThree,
                                  {frame(7, 0), frame(9, 2), frame(13, 0), frame(14, 1)}},
                      FollowedRun{"IdsWrapPastZero",
                                  SetFollower::BlockIds::GigEVision,
                                  1,
                                  kRingOfThree,
                                  {frame(65534, 1), frame(65535, 2), frame(1, 0), frame(3, 2)}},
                      FollowedRun{"APathThatStaysStays",
                                  SetFollower::BlockIds::GigEVision,
                                  0,
                                  kTwoThenStay,
                                  {frame(1, 0), frame(5, 1), frame(6, 1)}},
                      FollowedRun{"IdsThatGoBackMakeTheSetUnknown",
                                  SetFollower::BlockIds::GigEVision,
                                  0,
                                  kRingOfThree,
                                  {frame(20, 0), frame(21, 1), frame(15, kUnknown),
                                   frame(16, kUnknown), frame(17, kUnknown)}},
                      FollowedRun{"AFrameWithoutBlockIdMakesTheSetUnknown",
                                  SetFollower::BlockIds::GigEVision,
                                  0,
                                  kRingOfThree,
                                  {frame(4, 0), frame(0, kUnknown), frame(5, kUnknown)}},
                      FollowedRun{
                          "ARestartBeginsTheIdsAnew",
                          SetFollower::BlockIds::GigEVision,
                          0,
                          kRingOfThree,
                          {frame(500, 0), frame(501, 1), restart(), frame(1, 2), frame(2, 0)}},
                      FollowedRun{"CountingIdsStartAtZero",
                                  SetFollower::BlockIds::Counting,
                                  2,
                                  kRingOfThree,
                                  {frame(0, 2), frame(1, 0), frame(4, 0), frame(70000, kUnknown)}}),
    [](const ::testing::TestParamInfo<FollowedRun> &row) { return std::string(row.param.name); });

}  // namespace
