// set_follower.h - the sequencer set of each frame for cameras that send no
// chunk data: the library follows the sequence itself, from the start set
// along the stored paths, one step per frame the camera took. The frames
// the camera took are counted by their block ids, not by the buffers that
// arrive: a frame the stream had no buffer for, or lost on the way, still
// moved the camera's sequence on. Where the block ids cannot tell how many
// frames went by, the set is unknown from then on and said so, rather than
// guessed.
#pragma once

#include <cstdint>
#include <vector>

#include "vexo_api.h"

namespace vexo_arv {

class SetFollower {
 public:
  // How a transport numbers its blocks: GigE Vision 1..65535, wrapping to
  // 1 (0 is no block id), or 64-bit extended ids counting up; USB3 Vision
  // and the in-process fake count up in 64 bits.
  enum class BlockIds { GigEVision, Counting };

  // The sequence starts: the next frame is taken with `startSet`; after a
  // frame of set s comes one of nextOf[s].
  void start(int32_t startSet, std::vector<int32_t> nextOf, BlockIds ids);
  // The camera starts sending again after the library stopped it: block
  // ids may begin anew, and the camera took no frame while it was stopped.
  void restarted();
  // The set of a complete frame with this block id (VEXO_SEQUENCER_SET_UNKNOWN
  // when it cannot be known), moving on by every frame the camera took
  // since the last one.
  int32_t frame(uint64_t blockId);

 private:
  // Frames the camera took from the block `last_` to `blockId`; 0 when the
  // ids cannot tell (the same id, or one that goes back).
  uint64_t framesSince(uint64_t blockId) const;
  int32_t step(int32_t set) const;

  std::vector<int32_t> nextOf_;
  BlockIds ids_ = BlockIds::GigEVision;
  int32_t next_ = 0;       // the set of the frame after `last_`
  bool known_ = true;      // false once a gap could not be measured
  bool haveLast_ = false;  // `last_` holds the block id of the last frame
  uint64_t last_ = 0;
};

}  // namespace vexo_arv
