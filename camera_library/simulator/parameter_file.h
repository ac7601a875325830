// parameter_file.h - a camera's parameter set as an INI file (written by
// hand, read with inih), and the UTF-16 paths the interface passes.
//
// The file has the sections [camera] (model, for the check that it belongs
// to this kind of camera), [image], [timing], [gain], [flash] and [auto];
// README.md lists the keys. Loading checks every value against the camera's
// rules on a copy and applies nothing unless all of them are accepted.
#pragma once

#include <cstdint>
#include <string>

#include "simulated_camera.h"

namespace vexo_sim {

// Converts a zero-terminated UTF-16 path to UTF-8. False for a path that is
// empty, longer than 4096 units or not valid UTF-16.
bool utf8PathFromUtf16(const void *data, std::string *path);

// Writes the camera's settings. VEXO_FILE_WRITE_OPEN_ERROR when the file
// cannot be written.
int32_t saveParameterFile(const std::string &path, const SimulatedCamera &camera);

// Reads a file and applies it to *camera. Errors, with *camera unchanged:
// VEXO_FILE_READ_OPEN_ERROR (cannot be read), VEXO_INVALID_CAMERA_TYPE (a
// parameter set of another model), VEXO_INVALID_PARAMETER (not a parameter
// file, damaged, a key missing or unknown, or a value the camera refuses).
int32_t loadParameterFile(const std::string &path, SimulatedCamera *camera);

}  // namespace vexo_sim
