// framerecorder.cpp - the recording queue, its worker and the files it writes.
#include "framerecorder.h"

#include <fcntl.h>
#include <unistd.h>
#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

const char kCsvHeader[] =
    "frame,set,exposure_ms,gain_master,gain_red,gain_green,gain_blue,camera_timestamp_us,"
    "host_time_utc,file\n";

// Writes all of `bytes` to `fd`; false with the system's reason when a write
// is refused (after any part of it went out).
bool writeAll(int fd, const QByteArray &bytes, QString *reason) {
  const char *data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t done = ::write(fd, data, size_t(left));
    if (done < 0) {
      if (errno == EINTR) continue;
      *reason = qt_error_string(errno);
      return false;
    }
    data += done;
    left -= done;
  }
  return true;
}

QByteArray writerFormat(FrameRecorder::Format format) {
  return format == FrameRecorder::Format::Png ? QByteArrayLiteral("png")
                                              : QByteArrayLiteral("tiff");
}

}  // namespace

bool FrameRecorder::formatFromName(const QString &name, Format *format) {
  const QString lower = name.toLower();
  if (lower == QLatin1String("png")) {
    *format = Format::Png;
    return true;
  }
  if (lower == QLatin1String("tiff") || lower == QLatin1String("tif")) {
    *format = Format::Tiff;
    return true;
  }
  return false;
}

QString FrameRecorder::formatName(Format format) {
  return QString::fromLatin1(writerFormat(format));
}

QString FrameRecorder::extension(Format format) {
  return format == Format::Png ? QStringLiteral("png") : QStringLiteral("tif");
}

QString FrameRecorder::fileName(quint64 frame, int set, Format format) {
  // QString::arg with integers ignores the locale: no group separators.
  const QString setName = set == VEXO_SEQUENCER_SET_UNKNOWN
                              ? QStringLiteral("unknown")
                              : QStringLiteral("%1").arg(set, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1_set%2.%3")
      .arg(frame, 6, 10, QLatin1Char('0'))
      .arg(setName, extension(format));
}

FrameRecorder::FrameRecorder(const QString &folder, Format format, int queueCapacity,
                             qint64 queueBytes)
    : m_folder(folder),
      m_format(format),
      m_capacity(qMax(1, queueCapacity)),
      m_byteBudget(queueBytes) {}

bool FrameRecorder::hasRoomFor(qint64 bytes) const {
  if (m_queue.empty()) return true;  // one frame always fits, however large
  return int(m_queue.size()) < m_capacity && m_queuedBytes + bytes <= m_byteBudget;
}

FrameRecorder::~FrameRecorder() {
  stop();
}

bool FrameRecorder::start(QString *error) {
  if (m_running.load()) return true;
  if (!QImageWriter::supportedImageFormats().contains(writerFormat(m_format))) {
    *error = tr("This system cannot write %1 images (for TIFF install Qt's image format plugins, "
                "qt5-image-formats-plugins).")
                 .arg(formatName(m_format).toUpper());
    return false;
  }
  if (!QDir().mkpath(m_folder)) {
    *error = tr("Cannot create the folder %1.").arg(QDir::toNativeSeparators(m_folder));
    return false;
  }
  m_csv.setFileName(QDir(m_folder).filePath(QStringLiteral("frames.csv")));
  // Unbuffered: the rows go out through the file's descriptor, each in one
  // write, and nothing waits in a buffer of QFile's.
  QString reason;
  if (!m_csv.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    reason = m_csv.errorString();
  else
    writeAll(m_csv.handle(), QByteArray(kCsvHeader), &reason);
  if (!reason.isEmpty()) {
    *error =
        tr("Cannot write into the folder %1: %2").arg(QDir::toNativeSeparators(m_folder), reason);
    m_csv.close();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_queuedBytes = 0;
    m_stopRequested = false;
    m_error.clear();
    m_counts = RecorderCounts();
  }
  m_failed.store(false);
  m_finished.store(false);
  m_running.store(true);
  m_worker = std::thread([this] { drain(); });
  return true;
}

void FrameRecorder::requestStop() {
  if (!m_worker.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopRequested = true;
  }
  m_wake.notify_all();
}

void FrameRecorder::stop() {
  if (!m_worker.joinable()) return;
  requestStop();
  m_worker.join();
  m_running.store(false);
}

RecorderCounts FrameRecorder::counts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_counts;
}

QString FrameRecorder::errorString() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_error;
}

void FrameRecorder::countDropped() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_counts.captured;
  if (!m_error.isEmpty())
    ++m_counts.failed;  // the recording has failed: nothing more is written
  else
    ++m_counts.dropped;
}

