// simulator.cpp - the process-wide simulator.
#include "simulator.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "reconnection.h"

namespace vexo_sim {

namespace {

// The driver version reported until setDriverVersion changes it; reset() restores it.
constexpr int32_t kDefaultDriverVersion = 0x045B000C;  // 4.91.0012
// Handles run from 1 to this value, and selectors of 1 up to this value choose a camera by camera
// id. Without the device-id flag, any larger selector is refused.
constexpr VEXO_HCAM kMaxHandle = 254;
// The simulated starter-firmware upload lasts the camera's upload time
// divided by this, at most kMaxUploadSleepMs.
constexpr int32_t kUploadTimeScale = 25;
// Example: an upload time of 10000 ms sleeps 10000 / 25 = 400 ms. An upload time of 60000 ms gives
// 2400 ms, which is capped to 1000 ms.
constexpr int32_t kMaxUploadSleepMs = 1000;

// A state directory that cannot be created leaves every camera unusable
// (no in-use lock can be taken); say so once instead of failing silently.
void warnIfUnusable(const SharedState &state) {
  if (!state.usable())
    std::fprintf(stderr, "vexo_api: cannot use the state directory %s; no camera can be opened\n",
                 state.directory().c_str());
}

// If VEXO_SIM_CONFIG is unset or empty, the default population is used. If the file fails to load,
// the error is printed and the default population is used too.
std::vector<CameraModel> populationFromEnvironment() {
  const char *path = std::getenv("VEXO_SIM_CONFIG");
  if (!path || !*path) return defaultPopulation();
  std::vector<CameraModel> cameras;
  std::string error;
  if (loadPopulationFile(path, &cameras, &error)) return cameras;
  std::fprintf(stderr, "vexo_api: %s; using the default cameras\n", error.c_str());
  return defaultPopulation();
}

}  // namespace

// A function-local static is initialised once, even with concurrent first calls, and is destroyed
// at process exit.
Simulator &Simulator::instance() {
  static Simulator simulator;
  return simulator;
}

// The watcher is started last. Its callback runs refreshPlugState, which reads population_, state_
// and unplugged_, so these must be filled first. unplugged_ starts from the current markers, so
// markers already present raise no events.
Simulator::Simulator() : driverVersion_(kDefaultDriverVersion) {
  population_ = populationFromEnvironment();
  state_ = std::make_shared<SharedState>(defaultStateDirectory());
  warnIfUnusable(*state_);
  for (uint32_t id : state_->unpluggedDevices()) unplugged_.insert(id);
  watcher_ = startWatcher(state_->directory());
}

// The watcher is taken out under resetMutex_ but destroyed outside it, because its thread's
// callback takes plugMutex_ and mutex_. The devices are swapped out under mutex_ and dropped only
// after the events are forgotten, so their destruction runs without mutex_ held.
Simulator::~Simulator() {
  std::unique_ptr<DeviceWatcher> watcher;
  {
    std::lock_guard<std::mutex> lock(resetMutex_);
    watcher = std::move(watcher_);
  }
  watcher.reset();
  std::map<VEXO_HCAM, std::shared_ptr<CameraDevice>> devices;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    devices.swap(devices_);
  }
  events_.forgetAll();
  devices.clear();
}

std::unique_ptr<DeviceWatcher> Simulator::startWatcher(const std::string &directory) {
  return std::make_unique<DeviceWatcher>(directory, [this] { refreshPlugState(); });
}

// ---------------------------------------------------------------------------
// Opening and closing

