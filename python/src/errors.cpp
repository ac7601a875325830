// errors.cpp - result codes to errors and their messages.
#include "errors.h"

#include <QString>
#include <cmath>
#include <sstream>

#include "cameraerrors.h"
#include "vexo_api.h"

namespace vexo_py {

// The 'g' format with precision 10 gives at most ten significant digits and drops trailing zeros,
// so 5.0 becomes "5" and 0.25 stays "0.25".
std::string formatNumber(double value) {
  // QString::number ignores the locale.
  return QString::number(value, 'g', 10).toStdString();
}

std::string libraryText(int code) {
  // QMap::value returns an empty QString for a code the table lacks, so any unknown code yields ""
  // here.
  return cameraErrorTexts.value(code).toStdString();
}

ErrorKind kindOfCode(int code) {
  // Only codes that have a Python class of their own are listed; every other code, including -1,
  // falls to General.
  switch (code) {
    case VEXO_CAMERA_NOT_PRESENT:
      return ErrorKind::CameraRemoved;
    case VEXO_ALL_DEVICES_BUSY:
    case VEXO_DEVICE_BUSY:
      return ErrorKind::CameraBusy;
    case VEXO_TIMED_OUT:
      return ErrorKind::Timeout;
    case VEXO_NOT_SUPPORTED:
    case VEXO_NOT_SUPPORTED_BY_MODEL:
      return ErrorKind::NotSupported;
    case VEXO_FILE_WRITE_OPEN_ERROR:
    case VEXO_FILE_READ_OPEN_ERROR:
      return ErrorKind::File;
    default:
      return ErrorKind::General;
  }
}

std::string describe(const std::string &what, int code) {
  std::string text = libraryText(code);
  // A code missing from the table still gets a readable middle part instead of an empty one.
  if (text.empty()) text = "the camera library failed";
  return what + ": " + text + " (code " + std::to_string(code) + ")";
}

void check(int result, const std::string &what) {
  // The raw result travels with the error, so Python code can read it from `code`.
  if (result != VEXO_SUCCESS) throw Error(kindOfCode(result), describe(what, result), result);
}

Error outOfRange(const std::string &setting, double value, const ErrorRange &range,
                 const std::string &unit, std::optional<int> code) {
  std::ostringstream message;
  // For example, "exposure", 50, range 0.1..20 with step 0.5 and unit " ms" gives "exposure 50 ms
  // is outside 0.1..20 ms in steps of 0.5".
  message << setting << " " << formatNumber(value) << unit << " is outside ";
  // A non-empty list of allowed values wins, and minimum, maximum and increment are then left out
  // of the message.
  if (!range.allowed.empty()) {
    message << "the values ";
    for (size_t i = 0; i < range.allowed.size(); ++i)
      message << (i ? ", " : "") << formatNumber(range.allowed[i]);
    message << unit;
  } else {
    message << formatNumber(range.minimum) << ".." << formatNumber(range.maximum) << unit;
    // An increment of zero or less means any value between the bounds, so no step is named.
    if (range.increment > 0.0) message << " in steps of " << formatNumber(range.increment);
  }
  // The code is appended only when a library result caused the refusal.
  if (code) message << " (code " << *code << ")";
  Error error(ErrorKind::OutOfRange, message.str(), code);
  // These fields are filled after construction because the constructor takes only the kind, the
  // message and the code.
  error.setting = setting;
  error.value = value;
  error.range = range;
  return error;
}

}  // namespace vexo_py
