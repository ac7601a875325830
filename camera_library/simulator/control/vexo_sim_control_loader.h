// vexo_sim_control_loader.h - finds the simulator's test functions in the
// loaded camera library, for tests of the programs.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "vexo_sim_control.h"

namespace vexo_sim {

// Binds the test functions of the library at `path` (the library the loader
// loaded; dlopen returns the same handle). valid() is false when the library
// is not the simulator.
class VexoSimControl {
 public:
  explicit VexoSimControl(const std::string &path) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library_) library_ = dlopen(path.c_str(), RTLD_NOW);
    if (!library_) return;
    bind(reset, "vexo_sim_reset");
    bind(unplug, "vexo_sim_unplug");
    bind(plug, "vexo_sim_plug");
    bind(failCall, "vexo_sim_fail_call");
    bind(holdCall, "vexo_sim_hold_call");
    bind(heldCalls, "vexo_sim_held_calls");
    bind(transferError, "vexo_sim_transfer_error");
    bind(setDriverVersion, "vexo_sim_set_driver_version");
    bind(traceClear, "vexo_sim_trace_clear");
    bind(traceRead, "vexo_sim_trace_read");
  }
  ~VexoSimControl() {
    if (library_) dlclose(library_);
  }
  VexoSimControl(const VexoSimControl &) = delete;
  VexoSimControl &operator=(const VexoSimControl &) = delete;

  bool valid() const { return ok_ && library_; }

  // The trace as lines, in call order.
  std::vector<std::string> trace() const {
    std::vector<std::string> lines;
    if (!traceRead) return lines;
    std::string text(traceRead(nullptr, 0) + 1, '\0');
    traceRead(&text[0], text.size());
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  // The trace lines of the calls of one operation, e.g. "cl_capture_frame",
  // in call order.
  std::vector<std::string> traceOf(const std::string &operation) const {
    const std::string prefix = operation + '(';
    std::vector<std::string> lines;
    for (std::string &line : trace())
      if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(std::move(line));
    return lines;
  }

  decltype(&vexo_sim_reset) reset = nullptr;
  decltype(&vexo_sim_unplug) unplug = nullptr;
  decltype(&vexo_sim_plug) plug = nullptr;
  decltype(&vexo_sim_fail_call) failCall = nullptr;
  decltype(&vexo_sim_hold_call) holdCall = nullptr;
  decltype(&vexo_sim_held_calls) heldCalls = nullptr;
  decltype(&vexo_sim_transfer_error) transferError = nullptr;
  decltype(&vexo_sim_set_driver_version) setDriverVersion = nullptr;
  decltype(&vexo_sim_trace_clear) traceClear = nullptr;
  decltype(&vexo_sim_trace_read) traceRead = nullptr;

 private:
  template <typename F>
  void bind(F &function, const char *name) {
    function = reinterpret_cast<F>(dlsym(library_, name));
    if (!function) ok_ = false;
  }
  void *library_ = nullptr;
  bool ok_ = true;
};

}  // namespace vexo_sim
