// qdisplaywidget.cpp - the frame display of the main window.
#include "qdisplaywidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include "displayscaler.h"

namespace {
// The frame text that names its sequencer set (VexoCamera::kFrameSetKey;
// the widgets library does not depend on the camera's).
const char kFrameSetKey[] = "sequencerSet";
}  // namespace

QDisplayWidget::QDisplayWidget(QWidget *parent) : QWidget(parent) {
  // The pixmap must never force the widget's size.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  // The widget paints every pixel of itself (the picture and the window
  // colour around it), so a new picture repaints it alone: otherwise the
  // dock around it paints again too, with its title, at every shown frame.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_width = width();
  // The scaling thread hands each picture to the GUI thread; a picture
  // posted while the widget goes away is dropped with the widget's events.
  m_scaler = std::make_unique<DisplayScaler>([this](QImage picture) {
    QMetaObject::invokeMethod(
        this, [this, picture = std::move(picture)] { showPicture(picture); }, Qt::QueuedConnection);
  });
}

QDisplayWidget::~QDisplayWidget() {
  m_scaler.reset();  // joined before anything it uses goes
}

void QDisplayWidget::setImage(QSharedPointer<QImage> image) {
  if (!image) return;
  // A hidden widget learns its size without a resize event.
  if (QThread::currentThread() == thread()) m_width = width();
  m_scaler->submit(std::move(image), m_width.load());
}

void QDisplayWidget::showPicture(const QImage &picture) {
  const QRect before = pictureRect();
  m_pixmap = QPixmap::fromImage(picture, Qt::AutoColor);
  update(QRegion(before) + pictureRect());
  ++m_picturesShown;
  bool known = false;
  const int set = picture.text(QLatin1String(kFrameSetKey)).toInt(&known);
  emit pictureShown(known ? set : -1);
}

void QDisplayWidget::setPlaceholderText(const QString &text) {
  if (m_placeholder == text) return;
  m_placeholder = text;
  if (m_pixmap.isNull()) update();
}

void QDisplayWidget::resizeEvent(QResizeEvent *) {
  m_width = width();
}

QRect QDisplayWidget::pictureRect() const {
  return QRect(QPoint(0, (height() - m_pixmap.height()) / 2), m_pixmap.size());
}

void QDisplayWidget::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  const QRect picture = pictureRect();
  for (const QRect &around : event->region().subtracted(picture))
    painter.fillRect(around, palette().window());
  if (!m_pixmap.isNull()) {
    painter.drawPixmap(picture.topLeft(), m_pixmap);
  } else if (!m_placeholder.isEmpty()) {
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                     m_placeholder);
  }
}
