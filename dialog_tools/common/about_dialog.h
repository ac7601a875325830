// about_dialog.h - the About box of the dialog programs: the program icon,
// the version, a copyright line and OK.
#pragma once

#include "dialog.h"

namespace vexo_dlg {

// Resource number of the program icon shared by the main dialog and the box.
constexpr int IDR_MAINFRAME = 128;

class CAboutDlg : public Dialog {
  Q_OBJECT

 public:
  // `versionTextWidth` is the width of the version line in dialog units
  // (the programs differ). The caption is "About <program name>".
  explicit CAboutDlg(int versionTextWidth, QWidget *parent = nullptr);

 protected:
  bool OnInitDialog() override;
};

}  // namespace vexo_dlg
