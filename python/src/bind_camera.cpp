// bind_camera.cpp - vexo.open(), vexo.Camera and its two iterators,
// FrameStream (Camera.frames()) and SequenceRun (Camera.run()).
//
// Every call into the camera releases the GIL. An iterator ends its stream
// when it is exhausted, closed, left by `with`, garbage-collected, or when
// a wait fails or is interrupted (Ctrl-C): live capture stops, and a run
// puts the camera back into its editing state before the exception goes on.
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <set>

#include "bindings.h"
#include "library.h"

namespace vexo_py {

namespace {

// Every camera opened in this process, for the close at interpreter exit.
std::mutex g_openMutex;  // guards g_open
// Each core that open() returned and that no close has removed yet. The set's shared pointers keep
// those cores alive until close(), the wrapper's destructor or the exit handler takes them out.
// Erasing a core that is not there does nothing, so these three paths may overlap.
std::set<std::shared_ptr<CameraCore>> g_open;

// The Python Camera object. Streams copy its shared core pointer, so a FrameStream or SequenceRun
// can outlive the Camera that made it.
struct PyCamera {
  std::shared_ptr<CameraCore> core;
  ~PyCamera() {
    // Closed already (close(), or at interpreter exit): nothing to release
    // the GIL for, which a finalizing interpreter would not allow.
    if (!core || core->state() == CameraState::Closed) {
      // An already closed core is still taken out of g_open, in case no close path removed it.
      if (core) {
        std::lock_guard<std::mutex> lock(g_openMutex);
        g_open.erase(core);
      }
      return;
    }
    // Not closed yet: the library call runs without the GIL, and any failure is dropped because a
    // destructor cannot raise into Python.
    try {
      py::gil_scoped_release release;
      core->close();
    } catch (const std::exception &) {
      // Garbage collection has nobody to tell; close() tells.
    }
    // The GIL is held again here, because the release ended with the try block; g_open is guarded
    // by its own mutex, not by the GIL.
    std::lock_guard<std::mutex> lock(g_openMutex);
    g_open.erase(core);
  }
};

// Backs both Camera.close() and the end of a with block. The core is closed without the GIL, then
// dropped from g_open so that the exit handler does not close it again. close() reports how many
// frames are still held.
void closeCamera(PyCamera &camera) {
  int held = 0;
  {
    py::gil_scoped_release release;
    held = camera.core->close();
  }
  {
    std::lock_guard<std::mutex> lock(g_openMutex);
    g_open.erase(camera.core);
  }
  // With two frames held, the warning reads "<name> stays open in the library until 2 frame(s)
  // ...". PyErr_WarnEx returns non-zero when a warnings filter turns the warning into an error,
  // and error_already_set then raises that error to the caller.
  if (held > 0) {
    const std::string message = camera.core->name() + " stays open in the library until " +
                                std::to_string(held) +
                                " frame(s) still held (or their arrays) are released";
    if (PyErr_WarnEx(PyExc_ResourceWarning, message.c_str(), 1) != 0) throw py::error_already_set();
  }
}

// One stream of frames of a camera: free run (frames()) or a sequence run.
struct PyStream {
  // Shared with the Camera, so the core stays alive as long as the stream does.
  std::shared_ptr<CameraCore> core;
  // The value that startFrames() or startRun() returned; every later call on the core names this
  // stream by it.
  uint64_t token = 0;
  // Counted down once per delivered frame. With count=2, the third next() stops capture and raises
  // StopIteration; count=0 delivers nothing.
  std::optional<uint64_t> remaining;  // frames still to deliver; none: no end
  // frames() stores -1 here for timeout=None.
  double timeoutSeconds = 1.0;        // negative: wait without end
  // Set before the stream is stopped, so that a stop that throws is not attempted again by close()
  // or the destructor.
  bool finished = false;

