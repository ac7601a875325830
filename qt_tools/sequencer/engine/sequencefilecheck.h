// sequencefilecheck.h - checks a sequence file before it is run: that it is
// a well-formed sequence file for the camera's model, that its path is a
// closed ring from the start set reaching every set in the file, and that
// every value lies within the camera's ranges at the run's trigger rate.
//
// The file is read as the documented XML sequence file (root vexo_sequence,
// format 1; see docs/example-sequence.xml) so that each problem can be named
// with its set and value; loading the file into the camera stays the
// library's job. Reading and checking are also offered apart, so that a
// sequence held in memory (the Python module's) is judged by the same rules.
//
// Needs Qt Core only (target vexo_sequence_file); SequenceLimits::fromCamera
// is defined with the camera access (sequencelimits.cpp, target
// vexo_sequencer_engine).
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
  int triggerSource = -1;  // the path's trigger source; -1 when the file gives none
};

struct SequenceFile {
  QString model;
  int startSet = -1;
  // The features the sequence switches per set (VEXO_SEQ_FEATURE_* bits),
  // as the file's <features> element names them; 0 without one.
  quint32 features = 0;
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
// `limits`: readSequenceFile, then checkSequence.
SequenceFileReport checkSequenceFile(const QString &path, const QString &model,
                                     const SequenceLimits &limits);

// Reads `path` into the report's file without judging the sequence:
// Valid when it is a well-formed sequence file, Unreadable (one problem
// naming the path and the reason) when it cannot be opened, Invalid (one
// problem) when it is not a sequence file or is damaged.
SequenceFileReport readSequenceFile(const QString &path);

// The problems of a sequence that was read (or built in memory): made for
// another model than `model` (empty: any), a path that is not a closed ring
// from the start set through every set, values outside `limits`. One line
// each, naming the set and the value; empty when the sequence is valid.
QStringList checkSequence(const SequenceFile &file, const QString &model,
                          const SequenceLimits &limits);
