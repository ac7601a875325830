// setpreviewtap.h - the capture side of the set previews: from every frame
// of a run it makes a small picture of the set the frame was taken with and
// its brightness figures, at most once per display period for each set, and
// keeps the newest of each set until the GUI takes them.
//
// The picture is sampled straight from the library's buffer (a few pixels of
// each picture pixel's area), so a 20 MP frame costs a small part of a copy
// of it, and the GUI thread only gets pictures of the preview's size.
//
// Threads: frameArrived() on the capture thread; takeFresh() and the
// settings on any thread. The notification runs on the capture thread.
#pragma once

#include <QImage>
#include <QMap>
#include <QSize>
#include <array>
#include <chrono>
#include <functional>
#include <mutex>

#include "frametap.h"

class SetPreviewTap : public FrameTap {
 public:
  // What a set's last image looked like.
  struct Preview {
    QImage picture;               // at most kPictureSize, Format_RGB32
    double meanBrightness = 0.0;  // 0..255: grey value, or luma of RGB
    double saturatedShare = 0.0;  // 0..1: pixels with a channel at 255
    double blackShare = 0.0;      // 0..1: pixels with every channel at 0
  };

  // The box a picture fits into, the aspect ratio kept (never enlarged).
  static constexpr int kPictureWidth = 160;
  static constexpr int kPictureHeight = 120;
  // A set's preview is renewed at most this often (the display's period).
  static constexpr int kPeriodMs = 30;
  // Set numbers the camera can report.
  static constexpr int kMaxSets = 256;

  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Notify = std::function<void()>;

  // `notify` runs (capture thread) when a fresh preview is waiting and none
  // was waiting before: one wake-up per batch that takeFresh() collects.
  explicit SetPreviewTap(Notify notify);

  void frameArrived(const VexoImageInfo &info, const char *memory, int width, int height,
                    int bitsPerPixel, int pitch) override;

  // The previews made since the last call, by set number; empties the list.
  QMap<int, Preview> takeFresh();
  // Forgets the waiting previews and the per-set periods (a new run).
  void reset();

  // Test seam: the clock behind the per-set period.
  void setClock(Clock clock);

  // The preview of a frame (`bitsPerPixel` 8: grey, 24: RGB in that order;
  // `pitch` bytes a row). A null picture for an empty frame or another
  // pixel size.
  static Preview makePreview(const uchar *memory, int width, int height, int bitsPerPixel,
                             int pitch);

 private:
  Notify m_notify;
  std::mutex m_mutex;
  Clock m_clock;                                                         // guarded by m_mutex
  QMap<int, Preview> m_fresh;                                            // guarded by m_mutex
  std::array<std::chrono::steady_clock::time_point, kMaxSets> m_made{};  // guarded by m_mutex
  std::array<bool, kMaxSets> m_madeOnce{};                               // guarded by m_mutex
};