int32_t Simulator::open(VEXO_HCAM *camera, const VexoWindow *window) {
  // *camera is in-out: it carries the selector in and the handle, or a device selector, out.
  if (!camera) return VEXO_NULL_POINTER;
  const uint32_t selector = static_cast<uint32_t>(*camera);
  const bool allowUpload = (selector & VEXO_OPEN_ALLOW_FW_UPLOAD) != 0;
  const uint32_t choice = selector & ~static_cast<uint32_t>(VEXO_OPEN_ALLOW_FW_UPLOAD);
  // Once the upload flag is cleared, the rest of the selector must fit in 16 bits.
  if (choice > 0xFFFF) return VEXO_INVALID_PARAMETER;

  std::unique_lock<std::mutex> lock(mutex_);
  // The cameras the selector allows, in population order.
  std::vector<CameraModel> candidates;
  // By device id there is at most one candidate. An unknown id and an unplugged camera give
  // different errors.
  if (choice & VEXO_OPEN_BY_DEVICE_ID) {
    const uint32_t deviceId = choice & VEXO_OPEN_DEVICE_ID_MASK;
    auto it = std::find_if(population_.begin(), population_.end(),
                           [&](const CameraModel &m) { return m.deviceId == deviceId; });
    if (it == population_.end()) return VEXO_INVALID_DEVICE_ID;
    if (unplugged_.count(deviceId)) return VEXO_CANT_OPEN_DEVICE;
    candidates.push_back(*it);
  } else if (choice <= static_cast<uint32_t>(kMaxHandle)) {
    // 0: the first free camera; 1..254: the camera with that camera id.
    for (const CameraModel &m : population_)
      if (!unplugged_.count(m.deviceId) && (choice == 0 || m.cameraId == choice))
        candidates.push_back(m);
  } else {
    return VEXO_INVALID_PARAMETER;
  }
  // Reached, for example, when no plugged camera has the requested camera id.
  if (candidates.empty()) return VEXO_CANT_OPEN_DEVICE;

  std::shared_ptr<SharedState> state = state_;
  for (const CameraModel &model : candidates) {
    // The in-use lock lives in the shared state directory, so a camera open in another process is
    // skipped. With choice 0, this picks the first camera that is not held.
    CameraLock inUse = state->tryLock(model.deviceId);
    if (!inUse.held()) continue;
    if (model.needsStarterFirmware && !state->firmwareUploaded(model.deviceId)) {
      if (!allowUpload) {
        *camera = static_cast<VEXO_HCAM>(VEXO_OPEN_BY_DEVICE_ID | model.deviceId);
        // The returned device selector names this very camera, so a retry with
        // VEXO_OPEN_ALLOW_FW_UPLOAD reaches it again.
        return VEXO_STARTER_FW_UPLOAD_NEEDED;
      }
      const int32_t sleepMs =
          std::min(kMaxUploadSleepMs, std::max(0, model.firmwareUploadMs) / kUploadTimeScale);
      lock.unlock();  // the camera's lock keeps others away meanwhile
      std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
      // devices_ may have changed during the sleep, which is why the handle is chosen only after
      // relocking.
      lock.lock();
      state->setFirmwareUploaded(model.deviceId, true);
    }
    // The smallest handle not in use is chosen, so the handle of a closed camera is reused.
    VEXO_HCAM handle = 1;
    while (handle <= kMaxHandle && devices_.count(handle)) ++handle;
    if (handle > kMaxHandle) return VEXO_ALL_DEVICES_BUSY;
    // The in-use lock moves into the device, which keeps the camera claimed while it is open.
    auto device = std::make_shared<CameraDevice>(handle, model, std::move(inUse), window, &events_);
    // A new handle starts with the switch for all cameras.
    device->errorReport = errorReportAll_.load();
    devices_[handle] = device;
    *camera = handle;
    return VEXO_SUCCESS;
  }
  // Every candidate was held by some other opener.
  return VEXO_ALL_DEVICES_BUSY;
}

int32_t Simulator::close(VEXO_HCAM camera) {
  std::shared_ptr<CameraDevice> device;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(camera);
    if (it == devices_.end()) return VEXO_INVALID_HANDLE;
    // The entry is removed under mutex_, but capture shutdown runs outside it. Callers still
    // holding a pointer from device() keep the object alive.
    device = std::move(it->second);
    devices_.erase(it);
  }
  events_.forgetCamera(camera);
  device->capture().shutdown();
  return VEXO_SUCCESS;
}

// A copy of the shared pointer is returned, so the device outlives a concurrent close for as long
// as the caller holds it.
std::shared_ptr<CameraDevice> Simulator::device(VEXO_HCAM camera) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = devices_.find(camera);
  return it == devices_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Camera list

int32_t Simulator::numberOfCameras(int32_t *count) {
  // Cameras open elsewhere are counted; unplugged ones are not.
  if (!count) return VEXO_NULL_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *count = static_cast<int32_t>(
      std::count_if(population_.begin(), population_.end(),
                    [this](const CameraModel &m) { return !unplugged_.count(m.deviceId); }));
  return VEXO_SUCCESS;
}

