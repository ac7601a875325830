// main.cpp - VexoSequencer: the application identity under which the
// settings are stored, the one main window and the event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <memory>

#include "mainwindow.h"
#include "recordingcontroller.h"
#include "setpreviewcontroller.h"
#include "translationloader.h"
#include "vexo_api.h"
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
      // A device id is a whole number within the library's device-id bits;
      // anything else ends the program before a window opens.
      const QString text = options.value(startCamera);
      bool ok = false;
      const qint64 deviceId = text.toLongLong(&ok);  // C notation whatever the locale
      if (!ok || deviceId < 1 || deviceId > VEXO_OPEN_DEVICE_ID_MASK) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QCoreApplication::translate(
                                    "main",
                                    "VexoSequencer: --camera: \"%1\" is not a device id "
                                    "(a whole number from 1 to %2).")
                                    .arg(text)
                                    .arg(VEXO_OPEN_DEVICE_ID_MASK)));
        return 2;
      }
      VexoCameraDialog::setStartCamera(deviceId);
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
