// camera_internal.h - what the parts of one open camera share (camera.cpp,
// image_memory.cpp, capture.cpp, colour.cpp, geometry.cpp,
// exposure_and_gain.cpp): constants, the GError holder, colour-mode sizes,
// factor bits and the checked copies in and out of command blocks.
#pragma once

#include <arv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "vexo_api.h"

namespace vexo_arv {

// The longest wait for a command the camera runs (SequencerSetSave, ...).
constexpr int kCommandWaitMs = 2000;
// The shortest wait of a waiting single capture.
constexpr int kCaptureWaitMs = 4000;
// Buffers of the stream when frames are copied: at least this many, and
// enough for kStreamSlackSeconds of frames at the camera's rate, so that a
// host busy for that long (the frame thread waiting for the camera's lock,
// a reader late to give memories back) loses no frame; at most
// kStreamSpareBytes of them.
constexpr int kCopyBuffers = 10;
constexpr double kStreamSlackSeconds = 0.25;
constexpr size_t kStreamSpareBytes = size_t(256) << 20;
// The largest GigE Vision packet the library asks for: Ethernet's jumbo
// frames. (Only a loopback route carries more.)
constexpr gint64 kLargestPacketBytes = 9000;
// The largest image memory handed out.
constexpr size_t kMaxMemoryBytes = size_t(1) << 30;

class ErrorSlot {
 public:
  ~ErrorSlot() {
    if (error_) g_error_free(error_);
  }
  GError **out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string message() const { return error_ && error_->message ? error_->message : ""; }

 private:
  GError *error_ = nullptr;
};

inline int32_t bitsOfMode(int32_t mode) {
  switch (mode) {
    case VEXO_CM_RGBA8_PACKED:
      return 32;
    case VEXO_CM_BGR8_PACKED:
    case VEXO_CM_RGB8_PACKED:
      return 24;
    case VEXO_CM_UYVY_PACKED:
    case VEXO_CM_MONO16:
    case VEXO_CM_BGR565_PACKED:
      return 16;
    case VEXO_CM_BGR5_PACKED:
      return 15;
    default:
      return 8;
  }
}

inline bool validColorMode(int32_t mode) {
  switch (mode) {
    case VEXO_CM_RGBA8_PACKED:
    case VEXO_CM_BGR8_PACKED:
    case VEXO_CM_BGR565_PACKED:
    case VEXO_CM_BGR5_PACKED:
    case VEXO_CM_MONO8:
    case VEXO_CM_SENSOR_RAW8:
    case VEXO_CM_UYVY_PACKED:
    case VEXO_CM_MONO16:
    case VEXO_CM_RGB8_PACKED:
      return true;
    default:
      return false;
  }
}

inline int32_t pitchOf(int32_t width, int32_t bpp) {
  const int32_t bytes = (bpp + 7) / 8;
  return (width * bytes + 3) & ~3;
}

// Factor bits of a binning or subsampling word, per direction.
struct FactorBit {
  int factor;
  int32_t horizontal, vertical;
};
constexpr FactorBit kFactorBits[] = {
    {2, VEXO_FACTOR_H2X, VEXO_FACTOR_V2X},   {3, VEXO_FACTOR_H3X, VEXO_FACTOR_V3X},
    {4, VEXO_FACTOR_H4X, VEXO_FACTOR_V4X},   {5, VEXO_FACTOR_H5X, VEXO_FACTOR_V5X},
    {6, VEXO_FACTOR_H6X, VEXO_FACTOR_V6X},   {8, VEXO_FACTOR_H8X, VEXO_FACTOR_V8X},
    {16, VEXO_FACTOR_H16X, VEXO_FACTOR_V16X}};

// The factor a word gives in one direction: 1 for none, 0 for several bits.
inline int factorOf(int32_t word, bool horizontal) {
  int factor = 1, count = 0;
  for (const FactorBit &b : kFactorBits)
    if (word & (horizontal ? b.horizontal : b.vertical)) {
      factor = b.factor;
      ++count;
    }
  return count > 1 ? 0 : factor;
}

template <typename T>
int32_t writeValue(void *data, uint32_t size, const T &value) {
  if (!data) return VEXO_NULL_POINTER;
  if (size < sizeof(T)) return VEXO_INVALID_PARAMETER;
  std::memcpy(data, &value, sizeof(T));
  return VEXO_SUCCESS;
}

template <typename T>
int32_t readValue(const void *data, uint32_t size, T *value) {
  if (!data) return VEXO_NULL_POINTER;
  if (size < sizeof(T)) return VEXO_INVALID_PARAMETER;
  std::memcpy(value, data, sizeof(T));
  return VEXO_SUCCESS;
}

inline void copyText(char *dst, size_t room, const std::string &text) {
  std::memset(dst, 0, room);
  std::memcpy(dst, text.data(), std::min(room - 1, text.size()));
}

}  // namespace vexo_arv
