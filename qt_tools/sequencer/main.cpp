// main.cpp - VexoSequencer: the application identity under which the
// settings are stored, the one main window and the event loop.
#include <QApplication>
#include <memory>

#include "mainwindow.h"
#include "vexo_api_loader.h"

int main(int argc, char *argv[]) {
  // Every camera call goes through the library bound here; a missing or
  // unusable library ends the program with one line that names the path or
  // the missing operation.
  vexo::loadCameraLibraryOrExit();
  QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("norvane.example"));
  QCoreApplication::setApplicationName(QStringLiteral("Vexo Sequencer"));
  int result;
  {
    QApplication application(argc, argv);
    // The window runs the camera choice before it is shown.
    auto window = std::make_unique<MainWindow>();
    window->show();
    result = application.exec();
    window.reset();  // the window goes before the application object
  }
  return result;
}
