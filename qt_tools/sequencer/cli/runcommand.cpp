// runcommand.cpp - `run`: claims the output folder, opens the camera, runs
// the sequence (SequenceRun) while recording its frames, and ends with a
// summary that accounts for every frame captured and an exit status that
// tells whether anything failed.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSharedPointer>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "commands.h"
#include "framerecorder.h"
#include "outputfolder.h"
#include "runframecounter.h"
#include "runprogress.h"
#include "sequencer.h"
#include "sequencerun.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

constexpr int kPollMs = 20;

int fail(const QString &message, int code) {
  std::fprintf(stderr, "vexo-sequence: %s\n", qPrintable(message));
  return code;
}

// The frames thrown away at a write failure: the one that failed, those
// still queued and those that came after, as the recorder counted them; a
// frame that never reached the recorder counts as failed too. Every captured
// frame is written, dropped (the disk did not keep up) or failed.
quint64 framesFailed(const RecorderCounts &counts, qint64 captured) {
  const quint64 accounted = counts.written + counts.dropped + counts.failed;
  return counts.failed + (quint64(captured) > accounted ? quint64(captured) - accounted : 0);
}

// One line on standard output: frames captured, and with a recording where
// they went, and how long the camera was away.
void printSummary(qint64 captured, double seconds, const FrameRecorder *recorder,
                  const QString &folder, const SequenceRun &run) {
  QString line =
      QStringLiteral("%1 frames in %2 s").arg(captured).arg(QString::number(seconds, 'f', 2));
  if (recorder) {
    const RecorderCounts counts = recorder->counts();
    line += QStringLiteral(", %1 written, %2 dropped, %3 failed, into %4")
                .arg(counts.written)
                .arg(counts.dropped)
                .arg(framesFailed(counts, captured))
                .arg(QDir::toNativeSeparators(folder));
  }
  if (run.removals() > 0)
    line += QStringLiteral(", camera removed %1 time(s), away %2 s")
                .arg(run.removals())
                .arg(QString::number(run.secondsAway(), 'f', 1));
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

}  // namespace

int runSequence(const RunOptions &options) {
  if (!QFileInfo::exists(options.file) || !QFileInfo(options.file).isReadable())
    return fail(QStringLiteral("cannot read %1").arg(options.file), kExitCannotRun);

  // The output first: a folder that cannot be written, or that holds
  // another run's recording, ends the run before the camera is touched.
  std::unique_ptr<OutputFolderClaim> claim;
  std::unique_ptr<FrameRecorder> recorder;
  if (!options.outputFolder.isEmpty()) {
    FrameRecorder::Format format;
    if (!FrameRecorder::formatFromName(options.format, &format))
      return fail(QStringLiteral("unknown format %1 (png or tiff)").arg(options.format),
                  kExitCannotRun);
    claim = std::make_unique<OutputFolderClaim>(options.outputFolder);
    QString error;
    if (!claim->claim(&error)) return fail(error, kExitCannotRun);
    recorder = std::make_unique<FrameRecorder>(options.outputFolder, format);
    if (!recorder->start(&error)) return fail(error, kExitCannotRun);
  }
  // Until the run starts, a failure gives the folder back as it was found
  // (the claim's destructor removes frames.csv once the recorder closed it).
  auto giveBack = [&] {
    if (recorder) recorder->stop();
  };

  CameraListEntry entry;
  if (!findCamera(options.deviceId, &entry)) {
    giveBack();
    return fail(QStringLiteral("no camera with device id %1 (see `vexo-sequence list`)")
                    .arg(options.deviceId),
                kExitCannotRun);
  }

  QSharedPointer<VexoCamera> camera;
  QSharedPointer<Sequencer> sequencer;
  try {
    camera = QSharedPointer<VexoCamera>::create(options.deviceId);
    sequencer = QSharedPointer<Sequencer>::create(camera);
    // The editing state the editor keeps an opened camera in.
    camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
    camera->enableLiveVideo(true);
  } catch (const VexoCameraException &failure) {
    giveBack();
    return fail(QStringLiteral("camera %1: %2")
                    .arg(options.deviceId)
                    .arg(QString::fromUtf8(failure.what())),
                kExitCannotRun);
  }

  RunProgress progress(options);
  RunFrameCounter counter(recorder.get(), options.frames);
  SequenceRun run(camera, sequencer, options, &counter,
                  [&progress](const QString &message) { progress.report(message); });
  try {
    run.start();
  } catch (const std::exception &failure) {
    run.restore();
    giveBack();
    return fail(
        QStringLiteral("cannot run %1: %2").arg(options.file, QString::fromUtf8(failure.what())),
        kExitInvalid);
  }
  if (claim) claim->handOver();  // frames may be written from here on

  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    run.checkWait();
    const double seconds = clock.elapsed() / 1000.0;
    const bool outputBroken =
        recorder && (recorder->hasFailed() || !QFileInfo::exists(claim->csvPath()));
    const bool done = stopRequested() || counter.limitReached() ||
                      (options.seconds > 0 && seconds >= options.seconds) ||
                      run.state() == SequenceRun::State::Lost || outputBroken;
    const QString note =
        run.state() == SequenceRun::State::CameraAway
            ? QStringLiteral("camera away %1 s").arg(QString::number(run.secondsAway(), 'f', 1))
            : QString();
    progress.show(counter.frames(), seconds, recorder.get(), note, false);
    if (done) loop.quit();
  });
  poll.start(kPollMs);
  loop.exec();
  poll.stop();
  const double seconds = clock.elapsed() / 1000.0;

  const bool cameraPutBack = run.restore();
  if (recorder) recorder->stop();  // writes what is queued and closes frames.csv
  // Taken after the stop: the last frames are written while it drains.
  const qint64 captured = counter.frames();
  progress.show(captured, seconds, recorder.get(), QString(), true);

  if (stopRequested()) progress.report(QStringLiteral("stopped by %1").arg(stopSignalName()));
  if (run.state() == SequenceRun::State::CameraAway)
    progress.report(
        QStringLiteral("camera %1 had not come back when the run ended").arg(options.deviceId));
  const bool writeFailed = recorder && recorder->hasFailed();
  if (writeFailed) progress.report(recorder->errorString());
  const bool folderGone = recorder && !QFileInfo::exists(claim->csvPath());
  if (folderGone)
    progress.report(QStringLiteral("%1 is gone: the output folder was removed during the run, and "
                                   "nothing written is kept there")
                        .arg(QDir::toNativeSeparators(claim->csvPath())));
  printSummary(captured, seconds, recorder.get(), options.outputFolder, run);

  if (writeFailed || folderGone) return kExitCannotRun;
  // A camera lost, or left in sequencer mode for the next program, is a
  // failed run.
  if (run.state() != SequenceRun::State::Running || !cameraPutBack) return kExitInvalid;
  return kExitOk;
}
