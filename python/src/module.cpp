// module.cpp - the Python module `vexo`: its parts (bind_*.cpp), the
// module functions, and the close of every camera at interpreter exit.
#include <pybind11/stl.h>

#include "bindings.h"
#include "library.h"

namespace vexo_py {

void checkPythonSignals() {
  // PyErr_CheckSignals must run with the GIL held, so it is taken here even when the caller had
  // released it.
  py::gil_scoped_acquire gil;
  // A pending signal such as Ctrl+C has already set a Python exception; error_already_set carries
  // that same exception up through the C++ frames.
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

}  // namespace vexo_py

using namespace vexo_py;

PYBIND11_MODULE(vexo, m) {
  m.doc() =
      R"doc(Cameras of the Vexo camera library and their sequencer, with frames as numpy arrays.

    import vexo
    print(vexo.cameras())
    with vexo.open() as cam:            # the first free camera; closed on leaving
        cam.exposure = 5.0              # ms, checked against cam.exposure_range
        for frame in cam.frames(count=10):
            print(frame.number, frame.array.mean())   # a view on the library's memory

A frame's array is a read-only view on the camera library's image memory,
valid while the frame is held: frame.release() (or leaving `with frame:`)
gives the memory back once no array taken from it is alive; frame.array then
raises FrameReleasedError. frame.copy() returns an array of its own.

Failures raise subclasses of vexo.Error; each carries the library's result
code in `code` (None when the module found the fault itself).

The camera library is chosen as the programs choose it: $VEXO_API_LIBRARY,
else the library installed with the module; open() and cameras() also take
a path.)doc";
  m.attr("__version__") = VEXO_PY_VERSION;

  bindErrors(m);
  bindValueTypes(m);
  bindFrame(m);
  bindCamera(m);
  bindSequence(m);

  m.def(
      "cameras",
      [](std::optional<std::string> library) {
        // Declared outside the block so the list survives the end of the GIL release.
        std::vector<CameraEntry> entries;
        {
          // Loading the library and listing cameras run without the GIL, so other Python threads
          // keep running meanwhile.
          py::gil_scoped_release release;
          // An absent argument becomes an empty path, which require resolves to $VEXO_API_LIBRARY
          // or the default; switching while cameras are open raises LibraryError.
          CameraLibrary::instance().require(library.value_or(std::string()));
          entries = listCameras();
        }
        // The Python list is built only after the block has ended, because creating Python objects
        // needs the GIL back.
        py::list cameras;
        for (const CameraEntry &entry : entries)
          cameras.append(makeCameraInfo(entry.deviceId, entry.cameraId, entry.model, entry.serial,
                                        entry.available));
        return cameras;
      },
      py::arg("library") = py::none(),
      R"doc(The cameras the library reaches, as the camera dialog lists them.

Returns a list of CameraInfo(device_id, camera_id, model, serial, available);
`available` is False while another program has the camera open.
`library`: the path of a camera library to use instead of the default (only
while no camera is open).)doc");

  m.def(
      "library_path",
      []() -> py::object {
        // This reads the bound path without binding anything, so it stays None until some require
        // call has succeeded.
        const std::string path = CameraLibrary::instance().boundPath();
        if (path.empty()) return py::none();
        return py::str(path);
      },
      "The path of the camera library in use, or None before the first call that needs one.");
}
