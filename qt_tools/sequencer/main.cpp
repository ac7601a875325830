// main.cpp - VexoSequencer: the application identity under which the
// settings are stored, the one main window and the event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <memory>

#include "mainwindow.h"
#include "recordingcontroller.h"
#include "setpreviewcontroller.h"
#include "translationloader.h"
#include "vexo_api_loader.h"
#include "vexocameradialog.h"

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
    vexo::installTranslations(QStringLiteral("vexo_sequencer"));
    QCommandLineParser options;
    options.setApplicationDescription(
        QCoreApplication::translate("main", "Edits and runs the sequencer sets of a camera."));
    options.addHelpOption();
    const QCommandLineOption startCamera(
        QStringLiteral("camera"),
        QCoreApplication::translate("main", "Open the camera with this device id without asking."),
        QCoreApplication::translate("main", "device id"));
    options.addOption(startCamera);
    options.process(application);
    if (options.isSet(startCamera)) {
      bool ok = false;
      const qint64 deviceId = options.value(startCamera).toLongLong(&ok);
      if (ok) VexoCameraDialog::setStartCamera(deviceId);
    }
    // The window runs the camera choice before it is shown.
    auto window = std::make_unique<MainWindow>();
    new RecordingController(window.get());  // children of the window
    new SetPreviewController(window.get());
    window->show();
    result = application.exec();
    window.reset();  // the window goes before the application object
  }
  return result;
}
