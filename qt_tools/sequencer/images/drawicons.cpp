// drawicons.cpp - draws the editor's icons under images/Icons8/.
//
// The icons are our own simple drawings. They are kept as PNG files in the
// source tree; run this program (target vexo_draw_icons, not built by
// default) with the Icons8 folder as argument to draw them again.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <cstdio>
#include <functional>

namespace {

// The shared palette. The icons combine these colours with dark outlines and light grey fills.
const QColor kBlue(65, 150, 235);
const QColor kDark(60, 60, 60);
const QColor kGreen(60, 170, 90);
const QColor kRed(215, 70, 60);
const QColor kYellow(240, 190, 60);

// A fully transparent ARGB image, so the antialiased edges of an icon blend with any background
// behind it.
QImage canvas(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// The drawing functions work in a 32-by-32 coordinate space that the painter scales to the
// requested size. The painter's scope ends before the save, so the painting is finished when the
// image is written. On failure it prints the path and returns false.
bool save(const QString &folder, const QString &name, int size,
          const std::function<void(QPainter &)> &draw, const char *format = "PNG") {
  QImage image = canvas(size);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // For example, at size 64 the scale is 2, so the point (16, 16) lands on pixel (32, 32) and a
    // 2.5-wide pen draws 5 pixels wide.
    painter.scale(size / 32.0, size / 32.0);
    draw(painter);
  }
  const QString path = folder + "/" + name;
  if (!image.save(path, format)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// Round caps and joins keep line ends and corners soft at small sizes.
QPen pen(const QColor &color, double width = 2.5) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// QPainter arc angles are in sixteenths of a degree, and a positive span runs counter-clockwise.
// Both arcs cover 150 degrees of the ellipse centred at (16, 17): the clockwise one from 30 to 180
// degrees, the other from 150 down to 0. Each gets a filled arrow head on the side where its arc
// starts, right for the clockwise arc and left for the other.
void arrowArc(QPainter &p, bool clockwise) {
  p.setPen(pen(kBlue, 3));
  p.setBrush(Qt::NoBrush);
  const QRectF box(6, 8, 20, 18);
  p.drawArc(box, clockwise ? 30 * 16 : 150 * 16, clockwise ? 150 * 16 : -150 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  if (clockwise)
    p.drawPolygon(QPolygonF({QPointF(21, 11), QPointF(29, 10), QPointF(27, 18)}));
  else
    p.drawPolygon(QPolygonF({QPointF(11, 11), QPointF(3, 10), QPointF(5, 18)}));
}

// Draws a trunk from top to bottom with two side branches, ending in a circle on the left and a
// square on the right, with a ball at the foot and an arrow head on top. The colour parameter lets
// the connected and disconnected icons share the drawing.
void usbPlug(QPainter &p, const QColor &color) {
  p.setPen(pen(color, 2.2));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(16, 4), QPointF(16, 27));
  p.drawLine(QPointF(16, 20), QPointF(9, 14));
  p.drawLine(QPointF(9, 14), QPointF(9, 10));
  p.drawLine(QPointF(16, 17), QPointF(23, 12));
  p.drawLine(QPointF(23, 12), QPointF(23, 9));
  p.setBrush(color);
  p.drawEllipse(QPointF(16, 27), 2.5, 2.5);
  p.drawEllipse(QPointF(9, 9), 2, 2);
  p.drawRect(QRectF(21.5, 6.5, 3, 3));
  p.drawPolygon(QPolygonF({QPointF(16, 2), QPointF(13, 6), QPointF(19, 6)}));
}

}  // namespace

// Exits with 2 when the folder argument is absent, with 1 if any icon could not be written, and
// with 0 otherwise.
int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <Icons8 folder>\n", argv[0]);
    return 2;
  }
  // The folder comes in the local 8-bit encoding of the command line.
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // Each save is combined with &=, so every icon is attempted even after an earlier one fails.
  bool ok = true;

