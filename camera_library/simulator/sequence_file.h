// sequence_file.h - the simulated camera's sequence file (XML): writing a
// sequence and reading one back with complete validation.
//
// Format (version 1):
//   <vexo_sequence format="1" model="UI-1240SE-C">
//     <start_set>0</start_set>
//     <features exposure="1" gain="0" aoi_offset_x="0" aoi_offset_y="0" flash="0"/>
//     <set number="0">
//       <exposure ms="20"/>
//       <gain master="10" red="0" green="0" blue="0"/>
//       <aoi_offset x="0" y="0"/>
//       <flash mode="0" duration="0" delay="0"/>
//       <path next="1" trigger_source="1"/>
//     </set>
//     ...
//   </vexo_sequence>
// A <set> carries its values only when they were stored; sets the file does
// not name keep the defaults of a reset sequence.
#pragma once

#include <cstdint>
#include <string>

#include "sequencer_engine.h"

namespace vexo_sim {

constexpr int kSequenceFileFormat = 1;

// Writes `sequence` for camera model `model`, whose paths offer the trigger
// sources of `triggerSourceMask`, to `path` (through a temporary file renamed
// over it, so a failed write leaves an existing file intact). Sets with
// nothing stored and the path of a reset sequence are left out. Returns 0 or
// VEXO_FILE_WRITE_OPEN_ERROR.
int32_t writeSequenceFile(const std::string &path, const std::string &model,
                          int32_t triggerSourceMask, const SequencerSequence &sequence);

// Reads and validates the file at `path` for a camera of model `model` with
// `setCount` sets, the ranges `limits` and the trigger sources of
// `triggerSourceMask`. Only on success is *sequence replaced. Results: 0;
// VEXO_FILE_READ_OPEN_ERROR when the file cannot be read or is not a
// well-formed sequence file; VEXO_INVALID_CAMERA_TYPE when it was made for
// another model; VEXO_INVALID_PARAMETER when a value lies outside the
// camera's ranges or a path names a trigger source the camera does not
// offer. External entities are never expanded.
int32_t readSequenceFile(const std::string &path, const std::string &model, int32_t setCount,
                         const SequencerLimits &limits, int32_t triggerSourceMask,
                         SequencerSequence *sequence);

}  // namespace vexo_sim
