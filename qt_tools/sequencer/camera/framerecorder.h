// framerecorder.h - writes the frames of a sequence run into a folder: one
// image file per frame (<frame>_set<NN>.png or .tif) and frames.csv with
// each frame's set, exposure, gains and times.
//
// Threads: the capture thread offers frames (frameArrived/offer), never
// waiting on the disk: a bounded queue drains on a worker thread of the
// recorder, and a frame that finds the queue full is dropped and counted.
// start(), requestStop() and stop() belong to the thread that owns the
// recorder. A write that fails (full disk, read-only folder) ends the
// recording: the error, naming the file and the system's reason, is kept,
// failed() is emitted from the worker thread, and the frame, the frames
// still queued and every later one are counted as failed.
//
// Every frame offered is counted once: captured = written + dropped +
// failed + pending, and nothing is pending once the worker has finished.
// frames.csv lists a frame only after its image file is complete on disk
// (all of it written and the file closed without an error); an image that could not
// be completed is removed.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "frametap.h"

// The recorder's frame counts, taken together under its lock.
struct RecorderCounts {
  quint64 captured = 0;  // every frame offered while recording
  quint64 written = 0;   // complete on disk and listed in frames.csv
  quint64 dropped = 0;   // no room in the queue (or it came while stopping)
  quint64 failed = 0;    // lost to a write error: the failing frame, the queue, later ones
  quint64 pending() const { return captured - written - dropped - failed; }
};

// One frame with what frames.csv says about it.
struct RecordedFrame {
  int set = 0;
  double exposureMs = 0.0;
  int gain[4] = {0, 0, 0, 0};  // master, red, green, blue
  quint64 cameraTimestampUs = 0;
  QDateTime hostTime;  // UTC
  QImage image;        // Grayscale8 or RGB888
};

class FrameRecorder : public QObject, public FrameTap {
  Q_OBJECT

 public:
  enum class Format { Png, Tiff };
  // The queue holds at most this many frames and this many bytes of image
  // data: about a second of a 1280x1024 colour camera at 60 frames per
  // second, enough to ride out the stalls of a busy disk.
  static constexpr int kDefaultQueueCapacity = 1024;
  static constexpr qint64 kDefaultQueueBytes = qint64(256) << 20;

  // "png" or "tiff" (any case; "tif" too); false for anything else.
  static bool formatFromName(const QString &name, Format *format);
  static QString formatName(Format format);
  static QString extension(Format format);
  // The file name of a frame: frame number with six digits, set with two
  // ("unknown" for VEXO_SEQUENCER_SET_UNKNOWN).
  static QString fileName(quint64 frame, int set, Format format);

  FrameRecorder(const QString &folder, Format format, int queueCapacity = kDefaultQueueCapacity,
                qint64 queueBytes = kDefaultQueueBytes);
  // Stops (drains the queue) if still recording.
  ~FrameRecorder() override;

  // Creates the folder if needed, writes frames.csv's header and starts the
  // worker. False with the reason in *error (no image writer for the format,
  // folder not writable); nothing runs then.
  bool start(QString *error);
  // Asks the worker to write what is queued and end, and returns at once;
  // finished() tells when it has. Frames offered from now on are dropped.
  void requestStop();
  // requestStop(), then waits for the worker (all queued frames written or
  // failed) and joins it.
  void stop();
  bool isRecording() const { return m_running.load(); }
  // True once the worker has ended (stop requested and the queue written,
  // or a write failed); stop() then returns without waiting.
  bool isFinished() const { return m_finished.load(); }

  void frameArrived(const VexoImageInfo &info, const char *memory, int width, int height,
                    int bitsPerPixel, int pitch) override;
  // Queues the frame under the next frame number; false when it was
  // dropped (queue full) or the recording has ended.
  bool offer(RecordedFrame frame);

  RecorderCounts counts() const;
  quint64 framesCaptured() const { return counts().captured; }
  quint64 framesWritten() const { return counts().written; }
  quint64 framesDropped() const { return counts().dropped; }
  quint64 framesFailed() const { return counts().failed; }
  bool hasFailed() const { return m_failed.load(); }
  // The reason the recording ended early; empty while it has not.
  QString errorString() const;
  QString folder() const { return m_folder; }

 signals:
  // Worker thread: a file could not be written; the recording has ended.
  void failed(const QString &message);
  // Worker thread: the worker has ended (after failed() when a write failed).
  void finished();

 private:
  struct Entry {
    quint64 number;
    RecordedFrame frame;
  };
  void drain();
  bool write(const Entry &entry, QString *error);
  bool writeImage(const QString &path, const QImage &image, QString *reason);
  bool appendCsvLine(const QByteArray &line, QString *reason);
  // Whether a frame of `bytes` finds room; m_mutex held.
  bool hasRoomFor(qint64 bytes) const;
  // Counts a frame that is not queued: dropped, or failed once the
  // recording has failed.
  void countDropped();
  // Ends the recording after a write error; `lost` frames were taken off
  // the queue and not written.
  void fail(const QString &message, quint64 lost);

  const QString m_folder;
  const Format m_format;
  const int m_capacity;
  const qint64 m_byteBudget;
  QFile m_csv;  // worker thread while running
  std::thread m_worker;
  // Guards the queue, the counts, m_stopRequested and m_error.
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Entry> m_queue;
  qint64 m_queuedBytes = 0;
  bool m_stopRequested = false;
  QString m_error;
  RecorderCounts m_counts;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_failed{false};
  std::atomic<bool> m_finished{false};
};
