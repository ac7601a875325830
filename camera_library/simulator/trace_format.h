// trace_format.h - the key arguments of each camera operation as the call
// trace shows them: "name(key arguments) = result".
//
// By default every integer and floating-point argument is shown in order
// (integers in decimal, doubles with %g) and pointers are left out. The
// operations whose pointers carry the point of the call get their own
// formatter (TraceFormat specialisations): the open selector, the input
// block of a setting command, a parameter-set path.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "vexo_api.h"

namespace vexo_sim {

inline void appendTraceValue(std::string *out, long long value) {
  if (!out->empty()) *out += ", ";
  *out += std::to_string(value);
}

void appendTraceValue(std::string *out, double value);
void appendTraceText(std::string *out, const std::string &text);

template <typename T>
void appendTraceArgument(std::string *out, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    appendTraceValue(out, static_cast<double>(value));
  } else if constexpr (std::is_integral_v<T>) {
    appendTraceValue(out, static_cast<long long>(value));
  }
  // pointers: left out
}

template <int Ordinal>
struct TraceFormat {
  template <typename... Args>
  static std::string format(Args... args) {
    std::string out;
    (appendTraceArgument(&out, args), ...);
    return out;
  }
};

// Specialisations, defined in trace_format.cpp.
#define VEXO_SIM_TRACE_FORMAT(ordinal, params) \
  template <>                                  \
  struct TraceFormat<ordinal> {                \
    static std::string format params;          \
  };
VEXO_SIM_TRACE_FORMAT(237, (VEXO_HCAM * camera, VexoWindow *window))
VEXO_SIM_TRACE_FORMAT(55, (VEXO_HCAM camera, VEXO_EVENT event, int32_t which))
VEXO_SIM_TRACE_FORMAT(217, (VEXO_HCAM camera, int32_t which, VexoWindow *window))
VEXO_SIM_TRACE_FORMAT(341, (VEXO_HCAM camera, int32_t parameter, double *value, double *value2))
VEXO_SIM_TRACE_FORMAT(466, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size))
VEXO_SIM_TRACE_FORMAT(486, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size))
VEXO_SIM_TRACE_FORMAT(514, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size))
VEXO_SIM_TRACE_FORMAT(496, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size))
VEXO_SIM_TRACE_FORMAT(504, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size))
VEXO_SIM_TRACE_FORMAT(538, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size))
VEXO_SIM_TRACE_FORMAT(510, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size))
VEXO_SIM_TRACE_FORMAT(492, (VEXO_HCAM camera, uint32_t command, void *data, uint32_t size))
#undef VEXO_SIM_TRACE_FORMAT

}  // namespace vexo_sim
