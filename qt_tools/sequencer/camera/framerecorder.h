// framerecorder.h - writes the frames of a sequence run into a folder: one
// image file per frame (<frame>_set<NN>.png or .tif) and frames.csv with
// each frame's set, exposure, gains and times.
//
// Threads: the capture thread offers frames (frameArrived/offer), never
// waiting on the disk: a bounded queue drains on a worker thread of the
// recorder, and a frame that finds the queue full is dropped and counted.
// start() and stop() belong to the thread that owns the recorder. A write
// that fails (full disk, read-only folder) ends the recording: the error is
// kept, failed() is emitted from the worker thread, later frames are ignored.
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
  // The file name of a frame: frame number with six digits, set with two.
  static QString fileName(quint64 frame, int set, Format format);

  FrameRecorder(const QString &folder, Format format, int queueCapacity = kDefaultQueueCapacity,
                qint64 queueBytes = kDefaultQueueBytes);
  // Stops (drains the queue) if still recording.
  ~FrameRecorder() override;

  // Creates the folder if needed, writes frames.csv's header and starts the
  // worker. False with the reason in *error (no image writer for the format,
  // folder not writable); nothing runs then.
  bool start(QString *error);
  // Writes what is queued, ends the worker and closes frames.csv.
  void stop();
  bool isRecording() const { return m_running.load(); }

  void frameArrived(const VexoImageInfo &info, const char *memory, int width, int height,
                    int bitsPerPixel, int pitch) override;
  // Queues the frame under the next frame number; false when it was
  // dropped (queue full) or the recording has ended.
  bool offer(RecordedFrame frame);

  quint64 framesWritten() const { return m_written.load(); }
  quint64 framesDropped() const { return m_dropped.load(); }
  bool hasFailed() const { return m_failed.load(); }
  // The reason the recording ended early; empty while it has not.
  QString errorString() const;
  QString folder() const { return m_folder; }

 signals:
  // Worker thread: a file could not be written; the recording has ended.
  void failed(const QString &message);

 private:
  struct Entry {
    quint64 number;
    RecordedFrame frame;
  };
  void drain();
  bool write(const Entry &entry, QString *error);
  // Whether a frame of `bytes` finds room; m_mutex held.
  bool hasRoomFor(qint64 bytes) const;
  void fail(const QString &message);

  const QString m_folder;
  const Format m_format;
  const int m_capacity;
  const qint64 m_byteBudget;
  QFile m_csv;  // worker thread while running
  std::thread m_worker;
  mutable std::mutex m_mutex;  // guards m_queue, m_queuedBytes, m_stopRequested, m_error
  std::condition_variable m_wake;
  std::deque<Entry> m_queue;
  qint64 m_queuedBytes = 0;
  bool m_stopRequested = false;
  QString m_error;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_failed{false};
  std::atomic<quint64> m_offered{0};
  std::atomic<quint64> m_written{0};
  std::atomic<quint64> m_dropped{0};
};
