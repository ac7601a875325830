// area_mean.h - shrinking a 32-bit frame to a picture by the mean of each
// picture pixel's area.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

namespace vexo_dlg {

// A picture of `size` (Format_RGB32), made from width x height 32-bit pixels
// (0x00RRGGBB in memory order B, G, R, unused; rows `pitch` bytes apart)
// that are at least as large in both directions: each pixel is the rounded
// mean of the pixels its area covers. The pixels are read once, in place,
// on the calling thread. A null image when a size is empty or larger than
// the frame, or the pitch is shorter than a row.
//
// `reuse` is written over and returned when it has that size and format and
// no other copy of it exists: a new picture's memory costs a page fault per
// 4 KB on first use, which takes longer than the shrink on some machines.
QImage areaMean(const uint8_t *bgrx, int width, int height, int pitch, const QSize &size,
                QImage reuse = QImage());

}  // namespace vexo_dlg
