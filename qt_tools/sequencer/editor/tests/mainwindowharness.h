// mainwindowharness.h - test helper for the main-window tests: answers the
// window's modal dialogs (camera choice, file dialogs, message boxes) as a
// user would, records what they said, and reads the simulator's trace as
// short tokens.
#pragma once

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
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

// Points the settings store at a fresh directory under the identity of the
// program.
inline void useTemporarySettings(const QTemporaryDir &directory) {
  QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
  QCoreApplication::setApplicationName(QStringLiteral("Vexo Sequencer"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, directory.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, directory.path());
  QSettings().clear();
}

// The sequencer, trigger-mode, live, frame-rate, exposure-setter and
// software-trigger calls of the trace as short tokens: "seq <command>
// [<values>]", "trigger <mode>", "live on", "live off", "fps <value>",
// "exposure <value>", "force". Trace lines read "name(arguments) =
// result"; the first argument is the camera handle.
inline QStringList trafficTokens(const QStringList &trace) {
  static const QRegularExpression line(QStringLiteral(R"(^(\w+)\(([^)]*)\))"));
  QStringList tokens;
  for (const QString &text : trace) {
    const QRegularExpressionMatch match = line.match(text);
    if (!match.hasMatch()) continue;
    const QString name = match.captured(1);
    const QStringList args = match.captured(2).split(QStringLiteral(", "));
    if (name == QLatin1String("cl_sequencer") && args.size() >= 2) {
      QString token = QStringLiteral("seq ") + args[1];
      const int command = args[1].toInt();
      if (args.size() >= 3 && command != VEXO_SEQ_LOAD_FILE && command != VEXO_SEQ_SAVE_FILE)
        token += QLatin1Char(' ') + args.mid(2).join(QLatin1Char(' '));
      tokens << token;
    } else if (name == QLatin1String("cl_set_trigger_mode") && args.size() >= 2) {
      if (args[1].toInt() != VEXO_GET_CURRENT) tokens << QStringLiteral("trigger ") + args[1];
    } else if (name == QLatin1String("cl_start_live") && args.size() >= 2 &&
               args[1].toInt() != VEXO_GET_CURRENT) {
      tokens << QStringLiteral("live on");
    } else if (name == QLatin1String("cl_stop_live")) {
      tokens << QStringLiteral("live off");
    } else if (name == QLatin1String("cl_set_frame_rate") && args.size() >= 2) {
      tokens << QStringLiteral("fps ") + args[1];
    } else if (name == QLatin1String("cl_exposure") && args.size() >= 3 && args[1] == "12") {
      tokens << QStringLiteral("exposure ") + args[2];
    } else if (name == QLatin1String("cl_force_trigger")) {
      tokens << QStringLiteral("force");
    }
  }
  return tokens;
}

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
