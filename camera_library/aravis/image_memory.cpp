// image_memory.cpp - the image memories of one camera, the ring and the queue.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "camera_internal.h"
#include "pixel_convert.h"

namespace vexo_arv {

// ---------------------------------------------------------------------------
// Image memories

ImageMemory *Camera::memoryById(int32_t id) {
  auto it = memories_.find(id);
  return it == memories_.end() ? nullptr : it->second.get();
}

// Memories are owned by memories_ through unique_ptr and returned to the caller by address and id;
// freeMemory releases them with std::free.
int32_t Camera::allocate(int32_t width, int32_t height, int32_t bpp, char **memory, int32_t *id) {
  if (width <= 0 || height <= 0) return VEXO_INVALID_PARAMETER;
  if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return VEXO_INVALID_PARAMETER;
  // Each side is capped before pitch and size are computed, then the total is capped at
  // kMaxMemoryBytes.
  if (width > 65536 || height > 65536) return VEXO_INVALID_PARAMETER;
  const int32_t pitch = pitchOf(width, bpp);
  const size_t size = static_cast<size_t>(pitch) * height;
  if (size > kMaxMemoryBytes) return VEXO_INVALID_PARAMETER;
  auto m = std::make_unique<ImageMemory>();
  // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up to
  // 64, e.g. 100 bytes become 128; only the first size bytes are zeroed.
  m->address = static_cast<uint8_t *>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
  if (!m->address) return VEXO_OUT_OF_MEMORY;
  std::memset(m->address, 0, size);
  m->id = nextMemoryId_++;
  m->size = size;
  m->width = width;
  m->height = height;
  m->bitsPerPixel = bpp;
  m->pitch = pitch;
  *memory = reinterpret_cast<char *>(m->address);
  *id = m->id;
  memories_[m->id] = std::move(m);
  return VEXO_SUCCESS;
}

int32_t Camera::setActive(char *memory, int32_t id) {
  ImageMemory *m = memoryById(id);
  // The id and the address must both name the same memory.
  if (!m || reinterpret_cast<char *>(m->address) != memory) return VEXO_INVALID_MEMORY_POINTER;
  activeId_ = id;
  return VEXO_SUCCESS;
}

// Acquisition stops before the buffer is released, so no capture writes into freed memory; it
// restarts afterwards only if it was live and hasTarget still holds.
int32_t Camera::freeMemory(std::unique_lock<std::mutex> &lock, char *memory, int32_t id) {
  ImageMemory *m = memoryById(id);
  if (!m || reinterpret_cast<char *>(m->address) != memory) return VEXO_INVALID_MEMORY_POINTER;
  const bool wasLive = live_;
  stopAcquisition(lock);
  ring_.erase(std::remove(ring_.begin(), ring_.end(), id), ring_.end());
  ready_.erase(std::remove(ready_.begin(), ready_.end(), id), ready_.end());
  if (activeId_ == id) activeId_ = 0;
  std::free(m->address);
  memories_.erase(id);
  // Removing the last ring memory also ends queue mode.
  if (ring_.empty()) queueMode_ = false;
  if (wasLive && hasTarget()) return startAcquisition(lock);
  live_ = false;
  return VEXO_SUCCESS;
}

int32_t Camera::inquire(char *memory, int32_t id, int32_t *w, int32_t *h, int32_t *bpp,
                        int32_t *pitch) {
  ImageMemory *m = memoryById(id);
  if (!m || reinterpret_cast<char *>(m->address) != memory) return VEXO_INVALID_MEMORY_POINTER;
  if (w) *w = m->width;
  if (h) *h = m->height;
  if (bpp) *bpp = m->bitsPerPixel;
  if (pitch) *pitch = m->pitch;
  return VEXO_SUCCESS;
}

int32_t Camera::activeMemory(void **memory) {
  ImageMemory *m = memoryById(activeId_);
  if (!m) return VEXO_NO_ACTIVE_IMG_MEM;
  *memory = m->address;
  return VEXO_SUCCESS;
}

int32_t Camera::activePitch(int32_t *pitch) {
  ImageMemory *m = memoryById(activeId_);
  if (!m) return VEXO_NO_ACTIVE_IMG_MEM;
  *pitch = m->pitch;
  return VEXO_SUCCESS;
}

int32_t Camera::addBuffer(char *memory, int32_t id) {
  ImageMemory *m = memoryById(id);
  if (!m || reinterpret_cast<char *>(m->address) != memory) return VEXO_INVALID_MEMORY_POINTER;
  if (std::find(ring_.begin(), ring_.end(), id) != ring_.end()) return VEXO_CANT_ADD_TO_SEQUENCE;
  // Duplicates and additions while acquiring are refused, so the ring never changes under a
  // running capture.
  if (acquiring_) return VEXO_CAPTURE_RUNNING;
  ring_.push_back(id);
  return VEXO_SUCCESS;
}

// Every ring memory is unlocked and the ring position returns to 0 before live capture resumes.
int32_t Camera::clearBuffers(std::unique_lock<std::mutex> &lock) {
  const bool wasLive = live_;
  stopAcquisition(lock);
  for (int32_t id : ring_)
    if (ImageMemory *m = memoryById(id)) m->locked = false;
  ring_.clear();
  ringNext_ = 0;
  ready_.clear();
  queueMode_ = false;
  if (wasLive && hasTarget()) return startAcquisition(lock);
  live_ = false;
  return VEXO_SUCCESS;
}

// Only mode 0 is accepted and the ring must be non-empty; frames already queued are dropped and
// every ring memory is unlocked.
int32_t Camera::initQueue(int32_t mode) {
  if (mode != 0) return VEXO_INVALID_PARAMETER;
  if (ring_.empty()) return VEXO_SEQUENCE_LIST_EMPTY;
  queueMode_ = true;
  ready_.clear();
  for (int32_t id : ring_)
    if (ImageMemory *m = memoryById(id)) m->locked = false;
  return VEXO_SUCCESS;
}

int32_t Camera::waitForNext(std::unique_lock<std::mutex> &lock, uint32_t timeoutMs, char **memory,
                            int32_t *id) {
  if (!queueMode_) return VEXO_INVALID_MODE;
  // The caller's lock is released while waiting; the wait ends on a queued frame, on queue mode
  // ending, or on the camera being lost.
  const bool got = delivered_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
    return !ready_.empty() || !queueMode_ || lost_.load();
  });
  // Queue mode ending takes precedence over queued frames; with an empty queue, a lost camera
  // reports an I/O failure and anything else a timeout.
  if (!queueMode_) return VEXO_INVALID_MODE;
  if (!got || ready_.empty()) return lost_ ? VEXO_IO_REQUEST_FAILED : VEXO_TIMED_OUT;
  const int32_t next = ready_.front();
  ready_.pop_front();
  ImageMemory *m = memoryById(next);
  *memory = reinterpret_cast<char *>(m->address);
  *id = next;
  return VEXO_SUCCESS;
}

