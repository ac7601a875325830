// displayscaler.h - turns camera frames into pictures of the display's size
// on a thread of its own, so that the GUI thread only shows a pixmap of the
// widget's size whatever the sensor's size.
//
// Threads: submit() from any thread; the delivery callback runs on the
// scaler's thread; the destructor (any thread but the scaler's) joins it.
#pragma once

#include <QImage>
#include <QSharedPointer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DisplayScaler {
 public:
  using Delivery = std::function<void(QImage picture)>;

  // Starts the thread; `deliver` gets each finished picture.
  explicit DisplayScaler(Delivery deliver);
  // Drops a waiting frame and joins the thread (a picture being made is
  // finished and delivered first).
  ~DisplayScaler();
  DisplayScaler(const DisplayScaler &) = delete;
  DisplayScaler &operator=(const DisplayScaler &) = delete;

  // Hands a frame over to be shown `width` pixels wide (the picture keeps
  // the frame's texts). A frame still
  // waiting is replaced: the display shows the newest, never a backlog.
  void submit(QSharedPointer<QImage> frame, int width);

  // The picture of `frame` `width` pixels wide, the aspect ratio kept, in
  // QImage::Format_RGB32. Smaller: each picture pixel is the mean of the
  // frame pixels its area covers. The same size or larger: each frame pixel
  // becomes an exact block (nearest pixel). A null image for an empty frame
  // or width.
  static QImage scaleToWidth(const QImage &frame, int width);

 private:
  void run();

  Delivery m_deliver;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  QSharedPointer<QImage> m_pending;  // guarded by m_mutex
  int m_pendingWidth = 0;            // guarded by m_mutex
  bool m_stop = false;               // guarded by m_mutex
  std::thread m_thread;
};
