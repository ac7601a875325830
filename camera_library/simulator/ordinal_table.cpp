// ordinal_table.cpp - the library's one exported entry: the address of an
// operation by its ordinal. Every operation is reached through a wrapper
// that applies, in this one place, the refusal of a removed camera, the
// injected failures, the call trace and the error report.
#include <cstdio>
#include <string>
#include <type_traits>

#include "operations.h"
#include "simulator.h"
#include "trace_format.h"

namespace vexo_sim {

namespace {

// Set by markValueResult() during one operation on this thread.
thread_local bool t_valueResult = false;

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

template <typename Format, typename Call>
int32_t invokeOperation(int32_t ordinal, const char *name, VEXO_HCAM camera, Format format,
                        Call call) {
  Simulator &sim = Simulator::instance();
  // Formatted before the call: cl_open_camera overwrites its selector.
  std::string line = std::string(name) + "(" + format() + ") = ";
  int32_t result = 0;
  bool valueResult = false;
  sim.trace().waitWhileHeld(ordinal);
  if (camera != 0 && !answersWhileRemoved(ordinal) && sim.removed(camera)) {
    result = VEXO_CAMERA_NOT_PRESENT;
  } else if (!sim.trace().takeFailure(ordinal, &result)) {
    t_valueResult = false;
    result = call();
    valueResult = t_valueResult;
    t_valueResult = false;
  }
  line += std::to_string(result);
  if (result != VEXO_SUCCESS && !valueResult && sim.errorReportFor(camera))
    std::fprintf(stderr, "vexo_api: %s\n", line.c_str());
  sim.trace().append(std::move(line));
  return result;
}

#define VEXO_SIM_WRAP(ordinal, ret, name, params, args)                                   \
  ret wrapped_##name params {                                                             \
    return invokeOperation(                                                               \
        ordinal, #name, cameraOf args, [&] { return TraceFormat<ordinal>::format args; }, \
        [&] { return ops::name args; });                                                  \
  }
VEXO_API_OPERATIONS(VEXO_SIM_WRAP)
#undef VEXO_SIM_WRAP

}  // namespace

void markValueResult() {
  t_valueResult = true;
}

}  // namespace vexo_sim

void *vexo_api_proc_by_ordinal(int ordinal) {
  switch (ordinal) {
#define VEXO_SIM_CASE(number, ret, name, params, args) \
  case number:                                         \
    return reinterpret_cast<void *>(&vexo_sim::wrapped_##name);
    VEXO_API_OPERATIONS(VEXO_SIM_CASE)
#undef VEXO_SIM_CASE
    default:
      return nullptr;
  }
}
