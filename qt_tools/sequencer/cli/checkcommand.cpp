// checkcommand.cpp - `check`: a sequence file against a camera or a model.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>
#include <cstdio>

#include "commands.h"
#include "sequencefilecheck.h"
#include "sequencer.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

// Maps the report's status to the exit code: Valid gives kExitOk, Invalid gives kExitInvalid, and
// any other status gives kExitCannotRun. In JSON mode, "valid" and "readable" are both derived
// from that code. The code is returned so that callers can return report(...) directly.
int report(const CheckOptions &options, const SequenceFileReport &result) {
  const int code = result.status == SequenceFileStatus::Valid     ? kExitOk
                   : result.status == SequenceFileStatus::Invalid ? kExitInvalid
                                                                  : kExitCannotRun;
  if (options.json) {
    QJsonObject object;
    object.insert(QStringLiteral("file"), options.file);
    object.insert(QStringLiteral("valid"), code == kExitOk);
    object.insert(QStringLiteral("readable"), code != kExitCannotRun);
    object.insert(QStringLiteral("problems"), QJsonArray::fromStringList(result.problems));
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
  } else {
    // Problems are printed on standard output only when the status is Valid; otherwise they go to
    // standard error. The "valid" line is printed only on success.
    FILE *out = code == kExitOk ? stdout : stderr;
    for (const QString &problem : result.problems) std::fprintf(out, "%s\n", qPrintable(problem));
    if (code == kExitOk) std::printf("%s: valid\n", qPrintable(options.file));
  }
  return code;
}

// The Unreadable status makes report return kExitCannotRun and write "readable": false, with the
// message as the only problem.
SequenceFileReport cannotRun(const QString &message) {
  SequenceFileReport result;
  result.status = SequenceFileStatus::Unreadable;
  result.problems << message;
  return result;
}

}  // namespace

int checkSequence(const CheckOptions &options) {
  if (options.deviceId < 0)
    return report(options, checkSequenceFile(options.file, options.model, SequenceLimits()));

  CameraListEntry entry;
  if (!findCamera(options.deviceId, &entry))
    return report(options, cannotRun(QStringLiteral("no camera with device id %1 (see "
                                                    "`vexo-sequence list`)")
                                         .arg(options.deviceId)));
  // With a camera, the model comes from the camera's list entry, so any --model is not consulted
  // here.
  const QString model = entryText(entry.model, sizeof entry.model);
  try {
    auto camera = QSharedPointer<VexoCamera>::create(options.deviceId);
    // The frame rate is derived from the period, for example a period of 200 ms gives 1000.0 / 200
    // = 5 frames per second for the limits.
    const SequenceLimits limits = SequenceLimits::fromCamera(*camera, 1000.0 / options.periodMs);
    SequenceFileReport result = checkSequenceFile(options.file, model, limits);
    // Loading into the camera happens only after the file's own reading passed, so a file already
    // found invalid never reaches the camera.
    if (result.status == SequenceFileStatus::Valid) {
      // The camera has the last word: whatever the reading above does not
      // know about, loading the file into the camera finds.
      Sequencer sequencer(camera);
      try {
        sequencer.loadConfiguration(options.file);
      } catch (const VexoCameraException &refusal) {
        // A refusal turns a Valid report into Invalid (exit status 1) and adds the camera's
        // message to the problems.
        result.status = SequenceFileStatus::Invalid;
        result.problems << QStringLiteral("the camera refuses the file: %1")
                               .arg(QString::fromUtf8(refusal.what()));
      }
      // This runs whether or not the load succeeded. It sits in its own try so that a failure
      // while turning configuration mode off or resetting cannot replace the result.
      try {
        sequencer.enableConfigurationMode(false);
        sequencer.reset();
      } catch (const VexoCameraException &) {
        // The camera is closed right after; its sequence does not outlive this.
      }
    }
    return report(options, result);
  } catch (const VexoCameraException &failure) {
    return report(options, cannotRun(QStringLiteral("camera %1: %2")
                                         .arg(options.deviceId)
                                         .arg(QString::fromUtf8(failure.what()))));
  }
}
