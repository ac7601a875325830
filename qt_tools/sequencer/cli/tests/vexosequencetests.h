// vexosequencetests.h - what the tests of vexo-sequence share: sequence files
// of the documented format, and the check of a recorded ring against its
// frames.csv.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVector>

#include "imagebrightness.h"

struct SetSpec {
  int number;
  double exposureMs;
  int next;
  int gain = 0;
};

// A sequence file for `model` with exposure and gain switched per set.
inline QByteArray sequenceFile(const QString &model, int startSet, const QList<SetSpec> &sets) {
  QByteArray xml = "<?xml version=\"1.0\"?>\n<vexo_sequence format=\"1\" model=\"" +
                   model.toUtf8() + "\">\n  <start_set>" + QByteArray::number(startSet) +
                   "</start_set>\n  <features exposure=\"1\" gain=\"1\" aoi_offset_x=\"0\" "
                   "aoi_offset_y=\"0\" flash=\"0\" />\n";
  for (const SetSpec &set : sets) {
    xml +=
        "  <set number=\"" + QByteArray::number(set.number) + "\">\n    <exposure ms=\"" +
        QByteArray::number(set.exposureMs) + "\" />\n    <gain master=\"" +
        QByteArray::number(set.gain) +
        "\" red=\"0\" green=\"0\" blue=\"0\" />\n"
        "    <aoi_offset x=\"0\" y=\"0\" />\n    <flash mode=\"0\" duration=\"0\" delay=\"0\" />\n"
        "    <path next=\"" +
        QByteArray::number(set.next) + "\" trigger_source=\"1\" />\n  </set>\n";
  }
  return xml + "</vexo_sequence>\n";
}

inline bool writeFile(const QString &path, const QByteArray &content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The rows of DIR/frames.csv without its header; empty when there is none.
inline QStringList csvRows(const QString &folder) {
  QFile file(QDir(folder).filePath(QStringLiteral("frames.csv")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  if (!rows.isEmpty()) rows.removeFirst();  // the header
  return rows;
}

// The frames a run's summary line says were dropped (the disk did not keep
// up, as on a busy machine); 0 for a summary without a recording's figures.
inline int droppedFrames(const QString &summary) {
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("(\\d+) dropped")).match(summary);
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Checks a recording of `frames` frames of `ring` (run from its first set,
// each set leading to the next), `dropped` of them dropped: one image file
// per written frame, named after its set, and frames.csv listing them in
// order, frame numbers from 1 (a dropped frame's number missing), each
// frame's set the one the ring has at its number, with the set's exposure
// when `exposureRecorded`. The mean brightness of each set's images goes to
// *brightness (in ring order) when asked for.
inline void verifyRecordedRing(const QString &folder, const QString &extension,
                               const QList<SetSpec> &ring, int frames, bool exposureRecorded,
                               QVector<double> *brightness = nullptr, int dropped = 0) {
  QVERIFY2(dropped < frames, "every frame was dropped");
  const int written = frames - dropped;
  const QStringList images =
      QDir(folder).entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
  QCOMPARE(images.size(), written);
  const QStringList rows = csvRows(folder);
  QCOMPARE(rows.size(), written);
  QVector<double> sums(ring.size(), 0.0);
  QVector<int> counted(ring.size(), 0);
  int previousFrame = 0;
  for (int i = 0; i < written; ++i) {
    const QStringList fields = rows[i].split(',');
    QCOMPARE(fields.size(), 10);
    const int frame = fields[0].toInt();
    if (dropped == 0) QCOMPARE(frame, i + 1);
    QVERIFY2(frame > previousFrame && frame <= frames, qPrintable(rows[i]));
    previousFrame = frame;
    const int place = (frame - 1) % ring.size();
    const SetSpec &expected = ring[place];
    QCOMPARE(fields[1].toInt(), expected.number);
    if (exposureRecorded) QCOMPARE(fields[2].toDouble(), expected.exposureMs);
    QCOMPARE(fields[9], images[i]);
    QVERIFY(images[i].contains(
        QStringLiteral("_set%1.").arg(expected.number, 2, 10, QLatin1Char('0'))));
    const QImage image(QDir(folder).filePath(images[i]));
    QVERIFY(!image.isNull());
    sums[place] += meanBrightness(image);
    ++counted[place];
  }
  for (int set = 0; set < ring.size(); ++set)
    if (counted[set] > 0) sums[set] /= counted[set];
  if (brightness) *brightness = sums;
}

// vexo-sequence (or another program) as a process in the test's simulated
// world (VEXO_SIM_STATE), as on a rig without a screen; its standard error is
// collected while it runs, so a test can wait for a line.
class ProgramRun {
 public:
  explicit ProgramRun(const QString &statePath) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEXO_SIM_STATE"), statePath);
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromLatin1(display));
    m_process.setProcessEnvironment(environment);
  }
  ~ProgramRun() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(30000);
    }
  }
  QProcess &process() { return m_process; }
  void start(const QStringList &arguments,
             const QString &program = QStringLiteral(VEXO_SEQUENCE_PROGRAM)) {
    m_process.start(program, arguments);
    m_process.waitForStarted(30000);
  }
  bool running() const { return m_process.state() == QProcess::Running; }
  // Standard error so far.
  QString errors() {
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
    return m_errors;
  }
  // Waits up to `ms` for `text` on standard error.
  bool waitForError(const QString &text, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!errors().contains(text)) {
      if (clock.elapsed() > ms || m_process.state() == QProcess::NotRunning)
        return errors().contains(text);
      m_process.waitForReadyRead(100);
    }
    return true;
  }
  // Waits up to `ms` for the end; the exit code, -1 for a crash or a
  // process still running (then killed).
  int finish(int ms) {
    if (!m_process.waitForFinished(ms)) {
      m_process.kill();
      m_process.waitForFinished(30000);
      errors();
      return -1;
    }
    errors();
    m_output += QString::fromUtf8(m_process.readAllStandardOutput());
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }
  QString output() const { return m_output; }

 private:
  QProcess m_process;
  QString m_errors;
  QString m_output;
};