int32_t Simulator::cameraList(VexoCameraList *list) {
  if (!list) return VEXO_NULL_POINTER;
  // list->count goes in as the number of entries there is room for and comes out as the number
  // filled. Extra cameras are left out and the call still succeeds.
  const int32_t room = list->count;
  if (room < 0) return VEXO_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t filled = 0;
  for (const CameraModel &m : population_) {
    if (unplugged_.count(m.deviceId)) continue;
    if (filled == room) break;
    VexoCameraListEntry &e = list->entries[filled++];
    e = VexoCameraListEntry{};
    e.camera_id = m.cameraId;
    e.device_id = m.deviceId;
    e.sensor_id = m.sensorId;
    bool openHere = false;
    for (const auto &entry : devices_)
      openHere = openHere || entry.second->deviceId() == m.deviceId;
    // A camera counts as in use when this process has it open or the shared state reports it
    // locked.
    e.in_use = openHere || state_->inUse(m.deviceId, nullptr) ? 1 : 0;
    // snprintf cuts each string to its field size and always terminates it.
    std::snprintf(e.serial, sizeof(e.serial), "%s", m.serial.c_str());
    std::snprintf(e.model, sizeof(e.model), "%s", m.model.c_str());
    std::snprintf(e.full_model, sizeof(e.full_model), "%s", m.fullModel.c_str());
  }
  list->count = filled;
  return VEXO_SUCCESS;
}

int32_t Simulator::firmwareUploadDuration(VEXO_HCAM camera, int32_t *ms) {
  if (!ms) return VEXO_NULL_POINTER;
  CameraModel model;
  // With the device-id flag the population is searched, so the camera need not be open. Otherwise
  // the value must be a handle this process has open.
  if (camera & VEXO_OPEN_BY_DEVICE_ID) {
    const uint32_t deviceId = static_cast<uint32_t>(camera) & VEXO_OPEN_DEVICE_ID_MASK;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(population_.begin(), population_.end(),
                           [&](const CameraModel &m) { return m.deviceId == deviceId; });
    if (it == population_.end()) return VEXO_INVALID_HANDLE;
    model = *it;
  } else {
    std::shared_ptr<CameraDevice> opened = device(camera);
    if (!opened) return VEXO_INVALID_HANDLE;
    model = opened->withCamera([](SimulatedCamera &c) { return c.model(); });
  }
  // A camera without starter firmware, or with an upload time of zero or less, answers
  // VEXO_NOT_SUPPORTED.
  if (!model.needsStarterFirmware || model.firmwareUploadMs <= 0) return VEXO_NOT_SUPPORTED;
  *ms = model.firmwareUploadMs;
  return VEXO_SUCCESS;
}

std::string Simulator::storedParameterSetPath(uint32_t deviceId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_->storedParameterSetPath(deviceId);
}

// Turning the switch for all cameras also overwrites every open camera's own switch.
void Simulator::setErrorReportForAll(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  errorReportAll_ = on;
  for (const auto &entry : devices_) entry.second->errorReport = on;
}

bool Simulator::removed(VEXO_HCAM camera) {
  // Handle 0 is never an open camera.
  std::shared_ptr<CameraDevice> opened = camera != 0 ? device(camera) : nullptr;
  return opened && !opened->present();
}

bool Simulator::errorReportFor(VEXO_HCAM camera) {
  std::shared_ptr<CameraDevice> opened = camera != 0 ? device(camera) : nullptr;
  return opened ? opened->errorReport.load() : errorReportAll_.load();
}

// ---------------------------------------------------------------------------
// Plugging

bool Simulator::knownDevice(uint32_t deviceId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(population_.begin(), population_.end(),
                     [&](const CameraModel &m) { return m.deviceId == deviceId; });
}

