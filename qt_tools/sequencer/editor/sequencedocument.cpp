// sequencedocument.cpp - title, changed mark and Recent Files of the
// sequence being edited.
#include "sequencedocument.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

#include "recentfiles.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"

SequenceDocument::SequenceDocument(QMainWindow *window, SequencerWorkspace *workspace,
                                   QMenu *fileMenu, QAction *insertBefore)
    : QObject(window), m_window(window), m_workspace(workspace) {
  auto *menu = new QMenu(tr("Recent Files"), fileMenu);
  menu->setObjectName(QStringLiteral("m_recentFiles"));
  menu->menuAction()->setObjectName(QStringLiteral("action_recentFiles"));
  fileMenu->insertMenu(insertBefore, menu);
  fileMenu->insertSeparator(insertBefore);
  m_recent = new RecentFiles(menu, this);
  connect(m_recent, &RecentFiles::fileChosen, this, &SequenceDocument::openRequested);
  // An application-wide filter sees the input events of every widget, including the set editors,
  // without each one being hooked up.
  qApp->installEventFilter(this);
  // The empty starting state becomes the saved baseline, so the window starts unmarked.
  clear();
}

void SequenceDocument::setFile(const QString &path) {
  m_path = QFileInfo(path).absoluteFilePath();
  m_recent->add(m_path);
  // The fingerprint taken here is the baseline that later edits are compared against.
  m_savedFingerprint = contentFingerprint();
  updateTitle();
}

void SequenceDocument::clear() {
  m_path.clear();
  m_savedFingerprint = contentFingerprint();
  updateTitle();
}

QString SequenceDocument::contentFingerprint() const {
  QStringList parts;
  for (SequencerSet *set : m_workspace->sets()) {
    parts << set->title();
    // The search is recursive. A spin box's inner line edit is skipped because the spin box's own
    // text already covers it. For combo boxes the index is recorded, not the text.
    for (QWidget *editor : set->findChildren<QWidget *>()) {
      if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        parts << spin->text();
      else if (auto *combo = qobject_cast<QComboBox *>(editor))
        parts << QString::number(combo->currentIndex());
      else if (auto *line = qobject_cast<QLineEdit *>(editor);
               line && !line->parent()->inherits("QAbstractSpinBox"))
        parts << line->text();
    }
  }
  // A separator between parts keeps neighbours such as "1","23" and "12","3" from joining into the
  // same string.
  return parts.join(QLatin1Char('\x1f'));
}

bool SequenceDocument::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
      // Once per burst of events, after they have done their work.
      if (!m_checkQueued) {
        m_checkQueued = true;
        QTimer::singleShot(0, this, &SequenceDocument::checkModified);
      }
      break;
    default:
      break;
  }
  // Events are only observed, never consumed.
  return QObject::eventFilter(watched, event);
}

void SequenceDocument::checkModified() {
  m_checkQueued = false;
  // Editing a value back to its saved state clears the changed mark again.
  m_window->setWindowModified(contentFingerprint() != m_savedFingerprint);
}

void SequenceDocument::updateTitle() {
  const QString program = tr("Vexo Sequencer");
  // The file path lets the desktop show the file's icon and location; the
  // title names it before the program, "[*]" is where the changed mark goes.
  m_window->setWindowFilePath(m_path);
  m_window->setWindowTitle(
      m_path.isEmpty() ? program + QStringLiteral("[*]")
                       : QStringLiteral("%1[*] - %2").arg(QFileInfo(m_path).fileName(), program));
  // A new title always starts unmarked; both setFile and clear rely on this.
  m_window->setWindowModified(false);
}
