// bindings.h - what the binding files of the module share: the functions
// that add each part to the module, and the Python-side value types.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "camera.h"
#include "errors.h"

namespace vexo_py {

namespace py = pybind11;

// Each adds its classes and functions to the module `m`.
void bindErrors(py::module_ &m);
void bindValueTypes(py::module_ &m);
void bindFrame(py::module_ &m);
void bindCamera(py::module_ &m);
void bindSequence(py::module_ &m);

// The module's named tuples (bindValueTypes makes them).
py::object makeRange(const SettingRange &range);
py::object makeAoi(const AoiRect &rect);
py::object makeAoiRange(const AoiLimits &limits);
py::object makeCameraInfo(int deviceId, int cameraId, const std::string &model,
                          const std::string &serial, bool available);

// The colour and trigger modes as the Python enums carry them (the
// library's numbers).
enum class ColorModeValue : int {};
enum class TriggerModeValue : int {};

// The camera of a vexo.Camera object; raises TypeError for anything else.
std::shared_ptr<CameraCore> coreOf(py::handle camera);

// The Python value of a frame (bind_frame.cpp).
py::object makeFrame(std::shared_ptr<FrameData> data);

// The vexo.Sequence `sequence` as the engine's SequenceFile, with
// `cameraModel` where the sequence names no model. Raises TypeError or
// ValueError for sets that are not SequenceSet or numbers out of 0..255.
SequenceFile sequenceFileOf(py::handle sequence, const std::string &cameraModel);

// Runs between two slices of a frame wait, with the GIL taken: raises the
// pending KeyboardInterrupt (or another signal handler's exception).
void checkPythonSignals();

}  // namespace vexo_py
