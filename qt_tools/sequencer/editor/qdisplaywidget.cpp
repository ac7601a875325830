// qdisplaywidget.cpp - the frame display of the main window.
#include "qdisplaywidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

QDisplayWidget::QDisplayWidget(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_layout(new QHBoxLayout(this)) {
  m_layout->addWidget(m_label);
  m_layout->setContentsMargins(0, 0, 0, 0);
  // The pixmap must never force the widget's size.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void QDisplayWidget::setImage(QSharedPointer<QImage> image) {
  if (!image) return;
  // Scaled before it becomes a pixmap: nearest-neighbour scaling picks the
  // same pixels either way, but converting the full-size frame first would
  // cost a 5 MB pixmap per frame on the GUI thread.
  m_label->setPixmap(
      QPixmap::fromImage(image->scaledToWidth(width(), Qt::FastTransformation), Qt::AutoColor));
  image.reset();
}

void QDisplayWidget::resizeEvent(QResizeEvent *) {}