// The counts of a run's summary line ("N frames in S s, W written, D
// dropped, F failed, into DIR"); false when there is no such line.
struct RunSummary {
  qint64 captured = -1, written = -1, dropped = -1, failed = -1;
};
inline bool parseSummary(const QString &output, RunSummary *summary) {
  static const QRegularExpression line(
      QStringLiteral("(\\d+) frames in [0-9.]+ s, (\\d+) written, (\\d+) dropped, (\\d+) failed"));
  const QRegularExpressionMatch match = line.match(output);
  if (!match.hasMatch()) return false;
  summary->captured = match.captured(1).toLongLong();
  summary->written = match.captured(2).toLongLong();
  summary->dropped = match.captured(3).toLongLong();
  summary->failed = match.captured(4).toLongLong();
  return true;
}

// What a recording folder keeps: every image file in it is listed in
// frames.csv, every listed file is there and reads as a whole image, and
// the summary's written frames are those rows; the summary's counts add up
// to the frames captured.
inline void verifyKeptFrames(const QString &folder, const QString &output) {
  RunSummary summary;
  QVERIFY2(parseSummary(output, &summary), qPrintable(output));
  QCOMPARE(summary.written + summary.dropped + summary.failed, summary.captured);
  const QStringList rows = csvRows(folder);
  QCOMPARE(qint64(rows.size()), summary.written);
  QStringList listed;
  for (const QString &row : rows) {
    const QStringList fields = row.split(QLatin1Char(','));
    QCOMPARE(fields.size(), 10);
    listed << fields[9];
    QVERIFY2(!QImage(QDir(folder).filePath(fields[9])).isNull(), qPrintable(fields[9]));
  }
  const QStringList images = QDir(folder).entryList(
      {QStringLiteral("*.png"), QStringLiteral("*.tif")}, QDir::Files, QDir::Name);
  QCOMPARE(images, listed);
}
