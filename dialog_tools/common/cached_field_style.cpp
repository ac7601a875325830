// cached_field_style.cpp - line edit panels drawn from a pixmap cache.
#include "cached_field_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace vexo_dlg {

namespace {

// The factory is asked by the current style's object name; a name it does not know gives null, and
// Fusion is used instead.
QStyle *copyOfApplicationStyle() {
  // QProxyStyle owns its base style, so it gets an instance of its own.
  QStyle *style = QStyleFactory::create(QApplication::style()->objectName());
  return style ? style : QStyleFactory::create(QStringLiteral("Fusion"));
}

}  // namespace

// The QProxyStyle constructor takes the base style, so the parent has to be set afterwards.
CachedFieldStyle::CachedFieldStyle(QObject *parent) : QProxyStyle(copyOfApplicationStyle()) {
  setParent(parent);
}

void CachedFieldStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                     QPainter *painter, const QWidget *widget) const {
  const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
  const QSize size = option ? option->rect.size() : QSize();
  // Anything but a line edit panel with a frame option, a non-empty rect and a paint device goes
  // to the base style uncached.
  if (element != PE_PanelLineEdit || !frame || size.isEmpty() || !painter->device()) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // The ratio is part of the key: the same logical size at ratio 2 needs a pixmap with twice as
  // many pixels in each direction.
  const qreal ratio = painter->device()->devicePixelRatioF();
  const PanelKey key{size.width(),
                     size.height(),
                     uint(option->state),
                     option->palette.cacheKey(),
                     frame->lineWidth,
                     uint(frame->features),
                     ratio};
  auto found = panels_.constFind(key);
  if (found == panels_.constEnd()) {
    // At 64 entries the whole cache is dropped at once rather than evicting single panels.
    if (panels_.size() >= kMostPanels) panels_.clear();
    QPixmap panel(size * ratio);
    panel.setDevicePixelRatio(ratio);
    panel.fill(Qt::transparent);
    // The panel is drawn at the origin of the pixmap and placed at the option rect's top left
    // below, so one pixmap serves fields of that size anywhere.
    QStyleOptionFrame atOrigin = *frame;
    atOrigin.rect = QRect(QPoint(0, 0), size);
    QPainter panelPainter(&panel);
    QProxyStyle::drawPrimitive(element, &atOrigin, &panelPainter, widget);
    panelPainter.end();
    ++panelsDrawn_;
    found = panels_.insert(key, panel);
  }
  painter->drawPixmap(option->rect.topLeft(), *found);
}

}  // namespace vexo_dlg
