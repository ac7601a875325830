// about_dialog.cpp - the About box (template 100).
#include "about_dialog.h"

#include <QCoreApplication>

#include "message_box.h"

namespace vexo_dlg {

namespace {

DialogTemplate aboutTemplate(int versionTextWidth) {
  DialogTemplate t;
  t.id = 100;
  t.caption = "";  // set from the program's name in the constructor
  t.context = "AboutDialog";
  t.width = 235;
  t.height = 55;
  t.controls = {
      {kNoId, ControlKind::Icon, "128", kStyleNone, 11, 17, 20, 20},
      {kNoId, ControlKind::Label, "4.91.0.0", kStyleNoPrefix, 40, 10, versionTextWidth, 8},
      // The legal line: a fixed year, not the current date.
      {kNoId, ControlKind::Label, "Copyright (C) 2026 Norvane", kStyleNoPrefix, 40, 25,
       versionTextWidth, 8},
      {IDOK, ControlKind::DefaultPushButton, QT_TRANSLATE_NOOP("AboutDialog", "OK"), kStyleNone,
       178, 7, 50, 14},
  };
  return t;
}

}  // namespace

CAboutDlg::CAboutDlg(int versionTextWidth, QWidget *parent)
    : Dialog(aboutTemplate(versionTextWidth), parent) {
  setWindowTitle(QCoreApplication::translate("AboutDialog", "About %1").arg(programName()));
}

bool CAboutDlg::OnInitDialog() {
  return Dialog::OnInitDialog();
}

}  // namespace vexo_dlg
