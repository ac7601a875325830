// recentfiles.h - the "Recent Files" list of the File menu: the last five
// sequence files saved or loaded, kept in the settings.
#pragma once

#include <QObject>
#include <QStringList>

class QMenu;

class RecentFiles : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaximum = 5;

  // Fills `menu` (owned by the caller) from the settings; GUI thread.
  RecentFiles(QMenu *menu, QObject *parent = nullptr);

  // The list, newest first, as stored under "main/recentFiles".
  static QStringList stored();
  // Puts `path` (made absolute) first, drops its older entry and any beyond
  // the fifth, stores the list and refreshes the menu.
  void add(const QString &path);

 signals:
  // The user chose an entry of the menu.
  void fileChosen(const QString &path);

 private:
  void refreshMenu();

  QMenu *m_menu;  // borrowed
};