int32_t Camera::unlock(int32_t id, char *memory) {
  ImageMemory *m = memoryById(id);
  // A null address skips the address check, so the id alone is enough.
  if (!m || (memory && reinterpret_cast<char *>(m->address) != memory))
    return VEXO_INVALID_MEMORY_POINTER;
  m->locked = false;
  ready_.erase(std::remove(ready_.begin(), ready_.end(), id), ready_.end());
  // In direct mode the memory itself goes back to the Aravis stream as a buffer, with its id as
  // user data; inStream keeps it from being pushed twice.
  if (direct_ && stream_ && !m->inStream) {
    m->inStream = true;
    arv_stream_push_buffer(
        stream_, arv_buffer_new_full(m->size, m->address, GINT_TO_POINTER(m->id), nullptr));
  }
  fillFromWaiting(m);
  return VEXO_SUCCESS;
}

int32_t Camera::imageInfo(int32_t id, VexoImageInfo *info, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(VexoImageInfo))) return VEXO_WRONG_STRUCT_SIZE;
  ImageMemory *m = memoryById(id);
  if (!m) return VEXO_INVALID_MEMORY_POINTER;
  if (!m->filled) return VEXO_IMAGE_NOT_PRESENT;
  std::memcpy(info, &m->info, sizeof(VexoImageInfo));
  return VEXO_SUCCESS;
}

int32_t Camera::render(int32_t id, VexoWindow *window, int32_t mode) {
  if (!window) window = window_;
  if (!window || !window->draw) return VEXO_NULL_POINTER;
  // Id 0 means the active memory.
  ImageMemory *m = memoryById(id == 0 ? activeId_ : id);
  if (!m) return id == 0 ? VEXO_NO_ACTIVE_IMG_MEM : VEXO_INVALID_MEMORY_POINTER;
  // The memory's bytes are read in the current colour mode when their
  // sizes agree, otherwise in the mode its depth implies.
  int32_t drawMode = colorMode_;
  // E.g. a colour mode of 8 bits drawn from a 24-bit memory is read as BGR8 packed; 8 and 15 bits
  // both fall back to MONO8.
  if (bitsOfMode(drawMode) != m->bitsPerPixel)
    drawMode = m->bitsPerPixel == 32   ? VEXO_CM_RGBA8_PACKED
               : m->bitsPerPixel == 24 ? VEXO_CM_BGR8_PACKED
               : m->bitsPerPixel == 16 ? VEXO_CM_MONO16
                                       : VEXO_CM_MONO8;
  // The drawing buffer is tightly packed BGRX with a stride of width * 4, whatever the memory's
  // pitch.
  std::vector<uint8_t> bgrx(static_cast<size_t>(m->width) * m->height * 4);
  toBgrx(m->address, m->width, m->height, m->pitch, drawMode, bgrx.data());
  window->draw(window->context, bgrx.data(), m->width, m->height, m->width * 4, mode);
  return VEXO_SUCCESS;
}

}  // namespace vexo_arv
