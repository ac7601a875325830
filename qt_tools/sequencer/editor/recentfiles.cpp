// recentfiles.cpp - the "Recent Files" list and its menu.
#include "recentfiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QVariant>

namespace {
// Stored in the application's default QSettings, so the list carries over from one session to the
// next.
const char kRecentFilesKey[] = "main/recentFiles";
}  // namespace

RecentFiles::RecentFiles(QMenu *menu, QObject *parent) : QObject(parent), m_menu(menu) {
  refreshMenu();
}

QStringList RecentFiles::stored() {
  // A missing key gives an empty list, and a stored list longer than kMaximum is cut to its first
  // five entries.
  return QSettings().value(kRecentFilesKey).toStringList().mid(0, kMaximum);
}

void RecentFiles::add(const QString &path) {
  // The path is made absolute and cleaned so one file reached by different relative paths is a
  // single entry. If it was already third of five, it moves to the front and the list stays at
  // five; a new path pushes the fifth one out.
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QStringList files = stored();
  files.removeAll(absolute);
  files.prepend(absolute);
  QSettings().setValue(kRecentFilesKey, QVariant(files.mid(0, kMaximum)));
  refreshMenu();
}

void RecentFiles::refreshMenu() {
  m_menu->clear();
  const QStringList files = stored();
  int number = 0;
  for (const QString &file : files) {
    // "&1 name.xml": a mnemonic per entry; the full path as tool tip.
    QAction *action =
        m_menu->addAction(QStringLiteral("&%1 %2").arg(++number).arg(QFileInfo(file).fileName()));
    action->setToolTip(file);
    action->setStatusTip(file);
    // A listed file that no longer exists stays in the menu but is greyed out.
    action->setEnabled(QFileInfo::exists(file));
    // The path is captured by value, so each action emits its own file even after the list
    // changes.
    connect(action, &QAction::triggered, this, [this, file] { emit fileChosen(file); });
  }
  // An empty list greys out the whole submenu.
  m_menu->setEnabled(!files.isEmpty());
}
