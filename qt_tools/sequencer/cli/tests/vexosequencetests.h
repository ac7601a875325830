// vexosequencetests.h - what the tests of vexo-sequence share: sequence files
// of the documented format, and the check of a recorded ring against its
// frames.csv.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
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

// Checks a recording of `frames` frames of `ring` (run from its first set,
// each set leading to the next): one image file per frame, named after its
// set, and frames.csv listing them in order, frame numbers from 1, sets
// along the ring, with the set's exposure when `exposureRecorded`. The mean
// brightness of each set's images goes to *brightness (in ring order) when
// asked for.
inline void verifyRecordedRing(const QString &folder, const QString &extension,
                               const QList<SetSpec> &ring, int frames, bool exposureRecorded,
                               QVector<double> *brightness = nullptr) {
  const QStringList images =
      QDir(folder).entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
  QCOMPARE(images.size(), frames);
  const QStringList rows = csvRows(folder);
  QCOMPARE(rows.size(), frames);
  QVector<double> sums(ring.size(), 0.0);
  QVector<int> counted(ring.size(), 0);
  for (int i = 0; i < frames; ++i) {
    const QStringList fields = rows[i].split(',');
    QCOMPARE(fields.size(), 10);
    const SetSpec &expected = ring[i % ring.size()];  // the ring, no frame missing
    QCOMPARE(fields[1].toInt(), expected.number);
    QCOMPARE(fields[0].toInt(), i + 1);
    if (exposureRecorded) QCOMPARE(fields[2].toDouble(), expected.exposureMs);
    QCOMPARE(fields[9], images[i]);
    QVERIFY(images[i].contains(
        QStringLiteral("_set%1.").arg(expected.number, 2, 10, QLatin1Char('0'))));
    const QImage image(QDir(folder).filePath(images[i]));
    QVERIFY(!image.isNull());
    sums[i % ring.size()] += meanBrightness(image);
    ++counted[i % ring.size()];
  }
  for (int set = 0; set < ring.size(); ++set) sums[set] /= counted[set];
  if (brightness) *brightness = sums;
}
