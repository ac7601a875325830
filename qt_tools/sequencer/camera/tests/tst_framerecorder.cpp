// Tests of FrameRecorder: the files and frames.csv it writes, dropping when
// the queue is full, and the folders it cannot write into.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <vector>

#include "framerecorder.h"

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
  const int sets[] = {0, 1, 2, 0};
  const double exposures[] = {2.5, 10.0, 20.25, 2.5};
  for (int i = 0; i < 4; ++i) {
    MemoryFrame frame(33, 7, bitsPerPixel, (unsigned char)(40 * (i + 1)));
    recorder.frameArrived(infoFor(sets[i], exposures[i], i, 1000u * quint64(i + 1)),
                          frame.bytes.data(), frame.width, frame.height, frame.bitsPerPixel,
                          frame.pitch);
    // One at a time: this test is about the files, not the queue.
    QTRY_COMPARE(recorder.framesWritten(), quint64(i + 1));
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
    QCOMPARE(fields[1].toInt(), sets[i]);
    QCOMPARE(fields[2], QString::number(exposures[i], 'f', 3));  // decimal point in any locale
    QCOMPARE(fields[3].toInt(), i);
    QCOMPARE(fields[7].toULongLong(), 1000u * quint64(i + 1));
    const QString name = fields[9];
    QCOMPARE(name, FrameRecorder::fileName(quint64(i + 1), sets[i], fileFormat));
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
  QTRY_VERIFY(recorder.hasFailed());
  QCOMPARE(failures.count(), 1);
  QVERIFY2(recorder.errorString().contains(QLatin1String("000001_set00.png")),
           qPrintable(recorder.errorString()));
  QVERIFY(!recorder.offer(frame));  // the recording has ended
  recorder.stop();
  QCOMPARE(recorder.framesWritten(), quint64(0));
}

QTEST_GUILESS_MAIN(TestFrameRecorder)
#include "tst_framerecorder.moc"
