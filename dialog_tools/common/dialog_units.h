// dialog_units.h - converts dialog units into pixels with the base units of
// the dialog's font, as dialog templates expect.
#pragma once

#include <QFont>
#include <QRect>

namespace vexo_dlg {

class DialogUnits {
 public:
  // Measures `font`: the horizontal base unit is its average width over the
  // 52 Latin letters, rounded; the vertical one its line height.
  explicit DialogUnits(const QFont &font);
  // Fixed base units (tests).
  DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

  int baseX() const { return baseX_; }
  int baseY() const { return baseY_; }

  int toPixelsX(int units) const;
  int toPixelsY(int units) const;
  QRect toPixels(int x, int y, int width, int height) const;

 private:
  int baseX_;
  int baseY_;
};

// The font a template names. Families that Linux does not have (the classic
// Windows dialog fonts) fall back to the system's sans-serif face at the same
// point size.
QFont dialogFont(const char *family, int pointSize);

}  // namespace vexo_dlg
