// runprogress.cpp - the progress bar and lines of `vexo-sequence run`.
#include "runprogress.h"

#include <unistd.h>
#include <cstdio>

#include "framerecorder.h"

RunProgress::RunProgress(const RunOptions &options)
    : m_options(options), m_terminal(::isatty(STDERR_FILENO) == 1) {
  // Started at construction, so with no terminal the first plain line waits a full second unless
  // `last` comes sooner.
  m_sinceLine.start();
}

void RunProgress::show(qint64 frames, double seconds, const FrameRecorder *recorder,
                       const QString &note, bool last) {
  // The frame target wins over the seconds target. With neither, the value is -1 and no bar is
  // drawn. For example, 15 of 60 frames gives 0.25.
  const double fraction = m_options.frames > 0    ? double(frames) / double(m_options.frames)
                          : m_options.seconds > 0 ? seconds / m_options.seconds
                                                  : -1.0;
  QString counts = QStringLiteral("%1 frames").arg(frames);
  if (m_options.frames > 0)
    counts = QStringLiteral("%1/%2 frames").arg(frames).arg(m_options.frames);
  if (recorder)
    counts += QStringLiteral(", %1 written, %2 dropped")
                  .arg(recorder->framesWritten())
                  .arg(recorder->framesDropped());
  counts += QStringLiteral(", %1 s").arg(QString::number(seconds, 'f', 1));
  if (!note.isEmpty()) counts += QStringLiteral(", ") + note;
  if (m_terminal) {
    QString bar;
    if (fraction >= 0.0) {
      const int width = 30;
      // Rounded to the nearest of 30 cells: 0.25*30+0.5 = 8.0, so 8 cells are filled. qBound keeps
      // a run past its target (fraction above 1) at the full width.
      const int filled = qBound(0, int(fraction * width + 0.5), width);
      bar = QStringLiteral("[%1%2] ").arg(QString(filled, QLatin1Char('#')),
                                          QString(width - filled, QLatin1Char(' ')));
    }
    // "\r" goes back to the line's start and "\033[K" clears what a longer earlier line left. Only
    // the last call ends the line.
    std::fprintf(stderr, "\r%s%s\033[K%s", qPrintable(bar), qPrintable(counts), last ? "\n" : "");
    std::fflush(stderr);
  } else if (last || m_sinceLine.elapsed() >= 1000) {
    std::fprintf(stderr, "%s\n", qPrintable(counts));
    m_sinceLine.restart();
  }
}

void RunProgress::report(const QString &message) {
  // On a terminal the bar's line is cleared first; the next show() draws
  // the bar again below the message.
  std::fprintf(stderr, "%svexo-sequence: %s\n", m_terminal ? "\r\033[K" : "", qPrintable(message));
  std::fflush(stderr);
}
