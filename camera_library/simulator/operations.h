// operations.h - the simulator's implementations of the camera operations.
//
// They carry the interface's names inside namespace vexo_sim::ops and are
// reached only through the ordinal table (ordinal_table.cpp), which wraps
// every one of them with the call trace, failure injection and error
// report. Nothing here is exported.
#pragma once

#include <cstdint>
#include <cstring>

#include "vexo_api.h"

// The library's exported entry (ordinal_table.cpp).
extern "C" __attribute__((visibility("default"))) void *vexo_api_proc_by_ordinal(int ordinal);

namespace vexo_sim {

// Tells the ordinal table that the current operation returns a value (a
// mode, a gain, a version) rather than a result code, so that a non-zero
// result is not reported as a failure.
void markValueResult();

namespace ops {
#define VEXO_SIM_DECLARE_OPERATION(ordinal, ret, name, params, args) ret name params;
VEXO_API_OPERATIONS(VEXO_SIM_DECLARE_OPERATION)
#undef VEXO_SIM_DECLARE_OPERATION
}  // namespace ops

// Checks the data block of a command function for a value of type T:
// VEXO_NULL_POINTER for no block, VEXO_INVALID_PARAMETER when it is too
// small.
template <typename T>
int32_t checkBlock(const void *data, uint32_t size) {
  if (!data) return VEXO_NULL_POINTER;
  if (size < sizeof(T)) return VEXO_INVALID_PARAMETER;
  return VEXO_SUCCESS;
}

// Reads and writes values in a caller's block without assuming alignment.
template <typename T>
T readBlock(const void *data) {
  T value;
  std::memcpy(&value, data, sizeof(T));
  return value;
}

template <typename T>
void writeBlock(void *data, const T &value) {
  std::memcpy(data, &value, sizeof(T));
}

}  // namespace vexo_sim
