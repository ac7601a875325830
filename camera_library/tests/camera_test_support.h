// camera_test_support.h - what every test of a camera library needs,
// whichever implementation it loads (the contract suite, the simulator's
// tests, the Aravis library's tests): waiting for a condition or an event
// object, image memories, an AOI, a ring of memories in queue mode and
// taking one image from it, and UTF-16 paths.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vexo_api.h"

namespace vexo_test {

// Generous: the tests must pass on a slow, busy machine.
constexpr int kDefaultPatienceMs = 20000;

// Waits until `done` holds, looking every few milliseconds.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = kDefaultPatienceMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// True when the event object was signalled within the timeout; resets it.
inline bool waitSignalled(int fd, int timeoutMs = kDefaultPatienceMs) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return false;
  uint64_t count = 0;
  return read(fd, &count, sizeof(count)) == sizeof(count) && count > 0;
}

// An eventfd event object, as the programs create one.
class EventObject {
 public:
  EventObject() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~EventObject() { close(fd_); }
  EventObject(const EventObject &) = delete;
  EventObject &operator=(const EventObject &) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// An image memory of the library.
struct Memory {
  char *address = nullptr;
  int32_t id = 0;
};

inline Memory allocate(VEXO_HCAM camera, int32_t width, int32_t height, int32_t bitsPerPixel) {
  Memory m;
  EXPECT_EQ(cl_alloc_image_mem(camera, width, height, bitsPerPixel, &m.address, &m.id),
            VEXO_SUCCESS);
  return m;
}

// Sets an AOI of width x height at (0, 0).
inline void setAoi(VEXO_HCAM camera, int32_t width, int32_t height) {
  VexoAoiRect rect{0, 0, width, height};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
}

// A ring of `count` memories of the current AOI size in queue mode, as the
// sequencer editor builds it.
inline std::vector<Memory> buildRing(VEXO_HCAM camera, int count, int32_t bitsPerPixel) {
  VexoAoiRect aoi{};
  EXPECT_EQ(cl_aoi(camera, VEXO_AOI_GET_RECT, &aoi, sizeof(aoi)), VEXO_SUCCESS);
  std::vector<Memory> ring;
  for (int i = 0; i < count; ++i) {
    Memory m = allocate(camera, aoi.width, aoi.height, bitsPerPixel);
    EXPECT_EQ(cl_add_buffer(camera, m.address, m.id), VEXO_SUCCESS);
    cl_unlock_buffer(camera, m.id, m.address);  // a fresh memory is free either way
    ring.push_back(m);
  }
  EXPECT_EQ(cl_init_image_queue(camera, 0), VEXO_SUCCESS);
  return ring;
}

// Takes the next filled memory of the ring, reads its information (and
// its first `bytes` bytes) and gives it back; the result of the wait.
inline int32_t takeOne(VEXO_HCAM camera, uint32_t timeoutMs, VexoImageInfo *info = nullptr,
                       std::vector<uint8_t> *pixels = nullptr, size_t bytes = 0) {
  char *address = nullptr;
  int32_t id = 0;
  const int32_t r = cl_wait_for_next_image(camera, timeoutMs, &address, &id);
  if (r != VEXO_SUCCESS) return r;
  if (info) {
    EXPECT_EQ(cl_get_image_info(camera, id, info, sizeof(*info)), VEXO_SUCCESS);
  }
  if (pixels) pixels->assign(address, address + bytes);
  EXPECT_EQ(cl_unlock_buffer(camera, id, address), VEXO_SUCCESS);
  return r;
}

// A UTF-16 copy of an 8-bit text (zero-terminated by std::u16string::data).
inline std::u16string utf16(const std::string &text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace vexo_test
