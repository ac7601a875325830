// runcommand.cpp - `run`: loads a sequence into the camera, runs it with
// software triggers, records the frames and puts the camera back into its
// editing state (sequencer mode off, software trigger, editing frame rate).
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSharedPointer>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "commands.h"
#include "framerecorder.h"
#include "sequencer.h"
#include "vexoautotriggerthread.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

constexpr double kEditingFramerate = 30.0;  // the editor's rate outside a run
constexpr int kPollMs = 20;

// Counts the run's frames and hands the first `limit` of them to the
// recorder (all when there is no limit or no recorder).
class RunFrameCounter : public FrameTap {
 public:
  RunFrameCounter(FrameRecorder *recorder, qint64 limit) : m_recorder(recorder), m_limit(limit) {}

  void frameArrived(const VexoImageInfo &info, const char *memory, int width, int height,
                    int bitsPerPixel, int pitch) override {
    const qint64 number = m_frames.fetch_add(1) + 1;
    if (m_limit > 0 && number > m_limit) return;
    if (m_recorder) m_recorder->frameArrived(info, memory, width, height, bitsPerPixel, pitch);
  }
  qint64 frames() const {
    const qint64 frames = m_frames.load();
    return m_limit > 0 ? qMin(frames, m_limit) : frames;
  }

 private:
  FrameRecorder *const m_recorder;
  const qint64 m_limit;
  std::atomic<qint64> m_frames{0};
};

// A progress bar redrawn in place on a terminal, a plain line a second
// otherwise (logs, pipes).
class Progress {
 public:
  explicit Progress(const RunOptions &options)
      : m_options(options), m_terminal(::isatty(STDERR_FILENO) == 1) {
    m_sinceLine.start();
  }

  void show(qint64 frames, double seconds, const FrameRecorder *recorder, bool last) {
    const double fraction = m_options.frames > 0    ? double(frames) / double(m_options.frames)
                            : m_options.seconds > 0 ? seconds / m_options.seconds
                                                    : -1.0;
    QString counts = QStringLiteral("%1 frames").arg(frames);
    if (m_options.frames > 0)
      counts = QStringLiteral("%1/%2 frames").arg(frames).arg(m_options.frames);
    if (recorder)
      counts += QStringLiteral(", %1 written, %2 dropped")
                    .arg(recorder->framesWritten())
                    .arg(recorder->framesDropped());
    counts += QStringLiteral(", %1 s").arg(QString::number(seconds, 'f', 1));
    if (m_terminal) {
      QString bar;
      if (fraction >= 0.0) {
        const int width = 30;
        const int filled = qBound(0, int(fraction * width + 0.5), width);
        bar = QStringLiteral("[%1%2] ").arg(QString(filled, QLatin1Char('#')),
                                            QString(width - filled, QLatin1Char(' ')));
      }
      std::fprintf(stderr, "\r%s%s\033[K%s", qPrintable(bar), qPrintable(counts), last ? "\n" : "");
      std::fflush(stderr);
    } else if (last || m_sinceLine.elapsed() >= 1000) {
      std::fprintf(stderr, "%s\n", qPrintable(counts));
      m_sinceLine.restart();
    }
  }

 private:
  const RunOptions &m_options;
  const bool m_terminal;
  QElapsedTimer m_sinceLine;
};

int fail(const QString &message, int code) {
  std::fprintf(stderr, "vexo-sequence: %s\n", qPrintable(message));
  return code;
}

}  // namespace

