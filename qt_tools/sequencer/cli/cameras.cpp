// cameras.cpp - `list` and the camera look-up the other commands share.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "cameralist.h"
#include "commands.h"
#include "sequencer.h"

int defaultPeriodMs() {
  // The period of one frame at the run frame rate, truncated to whole milliseconds. For example,
  // 30 fps gives 33.
  return int(1000.0 / Sequencer::kRunFramerate);
}

QString entryText(const char *field, int size) {
  // Reads at most `size` bytes, stopping at the first zero; the bytes are taken as Latin-1.
  return QString::fromLatin1(field, int(qstrnlen(field, uint(size))));
}

bool findCamera(int deviceId, CameraListEntry *entry) {
  // Reads a fresh list on every call and copies the first entry whose device id matches. When none
  // matches, *entry is left untouched and the result is false.
  for (const CameraListEntry &camera : readCameraList()) {
    if (int(camera.device_id) != deviceId) continue;
    *entry = camera;
    return true;
  }
  return false;
}

int listCameras(bool json) {
  // Both the JSON and the table output report the cameras of this one read.
  const QVector<CameraListEntry> cameras = readCameraList();
  if (json) {
    QJsonArray list;
    for (const CameraListEntry &camera : cameras) {
      QJsonObject object;
      object.insert(QStringLiteral("device_id"), int(camera.device_id));
      object.insert(QStringLiteral("camera_id"), int(camera.camera_id));
      object.insert(QStringLiteral("model"), entryText(camera.model, sizeof camera.model));
      object.insert(QStringLiteral("serial"), entryText(camera.serial, sizeof camera.serial));
      // A camera is available when in_use is 0, matching the Yes/No of the camera dialog.
      object.insert(QStringLiteral("available"), camera.in_use == 0);
      list.append(object);
    }
    std::fputs(QJsonDocument(list).toJson(QJsonDocument::Indented).constData(), stdout);
    return kExitOk;
  }
  // The columns have a fixed width; a longer value pushes the later columns to the right.
  std::printf("%-10s %-10s %-16s %-16s %s\n", "DEVICE ID", "CAMERA ID", "MODEL", "SERIAL",
              "AVAILABLE");
  for (const CameraListEntry &camera : cameras)
    std::printf("%-10u %-10u %-16s %-16s %s\n", camera.device_id, camera.camera_id,
                qPrintable(entryText(camera.model, sizeof camera.model)),
                qPrintable(entryText(camera.serial, sizeof camera.serial)),
                camera.in_use == 0 ? "yes" : "no");
  return kExitOk;
}
