// registry.cpp - which cameras the backend may reach and which are open:
// the interface restriction from VEXO_ARAVIS_INTERFACES, the device list,
// opening and closing, and the thread that watches for cameras coming and
// going.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "backend.h"
#include "gvcp_probe.h"

namespace vexo_arv {

namespace {

constexpr const char *kInterfaceNames[] = {"Fake", "USB3Vision", "GigEVision"};
// How often the watcher looks at the device list while someone listens.
constexpr int kWatchPeriodMs = 1000;
// Looks in a row without a camera before an open camera counts as lost.
constexpr int kMissedRepliesForLoss = 3;
// GigE Vision control channel privilege register.
constexpr guint64 kControlPrivilegeRegister = 0x0A00;
// How long the watcher waits for a camera's answer to a control read.
constexpr int kProbeReplyMs = 200;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Local address to talk to a camera from: the one the routing table picks
// for it (Aravis writes it into the camera's stream destination).
GInetAddress *interfaceAddressFor(GInetAddress *device) {
  gchar *text = g_inet_address_to_string(device);
  const std::string local = localAddressFor(text ? text : "");
  g_free(text);
  if (!local.empty()) return g_inet_address_new_from_string(local.c_str());
  if (g_inet_address_get_is_loopback(device))
    return g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  return g_inet_address_new_any(G_SOCKET_FAMILY_IPV4);
}

// A direct GigE Vision connection, no discovery. Null when nothing answers.
ArvDevice *gvDeviceAt(const std::string &address) {
  GInetAddress *device = g_inet_address_new_from_string(address.c_str());
  if (!device) return nullptr;
  GInetAddress *local = interfaceAddressFor(device);
  GError *error = nullptr;
  ArvDevice *result = arv_gv_device_new(local, device, &error);
  if (error) g_error_free(error);
  g_object_unref(local);
  g_object_unref(device);
  return result;
}

std::string deviceString(ArvDevice *device, const char *feature) {
  GError *error = nullptr;
  if (!arv_device_is_feature_available(device, feature, &error)) {
    if (error) g_error_free(error);
    return std::string();
  }
  const char *value = arv_device_get_string_feature_value(device, feature, &error);
  std::string result = value && !error ? value : "";
  if (error) g_error_free(error);
  return result;
}

void controlLost(ArvDevice *, gpointer data) {
  static_cast<Camera *>(data)->markLost();
}

}  // namespace

namespace {
thread_local std::string t_failureReason;
}  // namespace

void setFailureReason(const std::string &reason) {
  t_failureReason = reason;
}

std::string takeFailureReason() {
  std::string reason;
  reason.swap(t_failureReason);
  return reason;
}

std::string localAddressFor(const std::string &camera) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(3956);  // GigE Vision control port; connect() sends nothing
  if (inet_pton(AF_INET, camera.c_str(), &to.sin_addr) != 1) return std::string();
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string();
  std::string result;
  sockaddr_in local{};
  socklen_t length = sizeof(local);
  char text[INET_ADDRSTRLEN] = {};
  if (connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof(to)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) == 0 &&
      local.sin_addr.s_addr != htonl(INADDR_ANY) &&
      inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text)))
    result = text;
  close(fd);
  return result;
}

int routeMtuTo(const std::string &camera) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kGvcpPort);
  if (inet_pton(AF_INET, camera.c_str(), &to.sin_addr) != 1) return 0;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  int mtu = 0;
  socklen_t length = sizeof(mtu);
  if (connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof(to)) != 0 ||
      getsockopt(fd, IPPROTO_IP, IP_MTU, &mtu, &length) != 0)
    mtu = 0;
  close(fd);
  return mtu;
}

Reach reachFromEnvironment() {
  Reach reach;
  const char *value = std::getenv("VEXO_ARAVIS_INTERFACES");
  if (!value) {
    // Real cameras: both camera buses, discovery allowed.
    reach.interfaces = {"USB3Vision", "GigEVision"};
    return reach;
  }
  std::string text(value);
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    bool known = false;
    for (const char *name : kInterfaceNames)
      if (lower(word) == lower(name)) {
        reach.interfaces.insert(name);
        known = true;
      }
    if (known) continue;
    GInetAddress *address = g_inet_address_new_from_string(word.c_str());
    if (address) {
      reach.addresses.push_back(word);
      g_object_unref(address);
    } else {
      std::fprintf(stderr,
                   "vexo_api (aravis): VEXO_ARAVIS_INTERFACES: '%s' is neither an "
                   "interface (Fake, USB3Vision, GigEVision) nor an address; ignored\n",
                   word.c_str());
    }
  }
  return reach;
}