void FrameRecorder::frameArrived(const VexoImageInfo &info, const char *memory, int width,
                                 int height, int bitsPerPixel, int pitch) {
  if (!m_running.load()) return;
  {
    // Decide before copying: a frame that would not be queued costs nothing.
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_error.isEmpty() || m_stopRequested ||
        !hasRoomFor(qint64(width) * height * qMax(1, bitsPerPixel / 8))) {
      lock.unlock();
      countDropped();
      return;
    }
  }
  const QImage::Format imageFormat = bitsPerPixel == 8    ? QImage::Format_Grayscale8
                                     : bitsPerPixel == 24 ? QImage::Format_RGB888
                                                          : QImage::Format_Invalid;
  const qsizetype rowBytes = qsizetype(width) * (bitsPerPixel / 8);
  RecordedFrame frame;
  if (imageFormat != QImage::Format_Invalid && width > 0 && height > 0 && pitch >= rowBytes)
    frame.image = QImage(width, height, imageFormat);
  if (frame.image.isNull()) {
    // A layout the files cannot hold, or no memory for the copy.
    countDropped();
    return;
  }
  for (int row = 0; row < height; ++row)
    std::memcpy(frame.image.scanLine(row), memory + qsizetype(row) * pitch, size_t(rowBytes));
  frame.set = int(info.sequencer_set);
  frame.exposureMs = info.exposure_ms;
  for (int i = 0; i < 4; ++i) frame.gain[i] = info.gain[i];
  frame.cameraTimestampUs = info.timestamp_us;
  frame.hostTime = QDateTime::currentDateTimeUtc();
  offer(std::move(frame));
}

bool FrameRecorder::offer(RecordedFrame frame) {
  if (!m_running.load()) return false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 number = ++m_counts.captured;
    if (!m_error.isEmpty()) {
      ++m_counts.failed;  // the recording has failed: nothing more is written
      return false;
    }
    // A frame that comes while stop() ends the worker would never be written.
    const qint64 bytes = frame.image.sizeInBytes();
    if (m_stopRequested || !hasRoomFor(bytes)) {
      ++m_counts.dropped;
      return false;
    }
    m_queuedBytes += bytes;
    m_queue.push_back(Entry{number, std::move(frame)});
  }
  m_wake.notify_one();
  return true;
}

void FrameRecorder::drain() {
  for (;;) {
    Entry entry;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopRequested || !m_queue.empty(); });
      if (m_queue.empty()) break;  // stop requested and everything written
      entry = std::move(m_queue.front());
      m_queue.pop_front();
      m_queuedBytes -= entry.frame.image.sizeInBytes();
    }
    QString error;
    if (!write(entry, &error)) {
      fail(error, 1);
      break;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.written;
  }
  // Every row went out with its own write: closing loses nothing.
  m_csv.close();
  m_finished.store(true);
  emit finished();
}

bool FrameRecorder::writeImage(const QString &path, const QImage &image, QString *reason) {
  // Encoded in memory, then written with the system's own calls: every
  // refusal (a full disk, a removed folder, a directory of that name) comes
  // with its errno, also the one of the last bytes and of the close.
  QBuffer encoded;
  encoded.open(QIODevice::WriteOnly);
  QImageWriter writer(&encoded, writerFormat(m_format));
  // TIFF: 0 is no compression; PNG: the writer's quick setting keeps up.
  writer.setCompression(0);
  if (!writer.write(image)) {
    *reason = writer.errorString();
    return false;
  }
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *reason = qt_error_string(errno);
    return false;  // nothing of ours to remove: the name may belong to someone else
  }
  const bool written = writeAll(fd, encoded.data(), reason);
  if (::close(fd) != 0 && written) *reason = qt_error_string(errno);
  // A close that fails (a network disk) may have lost data: not complete.
  if (written && reason->isEmpty()) return true;
  ::unlink(name.constData());  // no half-written image stays behind
  return false;
}

bool FrameRecorder::appendCsvLine(const QByteArray &line, QString *reason) {
  const int fd = m_csv.handle();
  const off_t before = ::lseek(fd, 0, SEEK_END);
  if (writeAll(fd, line, reason)) return true;
  // A row cut short by a full disk would list a frame: it is taken back.
  if (before >= 0 && ::ftruncate(fd, before) == 0) ::lseek(fd, before, SEEK_SET);
  return false;
}

bool FrameRecorder::write(const Entry &entry, QString *error) {
  const QString name = fileName(entry.number, entry.frame.set, m_format);
  const QString path = QDir(m_folder).filePath(name);
  QString reason;
  if (!writeImage(path, entry.frame.image, &reason)) {
    *error =
        tr("Recording stopped: cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
  }
  const RecordedFrame &f = entry.frame;
  // QString::number formats with a decimal point whatever the locale.
  const QString line =
      QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,")
          .arg(entry.number)
          // An image whose set the library could not follow
          // has none: the column stays empty.
          .arg(f.set == VEXO_SEQUENCER_SET_UNKNOWN ? QString() : QString::number(f.set))
          .arg(QString::number(f.exposureMs, 'f', 3))
          .arg(f.gain[0])
          .arg(f.gain[1])
          .arg(f.gain[2])
          .arg(f.gain[3])
          .arg(f.cameraTimestampUs)
          .arg(f.hostTime.toString(Qt::ISODateWithMs)) +
      name + QLatin1Char('\n');
  if (!appendCsvLine(line.toUtf8(), &reason)) {
    *error = tr("Recording stopped: cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(m_csv.fileName()), reason);
    QFile::remove(path);  // frames.csv does not list it: it is not kept
    return false;
  }
  return true;
}

void FrameRecorder::fail(const QString &message, quint64 lost) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_error = message;
    // The failing frame and every queued one are lost.
    m_counts.failed += lost + m_queue.size();
    m_queue.clear();
    m_queuedBytes = 0;
  }
  m_failed.store(true);
  emit failed(message);
}
