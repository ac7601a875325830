// vexo_api_loader.h - loads the camera library at start and binds its
// operations by ordinal.
//
// The programs call the cl_* functions declared in vexo_api.h as ordinary
// functions; this loader defines them as thin forwarders into a table that
// loadCameraLibrary() fills from the library's one exported entry. Until the
// table is filled every forwarder answers VEXO_NO_DRIVER, so a call made too
// early fails cleanly instead of crashing.
#pragma once

#include <string>

namespace vexo {

// The library to load: $VEXO_API_LIBRARY when set and not empty, otherwise
// libvexo_api_64.so beside the running program (the build tree), or in the
// installed layout's private library folder relative to the program
// (VEXO_API_INSTALL_RELATIVE_DIR, ../lib/vexo for a bin/ and lib/ install).
std::string defaultCameraLibraryPath();

// Loads the library at `path` and binds every operation. On failure returns
// false, leaves nothing bound and puts one line naming the path or the
// missing ordinal into *error. Call from one thread before any camera call.
bool loadCameraLibrary(const std::string &path, std::string *error);

// Loads defaultCameraLibraryPath(); on failure prints the error line to
// standard error and ends the program with exit code 2.
void loadCameraLibraryOrExit();

// True while a library is bound.
bool cameraLibraryLoaded();

// Unbinds and closes the library (tests use it to load another one).
void unloadCameraLibrary();

}  // namespace vexo
