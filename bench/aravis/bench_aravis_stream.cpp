// bench_aravis_stream.cpp - frames lost in a loopback stream: the GigE
// Vision fake on 127.0.0.1 sends at its top frame rate for a while (60 s
// unless --seconds says otherwise) into a ring of image memories in queue
// mode, the way the sequencer editor captures; a reader takes each image
// and gives it back. Prints frames delivered, the rate, frames lost with
// the goal (0) and "met" or "not met", and the ratio of the delivered rate
// to the rate the camera was set to, as the run's own baseline.
//
// The fake stamps a running number into the first bytes of every frame it
// sends, so frames lost anywhere on the way (a full socket, no buffer free
// in the stream, a transfer failure, a full ring) show as gaps in the
// numbers the reader sees; the gaps in the library's frame numbers and its
// transfer failures are printed beside them.
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gv_fake.h"
#include "vexo_api.h"
#include "vexo_api_loader.h"

int main(int argc, char **argv) {
  int seconds = 60;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atoi(argv[++i]);
  setenv("VEXO_ARAVIS_INTERFACES", vexo_arv_fake::kLoopbackAddress, 1);
  vexo_arv_fake::GvFake fake(vexo_arv_fake::GvFake::Options{});
  if (!fake.running()) return 1;
  fake.stampFrameNumbers();
  std::string error;
  if (!vexo::loadCameraLibrary(VEXO_BENCH_ARAVIS_LIBRARY, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  VEXO_HCAM camera = static_cast<VEXO_HCAM>(VEXO_OPEN_BY_DEVICE_ID | 1001);
  if (cl_open_camera(&camera, nullptr) != VEXO_SUCCESS) return 1;
  cl_color_mode(camera, VEXO_CM_MONO8);
  VexoAoiRect rect{0, 0, 640, 480};
  cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect));
  double top = 0, applied = 0, lowest = 0, increment = 0, shortest = 0;
  if (cl_get_frame_time_range(camera, &shortest, &lowest, &increment) == VEXO_SUCCESS &&
      shortest > 0)
    top = 1.0 / shortest;
  cl_set_frame_rate(camera, top > 0 ? top : 1000.0, &applied);
  std::vector<char *> memories;
  for (int i = 0; i < 16; ++i) {
    char *address = nullptr;
    int32_t id = 0;
    cl_alloc_image_mem(camera, 640, 480, 8, &address, &id);
    cl_add_buffer(camera, address, id);
  }
  cl_init_image_queue(camera, 0);
  const int failed = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  cl_init_event(camera, failed, VEXO_EVENT_TRANSFER_FAILED);
  cl_enable_event(camera, VEXO_EVENT_TRANSFER_FAILED);
  if (cl_start_live(camera, VEXO_DONT_WAIT) != VEXO_SUCCESS) return 1;
  uint64_t delivered = 0, gaps = 0, last = 0, firstStamp = 0, lastStamp = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    char *address = nullptr;
    int32_t id = 0;
    if (cl_wait_for_next_image(camera, 1000, &address, &id) != VEXO_SUCCESS) continue;
    VexoImageInfo info{};
    cl_get_image_info(camera, id, &info, sizeof(info));
    if (last != 0 && info.frame_number > last + 1) gaps += info.frame_number - last - 1;
    last = info.frame_number;
    uint64_t number = 0;
    std::memcpy(&number, address, sizeof(number));
    if (firstStamp == 0) firstStamp = number;
    lastStamp = number;
    ++delivered;
    cl_unlock_buffer(camera, id, address);
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cl_stop_live(camera, VEXO_FORCE_VIDEO_STOP);
  uint64_t failures = 0;
  if (read(failed, &failures, sizeof(failures)) != sizeof(failures)) failures = 0;
  cl_close_camera(camera);
  close(failed);
  const double rate = delivered / elapsed;
  // Frames the camera sent between the first and the last one the reader
  // saw that did not reach it; the library's own count as a cross-check.
  const uint64_t sentBetween =
      lastStamp >= firstStamp && delivered ? lastStamp - firstStamp + 1 : 0;
  const uint64_t lost = sentBetween > delivered ? sentBetween - delivered : 0;
  std::printf("loopback stream, 640x480 Mono8, %d s at the fake's top rate (%.1f fps set)\n",
              seconds, applied);
  std::printf("frames delivered            %10llu\n", static_cast<unsigned long long>(delivered));
  std::printf("delivered rate              %10.1f fps (ratio to the set rate %.2f)\n", rate,
              applied > 0 ? rate / applied : 0.0);
  std::printf("frames sent by the camera   %10llu\n",
              static_cast<unsigned long long>(fake.framesSent()));
  std::printf("frames lost                 %10llu   goal 0: %s\n",
              static_cast<unsigned long long>(lost), lost == 0 ? "met" : "not met");
  std::printf(
      "  of which the library saw  %10llu   (%llu gaps in frame numbers, %llu transfer failures)\n",
      static_cast<unsigned long long>(gaps + failures), static_cast<unsigned long long>(gaps),
      static_cast<unsigned long long>(failures));
  return 0;
}
