// bind_frame.cpp - vexo.Frame: a delivered frame, its metadata, and its
// pixels as a numpy view on the library's image memory.
//
// The view's base object owns a reference to the frame's BufferHold, so the
// memory stays locked (and allocated) while any array over it lives; the
// Frame holds one more reference until it is released.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "bindings.h"
#include "colormodes.h"

namespace vexo_py {

namespace {

struct PyFrame {
  std::shared_ptr<FrameData> data;  // the hold inside goes at release()
  py::object array;                 // the view, made at first use
  bool released = false;
};

void releaseFrame(PyFrame &frame) {
  frame.released = true;
  frame.array = py::object();
  frame.data->hold.reset();
}

py::object viewOf(PyFrame &frame) {
  if (frame.released)
    throw Error(ErrorKind::Released,
                "frame " + std::to_string(frame.data->frameNumber) +
                    " was released: its memory went back to the camera (take frame.copy() to "
                    "keep the pixels)");
  if (frame.array) return frame.array;
  const FrameData &data = *frame.data;
  const ColorModeLayout *layout = colorModeLayout(data.colorMode);
  if (!layout)
    throw Error(ErrorKind::NotSupported, "frame " + std::to_string(data.frameNumber) +
                                             ": colour mode " + std::to_string(data.colorMode) +
                                             " has no array layout here");
  // Never past the memory: a row holds at most pitch / bytes-per-pixel pixels.
  const ssize_t width = std::min<ssize_t>(data.width, data.pitch / layout->bytesPerPixel);
  std::vector<ssize_t> shape{data.height, width};
  std::vector<ssize_t> strides{data.pitch, layout->bytesPerPixel};
  if (layout->channels > 1) {
    shape.push_back(layout->channels);
    strides.push_back(layout->itemBytes);
  }
  py::dtype type = layout->itemBytes == 2 ? py::dtype::of<uint16_t>() : py::dtype::of<uint8_t>();
  auto *keeper = new std::shared_ptr<BufferHold>(data.hold);
  py::capsule base(
      keeper, [](void *pointer) { delete static_cast<std::shared_ptr<BufferHold> *>(pointer); });
  py::array view(type, shape, strides, data.hold->address(), base);
  // The camera's memory: read-only, so that nobody mistakes it for a copy.
  py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  frame.array = view;
  return frame.array;
}

}  // namespace

py::object makeFrame(std::shared_ptr<FrameData> data) {
  auto frame = std::make_unique<PyFrame>();
  frame->data = std::move(data);
  return py::cast(std::move(frame));
}

void bindFrame(py::module_ &m) {
  // numpy's API and the two dtypes are function-local statics of pybind11,
  // made under the GIL: made here, at import, so that two threads making
  // their first arrays at once do not wait for each other (one holding the
  // GIL, the other the static's guard while numpy's import wants the GIL).
  py::dtype::of<uint8_t>();
  py::dtype::of<uint16_t>();

  py::class_<PyFrame, std::unique_ptr<PyFrame>>(m, "Frame", R"doc(A frame delivered by a camera.

`array` is a read-only numpy view on the camera library's image memory (no
copy): shape, dtype and strides follow the colour mode (see ColorMode). The
memory stays the frame's while the frame is held; release() (or the end of
`with frame:`, or the frame being garbage-collected) gives it back to the
camera once no array taken from it is alive. After release, `array` raises
FrameReleasedError; copy() returns an array of its own that outlives the
frame. Hold few frames: each holds one of the camera's buffers (open()'s
`buffers`), and a camera with none free drops frames.)doc")
      .def_property_readonly(
          "array", [](PyFrame &frame) { return viewOf(frame); },
          "The pixels: a read-only view on the library's memory (raises FrameReleasedError "
          "after release()).")
      .def(
          "copy", [](PyFrame &frame) { return viewOf(frame).attr("copy")(); },
          "The pixels as an array of its own (a copy), valid after release().")
      .def("release", &releaseFrame,
           "Gives the frame's memory back to the camera (once no array taken from it is alive). "
           "A second call does nothing.")
      .def_property_readonly(
          "released", [](const PyFrame &frame) { return frame.released; }, "True after release().")
      .def("__enter__", [](py::object self) { return self; })
      .def(
          "__exit__",
          [](PyFrame &frame, py::args) {
            releaseFrame(frame);
            return false;
          },
          "Releases the frame.")
      .def_property_readonly(
          "number", [](const PyFrame &f) { return f.data->frameNumber; },
          "The frame number: counts from 1 since the camera was opened.")
      .def_property_readonly(
          "set", [](const PyFrame &f) { return f.data->sequencerSet; },
          "The sequencer set the frame was taken with (frames of Camera.run()); None for "
          "frames of Camera.frames() and for a frame whose set the library could not follow.")
      .def_property_readonly(
          "exposure_ms", [](const PyFrame &f) { return f.data->exposureMs; },
          "The exposure the frame was taken with, in milliseconds.")
      .def_property_readonly(
          "gain", [](const PyFrame &f) { return f.data->gains[0]; },
          "The master gain the frame was taken with.")
      .def_property_readonly(
          "gains",
          [](const PyFrame &f) {
            return py::make_tuple(f.data->gains[0], f.data->gains[1], f.data->gains[2],
                                  f.data->gains[3]);
          },
          "The gains the frame was taken with: (master, red, green, blue).")
      .def_property_readonly(
          "timestamp_us", [](const PyFrame &f) { return f.data->timestampUs; },
          "The camera's timestamp of the frame, in microseconds of the camera clock.")
      .def_property_readonly(
          "host_time", [](const PyFrame &f) { return f.data->hostTime; },
          "When the frame reached this program, in seconds since the epoch (as time.time()).")
      .def_property_readonly(
          "width", [](const PyFrame &f) { return f.data->width; }, "The image width in pixels.")
      .def_property_readonly(
          "height", [](const PyFrame &f) { return f.data->height; }, "The image height in pixels.")
      .def_property_readonly(
          "aoi_offset", [](const PyFrame &f) { return py::make_tuple(f.data->aoiX, f.data->aoiY); },
          "The AOI position the frame was taken at: (x, y).")
      .def_property_readonly(
          "color_mode", [](const PyFrame &f) { return ColorModeValue(f.data->colorMode); },
          "The frame's ColorMode.")
      .def_property_readonly(
          "memory_address",
          [](const PyFrame &f) {
            return f.data->hold ? reinterpret_cast<uintptr_t>(f.data->hold->address()) : 0;
          },
          "The address of the library's image memory the frame lies in (0 after release()), "
          "for calls through the library's C interface.")
      .def_property_readonly(
          "memory_id", [](const PyFrame &f) { return f.data->hold ? f.data->hold->id() : 0; },
          "The library's id of that image memory (0 after release()).")
      .def("__repr__", [](const PyFrame &f) {
        std::string text = "<vexo.Frame " + std::to_string(f.data->frameNumber) + " " +
                           std::to_string(f.data->width) + "x" + std::to_string(f.data->height);
        if (f.data->sequencerSet) text += " set " + std::to_string(*f.data->sequencerSet);
        text += " exposure " + formatNumber(f.data->exposureMs) + " ms";
        if (f.released) text += " released";
        return text + ">";
      });
}

}  // namespace vexo_py
