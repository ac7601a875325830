// main.cpp - entry of VexoPixelPeek: binds the camera library, then runs the
// application object.
#include "translationloader.h"
#include "vexo_api_loader.h"
#include "vexo_pixel_peek_app.h"

int main(int argc, char **argv) {
  // A missing or unusable library ends the program here with one line on
  // standard error that names the path or the missing operation.
  vexo::loadCameraLibraryOrExit();
  CVexoPixelPeekApp app(argc, argv);
  vexo::installTranslations(QStringLiteral("vexo_pixel_peek"));
  return app.run();
}
