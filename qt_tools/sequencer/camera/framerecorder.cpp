// framerecorder.cpp - the recording queue, its worker and the files it writes.
#include "framerecorder.h"

#include <QDir>
#include <QImageWriter>
#include <QTextStream>
#include <cstring>
#include <utility>

namespace {

const char kCsvHeader[] =
    "frame,set,exposure_ms,gain_master,gain_red,gain_green,gain_blue,camera_timestamp_us,"
    "host_time_utc,file\n";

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
  return QStringLiteral("%1_set%2.%3")
      .arg(frame, 6, 10, QLatin1Char('0'))
      .arg(set, 2, 10, QLatin1Char('0'))
      .arg(extension(format));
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
  if (!m_csv.open(QIODevice::WriteOnly | QIODevice::Truncate) || m_csv.write(kCsvHeader) < 0 ||
      !m_csv.flush()) {
    *error = tr("Cannot write into the folder %1: %2")
                 .arg(QDir::toNativeSeparators(m_folder), m_csv.errorString());
    m_csv.close();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_queuedBytes = 0;
    m_stopRequested = false;
    m_error.clear();
  }
  m_failed.store(false);
  m_offered.store(0);
  m_written.store(0);
  m_dropped.store(0);
  m_running.store(true);
  m_worker = std::thread([this] { drain(); });
  return true;
}

void FrameRecorder::stop() {
  if (!m_worker.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopRequested = true;
  }
  m_wake.notify_all();
  m_worker.join();
  m_running.store(false);
  m_csv.close();
}

QString FrameRecorder::errorString() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_error;
}

void FrameRecorder::frameArrived(const VexoImageInfo &info, const char *memory, int width,
                                 int height, int bitsPerPixel, int pitch) {
  if (!m_running.load() || m_failed.load()) return;
  {
    // Decide before copying: a frame that would be dropped costs nothing.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!hasRoomFor(qint64(width) * height * qMax(1, bitsPerPixel / 8))) {
      m_offered.fetch_add(1);
      m_dropped.fetch_add(1);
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
    m_offered.fetch_add(1);
    m_dropped.fetch_add(1);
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
  if (!m_running.load() || m_failed.load()) return false;
  const quint64 number = m_offered.fetch_add(1) + 1;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A frame that comes while stop() ends the worker would never be written.
    if (m_stopRequested) return false;
    const qint64 bytes = frame.image.sizeInBytes();
    if (!hasRoomFor(bytes)) {
      m_dropped.fetch_add(1);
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
      if (m_queue.empty()) return;  // stop requested and everything written
      entry = std::move(m_queue.front());
      m_queue.pop_front();
      m_queuedBytes -= entry.frame.image.sizeInBytes();
    }
    QString error;
    if (!write(entry, &error)) {
      fail(error);
      return;
    }
    m_written.fetch_add(1);
  }
}

bool FrameRecorder::write(const Entry &entry, QString *error) {
  const QString name = fileName(entry.number, entry.frame.set, m_format);
  const QString path = QDir(m_folder).filePath(name);
  QImageWriter writer(path, writerFormat(m_format));
  // TIFF: 0 is no compression; PNG: the writer's quick setting keeps up.
  writer.setCompression(0);
  if (!writer.write(entry.frame.image)) {
    *error = tr("Recording stopped: cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(path), writer.errorString());
    QFile::remove(path);  // no half-written image stays behind
    return false;
  }
  const RecordedFrame &f = entry.frame;
  // QString::number formats with a decimal point whatever the locale.
  const QString line = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,")
                           .arg(entry.number)
                           .arg(f.set)
                           .arg(QString::number(f.exposureMs, 'f', 3))
                           .arg(f.gain[0])
                           .arg(f.gain[1])
                           .arg(f.gain[2])
                           .arg(f.gain[3])
                           .arg(f.cameraTimestampUs)
                           .arg(f.hostTime.toString(Qt::ISODateWithMs)) +
                       name + QLatin1Char('\n');
  if (m_csv.write(line.toUtf8()) < 0 || !m_csv.flush()) {
    *error = tr("Recording stopped: cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(m_csv.fileName()), m_csv.errorString());
    return false;
  }
  return true;
}

void FrameRecorder::fail(const QString &message) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_error = message;
    m_queue.clear();
    m_queuedBytes = 0;
  }
  m_failed.store(true);
  emit failed(message);
}
