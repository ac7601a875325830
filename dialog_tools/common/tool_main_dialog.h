// tool_main_dialog.h - what the main dialogs of both dialog programs have in
// common: the program icon (resource 128) as window icon, and the About entry
// (string 101, command 0x10) in the system menu, which on Linux is the
// dialog's context menu (right-click on the dialog's background).
#pragma once

#include <QIcon>

#include "dialog.h"

namespace vexo_dlg {

// The About entry's system command.
constexpr uint32_t IDM_ABOUTBOX = 0x0010;
// String resource of its text ("&About <program>...").
constexpr int IDS_ABOUTBOX = 101;

class ToolMainDialog : public Dialog {
  Q_OBJECT

 public:
  // `aboutVersionWidth`: width of the About box's version line (dialog units).
  ToolMainDialog(DialogTemplate dialogTemplate, int aboutVersionWidth, QWidget *parent = nullptr);

  const QIcon &icon() const { return icon_; }

 protected:
  // Adds the About entry and sets the icons; derived dialogs call it first.
  bool OnInitDialog() override;
  // The About entry runs the About box; every other command goes to the
  // default handling.
  virtual void OnSysCommand(uint32_t command);
  // Runs the About box modally.
  virtual void runAboutBox();

 private:
  QIcon icon_;
  int aboutVersionWidth_;
};

}  // namespace vexo_dlg