  // The same camera drawing is written twice, as the ICO application icon and as a PNG.
  auto camera = [](QPainter &p) {
    p.setPen(pen(kDark, 2));
    p.setBrush(QColor(230, 230, 230));
    p.drawRoundedRect(QRectF(3, 9, 26, 17), 3, 3);
    p.drawRect(QRectF(8, 6, 7, 3));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(16, 17.5), 5.5, 5.5);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(14.5, 16), 1.5, 1.5);
  };
  // The ICO format depends on Qt's image format plugins; if the writer is not available, this save
  // fails and the program exits with 1.
  ok &= save(folder, "icon.ico", 32, camera, "ICO");
  ok &= save(folder, "Compact Camera.png", 32, camera);

  ok &= save(folder, "Create New.png", 32, [](QPainter &p) {
    p.setPen(pen(kDark, 2));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF(
        {QPointF(7, 3), QPointF(19, 3), QPointF(25, 9), QPointF(25, 29), QPointF(7, 29)}));
    p.drawPolyline(QPolygonF({QPointF(19, 3), QPointF(19, 9), QPointF(25, 9)}));
    p.setPen(pen(kGreen, 3));
    p.drawLine(QPointF(16, 14), QPointF(16, 24));
    p.drawLine(QPointF(11, 19), QPointF(21, 19));
  });
  ok &= save(folder, "Open Folder.png", 32, [](QPainter &p) {
    p.setPen(pen(kDark, 2));
    p.setBrush(kYellow.darker(115));
    p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(12, 7), QPointF(15, 10), QPointF(27, 10),
                             QPointF(27, 26), QPointF(3, 26)}));
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF({QPointF(3, 26), QPointF(8, 14), QPointF(30, 14), QPointF(26, 26)}));
  });
  ok &= save(folder, "Undo.png", 32, [](QPainter &p) { arrowArc(p, false); });
  ok &= save(folder, "Redo.png", 32, [](QPainter &p) { arrowArc(p, true); });
  ok &= save(folder, "Save.png", 32, [](QPainter &p) {
    p.setPen(pen(kDark, 2));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF(
        {QPointF(4, 4), QPointF(24, 4), QPointF(28, 8), QPointF(28, 28), QPointF(4, 28)}));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 4, 13, 8));
    p.drawRect(QRectF(8, 17, 16, 11));
  });
  // Lines on three sides of a square join four coloured boxes, one in each corner. The lines are
  // drawn first, so the boxes cover their ends.
  auto workflow = [](QPainter &p) {
    p.setPen(pen(kDark, 1.8));
    p.drawLine(QPointF(9, 9), QPointF(23, 9));
    p.drawLine(QPointF(23, 9), QPointF(23, 23));
    p.drawLine(QPointF(23, 23), QPointF(9, 23));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(3, 4, 11, 10), 2, 2);
    p.setBrush(kGreen);
    p.drawRoundedRect(QRectF(18, 4, 11, 10), 2, 2);
    p.setBrush(kYellow);
    p.drawRoundedRect(QRectF(18, 18, 11, 10), 2, 2);
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(3, 18, 11, 10), 2, 2);
  };
  // The only icon drawn at 64 pixels; the scale in save doubles the same 32-unit drawing.
  ok &= save(folder, "Workflow.png", 64, workflow);
  ok &= save(folder, "Cancel.png", 32, [](QPainter &p) {
    p.setPen(pen(kRed, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
  });
  ok &= save(folder, "Plus.png", 32, [](QPainter &p) {
    p.setPen(pen(kGreen, 4));
    p.drawLine(QPointF(16, 5), QPointF(16, 27));
    p.drawLine(QPointF(5, 16), QPointF(27, 16));
  });
  ok &= save(folder, "Delete_2.png", 32, [](QPainter &p) {
    p.setPen(pen(kDark, 2));
    p.setBrush(QColor(230, 230, 230));
    p.drawPolygon(QPolygonF({QPointF(8, 9), QPointF(24, 9), QPointF(22, 29), QPointF(10, 29)}));
    p.drawLine(QPointF(5, 7), QPointF(27, 7));
    p.drawRect(QRectF(13, 3, 6, 4));
    p.drawLine(QPointF(13, 13), QPointF(13.5, 25));
    p.drawLine(QPointF(19, 13), QPointF(18.5, 25));
  });
  ok &= save(folder, "Circled Play.png", 32, [](QPainter &p) {
    p.setPen(pen(kGreen, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({QPointF(13, 10), QPointF(23, 16), QPointF(13, 22)}));
  });
  ok &= save(folder, "Triggering.png", 32, [](QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF({QPointF(18, 2), QPointF(7, 18), QPointF(15, 18), QPointF(12, 30),
                             QPointF(25, 12), QPointF(17, 12)}));
  });
  ok &= save(folder, "USB Connected.png", 32, [](QPainter &p) { usbPlug(p, kGreen); });
  // The plug is drawn grey, and a red slash is drawn over it last so the slash stays on top.
  ok &= save(folder, "USB Disconnected.png", 32, [](QPainter &p) {
    usbPlug(p, QColor(150, 150, 150));
    p.setPen(pen(kRed, 3));
    p.drawLine(QPointF(5, 5), QPointF(27, 27));
  });
  // Record: a red dot in a ring; while recording, the dot is a square (the
  // stop mark), so the tool bar shows which state the action is in.
  ok &= save(folder, "Record.png", 32, [](QPainter &p) {
    p.setPen(pen(kDark, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(16, 16), 7, 7);
  });
  ok &= save(folder, "Recording.png", 32, [](QPainter &p) {
    p.setPen(pen(kRed, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRect(QRectF(11, 11, 10, 10));
  });
  return ok ? 0 : 1;
}
