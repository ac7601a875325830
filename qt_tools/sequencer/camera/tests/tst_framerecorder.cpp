// Tests of FrameRecorder: the files and frames.csv it writes, dropping when
// the queue is full, the folders it cannot write into, write errors that
// really happen (a disk that fills, a removed folder, names taken by
// directories) and a stop that does not wait for a disk that stalls.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <vector>

#include "framerecorder.h"
#include "privatetmpfs.h"
#include "stalledfiles.h"

namespace {

// A frame in the camera's memory layout: rows padded to `pitch`, each pixel
// byte `value`.
struct MemoryFrame {
  int width, height, bitsPerPixel, pitch;
  std::vector<char> bytes;
  MemoryFrame(int w, int h, int bits, unsigned char value)
      : width(w),
        height(h),
        bitsPerPixel(bits),
        pitch((w * bits / 8 + 7) / 8 * 8),
        bytes(size_t(pitch) * size_t(h), char(value)) {}
};

VexoImageInfo infoFor(int set, double exposureMs, int masterGain, quint64 timestampUs) {
  VexoImageInfo info;
  std::memset(&info, 0, sizeof info);
  info.sequencer_set = uint8_t(set);
  info.exposure_ms = exposureMs;
  info.gain[0] = masterGain;
  info.timestamp_us = timestampUs;
  return info;
}

// A frame of noise (it does not compress), the same for the same number.
QImage noiseImage(int width, int height, QImage::Format format, quint64 number) {
  QImage image(width, height, format);
  quint32 state = quint32(number) * 2654435761u + 1u;
  for (int y = 0; y < height; ++y) {
    uchar *line = image.scanLine(y);
    for (int x = 0; x < image.bytesPerLine(); ++x) {
      state = state * 1664525u + 1013904223u;
      line[x] = uchar(state >> 24);
    }
  }
  return image;
}

RecordedFrame noiseFrame(const QSize &size, QImage::Format format, quint64 number, int set) {
  RecordedFrame frame;
  frame.set = set;
  frame.hostTime = QDateTime::currentDateTimeUtc();
  frame.image = noiseImage(size.width(), size.height(), format, number);
  return frame;
}

QStringList csvLines(const QString &folder) {
  QFile file(QDir(folder).filePath(QStringLiteral("frames.csv")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class TestFrameRecorder : public QObject {
  Q_OBJECT

 private slots:
  void filesAndCsvAgree_data();
  void filesAndCsvAgree();
  void fullQueueDropsAndCounts();
  void unwritableFolderRefusesStart_data();
  void unwritableFolderRefusesStart();
  void failingWriteEndsRecording();
  void writeErrorsAreCountedAndNamed_data();
  void writeErrorsAreCountedAndNamed();
  void stopReturnsWhileTheDiskStalls();
};

void TestFrameRecorder::filesAndCsvAgree_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<int>("bitsPerPixel");
  QTest::newRow("png colour") << "png" << 24;
  QTest::newRow("png grey") << "png" << 8;
  QTest::newRow("tiff colour") << "tiff" << 24;
  QTest::newRow("tiff grey") << "tiff" << 8;
}

void TestFrameRecorder::filesAndCsvAgree() {
  QFETCH(QString, format);
  QFETCH(int, bitsPerPixel);
  QTemporaryDir directory;
  FrameRecorder::Format fileFormat;
  QVERIFY(FrameRecorder::formatFromName(format, &fileFormat));
  const QString folder = directory.filePath(QStringLiteral("run"));
  FrameRecorder recorder(folder, fileFormat);
  QString error;
  QVERIFY2(recorder.start(&error), qPrintable(error));
  // The third frame's set could not be followed by the library.
  const int sets[] = {0, 1, VEXO_SEQUENCER_SET_UNKNOWN, 0};
  const double exposures[] = {2.5, 10.0, 20.25, 2.5};
  for (int i = 0; i < 4; ++i) {
    MemoryFrame frame(33, 7, bitsPerPixel, (unsigned char)(40 * (i + 1)));
    recorder.frameArrived(infoFor(sets[i], exposures[i], i, 1000u * quint64(i + 1)),
                          frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel,
                          frame.pitch);
    // One at a time: this test is about the files, not the queue.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.framesWritten(), quint64(i + 1), 30000);
  }
  recorder.stop();
  QCOMPARE(recorder.framesDropped(), quint64(0));

  const QStringList lines = csvLines(folder);
  QCOMPARE(lines.size(), 5);
  QVERIFY(lines[0].startsWith(QLatin1String("frame,set,exposure_ms,")));
  for (int i = 0; i < 4; ++i) {
    const QStringList fields = lines[i + 1].split(QLatin1Char(','));
    QCOMPARE(fields.size(), 10);
    QCOMPARE(fields[0].toInt(), i + 1);
    // No set number for an image of no known set: the column stays empty.
    QCOMPARE(fields[1], i == 2 ? QString() : QString::number(sets[i]));
    QCOMPARE(fields[2], QString::number(exposures[i], 'f', 3));  // decimal point in any locale
    QCOMPARE(fields[3].toInt(), i);
    QCOMPARE(fields[7].toULongLong(), 1000u * quint64(i + 1));
    const QString name = fields[9];
    QCOMPARE(name, FrameRecorder::fileName(quint64(i + 1), sets[i], fileFormat));
    QCOMPARE(name.section(QLatin1Char('.'), 0, 0),
             i == 2 ? QStringLiteral("000003_setunknown")
                    : QStringLiteral("%1_set%2")
                          .arg(i + 1, 6, 10, QLatin1Char('0'))
                          .arg(sets[i], 2, 10, QLatin1Char('0')));
    QImage image(QDir(folder).filePath(name));
    QVERIFY2(!image.isNull(), qPrintable(name));
    QCOMPARE(image.size(), QSize(33, 7));
    QCOMPARE(image.depth() == 8, bitsPerPixel == 8);    // grey stays one byte a pixel
    QCOMPARE(qGray(image.pixel(32, 6)), 40 * (i + 1));  // lossless formats
  }
}

void TestFrameRecorder::fullQueueDropsAndCounts() {
  QTemporaryDir directory;
  FrameRecorder recorder(directory.path(), FrameRecorder::Format::Png, 2);
  QString error;
  QVERIFY2(recorder.start(&error), qPrintable(error));
  // Offering a whole sensor's frames back to back outruns any PNG encoder;
  // the queue holds two, the rest are dropped, none waits.
  MemoryFrame frame(1280, 1024, 24, 0x5a);
  const int offered = 40;
  for (int i = 0; i < offered; ++i)
    recorder.frameArrived(infoFor(i % 3, 1.0, 0, quint64(i)), frame.bytes.data(), frame.width,
                          frame.height, frame.bitsPerPixel, frame.pitch);
  recorder.stop();
  QVERIFY(recorder.framesDropped() > 0);
  QCOMPARE(recorder.framesWritten() + recorder.framesDropped(), quint64(offered));
  // The csv lists exactly the written frames, and the numbers keep the gaps
  // of the dropped ones.
  const QStringList lines = csvLines(directory.path());
  QCOMPARE(quint64(lines.size() - 1), recorder.framesWritten());
  QStringList images = QDir(directory.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
  QCOMPARE(quint64(images.size()), recorder.framesWritten());
  for (int i = 1; i < lines.size(); ++i) QVERIFY(images.contains(lines[i].section(',', 9)));
}

void TestFrameRecorder::unwritableFolderRefusesStart_data() {
  QTest::addColumn<bool>("readOnly");
  QTest::newRow("read-only folder") << true;
  QTest::newRow("folder is a file") << false;
}

void TestFrameRecorder::unwritableFolderRefusesStart() {
  QFETCH(bool, readOnly);
  QTemporaryDir directory;
  QString folder;
  if (readOnly) {
    folder = directory.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    if (::access(folder.toLocal8Bit().constData(), W_OK) == 0)
      QSKIP("permissions do not bind this user (root); the folder stays writable");
  } else {
    const QString file = directory.filePath(QStringLiteral("plain"));
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    folder = file + QStringLiteral("/run");
  }
  FrameRecorder recorder(folder, FrameRecorder::Format::Png);
  QString error;
  QVERIFY(!recorder.start(&error));
  QVERIFY2(error.contains(QDir::toNativeSeparators(folder)), qPrintable(error));
  QVERIFY(!recorder.isRecording());
  RecordedFrame frame;
  frame.image = QImage(4, 4, QImage::Format_Grayscale8);
  QVERIFY(!recorder.offer(frame));
}

void TestFrameRecorder::failingWriteEndsRecording() {
  QTemporaryDir directory;
  const QString folder = directory.filePath(QStringLiteral("run"));
  FrameRecorder recorder(folder, FrameRecorder::Format::Png);
  QSignalSpy failures(&recorder, &FrameRecorder::failed);
  QString error;
  QVERIFY2(recorder.start(&error), qPrintable(error));
  // The folder goes away under the recording (an unmounted disk).
  QVERIFY(QDir(folder).removeRecursively());
  RecordedFrame frame;
  frame.image = QImage(8, 8, QImage::Format_Grayscale8);
  frame.image.fill(0);
  QVERIFY(recorder.offer(frame));
  QTRY_VERIFY_WITH_TIMEOUT(recorder.hasFailed(), 30000);
  QCOMPARE(failures.count(), 1);
  QVERIFY2(recorder.errorString().contains(QLatin1String("000001_set00.png")),
           qPrintable(recorder.errorString()));
  QVERIFY(!recorder.offer(frame));  // the recording has ended
  recorder.stop();
  QCOMPARE(recorder.framesWritten(), quint64(0));
}

void TestFrameRecorder::writeErrorsAreCountedAndNamed_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<int>("format");  // QImage::Format
  QTest::addColumn<int>("reason");  // the errno the message must name
  // The last frames' names are taken by directories: 8, 9 and 10 of 10.
  QTest::newRow("names taken by directories")
      << "directories" << QSize(16, 16) << int(QImage::Format_Grayscale8) << EISDIR;
  QTest::newRow("folder removed") << "removed" << QSize(16, 16) << int(QImage::Format_Grayscale8)
                                  << ENOENT;
  // 64 KiB of tmpfs: frames.csv and seven images of two pages each fit;
  // an image this small goes out in one write, its last bytes with it.
  QTest::newRow("disk full, small images")
      << "full" << QSize(64, 64) << int(QImage::Format_Grayscale8) << ENOSPC;
  // Images of 15 pages: the disk fills in the middle of the third.
  QTest::newRow("disk full, large images")
      << "full" << QSize(160, 120) << int(QImage::Format_RGB888) << ENOSPC;
}

void TestFrameRecorder::writeErrorsAreCountedAndNamed() {
  QFETCH(QString, fault);
  QFETCH(QSize, size);
  QFETCH(int, format);
  QFETCH(int, reason);
  QTemporaryDir directory;
  QString base = directory.path();
  if (fault == QLatin1String("full")) {
    base = privateTmpfsFolder();
    if (base.isEmpty()) {
      RUN_ROW_ON_PRIVATE_TMPFS(size.width() == 64 ? 64 : 128);
      return;
    }
  }
  const QString folder = QDir(base).filePath(QStringLiteral("run"));
  const int sets = 3;
  const quint64 frames = 10;
  FrameRecorder recorder(folder, FrameRecorder::Format::Png);
  QSignalSpy failures(&recorder, &FrameRecorder::failed);
  QString error;
  QVERIFY2(recorder.start(&error), qPrintable(error));
  if (fault == QLatin1String("directories")) {
    for (quint64 number = 8; number <= frames; ++number)
      QVERIFY(QDir(folder).mkdir(
          FrameRecorder::fileName(number, int(number % sets), FrameRecorder::Format::Png)));
  }
  for (quint64 number = 1; number <= frames; ++number) {
    if (fault == QLatin1String("removed") && number == 4) QVERIFY(QDir(folder).removeRecursively());
    recorder.offer(noiseFrame(size, QImage::Format(format), number, int(number % sets)));
    // One at a time: each frame meets the disk as the one before left it.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.counts().pending(), quint64(0), 30000);
  }
  recorder.stop();

  // The failure ended the recording once and names the file and the cause.
  QVERIFY(recorder.hasFailed());
  QCOMPARE(failures.count(), 1);
  const QString cause = qt_error_string(reason);
  QVERIFY2(recorder.errorString().contains(cause),
           qPrintable(recorder.errorString() + QStringLiteral(" lacks ") + cause));
  QVERIFY2(recorder.errorString().contains(QDir::toNativeSeparators(folder)),
           qPrintable(recorder.errorString()));
  // Every frame is accounted for: the failing one and the later ones as
  // failed.
  const RecorderCounts counts = recorder.counts();
  QCOMPARE(counts.captured, frames);
  QCOMPARE(counts.written + counts.dropped + counts.failed, counts.captured);
  QCOMPARE(counts.dropped, quint64(0));
  QVERIFY(counts.failed >= 1);
  QCOMPARE(recorder.framesFailed(), counts.failed);
  if (fault == QLatin1String("directories")) QCOMPARE(counts.written, quint64(7));
  if (fault == QLatin1String("removed")) QCOMPARE(counts.written, quint64(3));
  if (fault == QLatin1String("full"))  // the disk filled part of the way
    QVERIFY2(counts.written >= 1 && counts.written < frames,
             qPrintable(QString::number(counts.written)));
  if (fault == QLatin1String("removed")) return;  // nothing of the recording is left

  // frames.csv lists the written frames, each image complete (the noise
  // comes back pixel for pixel); no other image is left in the folder.
  const QStringList lines = csvLines(folder);
  QCOMPARE(quint64(lines.size() - 1), counts.written);
  QStringList listed;
  for (int i = 1; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(QLatin1Char(','));
    QCOMPARE(fields.size(), 10);
    QCOMPARE(fields[0].toULongLong(), quint64(i));
    const QImage image(QDir(folder).filePath(fields[9]));
    QVERIFY2(!image.isNull(), qPrintable(fields[9] + QStringLiteral(" is not a complete image")));
    QCOMPARE(image.convertToFormat(QImage::Format(format)),
             noiseImage(size.width(), size.height(), QImage::Format(format), quint64(i)));
    listed << fields[9];
  }
  QCOMPARE(QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name), listed);
}

void TestFrameRecorder::stopReturnsWhileTheDiskStalls() {
  QTemporaryDir directory;
  const QString folder = directory.filePath(QStringLiteral("run"));
  FrameRecorder recorder(folder, FrameRecorder::Format::Png);
  QSignalSpy finished(&recorder, &FrameRecorder::finished);
  QString error;
  QVERIFY2(recorder.start(&error), qPrintable(error));
  // The first image's open() waits: a disk that stops answering.
  StalledFiles stalled(
      {QDir(folder).filePath(FrameRecorder::fileName(1, 0, FrameRecorder::Format::Png))}, 20000);
  QVERIFY(stalled.ok());
  const QSize size(32, 32);
  for (quint64 number = 1; number <= 5; ++number)
    QVERIFY(recorder.offer(noiseFrame(size, QImage::Format_Grayscale8, number, 0)));
  recorder.requestStop();
  // Back at once, with the disk still stalled and the frames still queued.
  QVERIFY(!stalled.gaveUp());
  QVERIFY(!recorder.isFinished());
  QCOMPARE(recorder.counts().captured, quint64(5));
  QCOMPARE(recorder.counts().written, quint64(0));
  // A frame offered while stopping is not written, but counted.
  QVERIFY(!recorder.offer(noiseFrame(size, QImage::Format_Grayscale8, 6, 0)));

  stalled.release();
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
  QVERIFY(recorder.isFinished());
  recorder.stop();  // joins a finished worker
  const RecorderCounts counts = recorder.counts();
  QCOMPARE(counts.captured, quint64(6));
  QCOMPARE(counts.written, quint64(5));
  QCOMPARE(counts.dropped, quint64(1));
  QCOMPARE(counts.failed, quint64(0));
  QVERIFY(!recorder.hasFailed());
  QCOMPARE(csvLines(folder).size(), 6);
}

QTEST_GUILESS_MAIN(TestFrameRecorder)
#include "tst_framerecorder.moc"