void EventSinks::signal(int32_t event) {
  std::lock_guard<std::mutex> guard(mutex);
  auto it = fds.find(event);
  if (it == fds.end() || !enabled.count(event)) return;
  const uint64_t one = 1;
  ssize_t ignored = write(it->second, &one, sizeof(one));
  (void)ignored;
}

void EventSinks::post(int32_t message) {
  std::lock_guard<std::mutex> guard(mutex);
  auto it = windows.find(message);
  if (it == windows.end() || !it->second || !it->second->post) return;
  it->second->post(it->second->context, VEXO_WM_CAMERA_MESSAGE, static_cast<uintptr_t>(message), 0);
}

int32_t pathArgument(const void *data, uint32_t size, std::string *path) {
  if (!data) return VEXO_NULL_POINTER;
  const char16_t *text = static_cast<const char16_t *>(data);
  const size_t limit = size == 0 ? 32768 : size / sizeof(char16_t);
  std::string result;
  for (size_t i = 0;; ++i) {
    if (i >= limit) return VEXO_INVALID_PARAMETER;
    uint32_t unit = text[i];
    if (unit == 0) break;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= limit) return VEXO_INVALID_PARAMETER;
      const uint32_t low = text[++i];
      if (low < 0xDC00 || low > 0xDFFF) return VEXO_INVALID_PARAMETER;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return VEXO_INVALID_PARAMETER;
    }
    if (unit < 0x80) {
      result += static_cast<char>(unit);
    } else if (unit < 0x800) {
      result += static_cast<char>(0xC0 | (unit >> 6));
      result += static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit < 0x10000) {
      result += static_cast<char>(0xE0 | (unit >> 12));
      result += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (unit >> 18));
      result += static_cast<char>(0x80 | ((unit >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  *path = result;
  return VEXO_SUCCESS;
}

// ---------------------------------------------------------------------------

Registry &Registry::instance() {
  // Never destroyed: Aravis threads may still call in while the process ends.
  static Registry *registry = new Registry();
  return *registry;
}

Registry::Registry() : reach_(reachFromEnvironment()) {
  // Restrict Aravis before anything else touches it: interfaces not named
  // are switched off, so that no call can start a discovery on them.
  for (unsigned i = 0; i < arv_get_n_interfaces(); ++i) {
    const char *id = arv_get_interface_id(i);
    if (reach_.interfaces.count(id))
      arv_enable_interface(id);
    else
      arv_disable_interface(id);
  }
  // Direct addresses get their device ids first, in the order given.
  for (const std::string &address : reach_.addresses)
    entryFor("gv:" + address, true)->address = address;
}

Registry::~Registry() = default;

std::vector<std::shared_ptr<Camera>> Registry::openCameras() {
  std::lock_guard<std::mutex> guard(camerasMutex_);
  std::vector<std::shared_ptr<Camera>> open;
  for (auto &[h, camera] : cameras_)
    if (camera) open.push_back(camera);
  return open;
}

DeviceEntry *Registry::entryFor(const std::string &key, bool ethernet) {
  auto it = entries_.find(key);
  if (it != entries_.end()) return &it->second;
  DeviceEntry entry;
  entry.ethernet = ethernet;
  entry.deviceId = ethernet ? nextEthId_++ : nextUsbId_++;
  entry.cameraId = static_cast<uint32_t>(std::min<size_t>(order_.size() + 1, 254));
  order_.push_back(key);
  return &entries_.emplace(key, entry).first->second;
}

bool Registry::probeAddress(DeviceEntry *entry) {
  ArvDevice *device = gvDeviceAt(entry->address);
  if (!device) return false;
  std::string serial = deviceString(device, "DeviceSerialNumber");
  if (serial.empty()) serial = deviceString(device, "DeviceID");
  entry->serial = serial;
  entry->model = deviceString(device, "DeviceModelName");
  entry->vendor = deviceString(device, "DeviceVendorName");
  // Another application holds the control channel when ours could not take it.
  entry->inUseElsewhere =
      ARV_IS_GV_DEVICE(device) && !arv_gv_device_is_controller(ARV_GV_DEVICE(device));
  g_object_unref(device);
  return true;
}

// A camera named by address is watched with one control read: its control
// privilege register says that it answers and whether another application
// controls it. A camera that answers with an error is there all the same
// (one that another application holds exclusively refuses the read). Only
// a camera seen for the first time or coming back is built as an Aravis
// device, to read who it is. Control reads travel as UDP: one unanswered
// read is no loss; a camera is gone after kMissedRepliesForLoss misses a
// watch period apart, however often the list is asked for meanwhile.
void Registry::refreshAddressLocked(DeviceEntry *entry, bool wasPresent) {
  uint32_t privilege = 0;
  uint16_t status = 0;
  if (gvcpReadRegister(entry->address, kGvcpControlPrivilegeRegister, kProbeReplyMs, &privilege,
                       &status)) {
    entry->missedReplies = 0;
    if (!wasPresent || entry->serial.empty()) {
      entry->present = probeAddress(entry);
    } else {
      entry->present = true;
      entry->inUseElsewhere = status == 0 ? privilege != 0 : status == kGvcpStatusAccessDenied;
    }
    return;
  }
  if (!wasPresent) {
    entry->present = false;
    entry->missedReplies = 0;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (entry->missedReplies == 0 ||
      now - entry->lastMissCounted >= std::chrono::milliseconds(kWatchPeriodMs)) {
    ++entry->missedReplies;
    entry->lastMissCounted = now;
  }
  entry->present = entry->missedReplies < kMissedRepliesForLoss;
  if (!entry->present) entry->missedReplies = 0;
}

void Registry::refreshLocked() {
  std::set<std::string> seen;
  if (!reach_.interfaces.empty()) {
    arv_update_device_list();
    for (unsigned i = 0; i < arv_get_n_devices(); ++i) {
      const char *id = arv_get_device_id(i);
      if (!id) continue;
      const char *protocol = arv_get_device_protocol(i);
      const bool ethernet = protocol && std::strcmp(protocol, "GigEVision") == 0;
      const std::string key = std::string("arv:") + id;
      DeviceEntry *e = entryFor(key, ethernet);
      e->arvId = id;
      const char *serial = arv_get_device_serial_nbr(i);
      const char *model = arv_get_device_model(i);
      const char *vendor = arv_get_device_vendor(i);
      e->serial = serial ? serial : "";
      e->model = model ? model : "";
      e->vendor = vendor ? vendor : "";
      e->present = true;
      seen.insert(key);
    }
  }
  bool arrived = false, removed = false;
  for (auto &[key, entry] : entries_) {
    const bool before = entry.present;
    if (!entry.address.empty()) {
      bool openHere = false;
      for (auto &camera : openCameras())
        if (camera->entry().address == entry.address && !camera->lost()) openHere = true;
      if (openHere) {
        entry.present = true;
        entry.inUseElsewhere = false;
        entry.missedReplies = 0;
      } else {
        refreshAddressLocked(&entry, before);
      }
    } else if (!seen.count(key)) {
      entry.present = false;
    }
    // Whichever call notices a camera coming or going raises the event.
    if (entry.listed && entry.present != before) (entry.present ? arrived : removed) = true;
    entry.listed = true;
  }
  if (removed) global_.signal(VEXO_EVENT_REMOVAL);
  if (arrived) global_.signal(VEXO_EVENT_NEW_DEVICE);
}

std::vector<DeviceEntry> Registry::devices() {
  std::lock_guard<std::mutex> guard(mutex_);
  refreshLocked();
  std::vector<DeviceEntry> list;
  for (const std::string &key : order_) {
    const DeviceEntry &e = entries_[key];
    if (!e.present) continue;
    DeviceEntry copy = e;
    for (auto &camera : openCameras())
      if (camera->entry().deviceId == e.deviceId) copy.inUseElsewhere = true;
    list.push_back(copy);
  }
  // USB first, then Ethernet, each by device id.
  std::stable_sort(list.begin(), list.end(), [](const DeviceEntry &a, const DeviceEntry &b) {
    return a.deviceId < b.deviceId;
  });
  return list;
}

ArvCamera *Registry::connect(const DeviceEntry &entry, int32_t *result) {
  GError *error = nullptr;
  ArvCamera *camera = nullptr;
  if (!entry.address.empty()) {
    ArvDevice *device = gvDeviceAt(entry.address);
    if (!device) {
      setFailureReason("opening " + entry.address + ": no GigE Vision answer");
      *result = VEXO_CANT_OPEN_DEVICE;
      return nullptr;
    }
    if (ARV_IS_GV_DEVICE(device) && !arv_gv_device_is_controller(ARV_GV_DEVICE(device))) {
      g_object_unref(device);
      *result = VEXO_ALL_DEVICES_BUSY;
      return nullptr;
    }
    camera = arv_camera_new_with_device(device, &error);
    g_object_unref(device);
  } else {
    camera = arv_camera_new(entry.arvId.c_str(), &error);
  }
  if (!camera) {
    // 120 only when another controller holds the camera; any other failure
    // keeps Aravis's reason for the error report.
    const bool held = error && error->domain == ARV_DEVICE_ERROR &&
                      error->code == ARV_DEVICE_ERROR_NOT_CONTROLLER;
    *result = held ? VEXO_ALL_DEVICES_BUSY : VEXO_CANT_OPEN_DEVICE;
    setFailureReason(std::string("opening ") +
                     (entry.address.empty() ? entry.arvId : entry.address) + ": " +
                     (error && error->message ? error->message : "no answer"));
    if (error) g_error_free(error);
    return nullptr;
  }
  if (error) g_error_free(error);
  ArvDevice *device = arv_camera_get_device(camera);
  if (ARV_IS_GV_DEVICE(device) && !arv_gv_device_is_controller(ARV_GV_DEVICE(device))) {
    g_object_unref(camera);
    *result = VEXO_ALL_DEVICES_BUSY;
    return nullptr;
  }
  *result = VEXO_SUCCESS;
  return camera;
}

int32_t Registry::open(VEXO_HCAM *handle, VexoWindow *window) {
  if (!handle) return VEXO_NULL_POINTER;
  const uint32_t selector = static_cast<uint32_t>(*handle);
  if (selector & ~static_cast<uint32_t>(0x1FFFF)) return VEXO_INVALID_PARAMETER;
  const uint32_t plain = selector & 0xFFFF;
  std::vector<DeviceEntry> list = devices();
  std::lock_guard<std::mutex> guard(mutex_);
  auto openHere = [this](uint32_t deviceId) {
    for (auto &camera : openCameras())
      if (camera->entry().deviceId == deviceId) return true;
    return false;
  };
  std::vector<DeviceEntry> candidates;
  if (plain & VEXO_OPEN_BY_DEVICE_ID) {
    const uint32_t deviceId = plain & VEXO_OPEN_DEVICE_ID_MASK;
    bool known = false;
    for (auto &[key, e] : entries_)
      if (e.deviceId == deviceId) known = true;
    if (!known) return VEXO_INVALID_DEVICE_ID;
    for (const DeviceEntry &e : list)
      if (e.deviceId == deviceId) candidates.push_back(e);
    if (candidates.empty()) return VEXO_CANT_OPEN_DEVICE;
    if (openHere(deviceId)) return VEXO_ALL_DEVICES_BUSY;
  } else if (plain == 0) {
    if (list.empty()) return VEXO_CANT_OPEN_DEVICE;
    for (const DeviceEntry &e : list)
      if (!openHere(e.deviceId)) candidates.push_back(e);
    if (candidates.empty()) return VEXO_ALL_DEVICES_BUSY;
  } else if (plain <= 254) {
    for (const DeviceEntry &e : list)
      if (e.cameraId == plain) candidates.push_back(e);
    if (candidates.empty()) return VEXO_CANT_OPEN_DEVICE;
    if (openHere(candidates.front().deviceId)) return VEXO_ALL_DEVICES_BUSY;
  } else {
    return VEXO_INVALID_PARAMETER;
  }
  int32_t result = VEXO_ALL_DEVICES_BUSY;
  for (const DeviceEntry &entry : candidates) {
    ArvCamera *arvCamera = connect(entry, &result);
    if (!arvCamera) continue;
    VEXO_HCAM h = 1;
    {
      std::lock_guard<std::mutex> tableGuard(camerasMutex_);
      while (cameras_.count(h)) ++h;
      if (h > 254) {
        g_object_unref(arvCamera);
        return VEXO_ALL_DEVICES_BUSY;
      }
      cameras_[h] = nullptr;  // reserved while the camera is set up
    }
    auto camera = std::make_shared<Camera>(h, entry, arvCamera, window);
    camera->setErrorReport(globalErrorReport_);
    g_signal_connect(arv_camera_get_device(arvCamera), "control-lost", G_CALLBACK(controlLost),
                     camera.get());
    {
      std::lock_guard<std::mutex> tableGuard(camerasMutex_);
      cameras_[h] = camera;
    }
    *handle = h;
    return VEXO_SUCCESS;
  }
  return result;
}

int32_t Registry::close(VEXO_HCAM handle) {
  std::shared_ptr<Camera> camera;
  {
    std::lock_guard<std::mutex> guard(camerasMutex_);
    auto it = cameras_.find(handle);
    if (it == cameras_.end() || !it->second) return VEXO_INVALID_HANDLE;
    camera = it->second;
    cameras_.erase(it);
  }
  std::unique_lock<std::mutex> lock(camera->mutex());
  camera->shutdown(lock);
  return VEXO_SUCCESS;
}

std::shared_ptr<Camera> Registry::camera(VEXO_HCAM handle) {
  std::lock_guard<std::mutex> guard(camerasMutex_);
  auto it = cameras_.find(handle);
  return it == cameras_.end() ? nullptr : it->second;
}

bool Registry::errorReport(VEXO_HCAM handle) {
  if (handle == 0) return globalErrorReport_;
  std::shared_ptr<Camera> c = camera(handle);
  return c ? c->errorReport() : globalErrorReport_;
}

void Registry::setGlobalErrorReport(bool on) {
  std::lock_guard<std::mutex> guard(camerasMutex_);
  globalErrorReport_ = on;
  for (auto &[h, camera] : cameras_)
    if (camera) camera->setErrorReport(on);
}

void Registry::ensureWatcher() {
  std::lock_guard<std::mutex> guard(watcherMutex_);
  if (watcherStarted_) return;
  watcherStarted_ = true;
  std::thread([this] { watch(); }).detach();
}

// Looks at the device list while the process runs: the refresh raises
// arrival and removal on handle 0; open cameras whose device went away are
// marked lost, and reconnected when it comes back.
void Registry::watch() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(watcherMutex_);
      watcherWake_.wait_for(lock, std::chrono::milliseconds(kWatchPeriodMs));
    }
    std::set<uint32_t> now;
    for (const DeviceEntry &e : devices()) now.insert(e.deviceId);
    for (auto &camera : openCameras()) {
      const uint32_t id = camera->entry().deviceId;
      const bool present = now.count(id) > 0;
      // Discovery replies travel as UDP: one missing reply is no loss.
      missedReplies_[id] = present ? 0 : missedReplies_[id] + 1;
      if (!present) {
        if (missedReplies_[id] >= kMissedRepliesForLoss) camera->markLost();
      } else if (camera->lost()) {
        // The old connection lets go of the control channel first, or the
        // camera would refuse the new one as a second controller.
        camera->release();
        int32_t result = 0;
        ArvCamera *fresh = nullptr;
        {
          std::lock_guard<std::mutex> guard(mutex_);
          fresh = connect(camera->entry(), &result);
        }
        if (!fresh) continue;
        camera->reconnect(fresh);
        g_signal_connect(camera->device(), "control-lost", G_CALLBACK(controlLost), camera.get());
      }
    }
  }
}

void Registry::cameraLost(uint32_t deviceId) {
  bool wasPresent = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto &[key, entry] : entries_)
      if (entry.deviceId == deviceId) {
        wasPresent = entry.present;
        entry.present = false;
      }
  }
  if (wasPresent) global_.signal(VEXO_EVENT_REMOVAL);
}

}  // namespace vexo_arv