int runSequence(const RunOptions &options) {
  if (!QFileInfo::exists(options.file) || !QFileInfo(options.file).isReadable())
    return fail(QStringLiteral("cannot read %1").arg(options.file), kExitCannotRun);

  // The output first: a folder that cannot be written ends the run before
  // the camera is touched.
  std::unique_ptr<FrameRecorder> recorder;
  if (!options.outputFolder.isEmpty()) {
    FrameRecorder::Format format;
    if (!FrameRecorder::formatFromName(options.format, &format))
      return fail(QStringLiteral("unknown format %1 (png or tiff)").arg(options.format),
                  kExitCannotRun);
    recorder = std::make_unique<FrameRecorder>(options.outputFolder, format);
    QString error;
    if (!recorder->start(&error)) return fail(error, kExitCannotRun);
  }

  CameraListEntry entry;
  if (!findCamera(options.deviceId, &entry))
    return fail(QStringLiteral("no camera with device id %1 (see `vexo-sequence list`)")
                    .arg(options.deviceId),
                kExitCannotRun);

  QSharedPointer<VexoCamera> camera;
  QSharedPointer<Sequencer> sequencer;
  try {
    camera = QSharedPointer<VexoCamera>::create(options.deviceId);
    sequencer = QSharedPointer<Sequencer>::create(camera);
    // The editing state the editor keeps an opened camera in.
    camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
    camera->enableLiveVideo(true);
  } catch (const VexoCameraException &failure) {
    return fail(QStringLiteral("camera %1: %2")
                    .arg(options.deviceId)
                    .arg(QString::fromUtf8(failure.what())),
                kExitCannotRun);
  }

  // Back to the editing state, whatever happened; failures are reported
  // but do not keep the rest from being undone.
  QSharedPointer<VexoAutoTriggerThread> trigger;
  RunFrameCounter counter(recorder.get(), options.frames);
  auto restore = [&] {
    if (trigger) {
      trigger->stop();
      trigger->join();
    }
    camera->removeFrameTap(&counter);
    try {
      if (sequencer->isSequencerModeEnabled()) sequencer->enableSequencerMode(false);
    } catch (const std::exception &failure) {
      std::fprintf(stderr, "vexo-sequence: switching the sequencer off: %s\n", failure.what());
    }
    try {
      sequencer->enableConfigurationMode(false);
      camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
      camera->setFramerate(kEditingFramerate);
    } catch (const std::exception &failure) {
      std::fprintf(stderr, "vexo-sequence: restoring the editing state: %s\n", failure.what());
    }
    if (recorder) recorder->stop();  // writes what is queued and closes frames.csv
  };

  try {
    sequencer->loadConfiguration(options.file);
    // Reading the sequence back proves the ring is closed before it runs.
    sequencer->readSets();
    camera->setFramerate(1000.0 / options.periodMs);
    sequencer->enableSequencerMode(true);
  } catch (const std::exception &failure) {
    restore();
    return fail(
        QStringLiteral("cannot run %1: %2").arg(options.file, QString::fromUtf8(failure.what())),
        kExitInvalid);
  }

  camera->addFrameTap(&counter);
  trigger = QSharedPointer<VexoAutoTriggerThread>::create(camera, quint64(options.periodMs));
  trigger->start(QThread::InheritPriority);

  Progress progress(options);
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer poll;
  bool recordingFailed = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    const double seconds = clock.elapsed() / 1000.0;
    const bool done = stopRequested() ||
                      (options.frames > 0 && counter.frames() >= options.frames) ||
                      (options.seconds > 0 && seconds >= options.seconds);
    recordingFailed = recorder && recorder->hasFailed();
    progress.show(counter.frames(), seconds, recorder.get(), false);
    if (done || recordingFailed) loop.quit();
  });
  poll.start(kPollMs);
  loop.exec();
  poll.stop();
  const double seconds = clock.elapsed() / 1000.0;

  restore();  // writes what is queued: the last frames may fail only here
  recordingFailed = recorder && recorder->hasFailed();
  progress.show(counter.frames(), seconds, recorder.get(), true);
  if (stopRequested()) std::fprintf(stderr, "vexo-sequence: stopped by signal\n");
  // Every captured frame in the summary: written + dropped + failed.
  std::printf("%lld frames in %s s", static_cast<long long>(counter.frames()),
              qPrintable(QString::number(seconds, 'f', 2)));
  if (recorder) {
    const RecorderCounts counts = recorder->counts();
    std::printf(", %llu written, %llu dropped, %llu failed, into %s",
                static_cast<unsigned long long>(counts.written),
                static_cast<unsigned long long>(counts.dropped),
                static_cast<unsigned long long>(counts.failed),
                qPrintable(QDir::toNativeSeparators(options.outputFolder)));
  }
  std::printf("\n");
  std::fflush(stdout);
  if (recordingFailed) return fail(recorder->errorString(), kExitCannotRun);
  return kExitOk;
}
