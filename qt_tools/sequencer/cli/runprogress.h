// runprogress.h - the progress of `vexo-sequence run` on standard error: a
// bar redrawn in place on a terminal, a plain line a second otherwise (logs,
// pipes).
#pragma once

#include <QElapsedTimer>
#include <QString>

#include "commands.h"

class FrameRecorder;

class RunProgress {
 public:
  explicit RunProgress(const RunOptions &options);

  // `frames` captured after `seconds`; `note` (may be empty) is added to
  // the line, e.g. that the camera is away. `last` ends the bar's line.
  void show(qint64 frames, double seconds, const FrameRecorder *recorder, const QString &note,
            bool last);
  // One line of news ("vexo-sequence: " and `message`) on standard error,
  // on a line of its own also while the bar is drawn.
  void report(const QString &message);

 private:
  const RunOptions &m_options;
  const bool m_terminal;
  QElapsedTimer m_sinceLine;
};
