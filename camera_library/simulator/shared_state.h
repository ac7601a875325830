// shared_state.h - the simulated world that several processes share: which
// cameras are plugged in and which are in use, kept as files in a state
// directory.
//
// Layout of the directory:
//   <device id>.lock        exists once a camera was opened; holds the pid of
//                           the process that has it open. "In use" is an
//                           open-file-description lock (fcntl F_OFD_SETLK) on
//                           it, so a crashed process frees its camera.
//   <device id>.unplugged   present while the camera is pulled out
//   <device id>.firmware    present once the starter firmware was uploaded;
//                           removed when the camera is pulled out
//   <device id>.params.ini  the parameter set stored in the camera
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>

namespace vexo_sim {

// $VEXO_SIM_STATE, else $XDG_RUNTIME_DIR/vexo-sim, else /tmp/vexo-sim-<uid>.
std::string defaultStateDirectory();

// Holds one camera's in-use lock while alive.
class CameraLock {
 public:
  CameraLock() = default;
  explicit CameraLock(int fd) : fd_(fd) {}
  ~CameraLock();
  CameraLock(CameraLock &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  CameraLock &operator=(CameraLock &&other) noexcept;
  CameraLock(const CameraLock &) = delete;
  CameraLock &operator=(const CameraLock &) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

class SharedState {
 public:
  // Creates the directory (mode 0700) when it is missing.
  explicit SharedState(std::string directory);

  const std::string &directory() const { return directory_; }
  bool usable() const { return usable_; }

  // Takes the in-use lock of a camera; an empty lock when another process
  // (or another open in this one) holds it.
  CameraLock tryLock(uint32_t deviceId) const;
  // True when some process holds the camera; *pid gets its pid (0 unknown).
  bool inUse(uint32_t deviceId, pid_t *pid) const;

  bool unplugged(uint32_t deviceId) const;
  std::set<uint32_t> unpluggedDevices() const;
  bool setUnplugged(uint32_t deviceId, bool unplugged) const;

  bool firmwareUploaded(uint32_t deviceId) const;
  void setFirmwareUploaded(uint32_t deviceId, bool uploaded) const;

  std::string storedParameterSetPath(uint32_t deviceId) const;

 private:
  std::string path(uint32_t deviceId, const char *suffix) const;

  std::string directory_;
  bool usable_ = false;
};

}  // namespace vexo_sim
