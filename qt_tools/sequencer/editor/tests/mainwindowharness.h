// mainwindowharness.h - test helper for the main-window tests: answers the
// window's modal dialogs (camera choice, file dialogs, message boxes) as a
// user would, records what they said, reads the simulator's trace as short
// tokens, and finds the window's actions, toggles and marked boxes.
#pragma once

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "programdriver.h"
#include "qtogglebutton.h"
#include "sequencerfeatures.h"
#include "sequencerproperty.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "traffictokens.h"
#include "vexo_api.h"
#include "vexocameradialog.h"

// One message box as it was shown.
struct ShownBox {
  QMessageBox::Icon icon;
  QString text;
  QString title;
};

// Watches the modal stack and answers whatever the window opens:
// - the camera dialog: the row of `deviceId` (or Cancel when it is -1, or
//   when the device is not listed);
// - file dialogs: the next queued file name (Cancel when the queue is empty);
// - message boxes: `questionAnswer` for questions (Yes/No), OK otherwise.
class ModalAnswerer : public QObject {
 public:
  qint64 deviceId = 1;
  QMessageBox::StandardButton questionAnswer = QMessageBox::Yes;
  QQueue<QString> fileNames;
  QList<ShownBox> boxes;
  int cameraDialogs = 0;
  int fileDialogs = 0;

  ModalAnswerer() {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::answer);
    m_timer.start();
  }

  QStringList texts() const {
    QStringList result;
    for (const ShownBox &box : boxes) result << box.text;
    return result;
  }
  void clear() {
    boxes.clear();
    cameraDialogs = fileDialogs = 0;
  }

 private:
  void answer() {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
      boxes.append({box->icon(), box->text(), box->windowTitle()});
      QAbstractButton *button = box->button(QMessageBox::Ok);
      if (!button) button = box->button(questionAnswer);
      if (button) button->click();
    } else if (auto *cameras = qobject_cast<VexoCameraDialog *>(modal)) {
      ++cameraDialogs;
      QAbstractItemModel *model = cameras->tableView()->model();
      int row = -1;
      for (int r = 0; model && r < model->rowCount(); ++r)
        if (model->index(r, 2).data().toLongLong() == deviceId) row = r;
      if (deviceId < 0 || row < 0) {
        cameras->reject();
        return;
      }
      cameras->tableView()->selectRow(row);
      cameras->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
      ++fileDialogs;
      if (fileNames.isEmpty()) {
        files->reject();
        return;
      }
      files->selectFile(fileNames.dequeue());
      static_cast<QDialog *>(files)->accept();  // QFileDialog::accept checks the name
    }
  }

  QTimer m_timer;
};

// Compares token lists and names the first difference with its
// neighbourhood (QCOMPARE on lists of different sizes shows neither).
inline bool sameTokens(const QStringList &actual, const QStringList &expected) {
  const int n = std::max(actual.size(), expected.size());
  for (int i = 0; i < n; ++i) {
    if (actual.value(i, "<end>") == expected.value(i, "<end>")) continue;
    qWarning("tokens differ at %d: actual [%s] expected [%s]", i,
             qPrintable(actual.mid(std::max(0, i - 3), 8).join(QStringLiteral(" | "))),
             qPrintable(expected.mid(std::max(0, i - 3), 8).join(QStringLiteral(" | "))));
    return false;
  }
  return true;
}

template <typename T>
T *child(QObject *parent, const char *name) {
  T *found = parent->findChild<T *>(QString::fromLatin1(name));
  if (!found) qWarning("no child %s", name);
  return found;
}

// What the main-window tests look up in a window, by object name as a user
// finds it: an action, a feature toggle, the workspace and the boxes that
// carry the active-set mark.
namespace window_probe {

inline QAction *action(QWidget *window, const char *name) {
  return window->findChild<QAction *>(QString::fromLatin1(name));
}

inline QToggleButton *toggle(QWidget *window, quint32 id) {
  for (QToggleButton *button : window->findChildren<QToggleButton *>())
    if (button->id() == id) return button;
  return nullptr;
}

inline SequencerWorkspace *workspace(QWidget *window) {
  return window->findChild<SequencerWorkspaceView *>("gv_main")->workspace();
}

// The active set looks like a focused and hovered box: accent title and
// border.
inline bool isMarked(SequencerSet *set) {
  return set->titleHighlighted() && set->borderHighlighted();
}

// The exposure editor's spin box of a box (null without one).
inline QDoubleSpinBox *exposureBox(SequencerSet *set) {
  for (SequencerProperty *property : set->properties())
    if (property->featureId() == SequencerFeatureId::Exposure)
      return qobject_cast<QDoubleSpinBox *>(property->rows().value(0).second);
  return nullptr;
}

inline QList<int> markedSets(QWidget *window) {
  QList<int> marked;
  for (SequencerSet *set : workspace(window)->sets())
    if (isMarked(set)) marked << int(set->number());
  return marked;
}

// The Set Next list of a box's path editor (null without one).
inline QComboBox *nextSetBox(SequencerSet *set) {
  if (!set->pathProperty()) return nullptr;
  for (const SequencerProperty::Row &row : set->pathProperty()->rows()) {
    auto *label = qobject_cast<QLabel *>(row.first);
    if (label && label->text().trimmed() == QLatin1String("Set Next"))
      return qobject_cast<QComboBox *>(row.second);
  }
  return nullptr;
}

// Closes the boxes' path into a ring as a user does: a new box leads to
// the next number, so the last box's Set Next becomes the first box's set.
inline void closeRing(QWidget *window) {
  const QList<SequencerSet *> sets = workspace(window)->sets();
  if (!sets.isEmpty()) nextSetBox(sets.last())->setCurrentIndex(int(sets.first()->number()));
}

}  // namespace window_probe
