// service_activation_file.cpp - writing the D-Bus service activation file.
#include "service_activation_file.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include "automation_ids.h"

namespace pixel_peek {

namespace {

// The path as one word for the bus's Exec line, which splits like a shell:
// inside single quotes nothing is special except the quote itself.
QString shellQuoted(QString path) {
  // Each quote becomes: close the quoted text, an escaped quote, reopen it. Example: /opt/a'b
  // becomes '/opt/a'\''b'.
  path.replace(QLatin1String("'"), QLatin1String("'\\''"));
  return QLatin1Char('\'') + path + QLatin1Char('\'');
}

}  // namespace

QString serviceActivationDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QLatin1String("/dbus-1/services");
}

QString serviceActivationFilePath() {
  return serviceActivationDirectory() + QLatin1Char('/') + QLatin1String(kAutomationBusName) +
         QLatin1String(".service");
}

// A single arg call with three values fills %1, %2 and %3 in one pass, so a % inside the program
// path is not read as another marker.
QString serviceActivationFileText(const QString &programPath) {
  return QStringLiteral(
             "# Automation server VexoPixelPeek.Application, class %1.\n"
             "# Written by VexoPixelPeek at each start by the user.\n"
             "[D-BUS Service]\n"
             "Name=%2\n"
             "Exec=%3 -Automation\n")
      .arg(QLatin1String(kClassId), QLatin1String(kAutomationBusName), shellQuoted(programPath));
}

bool writeServiceActivationFile(const QString &programPath, QString *error) {
  const QString directory = serviceActivationDirectory();
  // mkpath also succeeds when the directory already exists.
  if (!QDir().mkpath(directory)) {
    *error = QStringLiteral("Cannot create %1").arg(directory);
    return false;
  }
  // QSaveFile writes to a temporary file and puts it in place only on commit, so the bus never
  // reads a half-written file. A failed start leaves the old file untouched.
  QSaveFile file(serviceActivationFilePath());
  if (!file.open(QIODevice::WriteOnly)) {
    *error = QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString());
    return false;
  }
  // The result of write is not checked here; QSaveFile remembers a failed write and commit then
  // reports it.
  file.write(serviceActivationFileText(programPath).toUtf8());
  if (!file.commit()) {
    *error = QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString());
    return false;
  }
  return true;
}

}  // namespace pixel_peek
