// picture_control.h - a static picture of a dialog (bitmap, icon or empty
// frame) that the camera library can draw into.
//
// The library may draw from any thread: a draw from another thread than the
// control's copies the frame there (stretched over a smaller client area, it
// keeps only the frame scaled to that area, smoothly, made there), and the
// control shows it on its own thread.
//
// window() is the VexoWindow handed to cl_render_image: its draw callback
// shows the converted frame in the control (mode 2 stretches it over the
// whole client area, mode 1 fits it keeping its proportions, mode 0 puts it
// at the top-left corner at its own size). The control keeps the last thing
// it was given, a bitmap or a frame, and repaints it whenever needed. Lines
// drawn with drawPolyline() lie over that content until the next bitmap or
// frame replaces it. Posts through window() go to the owning dialog.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QVector>
#include <atomic>
#include <mutex>

#include "vexo_api.h"

namespace vexo_dlg {

class PictureControl : public QFrame {
  Q_OBJECT

 public:
  explicit PictureControl(QWidget *parent);
  ~PictureControl() override;

  // The window struct for the camera library; lives as long as the control.
  VexoWindow *window() { return &window_; }

  // Shows `pixmap` centred (clipped when larger than the control) and drops a
  // drawn frame and lines.
  void setBitmap(const QPixmap &pixmap);
  QPixmap bitmap() const { return bitmap_; }

  // Shows a frame as the library's draw callback does (GUI thread).
  void showFrame(const QImage &frame, int mode);
  // True when the last content came from a draw, not from setBitmap.
  bool showsFrame() const { return showsFrame_; }
  // The picture kept of the last frame: the frame as drawn, or, for a frame
  // drawn stretched from another thread and larger than the client area,
  // that frame already shrunk to the client area's size.
  QImage frame() const { return frame_; }
  // The size of the last frame as the library drew it.
  QSize frameSize() const { return frameSize_; }
  int drawCount() const { return drawCount_; }

  // The area inside the border, with its origin at (0, 0).
  QRect clientRect() const;

  // Draws connected lines in client coordinates over the current content and
  // puts them on the screen at once, so that they are seen also while the
  // GUI thread stays busy afterwards.
  void drawPolyline(const QPen &pen, const QVector<QPoint> &points);
  // The lines drawn since the last bitmap or frame, all lines ever drawn,
  // and the points of the last ones (tests).
  int overlayCount() const { return overlays_.size(); }
  int polylinesDrawn() const { return polylinesDrawn_; }
  QVector<QPoint> lastPolyline() const { return lastPolyline_; }

  // Where posts to window() go (the dialog).
  void setMessageTarget(QObject *target) { messageTarget_ = target; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  struct Overlay {
    QPen pen;
    QVector<QPoint> points;
  };

  static void drawCallback(void *context, const uint8_t *bgrx, int32_t width, int32_t height,
                           int32_t pitch, int32_t mode);
  static void postCallback(void *context, uint32_t message, uintptr_t wparam, intptr_t lparam);

  void paintFrame(QPainter &painter, const QRect &client);
  // showFrame with a picture of a frame of `drawnSize` (the frame itself, or
  // the frame shrunk to the client area).
  void showFrameOfSize(const QImage &frame, int mode, const QSize &drawnSize);

  VexoWindow window_;
  QPixmap bitmap_;
  QImage frame_;
  QSize frameSize_;
  // The client area's size, for draws from other threads.
  std::atomic<int> clientWidth_{0}, clientHeight_{0};
  // The picture shown before the current one, when it has the client
  // area's size: the next draw from another thread shrinks its frame into
  // that memory instead of new memory.
  std::mutex spareMutex_;
  QImage sparePicture_;  // guarded by spareMutex_
  int frameMode_ = VEXO_RENDER_STRETCH;
  bool showsFrame_ = false;
  int drawCount_ = 0;
  QVector<Overlay> overlays_;
  int polylinesDrawn_ = 0;
  QVector<QPoint> lastPolyline_;
  QPointer<QObject> messageTarget_;
};

}  // namespace vexo_dlg
