// message_box.cpp - modal message boxes with the program's name as title.
#include "message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "dialog_template.h"

namespace vexo_dlg {

namespace {

// GUI thread only, like every box.
MessageBoxHook &hookSlot() {
  // Empty until setMessageBoxHook installs a function.
  static MessageBoxHook hook;
  return hook;
}

QMessageBox::Icon toQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QString programName() {
  // completeBaseName drops the directory and only the last suffix; an empty result falls back to
  // the application name.
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

int messageBox(const QString &text, MessageIcon icon) {
  MessageBoxRequest request{programName(), text, icon};
  // A set hook replaces the real box completely, and its return value is passed through.
  if (hookSlot()) return hookSlot()(request);
  QMessageBox box(toQtIcon(icon), request.title, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
  // The box has only an OK button, so every way of closing it counts as IDOK.
  return IDOK;
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook) {
  // The old hook is moved out and returned so that a test can put it back afterwards.
  MessageBoxHook previous = std::move(hookSlot());
  hookSlot() = std::move(hook);
  return previous;
}

}  // namespace vexo_dlg
