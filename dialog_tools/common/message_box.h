// message_box.h - the dialog programs' message box: the text, one icon, an
// OK button, and the program's name as title.
//
// Tests install a hook that receives every box instead of the user, so that
// a dialog can be driven without a modal box blocking the test.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vexo_dlg {

enum class MessageIcon { None, Information, Warning, Error, Question };

struct MessageBoxRequest {
  QString title;  // the program's name
  QString text;
  MessageIcon icon = MessageIcon::None;
};

// Receives a box instead of the user and returns the button pressed (IDOK).
using MessageBoxHook = std::function<int(const MessageBoxRequest &request)>;

// Shows a modal box with an OK button over the active window and returns IDOK
// once the user confirmed it. GUI thread only.
int messageBox(const QString &text, MessageIcon icon);

// Installs (or with an empty function removes) the hook; returns the previous.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

// The program's name as the title of its boxes: the executable's file name
// without directory and extension.
QString programName();

}  // namespace vexo_dlg
