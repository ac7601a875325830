// sequencefilecheck.cpp - reading and checking a sequence file.
#include "sequencefilecheck.h"

#include <QFile>
#include <QXmlStreamReader>

#include "sequencerfeatures.h"
#include "sequencering.h"

namespace {

// The attributes of the <features> element and the features they switch.
struct FeatureAttribute {
  const char *attribute;
  quint32 id;
};
// Each entry pairs a <features> attribute with the bit it sets in SequenceFile::features; parse
// looks at the attributes in this order and skips the absent ones.
constexpr FeatureAttribute kFeatureAttributes[] = {
    {"exposure", SequencerFeatureId::Exposure},
    {"gain", SequencerFeatureId::Gain},
    {"aoi_offset_x", SequencerFeatureId::AoiOffsetX},
    {"aoi_offset_y", SequencerFeatureId::AoiOffsetY},
    {"flash", SequencerFeatureId::Flash},
};

// Integers and decimals as the file writes them: C notation whatever the
// process locale (QString::toInt/toDouble ignore the locale).
bool readInt(const QXmlStreamAttributes &attributes, const char *name, int *value) {
  // A missing attribute counts as unreadable, just like a malformed one, so callers can fold both
  // into one flag; on a malformed value *value is overwritten with toInt's 0.
  if (!attributes.hasAttribute(QLatin1String(name))) return false;
  bool ok = false;
  *value = attributes.value(QLatin1String(name)).toInt(&ok);
  return ok;
}

// Same rule as readInt for decimals: absent or unparsable gives false.
bool readDouble(const QXmlStreamAttributes &attributes, const char *name, double *value) {
  if (!attributes.hasAttribute(QLatin1String(name))) return false;
  bool ok = false;
  *value = attributes.value(QLatin1String(name)).toDouble(&ok);
  return ok;
}

// Parses the document; false with a line in *problem when it is not a
// sequence file.
bool parse(QXmlStreamReader &xml, SequenceFile *file, QString *problem) {
  // The root must be vexo_sequence, its format exactly "1", and it must carry a model; an empty or
  // unparsable document also fails here because readNextStartElement finds no element.
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("vexo_sequence") ||
      xml.attributes().value(QLatin1String("format")) != QLatin1String("1") ||
      !xml.attributes().hasAttribute(QLatin1String("model"))) {
    *problem = QStringLiteral("not a sequence file (root element vexo_sequence, format 1)");
    return false;
  }
  file->model = xml.attributes().value(QLatin1String("model")).toString();
  // Walks the root's children; unknown elements are skipped whole, so only start_set, set and
  // features shape the result.
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("start_set")) {
      bool ok = false;
      // readElementText consumes up to the end tag, so no skip follows; trimmed tolerates
      // whitespace around the number, and a second start_set overwrites the first.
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
      // Duplicates are rejected here, so the insert below never silently replaces an earlier set.
      if (file->sets.contains(number)) {
        *problem = QStringLiteral("set %1: appears twice").arg(number);
        return false;
      }
      SequenceFileSet set;
      // Counts exposure, gain, aoi_offset and flash elements; a set needs all four or none, e.g.
      // exposure and gain alone give 2 and the set is rejected.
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
          // next is required for the path element; trigger_source is optional and stays -1 when
          // absent.
          complete &= readInt(a, "next", &set.next);
          if (a.hasAttribute(QLatin1String("trigger_source")))
            complete &= readInt(a, "trigger_source", &set.triggerSource);
        }
        // Moves the reader past this child's end tag, so the next readNextStartElement sees a
        // sibling or stops at </set>.
        xml.skipCurrentElement();
      }
      if (!complete || (valueElements != 0 && valueElements != 4)) {
        *problem = QStringLiteral("set %1: incomplete or unreadable values").arg(number);
        return false;
      }
      // next stays -1 without a path element; when the reader has an error the set is kept and the
      // loop ends, so the damaged-file message below wins.
      if (set.next < 0 && !xml.hasError()) {
        *problem = QStringLiteral("set %1: no path (next set)").arg(number);
        return false;
      }
      // A set with no value elements keeps only its path, and checkSequence skips its range
      // checks.
      set.hasValues = valueElements == 4;
      file->sets.insert(number, set);
    } else if (xml.name() == QLatin1String("features")) {
      const QXmlStreamAttributes a = xml.attributes();
      for (const auto &feature : kFeatureAttributes) {
        int on = 0;
        if (!a.hasAttribute(QLatin1String(feature.attribute))) continue;
        if (!readInt(a, feature.attribute, &on) || (on != 0 && on != 1)) {
          *problem = QStringLiteral("features: %1 is not 0 or 1").arg(feature.attribute);
          return false;
        }
        // Bits are ORed into features, which starts at 0; exposure="1" flash="1" gives 1 | 16 =
        // 17.
        if (on) file->features |= feature.id;
      }
      xml.skipCurrentElement();
    } else {
      xml.skipCurrentElement();
    }
  }
  // Reader errors, including truncated XML, are reported with the line where reading stopped.
  if (xml.hasError()) {
    *problem =
        QStringLiteral("damaged file: %1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber());
    return false;
  }
  // startSet stays -1 without a start_set element, and a negative start_set value is reported the
  // same way.
  if (file->startSet < 0) {
    *problem = QStringLiteral("no start_set");
    return false;
  }
  return true;
}

// Returns silently for an unset range (maximum below minimum, as SequenceLimits defaults are); %4
// puts the unit after both the value and the maximum, e.g. 250 against 0..200 with " ms" gives
// "set 3: exposure 250 ms is outside 0..200 ms".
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

// Unreadable when the file cannot be opened; otherwise Invalid with parse's single problem, with
// report.file keeping whatever was read before the failure.
SequenceFileReport readSequenceFile(const QString &path) {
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
  }
  return report;
}

SequenceFileReport checkSequenceFile(const QString &path, const QString &model,
                                     const SequenceLimits &limits) {
  SequenceFileReport report = readSequenceFile(path);
  // Only a cleanly read file is judged; an Unreadable or Invalid report is returned unchanged.
  if (report.status != SequenceFileStatus::Valid) return report;
  // Replaces the empty problem list with the check's findings; the status follows from whether any
  // were found.
  report.problems = checkSequence(report.file, model, limits);
  report.status =
      report.problems.isEmpty() ? SequenceFileStatus::Valid : SequenceFileStatus::Invalid;
  return report;
}

QStringList checkSequence(const SequenceFile &file, const QString &model,
                          const SequenceLimits &limits) {
  QStringList problems;
  // An empty model accepts any file model.
  if (!model.isEmpty() && file.model != model)
    problems
        << QStringLiteral("the file is for model %1, the camera is a %2").arg(file.model, model);

  // The ring: from the start set along the paths back to the start set.
  if (!file.sets.contains(file.startSet)) {
    // checkSequenceRing requires the start set to be a key, so without it the ring is not walked
    // at all.
    problems << QStringLiteral("start set %1: not in the file").arg(file.startSet);
  } else {
    // Reduces each set to its next number, the only input the ring walk needs.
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
    // Sets carrying only a path have no values to range-check.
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
    // Flash delay and duration are only judged when the set's flash mode is nonzero.
    if (set.flashMode != 0) {
      checkRange(&problems, n, QStringLiteral("flash delay"), set.flashDelay,
                 limits.flashDelayMinimum, limits.flashDelayMaximum, QStringLiteral(" us"));
      checkRange(&problems, n, QStringLiteral("flash duration"), set.flashDuration,
                 limits.flashDurationMinimum, limits.flashDurationMaximum, QStringLiteral(" us"));
    }
  }
  return problems;
}
