// shared_state.cpp - the state directory shared by all processes.
#include "shared_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vexo_sim {

namespace {

// Each suffix goes after the decimal device id in path(), so device 42's lock file is
// <directory>/42.lock.
const char kLockSuffix[] = ".lock";
const char kUnpluggedSuffix[] = ".unplugged";
const char kFirmwareSuffix[] = ".firmware";

// Creates every missing directory of `path`.
bool makeDirectories(const std::string &path) {
  // The search starts at index 1 so the leading slash of an absolute path gives no empty prefix:
  // "/tmp/a/b" tries "/tmp", then "/tmp/a", then the whole path once find() returns npos. EEXIST
  // is tolerated so parents that already exist pass.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also reported when a plain file has the name, so the final stat confirms the whole
  // path really is a directory.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Start 0 with length 0 covers the whole file, including any bytes written later. l_pid must be 0
// for the F_OFD_* commands, which otherwise fail with EINVAL.
struct flock wholeFileLock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  lock.l_pid = 0;
  return lock;
}

}  // namespace

std::string defaultStateDirectory() {
  const char *explicitDirectory = std::getenv("VEXO_SIM_STATE");
  if (explicitDirectory && *explicitDirectory) return explicitDirectory;
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/vexo-sim";
  return "/tmp/vexo-sim-" + std::to_string(getuid());
}

CameraLock::~CameraLock() {
  if (fd_ >= 0) close(fd_);
}

// Closing the descriptor it already held drops the lock that descriptor carried before it takes
// over the other one's.
CameraLock &CameraLock::operator=(CameraLock &&other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

SharedState::SharedState(std::string directory) : directory_(std::move(directory)) {
  // usable_ is false when a directory could not be made or the path names a non-directory. The
  // other methods do not consult it; their file calls simply fail.
  usable_ = makeDirectories(directory_);
}

std::string SharedState::path(uint32_t deviceId, const char *suffix) const {
  return directory_ + "/" + std::to_string(deviceId) + suffix;
}

CameraLock SharedState::tryLock(uint32_t deviceId) const {
  // O_CREAT leaves the lock file behind after the lock is gone, so the file's existence alone
  // never means "in use".
  const int fd = open(path(deviceId, kLockSuffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return CameraLock();
  struct flock lock = wholeFileLock(F_WRLCK);
  // F_OFD_SETLK does not wait. Because the lock belongs to the open file description and not to
  // the process, a second open of the same camera in this process is refused too. The descriptor
  // is closed on failure so nothing leaks.
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    close(fd);
    return CameraLock();
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  // The pid is written only after the lock is won, so a failed attempt never overwrites the
  // holder's pid. Truncating first keeps a shorter pid from leaving stray digits of a longer one.
  if (ftruncate(fd, 0) == 0) {
    ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
    (void)written;  // the pid is informative only
  }
  return CameraLock(fd);
}

bool SharedState::inUse(uint32_t deviceId, pid_t *pid) const {
  if (pid) *pid = 0;
  const int fd = open(path(deviceId, kLockSuffix).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // F_OFD_GETLK only looks: it takes no lock, so it cannot disturb an open.
  struct flock lock = wholeFileLock(F_WRLCK);
  // With F_WRLCK the query reports any lock held through another description, and l_type comes
  // back as F_UNLCK when there is none.
  bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  if (held && pid) {
    char text[32] = {};
    // At most 31 bytes are read, and the zeroed buffer keeps the text terminated. atol stops at
    // the newline, and an empty file leaves *pid at 0.
    ssize_t n = pread(fd, text, sizeof(text) - 1, 0);
    if (n > 0) *pid = static_cast<pid_t>(std::atol(text));
  }
  // This description holds no lock, so closing it leaves the holder's OFD lock in place.
  close(fd);
  return held;
}

bool SharedState::unplugged(uint32_t deviceId) const {
  return access(path(deviceId, kUnpluggedSuffix).c_str(), F_OK) == 0;
}

std::set<uint32_t> SharedState::unpluggedDevices() const {
  std::set<uint32_t> devices;
  DIR *dir = opendir(directory_.c_str());
  if (!dir) return devices;
  while (struct dirent *entry = readdir(dir)) {
    const char *name = entry->d_name;
    char *end = nullptr;
    // Only names that are digits followed exactly by ".unplugged" count: "." and "12.lock" fail
    // the suffix test. The bound keeps a 64-bit unsigned long within uint32_t.
    const unsigned long id = std::strtoul(name, &end, 10);
    if (end != name && std::strcmp(end, kUnpluggedSuffix) == 0 && id <= 0xFFFFFFFFul)
      devices.insert(static_cast<uint32_t>(id));
  }
  closedir(dir);
  return devices;
}

bool SharedState::setUnplugged(uint32_t deviceId, bool unpluggedNow) const {
  const std::string marker = path(deviceId, kUnpluggedSuffix);
  // A marker that is already absent counts as success.
  if (!unpluggedNow) return unlink(marker.c_str()) == 0 || errno == ENOENT;
  // The firmware marker goes before the unplugged marker is created, and its removal result is
  // ignored.
  setFirmwareUploaded(deviceId, false);  // a camera loses its starter firmware
  const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool SharedState::firmwareUploaded(uint32_t deviceId) const {
  return access(path(deviceId, kFirmwareSuffix).c_str(), F_OK) == 0;
}

void SharedState::setFirmwareUploaded(uint32_t deviceId, bool uploaded) const {
  const std::string marker = path(deviceId, kFirmwareSuffix);
  if (!uploaded) {
    unlink(marker.c_str());
    return;
  }
  const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

std::string SharedState::storedParameterSetPath(uint32_t deviceId) const {
  return path(deviceId, ".params.ini");
}

}  // namespace vexo_sim
