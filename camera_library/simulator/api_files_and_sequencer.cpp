// api_files_and_sequencer.cpp - parameter sets (files and the set stored in
// the camera) and the sequencer.
#include <unistd.h>

#include "operations.h"
#include "parameter_file.h"
#include "simulator.h"

namespace vexo_sim::ops {

// The camera's sequencer (SimulatedCamera::sequencerCommand); a change of
// mode or sequence is picked up by the next frame.
int32_t cl_sequencer(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  auto device = Simulator::instance().device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->changeCamera(
      [&](SimulatedCamera &c) { return c.sequencerCommand(command, data, size); });
}

// data: a zero-terminated UTF-16 path, or null for the set stored in the
// camera (VEXO_PARAMETER_SET_NOT_PRESENT when none was saved there yet).
int32_t cl_parameter_set(VEXO_HCAM camera, uint32_t command, void *data, uint32_t size) {
  (void)size;  // the path is zero-terminated
  Simulator &sim = Simulator::instance();
  auto device = sim.device(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (command != VEXO_PARAMETER_LOAD_FILE && command != VEXO_PARAMETER_SAVE_FILE)
    return VEXO_INVALID_PARAMETER;
  std::string path;
  const bool stored = data == nullptr;
  if (stored) {
    path = sim.storedParameterSetPath(device->deviceId());
    if (command == VEXO_PARAMETER_LOAD_FILE && access(path.c_str(), F_OK) != 0)
      return VEXO_PARAMETER_SET_NOT_PRESENT;
  } else if (!utf8PathFromUtf16(data, &path)) {
    return VEXO_INVALID_PARAMETER;
  }
  if (command == VEXO_PARAMETER_SAVE_FILE)
    return device->withCamera([&](SimulatedCamera &c) { return saveParameterFile(path, c); });
  return device->changeCamera([&](SimulatedCamera &c) { return loadParameterFile(path, &c); });
}

}  // namespace vexo_sim::ops
