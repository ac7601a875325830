// setpreview.h - the preview at the top of a set box: the last image taken
// with the set, small, and under it its mean brightness and the shares of
// saturated and black pixels, so that over- and under-exposure show at a
// glance.
//
// Threads: GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

#include "setpreviewtap.h"

class SetPreview : public QWidget {
  Q_OBJECT

 public:
  explicit SetPreview(QWidget *parent);

  // Shows `preview` (its picture must already have the preview's size).
  void showPreview(const SetPreviewTap::Preview &preview);
  // Back to "No image yet".
  void clear();

  bool hasPreview() const { return !m_preview.picture.isNull(); }
  // What is shown: the picture and its figures.
  const SetPreviewTap::Preview &preview() const { return m_preview; }
  // The two lines under the picture, as drawn.
  QString figuresLine() const;
  QString sharesLine() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  SetPreviewTap::Preview m_preview;
};
