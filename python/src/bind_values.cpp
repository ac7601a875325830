// bind_values.cpp - the module's value types: the named tuples Range, Aoi,
// AoiRange and CameraInfo, and the enums ColorMode and TriggerMode.
#include "bindings.h"
#include "colormodes.h"

namespace vexo_py {

namespace {

// The named-tuple classes, made at import and kept for the process's life.
PyObject *g_range = nullptr;
PyObject *g_aoi = nullptr;
PyObject *g_aoiRange = nullptr;
PyObject *g_cameraInfo = nullptr;

// Makes the class with collections.namedtuple, sets its `__module__` to "vexo" and its docstring,
// and publishes it as a module attribute. The returned raw pointer keeps one reference, so the
// class stays alive for the make* functions even if the attribute is later replaced.
PyObject *namedTuple(py::module_ &m, const char *name, const char *fields, const char *doc) {
  py::object type = py::module_::import("collections").attr("namedtuple")(name, fields);
  type.attr("__module__") = "vexo";
  type.attr("__doc__") = doc;
  m.attr(name) = type;
  return type.release().ptr();
}

py::object call(PyObject *type, const py::tuple &arguments) {
  // Borrowing adds a reference and leaves the global's own reference untouched. `*arguments`
  // passes the tuple's items as positional arguments, so their order must match the field string
  // given in bindValueTypes.
  return py::reinterpret_borrow<py::object>(type)(*arguments);
}

}  // namespace

// Like every make* function here, this needs bindValueTypes to have run first; before that, the
// global class is null.
py::object makeRange(const SettingRange &range) {
  return call(g_range, py::make_tuple(range.minimum, range.maximum, range.increment));
}

py::object makeAoi(const AoiRect &rect) {
  return call(g_aoi, py::make_tuple(rect.x, rect.y, rect.width, rect.height));
}

py::object makeAoiRange(const AoiLimits &limits) {
  // Each field of an AoiRange is itself a Range tuple, built by makeRange.
  return call(g_aoiRange, py::make_tuple(makeRange(limits.x), makeRange(limits.y),
                                         makeRange(limits.width), makeRange(limits.height)));
}

py::object makeCameraInfo(int deviceId, int cameraId, const std::string &model,
                          const std::string &serial, bool available) {
  return call(g_cameraInfo, py::make_tuple(deviceId, cameraId, model, serial, available));
}

// This must run before any make* function is called, because it fills the globals those functions
// read.
void bindValueTypes(py::module_ &m) {
  g_range = namedTuple(m, "Range", "minimum maximum increment",
                       "The range of a setting: minimum, maximum and the step between values "
                       "(0: any value between).");
  g_aoi = namedTuple(m, "Aoi", "x y width height",
                     "An area of interest in image pixels: position and size.");
  g_aoiRange = namedTuple(m, "AoiRange", "x y width height",
                          "The ranges of an AOI's position and size (each a Range). The "
                          "position's maximum is for the present size; a new size moves it.");
  g_cameraInfo = namedTuple(m, "CameraInfo", "device_id camera_id model serial available",
                            "A camera as the camera dialog lists it; `available` is False "
                            "while another program has it open.");

  py::enum_<ColorModeValue> colorModes(m, "ColorMode",
                                       "How a frame's pixels lie in memory, and so its array:\n"
                                       "MONO8, RAW8 (Bayer R G / G B): (height, width) uint8;\n"
                                       "MONO16 (12 bits in the high bits), BGR565, BGR555:\n"
                                       "(height, width) uint16; RGB8, BGR8: (height, width, 3);\n"
                                       "BGRA8: (height, width, 4); UYVY: (height, width, 2)\n"
                                       "with chroma then luma per pixel. The value is the\n"
                                       "library's number.");
  // The ColorMode members come from the same layout table that allocateRing uses. The enum
  // therefore lists exactly the modes whose memory layout is known; `count` is filled in by the
  // call.
  int count = 0;
  const ColorModeLayout *layouts = colorModeLayouts(&count);
  for (int i = 0; i < count; ++i)
    colorModes.value(layouts[i].name, ColorModeValue(layouts[i].mode));

  // The library's LO_HI and HI_LO modes get the Python names RISING_EDGE and FALLING_EDGE; each
  // value stays the library's number.
  py::enum_<TriggerModeValue>(m, "TriggerMode",
                              "OFF: free run at the frame rate; SOFTWARE: one frame per\n"
                              "Camera.trigger(); RISING_EDGE, FALLING_EDGE: one frame per edge\n"
                              "on the trigger input (or per trigger()). The value is the\n"
                              "library's number.")
      .value("OFF", TriggerModeValue(VEXO_TRIGGER_OFF))
      .value("SOFTWARE", TriggerModeValue(VEXO_TRIGGER_SOFTWARE))
      .value("RISING_EDGE", TriggerModeValue(VEXO_TRIGGER_LO_HI))
      .value("FALLING_EDGE", TriggerModeValue(VEXO_TRIGGER_HI_LO));
}

}  // namespace vexo_py
