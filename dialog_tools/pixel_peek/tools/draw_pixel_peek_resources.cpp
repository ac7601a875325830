// draw_pixel_peek_resources.cpp - draws the pictures of VexoPixelPeek (the
// program icon, a magnifying glass over a pixel grid, and the 118 x 57 logo)
// into PNG files. The PNGs in ../resources were made with it:
//   QT_QPA_PLATFORM=offscreen draw_pixel_peek_resources <resources directory>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// A grid of coloured squares in `area`, the pixels being looked at.
void paintPixelGrid(QPainter &p, const QRectF &area, int cells) {
  const QColor colors[] = {QColor(220, 60, 50),  QColor(60, 170, 80),   QColor(50, 100, 210),
                           QColor(235, 190, 40), QColor(120, 120, 130), QColor(240, 240, 240)};
  const double cell = area.width() / cells;
  p.setPen(QPen(QColor(40, 44, 52), 0.5));
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      // Colour index mixes the cell coordinates so neighbours differ, e.g. x=1, y=2 gives
      // (5+6+2)%6 = 1, the green entry; the index is always in 0..5.
      p.setBrush(colors[(x * 5 + y * 3 + x * y) % 6]);
      p.drawRect(QRectF(area.left() + x * cell, area.top() + y * cell, cell, cell));
    }
}

// A magnifying glass: a ring with a handle towards the bottom right.
void paintMagnifier(QPainter &p, const QPointF &centre, double radius) {
  p.setBrush(Qt::NoBrush);
  // The thick round-capped handle is drawn before the ring so that the ring covers its inner end.
  p.setPen(QPen(QColor(30, 34, 40), radius * 0.5, Qt::SolidLine, Qt::RoundCap));
  const QPointF handleStart = centre + QPointF(radius * 0.75, radius * 0.75);
  p.drawLine(handleStart, handleStart + QPointF(radius * 0.8, radius * 0.8));
  p.setPen(QPen(QColor(30, 34, 40), radius * 0.22));
  p.setBrush(QColor(255, 255, 255, 70));
  p.drawEllipse(centre, radius, radius);
}

QImage icon() {
  QImage image(64, 64, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared to transparent to leave the corners
  // outside the drawing empty.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Five cells over 40 px gives 8 px squares outside the lens.
  paintPixelGrid(p, QRectF(4, 4, 40, 40), 5);
  // The magnified pixels inside the lens.
  QPainterPath lens;
  lens.addEllipse(QPointF(30, 30), 16, 16);
  // save/restore keeps the lens clip from cutting the magnifier ring drawn afterwards.
  p.save();
  p.setClipPath(lens);
  // Three cells over 48 px give 16 px squares, twice the outer size, which makes the clipped part
  // look magnified.
  paintPixelGrid(p, QRectF(6, 6, 48, 48), 3);
  p.restore();
  // Handle runs from (42,42) to (54.8,54.8), inside the 64 px image.
  paintMagnifier(p, QPointF(30, 30), 16);
  return image;
}

QImage logo() {
  // No alpha channel and no initial fill are needed because the gradient below paints every pixel.
  QImage image(118, 57, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, 0, 57);
  background.setColorAt(0, QColor(250, 251, 253));
  background.setColorAt(1, QColor(214, 222, 232));
  p.fillRect(image.rect(), background);
  paintPixelGrid(p, QRectF(6, 10, 36, 36), 4);
  QPainterPath lens;
  lens.addEllipse(QPointF(24, 28), 12, 12);
  p.save();
  p.setClipPath(lens);
  paintPixelGrid(p, QRectF(8, 12, 32, 32), 2);
  p.restore();
  paintMagnifier(p, QPointF(24, 28), 12);
  p.setPen(QColor(30, 50, 90));
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(19);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRectF(48, 8, 68, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vexo"));
  QFont subtitle(QStringLiteral("DejaVu Sans"));
  subtitle.setPixelSize(10);
  p.setFont(subtitle);
  p.setPen(QColor(60, 70, 90));
  p.drawText(QRectF(48, 32, 68, 16), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Pixel Peek"));
  return image;
}

}  // namespace

int main(int argc, char **argv) {
  // Created before the argument check because QFont and text painting need a QGuiApplication.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources directory>\n", argv[0]);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  // mkpath results are not checked; a missing folder shows up as a failed save below.
  dir.mkpath(QStringLiteral("icon"));
  dir.mkpath(QStringLiteral("bitmap"));
  // The && stops at the first failed save, so the logo is not written when the icon fails.
  const bool ok = icon().save(dir.filePath(QStringLiteral("icon/128.png"))) &&
                  logo().save(dir.filePath(QStringLiteral("bitmap/129.png")));
  if (!ok) std::fprintf(stderr, "cannot write the pictures\n");
  return ok ? 0 : 1;
}
