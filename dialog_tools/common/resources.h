// resources.h - a program's numbered resources (bitmaps, icons, strings),
// kept in its Qt resource tree under :/res:
//   :/res/bitmap/<id>.png   bitmaps
//   :/res/icon/<id>.png     icons (one image, scaled as needed)
//   :/res/strings.txt       string table: one "<id><TAB><text>" per line
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vexo_dlg {

// A null pixmap or icon, or an empty string, when the resource is missing.
QPixmap loadBitmap(int id);
QIcon loadIcon(int id);
QString loadString(int id);

}  // namespace vexo_dlg
