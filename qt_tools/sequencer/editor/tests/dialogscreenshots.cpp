// dialogscreenshots.cpp - shows the acquisition and image size dialogs on
// the first built-in simulated camera and saves what the X server shows of
// each window as a PNG file, for the README:
//
//   ninja vexo_dialog_screenshots vexo_api_64
//   xvfb-run -s "-screen 0 800x600x24" bin/vexo_dialog_screenshots <source>/docs/screenshots
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>

#include "acquisitiondialog.h"
#include "imagesizedialog.h"
#include "programdriver.h"
#include "vexo_api_loader.h"
#include "vexocamera.h"

namespace {

bool shoot(QDialog *dialog, const QString &path) {
  dialog->move(40, 40);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  waitMs(800);
  const QRect frame = dialog->frameGeometry();
  const QPixmap picture =
      dialog->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  dialog->hide();
  return !picture.isNull() && picture.save(path, "PNG");
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexo_dialog_screenshots DIRECTORY\n");
    return 2;
  }
  const QDir directory(QString::fromLocal8Bit(argv[1]));
  // A world of its own, so that no other program's cameras are in the way.
  QTemporaryDir state;
  qputenv("VEXO_SIM_STATE", state.path().toLocal8Bit());
  vexo::loadCameraLibraryOrExit();

  auto camera = QSharedPointer<VexoCamera>::create(1);
  camera->enableLiveVideo(true);
  AcquisitionDialog acquisition(camera, nullptr);
  acquisition.setGroupsEnabled(true, true, true);
  ImageSizeDialog imageSize(camera, nullptr);
  imageSize.setControlsEnabled(true);
  const bool ok = shoot(&acquisition, directory.filePath("acquisition_dialog.png")) &&
                  shoot(&imageSize, directory.filePath("image_size_dialog.png"));
  camera->enableLiveVideo(false);
  if (!ok) std::fprintf(stderr, "vexo_dialog_screenshots: could not save the pictures\n");
  return ok ? 0 : 1;
}
