// operation_call.h - one call of a camera operation with everything the
// library applies around it, in one place: the refusal of a removed camera,
// the injected failures, the call trace and the error report.
//
// Programs reach the operations through the ordinal table
// (ordinal_table.cpp); the library itself calls some of them when a camera
// that was pulled out comes back, to write the handle's settings back
// (reconnection.cpp). Both go through invokeOperation, so that the library's
// own writes meet the same rules, refusals and injected failures as a
// program's, and show in the trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "simulator.h"

namespace vexo_sim {

enum class Caller {
  Program,    // a program, through the ordinal table
  Reconnect,  // the library, writing a returned camera's settings back
};

// The trace line of a call made by `caller` starts with this.
inline const char *tracePrefix(Caller caller) {
  return caller == Caller::Reconnect ? "reconnect: " : "";
}

// The camera a call is about, for the error report: its first argument when
// that is a handle.
template <typename First, typename... Rest>
VEXO_HCAM cameraOf(First first, Rest...) {
  if constexpr (std::is_same_v<First, VEXO_HCAM>)
    return first;
  else
    return 0;
}
inline VEXO_HCAM cameraOf() {
  return 0;
}

// The operations a removed camera still answers: releasing the handle and
// its memories, and the events that tell of its return.
constexpr bool answersWhileRemoved(int32_t ordinal) {
  switch (ordinal) {
    case 239:  // cl_close_camera
    case 38:   // cl_free_image_mem
    case 55:   // cl_init_event
    case 56:   // cl_exit_event
    case 57:   // cl_enable_event
    case 58:   // cl_disable_event
    case 217:  // cl_enable_message
      return true;
    default:
      return false;
  }
}

// The value-result flag of the operation running on this thread (see
// markValueResult in operations.h).
void clearValueResult();
bool takeValueResult();

// Runs `call` as operation `ordinal` made by `caller`. A program's call on a
// removed camera is refused; the library's own calls reach a camera that is
// coming back (still refused to programs) and do not wait at a test's hold.
template <typename Format, typename Call>
int32_t invokeOperation(Caller caller, int32_t ordinal, const char *name, VEXO_HCAM camera,
                        Format format, Call call) {
  Simulator &sim = Simulator::instance();
  // Formatted before the call: cl_open_camera overwrites its selector.
  std::string line = std::string(tracePrefix(caller)) + name + "(" + format() + ") = ";
  int32_t result = 0;
  bool valueResult = false;
  const bool byProgram = caller == Caller::Program;
  if (byProgram) sim.trace().waitWhileHeld(ordinal);
  if (byProgram && camera != 0 && !answersWhileRemoved(ordinal) && sim.removed(camera)) {
    result = VEXO_CAMERA_NOT_PRESENT;
  } else if (!sim.trace().takeFailure(ordinal, &result)) {
    clearValueResult();
    result = call();
    valueResult = takeValueResult();
  }
  line += std::to_string(result);
  if (result != VEXO_SUCCESS && !valueResult && sim.errorReportFor(camera))
    std::fprintf(stderr, "vexo_api: %s\n", line.c_str());
  sim.trace().append(std::move(line));
  return result;
}

}  // namespace vexo_sim
