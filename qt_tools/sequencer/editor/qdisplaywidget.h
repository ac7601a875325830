// qdisplaywidget.h - shows the most recent camera frame scaled to the
// widget's width.
#pragma once

#include <QImage>
#include <QSharedPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;

class QDisplayWidget : public QWidget {
  Q_OBJECT

 public:
  explicit QDisplayWidget(QWidget *parent = nullptr);

  // The label that carries the shown pixmap (for the window and tests).
  QLabel *label() const { return m_label; }

 public slots:
  // Shows `image` scaled to the current width (aspect ratio kept); an empty
  // pointer is ignored and the previous frame stays. GUI thread only.
  void setImage(QSharedPointer<QImage> image);

 protected slots:
  // Nothing is rescaled here: the next frame comes at the new width.
  void resizeEvent(QResizeEvent *event) override;

 private:
  QLabel *m_label;
  QHBoxLayout *m_layout;
};
