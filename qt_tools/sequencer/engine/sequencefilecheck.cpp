// sequencefilecheck.cpp - reading and checking a sequence file.
#include "sequencefilecheck.h"

#include <QFile>
#include <QXmlStreamReader>

#include "sequencering.h"
#include "vexocamera.h"

namespace {

constexpr int kGainMaximum = 100;  // library gain values run 0..100

// Integers and decimals as the file writes them: C notation whatever the
// process locale (QString::toInt/toDouble ignore the locale).
bool readInt(const QXmlStreamAttributes &attributes, const char *name, int *value) {
  if (!attributes.hasAttribute(QLatin1String(name))) return false;
  bool ok = false;
  *value = attributes.value(QLatin1String(name)).toInt(&ok);
  return ok;
}

bool readDouble(const QXmlStreamAttributes &attributes, const char *name, double *value) {
  if (!attributes.hasAttribute(QLatin1String(name))) return false;
  bool ok = false;
  *value = attributes.value(QLatin1String(name)).toDouble(&ok);
  return ok;
}

// Parses the document; false with a line in *problem when it is not a
// sequence file.
bool parse(QXmlStreamReader &xml, SequenceFile *file, QString *problem) {
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("vexo_sequence") ||
      xml.attributes().value(QLatin1String("format")) != QLatin1String("1") ||
      !xml.attributes().hasAttribute(QLatin1String("model"))) {
    *problem = QStringLiteral("not a sequence file (root element vexo_sequence, format 1)");
    return false;
  }
  file->model = xml.attributes().value(QLatin1String("model")).toString();
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("start_set")) {
      bool ok = false;
      file->startSet = xml.readElementText().trimmed().toInt(&ok);
      if (!ok) {
        *problem = QStringLiteral("start_set is not a number");
        return false;
      }
    } else if (xml.name() == QLatin1String("set")) {
      int number = -1;
      if (!readInt(xml.attributes(), "number", &number)) {
        *problem = QStringLiteral("a set without a number");
        return false;
      }
      if (file->sets.contains(number)) {
        *problem = QStringLiteral("set %1: appears twice").arg(number);
        return false;
      }
      SequenceFileSet set;
      int valueElements = 0;
      bool complete = true;
      while (xml.readNextStartElement()) {
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("exposure")) {
          ++valueElements;
          complete &= readDouble(a, "ms", &set.exposureMs);
        } else if (xml.name() == QLatin1String("gain")) {
          ++valueElements;
          complete &= readInt(a, "master", &set.gain[0]) && readInt(a, "red", &set.gain[1]) &&
                      readInt(a, "green", &set.gain[2]) && readInt(a, "blue", &set.gain[3]);
        } else if (xml.name() == QLatin1String("aoi_offset")) {
          ++valueElements;
          complete &= readInt(a, "x", &set.aoiX) && readInt(a, "y", &set.aoiY);
        } else if (xml.name() == QLatin1String("flash")) {
          ++valueElements;
          complete &= readInt(a, "mode", &set.flashMode) &&
                      readInt(a, "duration", &set.flashDuration) &&
                      readInt(a, "delay", &set.flashDelay);
        } else if (xml.name() == QLatin1String("path")) {
          complete &= readInt(a, "next", &set.next);
        }
        xml.skipCurrentElement();
      }
      if (!complete || (valueElements != 0 && valueElements != 4)) {
        *problem = QStringLiteral("set %1: incomplete or unreadable values").arg(number);
        return false;
      }
      if (set.next < 0 && !xml.hasError()) {
        *problem = QStringLiteral("set %1: no path (next set)").arg(number);
        return false;
      }
      set.hasValues = valueElements == 4;
      file->sets.insert(number, set);
    } else {
      xml.skipCurrentElement();
    }
  }
  if (xml.hasError()) {
    *problem =
        QStringLiteral("damaged file: %1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber());
    return false;
  }
  if (file->startSet < 0) {
    *problem = QStringLiteral("no start_set");
    return false;
  }
  return true;
}

void checkRange(QStringList *problems, int set, const QString &what, double value, double minimum,
                double maximum, const QString &unit = QString()) {
  if (maximum < minimum) return;
  if (value >= minimum && value <= maximum) return;
  problems->append(QStringLiteral("set %1: %2 %3%4 is outside %5..%6%4")
                       .arg(set)
                       .arg(what)
                       .arg(QString::number(value, 'g', 10))
                       .arg(unit)
                       .arg(QString::number(minimum, 'g', 10))
                       .arg(QString::number(maximum, 'g', 10)));
}

}  // namespace