  PyStream() = default;
  // Copies are refused: two objects holding one token would each try to stop the same stream.
  PyStream(const PyStream &) = delete;
  PyStream &operator=(const PyStream &) = delete;
  ~PyStream() {
    // Nothing to stop when the stream was already ended here, or when the core no longer reports
    // this token as active.
    if (finished || !core || !core->streamActive(token)) return;
    try {
      py::gil_scoped_release release;
      core->stopStream(token);
    } catch (const std::exception &) {
      // Garbage collection has nobody to tell.
    }
  }

  // Ends the stream; throws what the camera reported on the way.
  void finish() {
    // After the first call, repeated calls from close(), __exit__ or next() return at once.
    if (finished) return;
    finished = true;
    py::gil_scoped_release release;
    core->stopStream(token);
  }

  py::object next() {
    // Once the stream has ended, every further next() keeps raising StopIteration, as the iterator
    // protocol expects.
    if (finished) throw py::stop_iteration();
    // The count is checked before waiting, so the stream ends on the call after the last frame,
    // not when the last frame is handed out.
    if (remaining && *remaining == 0) {
      finish();
      throw py::stop_iteration();
    }
    std::shared_ptr<FrameData> data;
    try {
      py::gil_scoped_release release;
      // The wait receives checkPythonSignals; any exception from it, a KeyboardInterrupt included,
      // goes to the handler below.
      data = core->nextFrame(token, timeoutSeconds, &checkPythonSignals);
    } catch (...) {
      // A failed or interrupted wait ends the stream (a run's camera goes
      // back to its editing state); the first failure is the one reported.
      finished = true;
      try {
        py::gil_scoped_release release;
        core->stopStream(token);
      } catch (const std::exception &) {
      }
      throw;
    }
    // Decremented only after a frame has arrived, so a failed wait does not use up the count.
    if (remaining) --*remaining;
    return makeFrame(std::move(data));
  }
};

// Both Python types share PyStream's iteration and ending; a run adds only the period it was
// started with.
struct PyFrameStream : PyStream {};
struct PySequenceRun : PyStream {
  int periodMs = 0;
};

// Returns the value unchanged. None passes; a negative value or NaN fails, since !(x >= 0.0) holds
// for both, and raises out-of-range for the given name. The callers use it only as a check.
std::optional<double> timeoutOf(std::optional<double> seconds, const char *name) {
  if (seconds && !(*seconds >= 0.0))
    throw outOfRange(name, *seconds, {0.0, 1e9, 0.0}, " s", VEXO_INVALID_PARAMETER);
  return seconds;
}

// Gives both stream types the same iterator, context-manager, close() and active members, all of
// which end the stream through finish().
template <typename Stream>
void bindStreamMethods(py::class_<Stream> &stream) {
  stream.def("__iter__", [](py::object self) { return self; })
      .def("__next__", [](Stream &s) { return s.next(); })
      .def("__enter__", [](py::object self) { return self; })
      .def(
          "__exit__",
          [](Stream &s, py::object type, py::object, py::object) {
            if (type.is_none()) {
              s.finish();  // a failure to restore is reported
            } else {
              try {
                s.finish();
              } catch (const std::exception &) {
                // The exception in flight is the one to see.
              }
            }
            // Returning False lets any exception from the with block propagate.
            return false;
          },
          "Ends the stream (see close()).")
      .def("close", &Stream::finish,
           "Ends the stream now. Raises when the camera could not be put back as it was.")
      .def_property_readonly(
          "active", [](const Stream &s) { return !s.finished && s.core->streamActive(s.token); },
          "True until the stream has ended.");
}

}  // namespace

// Type-checked access to a Camera's core; the returned shared pointer keeps the core alive for the
// caller.
std::shared_ptr<CameraCore> coreOf(py::handle camera) {
  if (!py::isinstance<PyCamera>(camera)) throw py::type_error("expected a vexo.Camera");
  return camera.cast<PyCamera &>().core;
}

void bindCamera(py::module_ &m) {
  py::class_<PyFrameStream> frameStream(m, "FrameStream", R"doc(The frames of Camera.frames().

An iterator (and a context manager) over Frame objects. Live capture runs
from frames() until the stream ends: exhausted, close(), the end of a `with`
block, garbage collection, or an exception from the wait (TimeoutError,
CameraRemovedError, KeyboardInterrupt).)doc");
  bindStreamMethods(frameStream);

  py::class_<PySequenceRun> sequenceRun(m, "SequenceRun", R"doc(A sequence running: Camera.run().

An iterator (and a context manager) over the run's Frame objects, each with
its `set`. When the run ends (exhausted, break, an exception in the loop,
Ctrl-C, close(), the end of a `with` block, garbage collection) the camera
goes back to its editing state: sequencer and configuration mode off, the
trigger mode and frame rate it had before the run.)doc");
  bindStreamMethods(sequenceRun);
  // period_ms is the only member a SequenceRun adds to those of FrameStream.
  sequenceRun.def_property_readonly(
      "period_ms", [](const PySequenceRun &run) { return run.periodMs; },
      "The trigger period in milliseconds.");

  py::class_<PyCamera>(m, "Camera", R"doc(An open camera (vexo.open()).

A context manager: leaving the `with` block closes the camera, also on an
exception. Settings are properties; each setter checks the value against the
camera's range (the *_range properties) and raises OutOfRangeError naming the
setting, the value and the range. frames() and run() give iterators over
Frame objects. Every call that waits for the camera releases the GIL, so
other threads run meanwhile; each camera may be used from its own thread.)doc")
      .def("__enter__", [](py::object self) { return self; })
      .def(
          "__exit__",
          [](PyCamera &camera, py::object type, py::object, py::object) {
            // Same rule as the streams' __exit__: errors from closing reach the caller only when
            // no exception is already on its way.
            if (type.is_none()) {
              closeCamera(camera);
            } else {
              try {
                closeCamera(camera);
              } catch (const std::exception &) {
                // The exception in flight is the one to see.
              }
            }
            return false;
          },
          "Closes the camera.")
      .def("close", &closeCamera, R"doc(Closes the camera.

Ends a running stream or sequence run (the camera back in its editing state)
and gives the image memories back. Frames still held keep their memory and
the library's handle until they are released (a ResourceWarning says so). A
second call does nothing.)doc")
      .def_property_readonly(
          "closed", [](PyCamera &camera) { return camera.core->state() == CameraState::Closed; },
          "True after close().")
      .def_property_readonly(
          "device_id", [](const PyCamera &c) { return c.core->deviceId(); },
          "The device id (USB from 1, Ethernet from 1001).")
      .def_property_readonly(
          "camera_id", [](const PyCamera &c) { return c.core->cameraId(); },
          "The user-defined camera id.")
      .def_property_readonly(
          "model", [](const PyCamera &c) { return c.core->model(); }, "The model name.")
      .def_property_readonly(
          "serial", [](const PyCamera &c) { return c.core->serial(); }, "The serial number.")
      .def_property_readonly(
          "is_color", [](const PyCamera &c) { return c.core->isColor(); },
          "True for a colour (Bayer) sensor.")
      .def_property_readonly(
          "sensor_size",
          [](const PyCamera &c) {
            return py::make_tuple(c.core->sensorWidth(), c.core->sensorHeight());
          },
          "The sensor's (width, height) in pixels.")
      .def_property_readonly(
          "has_sequencer", [](const PyCamera &c) { return c.core->hasSequencer(); },
          "True when the camera has a sequencer (run() needs one).")
      .def_property_readonly(
          "handle", [](const PyCamera &c) { return c.core->handle(); },
          "The library's camera handle, for calls through its C interface.")
      .def_property_readonly(
          "buffers", [](const PyCamera &c) { return c.core->bufferCount(); },
          "The number of image memories in the ring.")
      .def_property_readonly(
          "image_memories",
          [](PyCamera &c) {
            // Asking the core for its memories may wait for the camera, so the GIL is released
            // here as in the other calls.
            py::gil_scoped_release release;
            return c.core->imageMemories();
          },
          "The ring's image memories as (address, size in bytes) pairs.")
      .def(
          "frames",
          [](PyCamera &camera, std::optional<int64_t> count, std::optional<double> timeout) {
            // count=0 is accepted and gives a stream that ends at the first next() without waiting
            // for a frame.
            if (count && *count < 0)
              throw outOfRange("count", double(*count), {0.0, 1e18, 1.0}, "",
                               VEXO_INVALID_PARAMETER);
            // Count and timeout are both checked before capture starts, so a bad argument leaves
            // the camera untouched.
            timeoutOf(timeout, "timeout");
            // Returned through a unique_ptr, the stream is handed over to Python, which then owns
            // it.
            auto stream = std::make_unique<PyFrameStream>();
            stream->core = camera.core;
            if (count) stream->remaining = uint64_t(*count);
            // timeout=None becomes -1, the stored sign for waiting without end.
            stream->timeoutSeconds = timeout.value_or(-1.0);
            {
              py::gil_scoped_release release;
              // If startFrames() throws, the stream is never returned to Python.
              stream->token = camera.core->startFrames();
            }
            return stream;
          },
          py::arg("count") = py::none(), py::arg("timeout") = 1.0,
          R"doc(Starts live capture and returns a FrameStream over the frames.

count: the number of frames to deliver (None: until the stream is ended).
timeout: seconds to wait for each frame before TimeoutError (None: no end).
In trigger mode SOFTWARE each frame needs a trigger(); the stream has started
capture when frames() returns, so a trigger may come right after it.)doc")
      .def(
          "run",
          [](PyCamera &camera, py::object sequence, int periodMs, std::optional<int64_t> count,
             std::optional<double> timeout) {
            if (count && *count < 0)
              throw outOfRange("count", double(*count), {0.0, 1e18, 1.0}, "",
                               VEXO_INVALID_PARAMETER);
            timeoutOf(timeout, "timeout");
            // The sequence is turned into a file after count and timeout are checked and before
            // startRun(), so a sequence rejected here leaves the camera untouched.
            const SequenceFile file = sequenceFileOf(sequence, camera.core->model());
            auto run = std::make_unique<PySequenceRun>();
            run->core = camera.core;
            run->periodMs = periodMs;
            if (count) run->remaining = uint64_t(*count);
            // A frame is due every period; a busy machine gets a second more.
            run->timeoutSeconds = timeout.value_or(2.0 * periodMs / 1000.0 + 1.0);
            {
              py::gil_scoped_release release;
              // startRun() gives the token under which next() and finish() later address this run.
              run->token = camera.core->startRun(file, periodMs);
            }
            return run;
          },
          py::arg("sequence"), py::arg("period_ms") = 200, py::arg("count") = py::none(),
          py::arg("timeout") = py::none(),
          R"doc(Runs a Sequence and returns a SequenceRun over its frames.

The sequence is loaded into the camera by the library (a sequence that names
no model is taken as made for this camera); sequencer mode goes on and a
software trigger fires every `period_ms` milliseconds. Each frame carries the
`set` it was taken with. Leaving the loop in any way puts the camera back
into its editing state. A path that is not a closed ring raises SequenceError
before the camera is touched; a sequence the camera refuses raises
SequenceError with the library's code.
count: frames to deliver (None: until ended). timeout: seconds to wait for
each frame (None: two periods and a second).)doc")
      .def(
          "trigger",
          [](PyCamera &camera) {
            py::gil_scoped_release release;
            // The trigger is fired without the GIL, so other Python threads keep running while the
            // camera is busy.
            camera.core->trigger();
          },
          "Fires a software trigger: one frame in trigger mode SOFTWARE (while frames() runs).")
      .def_property(
          "exposure",
          [](PyCamera &c) {
            py::gil_scoped_release release;
            return c.core->exposure();
          },
          [](PyCamera &c, double ms) {
            py::gil_scoped_release release;
            c.core->setExposure(ms);
          },
          "The exposure in milliseconds (see exposure_range; the camera may round it).")
      .def_property_readonly(
          "exposure_range",
          [](PyCamera &c) {
            // The range is read without the GIL; makeRange builds the Python Range only after the
            // GIL is held again.
            SettingRange range;
            {
              py::gil_scoped_release release;
              range = c.core->exposureRange();
            }
            return makeRange(range);
          },
          "The exposure's Range in milliseconds at the present frame rate and pixel clock.")
      .def_property(
          "gain",
          [](PyCamera &c) {
            py::gil_scoped_release release;
            return c.core->gain();
          },
          [](PyCamera &c, int gain) {
            py::gil_scoped_release release;
            c.core->setGain(gain);
          },
          "The master gain (gain_range: 0 to 100).")
      .def_property(
          "color_gains",
          [](PyCamera &c) {
            std::vector<int> gains;
            {
              py::gil_scoped_release release;
              gains = c.core->colorGains();
            }
            // The three gains become the tuple (red, green, blue), in the order that colorGains()
            // returned them.
            return py::make_tuple(gains[0], gains[1], gains[2]);
          },
          [](PyCamera &c, const std::vector<int> &gains) {
            py::gil_scoped_release release;
            c.core->setColorGains(gains);
          },
          "The colour gains (red, green, blue), each in gain_range.")
      .def_property_readonly(
          "gain_range", [](PyCamera &c) { return makeRange(c.core->gainRange()); },
          "The Range of the gains.")
      .def_property(
          "frame_rate",
          [](PyCamera &c) {
            py::gil_scoped_release release;
            return c.core->frameRate();
          },
          [](PyCamera &c, double fps) {
            py::gil_scoped_release release;
            c.core->setFrameRate(fps);
          },
          "The frame rate in frames per second (free run; see frame_rate_range).")
      .def_property_readonly(
          "frame_rate_range",
          [](PyCamera &c) {
            SettingRange range;
            {
              py::gil_scoped_release release;
              range = c.core->frameRateRange();
            }
            return makeRange(range);
          },
          "The frame rate's Range at the present pixel clock and image size.")
      .def_property(
          "pixel_clock",
          [](PyCamera &c) {
            py::gil_scoped_release release;
            return c.core->pixelClock();
          },
          [](PyCamera &c, int mhz) {
            py::gil_scoped_release release;
            c.core->setPixelClock(mhz);
          },
          "The pixel clock in MHz, one of pixel_clocks.")
      .def_property_readonly(
          "pixel_clocks",
          [](PyCamera &c) {
            py::gil_scoped_release release;
            return c.core->pixelClocks();
          },
          "The pixel clocks the camera offers, in MHz.")
      .def_property(
          "aoi",
          [](PyCamera &c) {
            AoiRect rect;
            {
              py::gil_scoped_release release;
              rect = c.core->aoi();
            }
            return makeAoi(rect);
          },
          [](PyCamera &c, py::sequence value) {
            // The length is checked and the four values are cast while the GIL is held, because
            // they are Python objects; only the core call runs without it.
            if (py::len(value) != 4)
              throw py::value_error("aoi takes four values: x, y, width, height");
            const AoiRect rect{value[0].cast<int>(), value[1].cast<int>(), value[2].cast<int>(),
                               value[3].cast<int>()};
            py::gil_scoped_release release;
            c.core->setAoi(rect);
          },
          "The area of interest, an Aoi(x, y, width, height) in image pixels (see aoi_range). "
          "A new size gives the ring new memories; frames held keep theirs.")
      .def_property_readonly(
          "aoi_range",
          [](PyCamera &c) {
            AoiLimits limits;
            {
              py::gil_scoped_release release;
              limits = c.core->aoiLimits();
            }
            return makeAoiRange(limits);
          },
          "The AoiRange of position and size.")
      .def_property(
          "color_mode",
          [](PyCamera &c) {
            py::gil_scoped_release release;
            return ColorModeValue(c.core->colorMode());
          },
          [](PyCamera &c, ColorModeValue mode) {
            py::gil_scoped_release release;
            c.core->setColorMode(int(mode));
          },
          "The ColorMode of the frames (and so of their arrays).")
      .def_property(
          "trigger_mode",
          [](PyCamera &c) {
            py::gil_scoped_release release;
            return TriggerModeValue(c.core->triggerMode());
          },
          [](PyCamera &c, TriggerModeValue mode) {
            py::gil_scoped_release release;
            c.core->setTriggerMode(int(mode));
          },
          "The TriggerMode: OFF (free run), SOFTWARE (trigger()), or a hardware edge.")
      .def_property_readonly(
          "sequencer_mode",
          [](PyCamera &c) {
            py::gil_scoped_release release;
            return c.core->sequencerMode();
          },
          "True while the camera runs its sequencer (during run()).")
      .def("__repr__", [](PyCamera &c) {
        // Shape: "<vexo.Camera 1 MODEL serial SERIAL STATE>", with the state spelled by
        // stateName().
        return "<vexo.Camera " + std::to_string(c.core->deviceId()) + " " + c.core->model() +
               " serial " + c.core->serial() + " " + stateName(c.core->state()) + ">";
      });

  m.def(
      "open",
      [](std::optional<int> deviceId, std::optional<std::string> library, int buffers) {
        // If loading the library or opening the camera throws, this wrapper is destroyed with no
        // core, and its destructor returns at once.
        auto camera = std::make_unique<PyCamera>();
        {
          py::gil_scoped_release release;
          // The library is required before any camera is opened; with device_id=None, the choice
          // of camera is left to CameraCore::open.
          CameraLibrary::instance().require(library.value_or(std::string()));
          camera->core = CameraCore::open(deviceId, buffers);
        }
        std::lock_guard<std::mutex> lock(g_openMutex);
        // Only a camera that actually opened is listed for closing at exit.
        g_open.insert(camera->core);
        return camera;
      },
      py::arg("device_id") = py::none(), py::kw_only(), py::arg("library") = py::none(),
      py::arg("buffers") = 8,
      R"doc(Opens a camera and returns a Camera (a context manager).

device_id: the camera's device id (vexo.cameras() lists them); None opens the
first free camera. library: the path of a camera library to use instead of
the default ($VEXO_API_LIBRARY, else the one installed with the module).
buffers: the image memories in the ring (2 to 256).

The camera opens in free run (TriggerMode.OFF) with ColorMode.RGB8 on a
colour sensor and MONO8 on a monochrome one. Raises CameraBusyError when
another program has it open, CameraRemovedError when it is not connected.)doc");

  // Cameras still open at interpreter exit are closed while Python still
  // runs, so that a run's camera goes back to its editing state.
  py::module_::import("atexit").attr("register")(py::cpp_function([] {
    // The set is emptied under the lock and the cores are closed outside it, so a later
    // closeCamera() or destructor that takes the lock finds nothing left to erase.
    std::set<std::shared_ptr<CameraCore>> open;
    {
      std::lock_guard<std::mutex> lock(g_openMutex);
      open.swap(g_open);
    }
    // The closes run without the GIL, as every other close does.
    py::gil_scoped_release release;
    for (const auto &camera : open) {
      try {
        // One camera failing to close does not stop the others from being closed.
        camera->close();
      } catch (const std::exception &) {
        // Exiting: nobody is left to tell.
      }
    }
  }));
}

}  // namespace vexo_py
