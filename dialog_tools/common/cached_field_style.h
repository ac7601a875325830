// cached_field_style.h - a style for line edits whose text changes often: it
// draws their panel (background and rounded frame) from a pixmap cache.
//
// The panel of a line edit is an antialiased rounded frame; drawing it costs
// several times more than drawing the few characters inside. A field that
// shows a value at every mouse move repaints with each new text, while its
// panel stays the same: this style draws the panel once per size, state and
// palette into a pixmap, and afterwards only copies that pixmap. Everything
// else is drawn by the application's style, so the field looks the same.
//
// Use on the GUI thread only (the pixmap cache is not thread-safe).
#pragma once

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>
#include <QtGlobal>

namespace vexo_dlg {

class CachedFieldStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // Proxies a new instance of the application's current style; `parent`
  // owns this style (widgets given it with setStyle do not).
  explicit CachedFieldStyle(QObject *parent = nullptr);

  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

  // How often a panel had to be drawn into the cache (tests).
  int panelsDrawn() const { return panelsDrawn_; }

 private:
  // Everything a panel's pixels depend on.
  struct PanelKey {
    int width, height;
    uint state;
    qint64 palette;
    int lineWidth;
    uint features;
    qreal ratio;
    bool operator==(const PanelKey &other) const {
      return width == other.width && height == other.height && state == other.state &&
             palette == other.palette && lineWidth == other.lineWidth &&
             features == other.features && ratio == other.ratio;
    }
  };
  friend uint qHash(const PanelKey &key, uint seed) {
    return qHash(key.width, seed) ^ qHash(key.height, seed + 1) ^ qHash(key.state, seed + 2) ^
           qHash(key.palette, seed + 3) ^ qHash(key.lineWidth ^ int(key.features << 8), seed + 4);
  }

  // A field has a few states (enabled, focus); the palettes change rarely.
  // More panels than this means changing palettes: start afresh.
  static constexpr int kMostPanels = 64;
  mutable QHash<PanelKey, QPixmap> panels_;
  mutable int panelsDrawn_ = 0;
};

}  // namespace vexo_dlg
