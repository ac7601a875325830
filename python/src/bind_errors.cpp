// bind_errors.cpp - the Python exception classes of the module and the
// translation of vexo_py::Error into them.
#include <map>

#include "bindings.h"

namespace vexo_py {

namespace {

// The exception classes, made once when the module is imported and kept for
// the life of the process.
std::map<ErrorKind, PyObject *> g_classes;

// Makes one exception class named vexo.<name> with the given bases and doc and adds it to the
// module under the bare name. The returned pointer keeps the reference PyErr_NewExceptionWithDoc
// gave, so it stays valid while stored in g_classes.
PyObject *makeClass(py::module_ &m, const char *name, const char *doc, py::tuple bases) {
  const std::string qualified = std::string("vexo.") + name;
  PyObject *type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
  // A null result means Python has already set an error; throwing error_already_set makes the
  // import fail with that error.
  if (!type) throw py::error_already_set();
  m.add_object(name, py::handle(type));  // the module's reference; ours stays
  return type;
}

void raise(const Error &error) {
  // raise relies on bindErrors having filled g_classes first; a kind with no entry makes at()
  // throw std::out_of_range instead of setting a Python error.
  PyObject *type = g_classes.at(error.kind);
  // The class is called with the message as its only argument, as when Python code raises it with
  // a string; the handle is borrowed because g_classes keeps its own reference.
  py::object instance = py::reinterpret_borrow<py::object>(type)(py::str(error.what()));
  // Every instance gets code, None when the Error carries no result code, so a handler can read it
  // on any of the classes.
  instance.attr("code") = error.code ? py::object(py::int_(*error.code)) : py::object(py::none());
  // Only OutOfRangeError gets setting, value, range and allowed; allowed is an empty tuple for a
  // setting that lists no values.
  if (error.kind == ErrorKind::OutOfRange) {
    instance.attr("setting") = py::str(error.setting);
    instance.attr("value") = py::float_(error.value);
    instance.attr("range") =
        makeRange({error.range.minimum, error.range.maximum, error.range.increment});
    py::tuple allowed(error.range.allowed.size());
    for (size_t i = 0; i < error.range.allowed.size(); ++i)
      allowed[i] = py::float_(error.range.allowed[i]);
    instance.attr("allowed") = allowed;
  }
  // A known path is stored twice: as path, which the class documents, and as filename, the
  // attribute that OSError handlers read.
  if (error.kind == ErrorKind::File && !error.path.empty()) {
    instance.attr("path") = py::str(error.path);
    instance.attr("filename") = py::str(error.path);
  }
  if (error.kind == ErrorKind::Sequence) {
    py::list problems;
    for (const std::string &problem : error.problems) problems.append(py::str(problem));
    instance.attr("problems") = problems;
  }
  // Leaves the built instance as the pending Python error; once the translator returns, pybind11
  // reports it to the caller.
  PyErr_SetObject(type, instance.ptr());
}

}  // namespace

// Must run at import, before any Error is translated. Every class derives from the base Error, and
// some also from a builtin so that existing except clauses catch them: except ValueError catches
// OutOfRangeError and FrameReleasedError.
void bindErrors(py::module_ &m) {
  PyObject *base = makeClass(m, "Error",
                             "A failure of a camera, a frame, a sequence or the camera library.\n\n"
                             "`code` is the camera library's result code, or None when the\n"
                             "module found the fault itself.",
                             py::make_tuple(py::handle(PyExc_Exception)));
  // A class-level default, so an instance raised from Python code, such as vexo.Error("x"), still
  // reads code as None.
  py::handle(base).attr("code") = py::none();
  py::handle error(base);
  auto add = [&](ErrorKind kind, const char *name, const char *doc, py::tuple bases) {
    g_classes[kind] = makeClass(m, name, doc, bases);
  };
  // General has no class of its own: it raises the base vexo.Error.
  g_classes[ErrorKind::General] = base;
  add(ErrorKind::Library, "LibraryError",
      "The camera library cannot be loaded, or another one cannot be chosen while cameras are "
      "open.",
      py::make_tuple(error));
  add(ErrorKind::CameraRemoved, "CameraRemovedError",
      "The camera is not connected: pulled out, lost on the network or never there (code 3).\n"
      "A camera that comes back has been power-cycled and holds no sequence.",
      py::make_tuple(error));
  add(ErrorKind::CameraBusy, "CameraBusyError",
      "The camera is in use by another program (codes 120 and 205).", py::make_tuple(error));
  add(ErrorKind::Timeout, "TimeoutError",
      "No frame came within the wait (code 122). Also a builtins.TimeoutError.",
      py::make_tuple(error, py::handle(PyExc_TimeoutError)));
  add(ErrorKind::OutOfRange, "OutOfRangeError",
      "A value outside its setting's range. `setting`, `value` and `range` (a Range) name\n"
      "them; `allowed` lists the values of a setting that takes only some. Also a ValueError.",
      py::make_tuple(error, py::handle(PyExc_ValueError)));
  add(ErrorKind::NotSupported, "NotSupportedError",
      "The camera or its model does not offer this (codes 18, 155, 28).", py::make_tuple(error));
  add(ErrorKind::File, "FileError",
      "A file that cannot be read or written, or is not a sequence file (codes 50, 51).\n"
      "`path` names it. Also an OSError.",
      py::make_tuple(error, py::handle(PyExc_OSError)));
  add(ErrorKind::Sequence, "SequenceError",
      "A sequence the camera cannot run as it is: `problems` has one line per problem,\n"
      "naming the set and the value (code 125 or 180 when the camera refused it).",
      py::make_tuple(error));
  add(ErrorKind::Released, "FrameReleasedError",
      "The pixels of a frame that was released. Also a ValueError.",
      py::make_tuple(error, py::handle(PyExc_ValueError)));
  add(ErrorKind::Closed, "ClosedError", "The camera was closed, or the stream of frames has ended.",
      py::make_tuple(error));

  // pybind11 hands each C++ exception to the translator; only vexo_py::Error is caught here, and
  // any other type escapes the catch and goes on to the next translator. A null pointer does
  // nothing.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const Error &failure) {
      raise(failure);
    }
  });
}

}  // namespace vexo_py
