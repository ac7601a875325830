// main.cpp - entry of VexoMultipleCameraScan: binds the camera library, then
// runs the application object.
#include "camera_scan_app.h"
#include "translationloader.h"
#include "vexo_api_loader.h"

int main(int argc, char **argv) {
  // A missing or unusable library ends the program here with one line on
  // standard error that names the path or the missing operation.
  vexo::loadCameraLibraryOrExit();
  CVexoMultipleCameraScanApp app(argc, argv);
  vexo::installTranslations(QStringLiteral("vexo_camera_scan"));
  return app.run();
}
