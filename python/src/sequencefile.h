// sequencefile.h - sequence files for the Python module: writing a
// sequence held in memory as the documented XML sequence file
// (docs/example-sequence.xml), which both camera libraries read, and the
// feature names of its <features> element. Reading and checking are the
// engine's (sequencefilecheck.h).
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "sequencefilecheck.h"

namespace vexo_py {

// The feature names of the file's <features> element, in the file's order,
// with their VEXO_SEQ_FEATURE_* bits.
struct FeatureName {
  const char *name;
  unsigned bit;
};
const std::vector<FeatureName> &featureNames();

// Writes `sequence` to `path` (through a temporary file that replaces it
// only when it is complete). A set without values (hasValues false) is
// written with its path only. Throws Error(File) with code 50 naming the
// path and the system's reason.
void writeSequenceFile(const SequenceFile &sequence, const QString &path);

}  // namespace vexo_py