// This runs in two phases. The first, under mutex_, only collects the transitions and the devices
// opened on them. The second calls the devices and raises events outside mutex_. plugMutex_ spans
// both phases, so the events of successive refreshes cannot interleave.
void Simulator::refreshPlugState() {
  std::lock_guard<std::mutex> plugLock(plugMutex_);
  struct Change {
    uint32_t deviceId;
    bool removed;
    std::vector<std::shared_ptr<CameraDevice>> opened;
  };
  std::vector<Change> changes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<uint32_t> now;
    const std::set<uint32_t> markers = state_->unpluggedDevices();
    for (const CameraModel &m : population_)
      if (markers.count(m.deviceId)) now.insert(m.deviceId);
    for (const CameraModel &m : population_) {
      const bool was = unplugged_.count(m.deviceId) != 0, is = now.count(m.deviceId) != 0;
      // Only a transition makes a change. Refreshing again with the same markers raises nothing.
      if (was == is) continue;
      Change change{m.deviceId, is, {}};
      for (const auto &entry : devices_)
        if (entry.second->deviceId() == m.deviceId) change.opened.push_back(entry.second);
      changes.push_back(std::move(change));
    }
    unplugged_ = now;
  }
  for (const Change &change : changes) {
    for (const std::shared_ptr<CameraDevice> &opened : change.opened) {
      if (change.removed) {
        opened->pulledOut();
      } else {
        // A camera that comes back was power-cycled. Before the events the
        // library writes the handle's settings back, so that whoever hears
        // of the return finds the camera answering with them.
        const CameraDevice::HandleState kept = opened->powerOn();
        writeBackAfterPowerCycle(*opened, kept.settings, kept.live);
        opened->answerPrograms();
      }
      const VEXO_HCAM handle = opened->handle();
      // Each open handle gets an event and a message. After that, handle 0 is signalled once per
      // change, even when no handle is open.
      events_.signal(handle, change.removed ? VEXO_EVENT_REMOVE : VEXO_EVENT_DEVICE_RECONNECTED);
      events_.post(handle,
                   change.removed ? VEXO_MESSAGE_DEVICE_REMOVED : VEXO_MESSAGE_DEVICE_RECONNECTED);
    }
    events_.signal(0, change.removed ? VEXO_EVENT_REMOVAL : VEXO_EVENT_NEW_DEVICE);
  }
}

// The marker is written, and then the refresh runs here rather than waiting for the watcher. A
// later watcher refresh for the same marker finds no transition.
int32_t Simulator::setPlugged(uint32_t deviceId, bool plugged) {
  if (!knownDevice(deviceId)) return VEXO_INVALID_DEVICE_ID;
  std::shared_ptr<SharedState> state;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state = state_;
  }
  // If the marker cannot be written, nothing is refreshed and no event is raised.
  if (!state->setUnplugged(deviceId, !plugged)) return VEXO_IO_REQUEST_FAILED;
  refreshPlugState();
  return VEXO_SUCCESS;
}

int32_t Simulator::transferError(uint32_t deviceId) {
  if (!knownDevice(deviceId)) return VEXO_INVALID_DEVICE_ID;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto &entry : devices_)
    if (entry.second->deviceId() == deviceId) entry.second->capture().injectTransferError();
  return VEXO_SUCCESS;
}

// ---------------------------------------------------------------------------
// Reset

int32_t Simulator::reset(const char *configPath) {
  // The configuration is checked before anything is touched, so a failing path leaves the
  // simulator as it was. A null path means the default population.
  std::vector<CameraModel> population = defaultPopulation();
  if (configPath) {
    std::string error;
    if (access(configPath, R_OK) != 0) return VEXO_FILE_READ_OPEN_ERROR;
    if (!loadPopulationFile(configPath, &population, &error)) return VEXO_INVALID_PARAMETER;
  }
  std::lock_guard<std::mutex> resetLock(resetMutex_);
  watcher_.reset();  // joins its thread before the state changes under it
  std::map<VEXO_HCAM, std::shared_ptr<CameraDevice>> closing;
  // For every camera of the new population, the markers are set to plugged and firmware not
  // uploaded. Starter-firmware cameras therefore need an upload again.
  auto state = std::make_shared<SharedState>(defaultStateDirectory());
  warnIfUnusable(*state);
  for (const CameraModel &m : population) {
    state->setUnplugged(m.deviceId, false);
    state->setFirmwareUploaded(m.deviceId, false);
  }
  {
    // The lock order is plugMutex_ then mutex_, the same as in refreshPlugState.
    std::lock_guard<std::mutex> plugLock(plugMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    closing.swap(devices_);
    population_ = std::move(population);
    state_ = state;
    unplugged_.clear();
  }
  events_.forgetAll();
  // The old devices are shut down after the swap, outside the locks.
  for (auto &entry : closing) entry.second->capture().shutdown();
  closing.clear();
  trace_.reset();
  errorReportAll_ = false;
  driverVersion_ = kDefaultDriverVersion;
  // The watcher is started last, on the new state directory.
  watcher_ = startWatcher(state->directory());
  return VEXO_SUCCESS;
}

}  // namespace vexo_sim
