// sim_camera_holder.cpp - a second process for the cross-process tests: it
// loads the camera library, opens one camera by device id and holds it.
// It prints "opened HANDLE" (or "failed CODE"), then "removed" when the
// camera's removal event comes, and ends when its standard input closes.
//
// usage: sim_camera_holder LIBRARY DEVICE-ID
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vexo_api.h"
#include "vexo_api_loader.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sim_camera_holder LIBRARY DEVICE-ID\n");
    return 2;
  }
  std::string error;
  if (!vexo::loadCameraLibrary(argv[1], &error)) {
    std::printf("failed %s\n", error.c_str());
    return 1;
  }
  VEXO_HCAM camera = VEXO_OPEN_BY_DEVICE_ID | std::atoi(argv[2]);
  const int32_t result = cl_open_camera(&camera, nullptr);
  if (result != VEXO_SUCCESS) {
    std::printf("failed %d\n", result);
    return 1;
  }
  const int removed = eventfd(0, EFD_CLOEXEC);
  cl_init_event(camera, removed, VEXO_EVENT_REMOVE);
  cl_enable_event(camera, VEXO_EVENT_REMOVE);
  std::printf("opened %d\n", camera);
  std::fflush(stdout);

  struct pollfd fds[2] = {{removed, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t count = 0;
      if (read(removed, &count, sizeof(count)) == sizeof(count)) {
        std::printf("removed\n");
        std::fflush(stdout);
      }
    }
    if (fds[1].revents) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0) break;
    }
  }
  cl_disable_event(camera, VEXO_EVENT_REMOVE);
  cl_exit_event(camera, VEXO_EVENT_REMOVE);
  cl_close_camera(camera);
  close(removed);
  return 0;
}
