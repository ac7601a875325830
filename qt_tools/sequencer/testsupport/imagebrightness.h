// imagebrightness.h - test helper: the mean brightness of a captured frame,
// which tells the sets of a running sequence apart by their exposure.
#pragma once

#include <QImage>

// The mean of all colour channels of `image` over all pixels, 0 to 255.
inline double meanBrightness(const QImage &image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  double sum = 0.0;
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar *line = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width() * 3; ++x) sum += line[x];
  }
  return sum / (double(rgb.width()) * rgb.height() * 3);
}
