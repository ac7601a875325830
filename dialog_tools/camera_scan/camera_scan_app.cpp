// camera_scan_app.cpp - runs the camera scan dialog for the program's life.
#include "camera_scan_app.h"

#include "camera_scan_dialog.h"

CVexoMultipleCameraScanApp::CVexoMultipleCameraScanApp(int &argc, char **argv)
    : DialogApplication(argc, argv) {
  setApplicationVersion(QStringLiteral("4.91.0.0"));
  setOrganizationName(QStringLiteral("Norvane"));
}

bool CVexoMultipleCameraScanApp::InitInstance() {
  CVexoMultipleCameraScanDlg dialog;
  setMainWindow(&dialog);
  dialog.DoModal();
  setMainWindow(nullptr);
  // The dialog has ended: no event loop of the application's own.
  return false;
}
