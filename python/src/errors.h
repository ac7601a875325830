// errors.h - the module's one C++ exception type and how a camera library
// result becomes one. module.cpp turns each kind into its Python class
// (vexo.Error and its subclasses) once.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexo_py {

// What went wrong, in the terms of the Python exception classes.
enum class ErrorKind {
  General,        // vexo.Error: a failure with no class of its own
  Library,        // vexo.LibraryError: the camera library cannot be loaded or switched
  CameraRemoved,  // vexo.CameraRemovedError: code 3, no camera connected
  CameraBusy,     // vexo.CameraBusyError: codes 120 and 205, in use by another program
  Timeout,        // vexo.TimeoutError: code 122, or no frame within the wait
  OutOfRange,     // vexo.OutOfRangeError: a value outside its setting's range
  NotSupported,   // vexo.NotSupportedError: codes 18 and 155
  File,           // vexo.FileError: a file that cannot be read, written or is damaged
  Sequence,       // vexo.SequenceError: a sequence the camera cannot run as it is
  Released,       // vexo.FrameReleasedError: the pixels of a released frame
  Closed,         // vexo.ClosedError: a camera that was closed
};

// The range an OutOfRange error names (an increment of 0: any value
// between; a list: only those values).
struct ErrorRange {
  ErrorRange() = default;
  ErrorRange(double low, double high, double step) : minimum(low), maximum(high), increment(step) {}
  double minimum = 0.0, maximum = 0.0, increment = 0.0;
  std::vector<double> allowed;
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind errorKind, const std::string &message,
        std::optional<int> resultCode = std::nullopt)
      : std::runtime_error(message), kind(errorKind), code(resultCode) {}

  ErrorKind kind;
  std::optional<int> code;  // the library's result code, when there is one
  // OutOfRange: the setting, the value refused and the range.
  std::string setting;
  double value = 0.0;
  ErrorRange range;
  // File: the path.
  std::string path;
  // Sequence: one line per problem, naming the set and the value.
  std::vector<std::string> problems;
};

// A number as a person writes it: up to ten significant digits, no
// trailing zeros, a decimal point whatever the locale.
std::string formatNumber(double value);

// The library's text for a result code, as the programs show it ("" for a
// code it does not know).
std::string libraryText(int code);

// The kind a library result code stands for when nothing more is known of
// the call (ErrorKind::General for codes without a class of their own).
ErrorKind kindOfCode(int code);

// "<what>: <library text> (code N)".
std::string describe(const std::string &what, int code);

// Throws Error(kindOfCode(result), describe(what, result), result) unless
// `result` is 0.
void check(int result, const std::string &what);

// An OutOfRange error for `setting` (with its unit, e.g. " ms") naming the
// value and the range.
Error outOfRange(const std::string &setting, double value, const ErrorRange &range,
                 const std::string &unit, std::optional<int> code);

}  // namespace vexo_py
