// camera_scan_app.h - CVexoMultipleCameraScanApp, the application object of
// VexoMultipleCameraScan: it runs the main dialog modally, and the program
// ends with it.
#pragma once

#include "dialog_application.h"

class CVexoMultipleCameraScanApp : public vexo_dlg::DialogApplication {
  Q_OBJECT

 public:
  // Gives the program its version (4.91.0.0) and company (Norvane).
  CVexoMultipleCameraScanApp(int &argc, char **argv);

 protected:
  bool InitInstance() override;
};
