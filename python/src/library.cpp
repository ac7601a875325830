// library.cpp - binding the camera library and listing its cameras.
#include "library.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "errors.h"
#include "vexo_api.h"
#include "vexo_api_loader.h"

#ifndef VEXO_PY_LIBRARY_RELATIVE_DIR
#define VEXO_PY_LIBRARY_RELATIVE_DIR "../../vexo"
#endif

namespace vexo_py {

namespace {

// Guards g_boundPath and g_openCameras, and every load and unload.
std::mutex g_mutex;
std::string g_boundPath;  // canonical path of the bound library
int g_openCameras = 0;

// The folder this module was loaded from.
std::string moduleDirectory() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&defaultLibraryPath), &info) == 0 || !info.dli_fname)
    return ".";
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string canonical(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string field(const char *text, size_t size) {
  return std::string(text, strnlen(text, size));
}

}  // namespace

CameraLibrary &CameraLibrary::instance() {
  static CameraLibrary library;
  return library;
}

std::string defaultLibraryPath() {
  const char *fromEnvironment = std::getenv("VEXO_API_LIBRARY");
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  const std::string directory = moduleDirectory();
  // The build tree puts the module beside the library; an install puts it
  // into the Python path and the library into its private folder.
  const std::string beside = directory + "/libvexo_api_64.so";
  if (access(beside.c_str(), F_OK) == 0) return beside;
  const std::string installed = directory + "/" VEXO_PY_LIBRARY_RELATIVE_DIR "/libvexo_api_64.so";
  if (access(installed.c_str(), F_OK) == 0) return installed;
  // The programs' own rule, from the running program (python3): for an
  // install to /usr that is /usr/lib/vexo as well.
  return vexo::defaultCameraLibraryPath();
}

void CameraLibrary::require(const std::string &path) {
  const std::string wanted = canonical(path.empty() ? defaultLibraryPath() : path);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_boundPath.empty() && g_boundPath == wanted) return;
  if (!g_boundPath.empty() && g_openCameras > 0)
    throw Error(ErrorKind::Library, "cannot switch to the camera library " + wanted + ": " +
                                        std::to_string(g_openCameras) + " camera(s) of " +
                                        g_boundPath + " are open; close them first");
  std::string error;
  if (!vexo::loadCameraLibrary(wanted, &error)) {
    g_boundPath.clear();
    throw Error(ErrorKind::Library, error);
  }
  g_boundPath = wanted;
}

std::string CameraLibrary::boundPath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_boundPath;
}

void CameraLibrary::cameraOpened() {
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_openCameras;
}

void CameraLibrary::cameraClosed() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_openCameras = std::max(0, g_openCameras - 1);
}

std::vector<CameraEntry> listCameras() {
  std::vector<CameraEntry> cameras;
  int32_t count = 0;
  check(cl_get_number_of_cameras(&count), "listing the cameras");
  if (count <= 0) return cameras;
  std::vector<char> record(VEXO_CAMERA_LIST_SIZE(count));
  auto *list = reinterpret_cast<VexoCameraList *>(record.data());
  list->count = count;
  check(cl_get_camera_list(list), "listing the cameras");
  // Never read past the record, whatever count the library wrote back.
  const int filled = std::clamp(list->count, 0, count);
  for (int i = 0; i < filled; ++i) {
    const VexoCameraListEntry &entry = list->entries[i];
    cameras.push_back({int(entry.device_id), int(entry.camera_id),
                       field(entry.model, sizeof entry.model),
                       field(entry.serial, sizeof entry.serial), entry.in_use == 0});
  }
  return cameras;
}

}  // namespace vexo_py
