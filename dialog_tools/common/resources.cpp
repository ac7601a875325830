// resources.cpp - numbered resources from the Qt resource tree.
#include "resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace vexo_dlg {

QPixmap loadBitmap(int id) {
  return QPixmap(QStringLiteral(":/res/bitmap/%1.png").arg(id));
}

QIcon loadIcon(int id) {
  const QString path = QStringLiteral(":/res/icon/%1.png").arg(id);
  return QFile::exists(path) ? QIcon(path) : QIcon();
}

QString loadString(int id) {
  QFile file(QStringLiteral(":/res/strings.txt"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  QTextStream stream(&file);
  stream.setCodec("UTF-8");
  const QString key = QString::number(id) + QLatin1Char('\t');
  while (!stream.atEnd()) {
    const QString line = stream.readLine();
    // The strings are translated in the context "StringTable";
    // scripts/update-translations.sh hands them to lupdate.
    if (line.startsWith(key))
      return QCoreApplication::translate("StringTable", line.mid(key.size()).toUtf8().constData());
  }
  return QString();
}

}  // namespace vexo_dlg
