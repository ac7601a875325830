// device_watcher.h - a thread that notices cameras being plugged and
// unplugged by other processes (vexo-sim), by watching the state directory
// with inotify (or, where that fails, by looking every 200 ms).
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace vexo_sim {

class DeviceWatcher {
 public:
  // onChange is called from the watcher thread whenever a plug marker may
  // have changed; it rescans and compares itself.
  DeviceWatcher(const std::string &directory, std::function<void()> onChange);
  ~DeviceWatcher();  // stops and joins the thread
  DeviceWatcher(const DeviceWatcher &) = delete;
  DeviceWatcher &operator=(const DeviceWatcher &) = delete;

 private:
  void run();

  std::string directory_;
  std::function<void()> onChange_;
  int stopFd_ = -1;     // eventfd written to stop the thread
  int inotifyFd_ = -1;  // -1: poll the directory instead
  std::thread thread_;
};

}  // namespace vexo_sim
