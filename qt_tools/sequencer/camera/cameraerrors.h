// cameraerrors.h - the readable texts of the camera library's result codes
// and the one routine that turns a failed result into an exception.
#pragma once

#include <QMap>
#include <QString>

#include "vexocameraexception.h"

// Result code -> message text, 90 entries, complete before main() runs and
// never changed afterwards (so it is read from any thread without a lock).
extern const QMap<int, QString> cameraErrorTexts;

// Returns when `result` is 0; otherwise throws VexoCameraException(result).
// sourceFile, functionName and line name the call site for diagnostics only;
// the message is built from the code alone.
void checkCameraResult(int result, const char *sourceFile, const char *functionName, int line);
