// library.h - which camera library the module uses, and the list of
// cameras it reaches.
//
// The camera library is bound once per process through the programs' loader
// (vexo_api_loader.h). It is chosen as the programs choose it
// ($VEXO_API_LIBRARY), or by an argument; without either, the library
// beside the module (the build tree) or in the installed layout's private
// folder. Another library can be chosen only while no camera is open.
#pragma once

#include <string>
#include <vector>

namespace vexo_py {

struct CameraEntry {
  int deviceId = 0;
  int cameraId = 0;
  std::string model;
  std::string serial;
  bool available = false;
};

class CameraLibrary {
 public:
  static CameraLibrary &instance();

  // Binds the library at `path` (empty: $VEXO_API_LIBRARY, else the
  // default) unless that library is bound already. Throws Error(Library)
  // when it cannot be loaded, or when another library is bound while
  // cameras are open. Any thread.
  void require(const std::string &path);
  // The path of the bound library; empty while none is.
  std::string boundPath();

  // Counted by every camera from its open to its close: while any is open,
  // the bound library stays.
  void cameraOpened();
  void cameraClosed();

 private:
  CameraLibrary() = default;
};

// The path the module loads without an argument.
std::string defaultLibraryPath();

// The cameras as the library lists them, in its order. Throws Error when
// the library fails.
std::vector<CameraEntry> listCameras();

}  // namespace vexo_py