SequenceLimits SequenceLimits::fromCamera(VexoCamera &camera, double fps) {
  SequenceLimits limits;
  limits.exposureMinimumMs = camera.exposureMinimum();
  limits.exposureMaximumMs = camera.exposureMaximumAt(fps);
  limits.gainMinimum = 0;
  limits.gainMaximum = kGainMaximum;
  const QPoint aoiMinimum = camera.aoiOffsetMinimum(), aoiMaximum = camera.aoiOffsetMaximum();
  limits.aoiXMinimum = aoiMinimum.x();
  limits.aoiXMaximum = aoiMaximum.x();
  limits.aoiYMinimum = aoiMinimum.y();
  limits.aoiYMaximum = aoiMaximum.y();
  limits.flashDelayMinimum = camera.flashDelayMin();
  limits.flashDelayMaximum = camera.flashDelayMax();
  limits.flashDurationMinimum = camera.flashDurationMin();
  limits.flashDurationMaximum = camera.flashDurationMax();
  return limits;
}

SequenceFileReport checkSequenceFile(const QString &path, const QString &model,
                                     const SequenceLimits &limits) {
  SequenceFileReport report;
  QFile input(path);
  if (!input.open(QIODevice::ReadOnly)) {
    report.status = SequenceFileStatus::Unreadable;
    report.problems << QStringLiteral("cannot read %1: %2").arg(path, input.errorString());
    return report;
  }
  QXmlStreamReader xml(&input);
  QString problem;
  if (!parse(xml, &report.file, &problem)) {
    report.status = SequenceFileStatus::Invalid;
    report.problems << problem;
    return report;
  }
  const SequenceFile &file = report.file;
  QStringList &problems = report.problems;
  if (!model.isEmpty() && file.model != model)
    problems
        << QStringLiteral("the file is for model %1, the camera is a %2").arg(file.model, model);

  // The ring: from the start set along the paths back to the start set.
  if (!file.sets.contains(file.startSet)) {
    problems << QStringLiteral("start set %1: not in the file").arg(file.startSet);
  } else {
    QMap<int, int> nextOfSet;
    for (auto set = file.sets.cbegin(); set != file.sets.cend(); ++set)
      nextOfSet.insert(set.key(), set.value().next);
    for (const SequenceRingProblem &ring : checkSequenceRing(file.startSet, nextOfSet)) {
      switch (ring.kind) {
        case SequenceRingProblem::Kind::LeavesSequence:
          problems << QStringLiteral("set %1: next set %2 is not in the file (the ring is open)")
                          .arg(ring.set)
                          .arg(ring.next);
          break;
        case SequenceRingProblem::Kind::LoopWithoutStart:
          problems << QStringLiteral("set %1: next set %2 closes a loop without the start set %3")
                          .arg(ring.set)
                          .arg(ring.next)
                          .arg(file.startSet);
          break;
        case SequenceRingProblem::Kind::Unreachable:
          problems << QStringLiteral("set %1: not reachable from the start set %2")
                          .arg(ring.set)
                          .arg(file.startSet);
          break;
      }
    }
  }

  for (auto entry = file.sets.cbegin(); entry != file.sets.cend(); ++entry) {
    const SequenceFileSet &set = entry.value();
    if (!set.hasValues) continue;
    const int n = entry.key();
    checkRange(&problems, n, QStringLiteral("exposure"), set.exposureMs, limits.exposureMinimumMs,
               limits.exposureMaximumMs, QStringLiteral(" ms"));
    const char *gainNames[] = {"master", "red", "green", "blue"};
    for (int i = 0; i < 4; ++i)
      checkRange(&problems, n, QStringLiteral("gain %1").arg(QLatin1String(gainNames[i])),
                 set.gain[i], limits.gainMinimum, limits.gainMaximum);
    checkRange(&problems, n, QStringLiteral("AOI offset x"), set.aoiX, limits.aoiXMinimum,
               limits.aoiXMaximum);
    checkRange(&problems, n, QStringLiteral("AOI offset y"), set.aoiY, limits.aoiYMinimum,
               limits.aoiYMaximum);
    if (set.flashMode != 0) {
      checkRange(&problems, n, QStringLiteral("flash delay"), set.flashDelay,
                 limits.flashDelayMinimum, limits.flashDelayMaximum, QStringLiteral(" us"));
      checkRange(&problems, n, QStringLiteral("flash duration"), set.flashDuration,
                 limits.flashDurationMinimum, limits.flashDurationMaximum, QStringLiteral(" us"));
    }
  }
  report.status = problems.isEmpty() ? SequenceFileStatus::Valid : SequenceFileStatus::Invalid;
  return report;
}
