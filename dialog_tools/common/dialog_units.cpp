// dialog_units.cpp - dialog units to pixels.
#include "dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

namespace vexo_dlg {

namespace {

// Rounds a * b / c to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c) {
  // The product is taken in long long so that a * b cannot overflow int. Division truncates toward
  // zero, so adding or subtracting half of c rounds halves away from zero: mulDiv(2, 3, 4) is (6 +
  // 2) / 4 = 2, and mulDiv(-2, 3, 4) is (-6 - 2) / 4 = -2.
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

DialogUnits::DialogUnits(const QFont &font) {
  const QFontMetrics metrics(font);
  const int width52 = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // width52 / 26 is twice the average letter width; adding 1 and halving rounds it. For width52 =
  // 338: 338 / 26 = 13, and (13 + 1) / 2 = 7. qMax keeps both units at least 1.
  baseX_ = qMax(1, (width52 / 26 + 1) / 2);
  baseY_ = qMax(1, metrics.height());
}

int DialogUnits::toPixelsX(int units) const {
  // With baseX 6, 10 units give (60 + 2) / 4 = 15 pixels.
  return mulDiv(units, baseX_, 4);
}

int DialogUnits::toPixelsY(int units) const {
  // With baseY 13, 14 units give (182 + 4) / 8 = 23 pixels.
  return mulDiv(units, baseY_, 8);
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
  return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height));
}

QFont dialogFont(const char *family, int pointSize) {
  QFont font(QString::fromLatin1(family), pointSize);
  font.setStyleHint(QFont::SansSerif);
  if (!QFontDatabase().families().contains(font.family(), Qt::CaseInsensitive)) {
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fallback.setPointSize(pointSize);
    return fallback;
  }
  return font;
}

}  // namespace vexo_dlg
