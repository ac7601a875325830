// draw_scan_resources.cpp - draws the pictures of VexoMultipleCameraScan
// (camera back and front views, the transfer-error view, the logo and the
// program icon) into PNG files. The PNGs in ../resources were made with it:
//   QT_QPA_PLATFORM=offscreen draw_scan_resources <resources directory>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// All three camera pictures share this size; with the body centred at (125, 88) they leave room
// below it for the caption and the error band.
const QSize kCameraSize(250, 187);

// ARGB32 filled with transparent, so any pixel no drawing reaches stays see-through in the PNG;
// the camera pictures and the logo cover it fully, but the icon leaves its corners and edges
// clear.
QImage canvas(const QSize &size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// Soft background of the camera pictures.
void paintBackground(QPainter &p, const QSize &size) {
  // The gradient runs from y 0 to the bottom edge, so it shades top to bottom whatever the
  // picture's size.
  QLinearGradient gradient(0, 0, 0, size.height());
  gradient.setColorAt(0, QColor(236, 239, 243));
  gradient.setColorAt(1, QColor(206, 212, 220));
  p.fillRect(QRect(QPoint(0, 0), size), gradient);
}

// The camera body: a rounded block with a lighter top face, centred at
// (cx, cy).
void paintBody(QPainter &p, int cx, int cy) {
  // A 124 x 100 block centred on (cx, cy): for (125, 88) it spans x 63..187 and y 38..138, and the
  // thread block below takes y 138..146.
  const QRectF body(cx - 62, cy - 50, 124, 100);
  QLinearGradient shade(body.topLeft(), body.bottomLeft());
  shade.setColorAt(0, QColor(86, 96, 110));
  shade.setColorAt(1, QColor(44, 50, 60));
  p.setPen(QPen(QColor(30, 34, 40), 2));
  p.setBrush(shade);
  p.drawRoundedRect(body, 10, 10);
  // Mounting thread block below.
  p.setBrush(QColor(60, 66, 76));
  // The 2-pixel dark pen set above is still active, so the thread block is outlined like the body.
  p.drawRect(QRectF(cx - 14, cy + 50, 28, 8));
}

QImage cameraBack() {
  QImage image = canvas(kCameraSize);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paintBackground(p, kCameraSize);
  // The same centre as paintFront, so the back and front views line up when shown in turn.
  const int cx = 125, cy = 88;
  paintBody(p, cx, cy);
  // Back plate with connector, two LEDs and a label.
  p.setPen(QPen(QColor(25, 28, 33), 1.5));
  p.setBrush(QColor(70, 78, 90));
  // The plate is inset 14 pixels on each side and 12 at top and bottom from the body, leaving a
  // rim of the body's shade around it.
  p.drawRoundedRect(QRectF(cx - 48, cy - 38, 96, 76), 6, 6);
  p.setBrush(QColor(20, 22, 26));
  p.drawRoundedRect(QRectF(cx - 16, cy + 4, 32, 14), 3, 3);  // cable socket
  p.setBrush(QColor(150, 156, 166));
  p.drawRect(QRectF(cx - 10, cy + 8, 20, 6));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(110, 120, 110));
  p.drawEllipse(QPointF(cx - 30, cy - 24), 4, 4);  // LEDs, off
  p.drawEllipse(QPointF(cx - 18, cy - 24), 4, 4);
  p.setBrush(QColor(200, 204, 210));
  p.drawRoundedRect(QRectF(cx + 4, cy - 30, 36, 14), 2, 2);  // type label
  p.setPen(QColor(60, 66, 76));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(cx + 4, cy - 30, 36, 14), Qt::AlignCenter, QStringLiteral("VX"));
  p.setPen(QColor(90, 98, 110));
  font.setPixelSize(12);
  font.setBold(false);
  p.setFont(font);
  // The caption row (y 160..182) starts below the thread block's bottom at 146 and ends inside the
  // 187-pixel height.
  p.drawText(QRect(0, 160, 250, 22), Qt::AlignCenter, QStringLiteral("no camera"));
  return image;
}

// Shared by cameraFront and transferError; the caller owns the painter and sets antialiasing
// before calling.
void paintFront(QPainter &p) {
  paintBackground(p, kCameraSize);
  const int cx = 125, cy = 88;
  paintBody(p, cx, cy);
  // Lens: barrel rings and glass with a highlight.
  p.setPen(QPen(QColor(20, 22, 26), 2));
  p.setBrush(QColor(34, 38, 44));
  p.drawEllipse(QPointF(cx, cy), 40, 40);
  p.setBrush(QColor(54, 60, 70));
  p.drawEllipse(QPointF(cx, cy), 32, 32);
  // The gradient's focus sits 8 pixels up and left of the lens centre, so the glass is lightest
  // toward the top left; its radius of 30 exceeds the glass radius of 24, so the rim reaches only
  // 0.8 of the gradient.
  QRadialGradient glass(QPointF(cx - 8, cy - 8), 30);
  glass.setColorAt(0, QColor(120, 170, 230));
  glass.setColorAt(0.5, QColor(40, 80, 150));
  glass.setColorAt(1, QColor(12, 20, 40));
  p.setBrush(glass);
  p.drawEllipse(QPointF(cx, cy), 24, 24);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawEllipse(QPointF(cx - 9, cy - 9), 6, 4);
  // Status LED, on.
  p.setBrush(QColor(60, 220, 90));
  // At (173, 50) the LED lies inside the body's top-right corner (body x 63..187, y 38..138).
  p.drawEllipse(QPointF(cx + 48, cy - 38), 4, 4);
}

