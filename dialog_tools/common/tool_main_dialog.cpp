// tool_main_dialog.cpp - icon and About entry of the main dialogs.
#include "tool_main_dialog.h"

#include "about_dialog.h"
#include "resources.h"

namespace vexo_dlg {

ToolMainDialog::ToolMainDialog(DialogTemplate dialogTemplate, int aboutVersionWidth,
                               QWidget *parent)
    : Dialog(std::move(dialogTemplate), parent),
      icon_(loadIcon(IDR_MAINFRAME)),
      aboutVersionWidth_(aboutVersionWidth) {
  onSysCommand([this](uint32_t command) { OnSysCommand(command); });
}

bool ToolMainDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  const QString aboutText = loadString(IDS_ABOUTBOX);
  if (hasSystemMenu() && !aboutText.isEmpty()) {
    appendSystemMenuSeparator();
    appendSystemMenuItem(IDM_ABOUTBOX, aboutText);
  }
  // One icon serves as the big and the small window icon.
  setWindowIcon(icon_);
  return true;
}

void ToolMainDialog::OnSysCommand(uint32_t command) {
  if ((command & 0xFFF0) == IDM_ABOUTBOX) {
    runAboutBox();
  } else {
    defaultSysCommand(command);
  }
}

void ToolMainDialog::runAboutBox() {
  CAboutDlg about(aboutVersionWidth_, this);
  about.DoModal();
}

}  // namespace vexo_dlg
