// vexo_sim_tool.cpp - `vexo-sim`, the command-line tool that shows the
// simulated cameras and pulls them out or puts them back while programs
// that use the camera library run. It acts on the same state directory as
// the library ($VEXO_SIM_STATE, see README.md) and the same population
// ($VEXO_SIM_CONFIG, else the built-in cameras).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camera_model.h"
#include "shared_state.h"

namespace {

const char kUsage[] =
    "usage: vexo-sim list\n"
    "       vexo-sim unplug SERIAL-OR-DEVICE-ID\n"
    "       vexo-sim plug SERIAL-OR-DEVICE-ID\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool loadPopulation(std::vector<vexo_sim::CameraModel> *cameras) {
  const char *path = std::getenv("VEXO_SIM_CONFIG");
  if (!path || !*path) {
    *cameras = vexo_sim::defaultPopulation();
    return true;
  }
  std::string error;
  if (vexo_sim::loadPopulationFile(path, cameras, &error)) return true;
  std::fprintf(stderr, "vexo-sim: %s\n", error.c_str());
  return false;
}

// The camera named by a serial number or, failing that, a device id.
const vexo_sim::CameraModel *findCamera(const std::vector<vexo_sim::CameraModel> &cameras,
                                        const std::string &name) {
  for (const auto &camera : cameras)
    if (camera.serial == name) return &camera;
  char *end = nullptr;
  const unsigned long id = std::strtoul(name.c_str(), &end, 10);
  if (name.empty() || *end != '\0') return nullptr;
  for (const auto &camera : cameras)
    if (camera.deviceId == id) return &camera;
  return nullptr;
}

int list(const std::vector<vexo_sim::CameraModel> &cameras, const vexo_sim::SharedState &state) {
  std::printf("%-9s  %-11s  %-15s  %-9s  %s\n", "DEVICE ID", "SERIAL", "MODEL", "STATE", "USE");
  for (const auto &camera : cameras) {
    pid_t pid = 0;
    std::string use = "free";
    if (state.inUse(camera.deviceId, &pid))
      use = pid > 0 ? "in use by pid " + std::to_string(pid) : "in use";
    std::printf("%-9u  %-11s  %-15s  %-9s  %s\n", camera.deviceId, camera.serial.c_str(),
                camera.model.c_str(), state.unplugged(camera.deviceId) ? "unplugged" : "present",
                use.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  const bool plugCommand = command == "plug" || command == "unplug";
  if (!(command == "list" && argc == 2) && !(plugCommand && argc == 3)) return usage();

  std::vector<vexo_sim::CameraModel> cameras;
  if (!loadPopulation(&cameras)) return 1;
  const vexo_sim::SharedState state(vexo_sim::defaultStateDirectory());
  if (!state.usable()) {
    std::fprintf(stderr, "vexo-sim: cannot use the state directory %s\n",
                 state.directory().c_str());
    return 1;
  }
  if (command == "list") return list(cameras, state);

  const vexo_sim::CameraModel *camera = findCamera(cameras, argv[2]);
  if (!camera) {
    std::fprintf(stderr, "vexo-sim: no camera with serial number or device id %s\n", argv[2]);
    return 1;
  }
  if (!state.setUnplugged(camera->deviceId, command == "unplug")) {
    std::fprintf(stderr, "vexo-sim: cannot change %s in %s\n", argv[2], state.directory().c_str());
    return 1;
  }
  return 0;
}
