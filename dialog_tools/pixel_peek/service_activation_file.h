// service_activation_file.h - the D-Bus service activation file through which
// the session bus starts VexoPixelPeek for an automation client.
#pragma once

#include <QString>

namespace pixel_peek {

// $XDG_DATA_HOME/dbus-1/services (or ~/.local/share/dbus-1/services): the
// user's own service directory, which the session bus reads.
QString serviceActivationDirectory();

// The file for the bus name VexoPixelPeek.Application in that directory.
QString serviceActivationFilePath();

// The file's text: the bus name, and the program at `programPath` started with
// the Automation switch; the class identifier as a comment.
QString serviceActivationFileText(const QString &programPath);

// (Re)writes the file for the program at `programPath`, creating the directory
// when needed; the file is replaced as a whole. Returns false with a line in
// *error when it cannot be written. Called at every start by the user.
bool writeServiceActivationFile(const QString &programPath, QString *error);

}  // namespace pixel_peek
