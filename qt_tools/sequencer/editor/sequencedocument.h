// sequencedocument.h - the open sequence file as the window shows it: the
// file name and a changed mark in the title (setWindowFilePath,
// setWindowModified, "[*]"), "Vexo Sequencer" with no file, and the
// "Recent Files" submenu of the File menu.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class RecentFiles;
class SequencerWorkspace;

class SequenceDocument : public QObject {
  Q_OBJECT

 public:
  // Inserts "Recent Files" into `fileMenu` before `insertBefore` and starts
  // with no file. The window owns this object. GUI thread only.
  SequenceDocument(QMainWindow *window, SequencerWorkspace *workspace, QMenu *fileMenu,
                   QAction *insertBefore);

  // The sequence now matches `path` (saved to it or loaded from it): the
  // title names it, the changed mark goes, Recent Files lists it first.
  void setFile(const QString &path);
  // A new, empty sequence without a file.
  void clear();
  QString filePath() const { return m_path; }

  // The sets as the user edited them, to compare with the state at the last
  // save, load or New: titles, editor values and choices of every box.
  QString contentFingerprint() const;

 signals:
  // The user chose a file under Recent Files.
  void openRequested(const QString &path);

 protected:
  // Any click, key or wheel turn may have changed a set: compare afterwards.
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void updateTitle();
  void checkModified();

  QMainWindow *m_window;            // borrowed; owns this object
  SequencerWorkspace *m_workspace;  // borrowed
  RecentFiles *m_recent;            // child
  QString m_path;
  QString m_savedFingerprint;
  bool m_checkQueued = false;
};
