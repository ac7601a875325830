// vexo_api_loader.cpp - dlopen the camera library and bind it by ordinal.
#include "vexo_api_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vexo_api.h"

#ifndef VEXO_API_INSTALL_RELATIVE_DIR
#define VEXO_API_INSTALL_RELATIVE_DIR "../lib/vexo"
#endif

namespace {

struct OperationTable {
#define VEXO_TABLE_ENTRY(ordinal, ret, name, params, args) name##_fn name = nullptr;
  VEXO_API_OPERATIONS(VEXO_TABLE_ENTRY)
#undef VEXO_TABLE_ENTRY
};

// Written once by loadCameraLibrary before any camera call, then only read.
OperationTable g_table;
void *g_library = nullptr;

std::string executableDirectory() {
  char buffer[PATH_MAX];
  // readlink does not write a terminating NUL, so the string is built from the returned length n;
  // one byte is held back, and a failed or empty read falls back to the current directory.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  // For example, "/opt/cam/bin/viewer" gives "/opt/cam/bin"; a path without a slash gives ".".
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

namespace vexo {

// Lookup order: a non-empty VEXO_API_LIBRARY, then the library beside the executable, then the
// install directory relative to it.
std::string defaultCameraLibraryPath() {
  const char *fromEnvironment = std::getenv("VEXO_API_LIBRARY");
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  const std::string directory = executableDirectory();
  const std::string beside = directory + "/libvexo_api_64.so";
  if (access(beside.c_str(), F_OK) == 0) return beside;
  // The programs and the library move together (a package, cmake --install
  // to any prefix), so the library is found from the program's own path,
  // not from a setting or the loader's search path.
  const std::string installed = directory + "/" VEXO_API_INSTALL_RELATIVE_DIR "/libvexo_api_64.so";
  if (access(installed.c_str(), F_OK) == 0) return installed;
  // When neither file exists, the path beside the executable is returned, so the dlopen error
  // names that path.
  return beside;
}

bool loadCameraLibrary(const std::string &path, std::string *error) {
  // Any earlier library is released first, so a failed reload leaves nothing loaded and every
  // forwarder returns VEXO_NO_DRIVER.
  unloadCameraLibrary();
  // RTLD_NOW resolves all of the library's symbols here, so a broken library fails at load and not
  // on a later camera call.
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char *why = dlerror();
    *error = "Cannot load the camera library " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  auto entry =
      reinterpret_cast<vexo_api_proc_by_ordinal_fn>(dlsym(library, VEXO_API_ENTRY_NAME));
  if (!entry) {
    *error = "Not a camera library (no " VEXO_API_ENTRY_NAME " entry): " + path;
    dlclose(library);
    return false;
  }
  // Binding goes into a local table, so one missing ordinal leaves g_table all null.
  OperationTable table;
#define VEXO_BIND(ordinal, ret, name, params, args)                                            \
  table.name = reinterpret_cast<name##_fn>(entry(ordinal));                                    \
  if (!table.name) {                                                                           \
    *error = "The camera library " + path + " has no operation with ordinal " #ordinal " (" #name \
             ")";                                                                              \
    dlclose(library);                                                                          \
    return false;                                                                              \
  }
  // Each operation is resolved by its ordinal through the library's single entry point, and no
  // symbol name is looked up.
  VEXO_API_OPERATIONS(VEXO_BIND)
#undef VEXO_BIND
  g_table = table;
  g_library = library;
  return true;
}

void loadCameraLibraryOrExit() {
  std::string error;
  if (!loadCameraLibrary(defaultCameraLibraryPath(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    // Exit status 2 means the camera library could not be loaded.
    std::exit(2);
  }
}

bool cameraLibraryLoaded() { return g_library != nullptr; }

void unloadCameraLibrary() {
  if (!g_library) return;
  // The table is cleared before dlclose, so no forwarder is left pointing into the unmapped
  // library.
  g_table = OperationTable();
  dlclose(g_library);
  g_library = nullptr;
}

}  // namespace vexo

// The forwarders the programs call. Unbound operations answer VEXO_NO_DRIVER.
extern "C" {
// Each forwarder has the operation's own C name and signature, so the programs call it directly;
// the return type must accept VEXO_NO_DRIVER.
#define VEXO_FORWARD(ordinal, ret, name, params, args) \
  ret name params {                                    \
    if (!g_table.name) return VEXO_NO_DRIVER;          \
    return g_table.name args;                          \
  }
VEXO_API_OPERATIONS(VEXO_FORWARD)
#undef VEXO_FORWARD
}
