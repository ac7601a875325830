// runframecounter.h - the frames of one run: counts what the camera
// delivers and hands the first `limit` frames to the recorder (all when
// there is no limit or no recorder).
//
// Threads: frameArrived on the capture thread, frames() on any.
#pragma once

#include <QtGlobal>
#include <atomic>

#include "framerecorder.h"
#include "frametap.h"

class RunFrameCounter : public FrameTap {
 public:
  RunFrameCounter(FrameRecorder *recorder, qint64 limit) : m_recorder(recorder), m_limit(limit) {}

  void frameArrived(const VexoImageInfo &info, const char *memory, int width, int height,
                    int bitsPerPixel, int pitch) override {
    const qint64 number = m_frames.fetch_add(1) + 1;
    if (m_limit > 0 && number > m_limit) return;
    if (m_recorder) m_recorder->frameArrived(info, memory, width, height, bitsPerPixel, pitch);
  }
  // The frames the run captured: those past the limit do not count.
  qint64 frames() const {
    const qint64 frames = m_frames.load();
    return m_limit > 0 ? qMin(frames, m_limit) : frames;
  }
  bool limitReached() const { return m_limit > 0 && m_frames.load() >= m_limit; }

 private:
  FrameRecorder *const m_recorder;
  const qint64 m_limit;
  std::atomic<qint64> m_frames{0};
};
