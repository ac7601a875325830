// set_follower.cpp - following the sequence by block ids.
#include "set_follower.h"

#include <utility>

namespace vexo_arv {

namespace {
// GigE Vision block ids without the extended mode: 1..65535.
constexpr uint64_t kGvBlockIds = 65535;
// A step count this large is no gap the camera can have run through since
// the last frame arrived: the ids started anew or went back.
constexpr uint64_t kLargestGap = kGvBlockIds / 2;
}  // namespace

void SetFollower::start(int32_t startSet, std::vector<int32_t> nextOf, BlockIds ids) {
  nextOf_ = std::move(nextOf);
  ids_ = ids;
  next_ = startSet;
  known_ = true;
  haveLast_ = false;
}

void SetFollower::restarted() {
  haveLast_ = false;
}

int32_t SetFollower::step(int32_t set) const {
  return set >= 0 && static_cast<size_t>(set) < nextOf_.size() ? nextOf_[static_cast<size_t>(set)]
                                                               : set;
}

uint64_t SetFollower::framesSince(uint64_t blockId) const {
  uint64_t frames = 0;
  if (ids_ == BlockIds::GigEVision && blockId == 0) return 0;  // no block id
  if (ids_ == BlockIds::GigEVision && last_ <= kGvBlockIds && blockId <= kGvBlockIds)
    frames = (blockId + kGvBlockIds - last_) % kGvBlockIds;
  else
    frames = blockId > last_ ? blockId - last_ : 0;
  return frames > kLargestGap ? 0 : frames;
}

int32_t SetFollower::frame(uint64_t blockId) {
  // The first frame after a start is the one the sequence expects: the
  // camera took none while it was stopped.
  const uint64_t frames = haveLast_ ? framesSince(blockId) : 1;
  haveLast_ = true;
  last_ = blockId;
  if (frames == 0) known_ = false;
  if (!known_) return VEXO_SEQUENCER_SET_UNKNOWN;
  for (uint64_t i = 1; i < frames; ++i) next_ = step(next_);  // frames that never arrived
  const int32_t set = next_;
  next_ = step(next_);
  return set;
}

}  // namespace vexo_arv
