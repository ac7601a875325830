// qdisplaywidget.cpp - the frame display of the main window.
#include "qdisplaywidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QThread>

#include "displayscaler.h"

namespace {
// The frame text that names its sequencer set (VexoCamera::kFrameSetKey;
// the widgets library does not depend on the camera's).
const char kFrameSetKey[] = "sequencerSet";
}  // namespace

QDisplayWidget::QDisplayWidget(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_layout(new QHBoxLayout(this)) {
  m_layout->addWidget(m_label);
  m_layout->setContentsMargins(0, 0, 0, 0);
  // The pixmap must never force the widget's size.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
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
  m_label->setPixmap(QPixmap::fromImage(picture, Qt::AutoColor));
  ++m_picturesShown;
  bool known = false;
  const int set = picture.text(QLatin1String(kFrameSetKey)).toInt(&known);
  emit pictureShown(known ? set : -1);
}

void QDisplayWidget::resizeEvent(QResizeEvent *) {
  m_width = width();
}
