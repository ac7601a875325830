// outputfolder.cpp - refusing a folder that holds a recording, and the
// claim that keeps two runs out of one folder.
#include "outputfolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// A recorded frame's file name: frame number, set, png or tif.
bool isFrameImage(const QString &name) {
  static const QRegularExpression pattern(
      QStringLiteral("^\\d{6,}_set(\\d{2,}|unknown)\\.(png|tif)$"));
  return pattern.match(name).hasMatch();
}

}  // namespace

OutputFolderClaim::~OutputFolderClaim() {
  if (m_claimed) QFile::remove(csvPath());
}

QString OutputFolderClaim::csvPath() const {
  return QDir(m_folder).filePath(QStringLiteral("frames.csv"));
}

bool OutputFolderClaim::claim(QString *error) {
  const QString shown = QDir::toNativeSeparators(m_folder);
  if (!QDir().mkpath(m_folder)) {
    *error = QStringLiteral("cannot create the folder %1").arg(shown);
    return false;
  }
  const QString refusal =
      QStringLiteral("%1 already holds a recording (%2): choose a new folder for each run");
  for (const QString &name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden)) {
    if (isFrameImage(name)) {
      *error = refusal.arg(shown, name);
      return false;
    }
  }
  // Created only if it does not exist: of two runs started on the folder at
  // once, one gets it and the other is refused here.
  QFile csv(csvPath());
  if (!csv.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    *error =
        csv.exists()
            ? refusal.arg(shown, QStringLiteral("frames.csv"))
            : QStringLiteral("cannot write into the folder %1: %2").arg(shown, csv.errorString());
    return false;
  }
  m_claimed = true;
  return true;
}
