// sequencefilecheck.h - checks a sequence file before it is run: that it is
// a well-formed sequence file for the camera's model, that its path is a
// closed ring from the start set reaching every set in the file, and that
// every value lies within the camera's ranges at the run's trigger rate.
//
// The file is read as the documented XML sequence file (root vexo_sequence,
// format 1; see docs/example-sequence.xml) so that each problem can be named
// with its set and value; loading the file into the camera stays the
// library's job.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class VexoCamera;

// The ranges a set's values must lie in. An unset range (max < min) is not
// checked.
struct SequenceLimits {
  double exposureMinimumMs = 0.0, exposureMaximumMs = -1.0;
  int gainMinimum = 0, gainMaximum = -1;
  int aoiXMinimum = 0, aoiXMaximum = -1;
  int aoiYMinimum = 0, aoiYMaximum = -1;
  int flashDelayMinimum = 0, flashDelayMaximum = -1;
  int flashDurationMinimum = 0, flashDurationMaximum = -1;

  // The camera's ranges while a sequence runs at `fps` frames per second:
  // the exposure ends at VexoCamera::exposureMaximumAt(fps). Throws
  // VexoCameraException when the camera does not answer.
  static SequenceLimits fromCamera(VexoCamera &camera, double fps);
};

struct SequenceFileSet {
  bool hasValues = false;  // an unstored set carries only its path
  double exposureMs = 0.0;
  int gain[4] = {0, 0, 0, 0};  // master, red, green, blue
  int aoiX = 0, aoiY = 0;
  int flashMode = 0, flashDuration = 0, flashDelay = 0;
  int next = -1;
};

struct SequenceFile {
  QString model;
  int startSet = -1;
  QMap<int, SequenceFileSet> sets;
};

enum class SequenceFileStatus {
  Valid,
  Invalid,     // the problems say why
  Unreadable,  // the file cannot be opened
};

struct SequenceFileReport {
  SequenceFileStatus status = SequenceFileStatus::Valid;
  QStringList problems;  // one line each, naming the set and the value
  SequenceFile file;     // what could be read
};

// Reads `path` and checks it for `model` (empty: any model) against
// `limits`.
SequenceFileReport checkSequenceFile(const QString &path, const QString &model,
                                     const SequenceLimits &limits);
