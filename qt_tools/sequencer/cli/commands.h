// commands.h - the sub-commands of vexo-sequence and their shared helpers.
#pragma once

#include <QString>
#include <QStringList>

#include "cameralist.h"

// Exit codes of every sub-command.
enum ExitCode {
  kExitOk = 0,
  kExitInvalid = 1,    // check: the file has problems; run: the camera failed or was lost
  kExitCannotRun = 2,  // cannot read the file, no such camera, cannot write the output
};

// The frame period the editor runs a sequence at, in milliseconds.
int defaultPeriodMs();

// The camera with this device id in the library's list; false when there is
// none.
bool findCamera(int deviceId, CameraListEntry *entry);
QString entryText(const char *field, int size);

int listCameras(bool json);

struct CheckOptions {
  QString file;
  int deviceId = -1;  // -1: no camera, only --model
  QString model;
  int periodMs = 0;
  bool json = false;
};
int checkSequence(const CheckOptions &options);

struct RunOptions {
  QString file;
  int deviceId = -1;
  qint64 frames = 0;     // 0: no frame limit
  double seconds = 0.0;  // 0: no time limit
  int periodMs = 0;
  // How long a removed camera may stay away before the run ends (0: at
  // once).
  double reconnectWaitSeconds = 10.0;
  QString outputFolder;  // empty: nothing recorded
  QString format = QStringLiteral("png");
};
int runSequence(const RunOptions &options);

// Set by SIGINT, SIGTERM, SIGHUP and SIGPIPE; the run loop polls it.
bool stopRequested();
// The signal that asked for the stop, by name ("SIGHUP").
QString stopSignalName();
void installStopSignals();
