// qdisplaywidget.h - shows the most recent camera frame scaled to the
// widget's width. The scaling runs on the display's own thread
// (DisplayScaler), so the GUI thread only shows a pixmap of the widget's size
// whatever the sensor's size.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>

class DisplayScaler;

class QDisplayWidget : public QWidget {
  Q_OBJECT

 public:
  explicit QDisplayWidget(QWidget *parent = nullptr);
  ~QDisplayWidget() override;

  // The picture on the screen (for tests).
  QPixmap pixmap() const { return m_pixmap; }

  // Pictures shown so far (for tests and benchmarks). GUI thread.
  int picturesShown() const { return m_picturesShown; }

  // The text shown, centred and wrapped, while no picture has been shown:
  // it tells the user when the image will come. GUI thread.
  void setPlaceholderText(const QString &text);
  QString placeholderText() const { return m_placeholder; }
  // True while the placeholder is what the widget shows.
  bool showsPlaceholder() const { return m_pixmap.isNull() && !m_placeholder.isEmpty(); }

 signals:
  // A picture is on the screen now; `sequencerSet` is the set its frame was
  // taken with (the frame's text VexoCamera::kFrameSetKey), -1 if it has
  // none. The active-set mark follows it, so mark and picture agree.
  void pictureShown(int sequencerSet);

 public slots:
  // Hands `image` to the scaling thread, to be shown at the current width
  // (aspect ratio kept) once it is scaled; the newest frame replaces one
  // still waiting. An empty pointer is ignored and the previous frame stays.
  // Any thread.
  void setImage(QSharedPointer<QImage> image);

 protected slots:
  // Nothing is rescaled here: the next frame comes at the new width.
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  // GUI thread: shows a picture the scaling thread made.
  void showPicture(const QImage &picture);
  // Where the picture lies: at the left edge, centred vertically.
  QRect pictureRect() const;

  // Painted at the left edge, centred vertically. The widget paints it
  // itself: a label would ask its layout, and with it the dock's title
  // bar, to lay out again at every shown frame.
  QPixmap m_pixmap;
  QString m_placeholder;
  std::atomic<int> m_width{0};  // the width frames are scaled to
  int m_picturesShown = 0;
  std::unique_ptr<DisplayScaler> m_scaler;
};