QImage cameraFront() {
  QImage image = canvas(kCameraSize);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paintFront(p);
  return image;
}

QImage transferError() {
  QImage image = canvas(kCameraSize);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The band is drawn over the finished front view; at y 142..176 it covers the thread block and
  // the space below the body.
  paintFront(p);
  // A red caption band across the lower part.
  const QRectF band(10, 142, 230, 34);
  p.setPen(QPen(QColor(150, 0, 0), 2));
  p.setBrush(QColor(255, 235, 235, 235));
  p.drawRoundedRect(band, 6, 6);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(15);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(210, 0, 0));
  p.drawText(band, Qt::AlignCenter, QStringLiteral("Image transfer error"));
  return image;
}

// The logo: an aperture ring over the name, on white.
QImage logo() {
  const QSize size(185, 192);
  QImage image = canvas(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  // x 92.5 is half the 185-pixel width, so the blades are centred horizontally.
  const QPointF centre(92.5, 74);
  const QColor blue(22, 76, 150), teal(0, 150, 160);
  // Each blade is drawn in its own rotated frame; save and restore undo the translate and rotate
  // every turn, so the rotations do not add up. Odd blades are blue, even ones teal.
  for (int blade = 0; blade < 6; ++blade) {
    p.save();
    p.translate(centre);
    p.rotate(blade * 60);
    QPainterPath path;
    // In blade coordinates: from the top point out along a curve to (38, -18), in to (14, -8), and
    // curving back to the start, which closes the shape.
    path.moveTo(0, -44);
    path.quadTo(30, -40, 38, -18);
    path.lineTo(14, -8);
    path.quadTo(8, -26, 0, -44);
    p.setPen(Qt::NoPen);
    p.setBrush(blade % 2 ? blue : teal);
    p.drawPath(path);
    p.restore();
  }
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(30);
  font.setBold(true);
  p.setFont(font);
  p.setPen(blue);
  p.drawText(QRectF(0, 124, 185, 34), Qt::AlignCenter, QStringLiteral("VEXO"));
  font.setPixelSize(13);
  font.setBold(false);
  // Three pixels of absolute spacing between letters widen the smaller second line.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  p.setFont(font);
  p.setPen(QColor(90, 98, 110));
  p.drawText(QRectF(0, 156, 185, 20), Qt::AlignCenter, QStringLiteral("NORVANE"));
  return image;
}

// The program icon: a camera front with a lens and a grid mark.
QImage icon() {
  const QSize size(64, 64);
  QImage image = canvas(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient spans y 8..56, a little more than the body's y 12..56.
  QLinearGradient shade(0, 8, 0, 56);
  shade.setColorAt(0, QColor(40, 110, 190));
  shade.setColorAt(1, QColor(18, 60, 120));
  p.setPen(QPen(QColor(10, 34, 70), 2));
  p.setBrush(shade);
  p.drawRoundedRect(QRectF(4, 12, 56, 44), 8, 8);
  p.setBrush(QColor(20, 24, 30));
  p.drawEllipse(QPointF(32, 34), 16, 16);
  QRadialGradient glass(QPointF(28, 30), 14);
  glass.setColorAt(0, QColor(140, 200, 255));
  glass.setColorAt(1, QColor(10, 30, 60));
  p.setBrush(glass);
  p.drawEllipse(QPointF(32, 34), 10, 10);
  // Three-by-three grid mark in the corner: the many-cameras view.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 210, 60));
  // Nine 4 x 4 squares 5 pixels apart cover x 44..58 and y 3..17, so the mark overlaps the body's
  // top edge at y 12.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      p.drawRect(QRectF(44 + column * 5, 3 + row * 5, 4, 4));
  return image;
}

// A failed write prints the path and returns false rather than stopping, so the remaining pictures
// are still written.
bool save(const QImage &image, const QString &path) {
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  // The application object must exist before fonts and text drawing are used; it is made before
  // the argument check.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources directory>\n", argv[0]);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  // The results of mkpath are not checked: a directory that cannot be made shows up as a failed
  // save below.
  dir.mkpath(QStringLiteral("bitmap"));
  dir.mkpath(QStringLiteral("icon"));
  bool ok = save(cameraBack(), dir.filePath(QStringLiteral("bitmap/139.png")));
  // save comes before `&& ok`, so every picture is written even after one fails; the exit code is
  // 1 if any save failed and 2 on wrong usage.
  ok = save(cameraFront(), dir.filePath(QStringLiteral("bitmap/141.png"))) && ok;
  ok = save(transferError(), dir.filePath(QStringLiteral("bitmap/142.png"))) && ok;
  ok = save(logo(), dir.filePath(QStringLiteral("bitmap/129.png"))) && ok;
  ok = save(icon(), dir.filePath(QStringLiteral("icon/128.png"))) && ok;
  return ok ? 0 : 1;
}
