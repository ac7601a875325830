// camera_scan_app.h - CVexoMultipleCameraScanApp, the application object of
// VexoMultipleCameraScan: it runs the main dialog modally, and the program
// ends with it.
#pragma once

#include "dialog_application.h"

class CVexoMultipleCameraScanApp : public vexo_dlg::DialogApplication {
  Q_OBJECT

 public:
  using DialogApplication::DialogApplication;

 protected:
  bool InitInstance() override;
};
