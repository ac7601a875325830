// sequencefile.cpp - writing the XML sequence file.
#include "sequencefile.h"

#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include "errors.h"
#include "sequencerfeatures.h"
#include "vexo_api.h"

namespace vexo_py {

namespace {

// Numbers as the readers take them: C notation, whatever the locale
// (QString::number ignores it), the shortest text that reads back exactly.
QString text(double value) {
  // FloatingPointShortest writes 0.1 as "0.1" rather than a long expansion, and the text still
  // reads back to the same double.
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
QString text(int value) {
  return QString::number(value);
}

}  // namespace

const std::vector<FeatureName> &featureNames() {
  // The vector is built once, on the first call, and its order is the order of the attributes in
  // the <features> element.
  static const std::vector<FeatureName> names = {
      {"exposure", SequencerFeatureId::Exposure},
      {"gain", SequencerFeatureId::Gain},
      {"aoi_offset_x", SequencerFeatureId::AoiOffsetX},
      {"aoi_offset_y", SequencerFeatureId::AoiOffsetY},
      {"flash", SequencerFeatureId::Flash},
  };
  return names;
}

void writeSequenceFile(const SequenceFile &sequence, const QString &path) {
  // QSaveFile writes to a temporary file; if this function throws before commit, the temporary is
  // discarded and any earlier file at `path` stays as it was.
  QSaveFile file(path);
  // Every failure, whatever its cause, becomes Error(File) with code VEXO_FILE_WRITE_OPEN_ERROR
  // and the path in error.path.
  auto fail = [&](const QString &reason) {
    Error error(ErrorKind::File,
                "cannot write the sequence file " + path.toStdString() + ": " +
                    reason.toStdString() + " (code " + std::to_string(VEXO_FILE_WRITE_OPEN_ERROR) +
                    ")",
                VEXO_FILE_WRITE_OPEN_ERROR);
    error.path = path.toStdString();
    throw error;
  };
  // `fail` throws, so nothing below runs after a failed open.
  if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("vexo_sequence"));
  xml.writeAttribute(QStringLiteral("format"), QStringLiteral("1"));
  xml.writeAttribute(QStringLiteral("model"), sequence.model);
  xml.writeTextElement(QStringLiteral("start_set"), text(sequence.startSet));
  xml.writeStartElement(QStringLiteral("features"));
  for (const FeatureName &feature : featureNames())
    xml.writeAttribute(QLatin1String(feature.name), (sequence.features & feature.bit) ? "1" : "0");
  xml.writeEndElement();
  for (auto entry = sequence.sets.cbegin(); entry != sequence.sets.cend(); ++entry) {
    // The key of each entry becomes the set's number attribute.
    const SequenceFileSet &set = entry.value();
    xml.writeStartElement(QStringLiteral("set"));
    xml.writeAttribute(QStringLiteral("number"), text(entry.key()));
    // The four value elements are written together or not at all.
    if (set.hasValues) {
      xml.writeEmptyElement(QStringLiteral("exposure"));
      xml.writeAttribute(QStringLiteral("ms"), text(set.exposureMs));
      xml.writeEmptyElement(QStringLiteral("gain"));
      // The gain array is indexed master, red, green, blue from 0 to 3.
      xml.writeAttribute(QStringLiteral("master"), text(set.gain[0]));
      xml.writeAttribute(QStringLiteral("red"), text(set.gain[1]));
      xml.writeAttribute(QStringLiteral("green"), text(set.gain[2]));
      xml.writeAttribute(QStringLiteral("blue"), text(set.gain[3]));
      xml.writeEmptyElement(QStringLiteral("aoi_offset"));
      xml.writeAttribute(QStringLiteral("x"), text(set.aoiX));
      xml.writeAttribute(QStringLiteral("y"), text(set.aoiY));
      xml.writeEmptyElement(QStringLiteral("flash"));
      xml.writeAttribute(QStringLiteral("mode"), text(set.flashMode));
      xml.writeAttribute(QStringLiteral("duration"), text(set.flashDuration));
      xml.writeAttribute(QStringLiteral("delay"), text(set.flashDelay));
    }
    xml.writeEmptyElement(QStringLiteral("path"));
    xml.writeAttribute(QStringLiteral("next"), text(set.next));
    xml.writeAttribute(
        QStringLiteral("trigger_source"),
        text(set.triggerSource < 0 ? VEXO_SEQ_TRIGGER_SOURCE_FRAME_END : set.triggerSource));
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  // The writer reports device write errors only through hasError, so they are checked once after
  // the document is ended.
  if (xml.hasError()) fail(file.errorString());
  // Commit puts the temporary file in place of `path`; when it fails, the earlier file is left as
  // it was.
  if (!file.commit()) fail(file.errorString());
}

}  // namespace vexo_py
