// setpreview.cpp - drawing a set's preview and its figures.
#include "setpreview.h"

#include <QLocale>
#include <QPainter>

namespace {

constexpr int kTextGap = 2;

QString percent(double share) {
  return QLocale().toString(share * 100.0, 'f', 1);
}

}  // namespace

SetPreview::SetPreview(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("setPreview"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SetPreview::showPreview(const SetPreviewTap::Preview &preview) {
  m_preview = preview;
  // Only this widget is drawn again; its size never changes, so the box's
  // layout stays as it is.
  update();
}

void SetPreview::clear() {
  m_preview = {};
  update();
}

QString SetPreview::figuresLine() const {
  if (!hasPreview()) return tr("No image yet");
  return tr("Mean brightness %1").arg(QLocale().toString(m_preview.meanBrightness, 'f', 0));
}

QString SetPreview::sharesLine() const {
  if (!hasPreview()) return QString();
  return tr("Saturated %1 %, black %2 %")
      .arg(percent(m_preview.saturatedShare), percent(m_preview.blackShare));
}

QSize SetPreview::sizeHint() const {
  const int line = fontMetrics().height();
  return QSize(SetPreviewTap::kPictureWidth, SetPreviewTap::kPictureHeight + kTextGap + 2 * line);
}

void SetPreview::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const QRect frame((width() - SetPreviewTap::kPictureWidth) / 2, 0, SetPreviewTap::kPictureWidth,
                    SetPreviewTap::kPictureHeight);
  painter.fillRect(frame, QColor(64, 64, 64));
  if (hasPreview()) {
    QRect target(QPoint(), m_preview.picture.size());
    target.moveCenter(frame.center());
    painter.drawImage(target, m_preview.picture);
  }
  const int line = fontMetrics().height();
  QRect text(0, frame.bottom() + 1 + kTextGap, width(), line);
  // The boxes are disabled while the sequence runs, which is when the
  // figures matter: they keep the normal text colour.
  painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
  painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, figuresLine());
  text.translate(0, line);
  painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, sharesLine());
}
