// vexo_sim_control.cpp - the exported test functions (vexo_sim_control.h).
// The library is built with hidden visibility; these are exported.
#pragma GCC visibility push(default)
#include "vexo_sim_control.h"
#pragma GCC visibility pop

#include <cstring>

#include "operations.h"
#include "simulator.h"

// Gives each exported function C linkage, so its symbol name is not mangled.
#define VEXO_SIM_EXPORT extern "C"

using vexo_sim::Simulator;

VEXO_SIM_EXPORT int32_t vexo_sim_reset(const char *config_path) {
  return Simulator::instance().reset(config_path);
}

VEXO_SIM_EXPORT int32_t vexo_sim_unplug(uint32_t device_id) {
  return Simulator::instance().setPlugged(device_id, false);
}

VEXO_SIM_EXPORT int32_t vexo_sim_plug(uint32_t device_id) {
  return Simulator::instance().setPlugged(device_id, true);
}

// The ordinal is checked against the library's table first; an unknown ordinal returns
// VEXO_INVALID_PARAMETER and arms nothing.
VEXO_SIM_EXPORT int32_t vexo_sim_fail_call(int32_t ordinal, int32_t skip, int32_t count,
                                           int32_t result) {
  if (!vexo_api_proc_by_ordinal(ordinal)) return VEXO_INVALID_PARAMETER;
  Simulator::instance().trace().injectFailure(ordinal, skip, count, result);
  return VEXO_SUCCESS;
}

VEXO_SIM_EXPORT int32_t vexo_sim_hold_call(int32_t ordinal, int32_t hold) {
  if (!vexo_api_proc_by_ordinal(ordinal)) return VEXO_INVALID_PARAMETER;
  // Any nonzero hold counts as true.
  Simulator::instance().trace().hold(ordinal, hold != 0);
  return VEXO_SUCCESS;
}

VEXO_SIM_EXPORT int32_t vexo_sim_held_calls(int32_t ordinal) {
  return Simulator::instance().trace().heldCalls(ordinal);
}

VEXO_SIM_EXPORT int32_t vexo_sim_transfer_error(uint32_t device_id) {
  return Simulator::instance().transferError(device_id);
}

VEXO_SIM_EXPORT void vexo_sim_set_driver_version(int32_t version) {
  Simulator::instance().setDriverVersion(version);
}

VEXO_SIM_EXPORT void vexo_sim_trace_clear(void) {
  Simulator::instance().trace().clearLines();
}

// Returns the full trace length whatever was copied, so a caller can pass a null buffer or size 0
// to learn the length and then call again with length + 1.
VEXO_SIM_EXPORT size_t vexo_sim_trace_read(char *buffer, size_t size) {
  const std::string text = Simulator::instance().trace().text();
  if (buffer && size > 0) {
    // Leaves room for the terminator: with a 10-byte trace and size 4, three bytes are copied,
    // buffer[3] is set to '\0', and 10 is returned.
    const size_t copied = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return text.size();
}
