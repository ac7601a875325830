// ordinal_table.cpp - the library's one exported entry: the address of an
// operation by its ordinal. Every operation is reached through a wrapper
// that applies the refusal of a removed camera, the injected failures, the
// call trace and the error report (operation_call.h).
#include "operation_call.h"
#include "operations.h"
#include "trace_format.h"

namespace vexo_sim {

namespace {

#define VEXO_SIM_WRAP(ordinal, ret, name, params, args)                                     \
  ret wrapped_##name params {                                                               \
    return invokeOperation(                                                                 \
        Caller::Program, ordinal, #name, cameraOf args,                                     \
        [&] { return TraceFormat<ordinal>::format args; }, [&] { return ops::name args; }); \
  }
VEXO_API_OPERATIONS(VEXO_SIM_WRAP)
#undef VEXO_SIM_WRAP

}  // namespace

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
