// sequencerscreenshot.cpp - starts the main window on the first simulated
// camera, builds a three-set sequence (exposure and gain on) whose last set
// leads back to set 0, runs it, and once the middle box is marked as the
// active set saves what the X server shows of the window as a PNG file, for
// the README (taken on a population of the 20 MP camera alone, the
// [camera.20mp] section of bench/sensor_scale/sensor_scale.ini):
//
//   ninja vexo_sequencer_screenshot vexo_api_64
//   VEXO_SIM_CONFIG=<file with that section> (one line with the next)
//   xvfb-run -s "-screen 0 1480x820x24" bin/vexo_sequencer_screenshot <source>/docs/screenshots
//
// With a second argument `hdr` it takes sequencer_previews.png instead: the
// three sets differ only in exposure (1, 6 and 40 ms, a short, a middle and a
// long exposure as for HDR), and each box's preview shows its set's image.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "mainwindow.h"
#include "programdriver.h"
#include "qtogglebutton.h"
#include "recordingcontroller.h"
#include "sequencerfeatures.h"
#include "sequencerproperty.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "setpreviewcontroller.h"
#include "styles.h"

int main(int argc, char *argv[]) {
  const bool hdr = argc == 3 && QByteArray(argv[2]) == "hdr";
  if (argc != 2 && !hdr) {
    std::fprintf(stderr, "usage: %s <output directory> [hdr]\n", argv[0]);
    return 2;
  }
  PrivateProgramState state;
  QApplication application(argc, argv);
  if (!loadDefaultCameraLibrary()) return 1;

  acceptCameraDialog(50);
  MainWindow window;
  new RecordingController(&window);  // as the program has them
  new SetPreviewController(&window);
  window.resize(1440, 780);  // three 250 px boxes with previews beside the image
  window.move(20, 20);
  window.show();
  waitMs(300);
  for (QToggleButton *button : window.findChildren<QToggleButton *>())
    if (button->id() == SequencerFeatureId::Exposure ||
        (!hdr && button->id() == SequencerFeatureId::Gain))
      button->setChecked(true);
  for (int i = 0; i < 3; ++i) window.findChild<QAction *>("action_addsequence")->trigger();
  // A new set leads to the next number; the last one is pointed back to
  // set 0 by hand, as the README's walk-through tells, to close the ring.
  SequencerWorkspace *workspace =
      window.findChild<SequencerWorkspaceView *>("gv_main")->workspace();
  SequencerSet *last = workspace->sets().last();
  // The path editor's lists sit in the box's form; the next-set list is the
  // one that starts with "0" (the trigger-source list starts with "Off").
  for (QComboBox *list : last->findChildren<QComboBox *>())
    if (list->itemText(0) == QLatin1String("0")) list->setCurrentIndex(0);
  if (hdr) {
    const double exposures[] = {1.0, 6.0, 40.0};
    for (int i = 0; i < 3; ++i)
      for (SequencerProperty *property : workspace->sets().at(i)->properties())
        if (property->featureId() == SequencerFeatureId::Exposure)
          if (auto *box = qobject_cast<QDoubleSpinBox *>(property->rows().value(0).second))
            box->setValue(exposures[i]);
  }
  window.findChild<QAction *>("action_run")->setChecked(true);
  // Run for a while, then catch a moment with a marked box and a picture.
  waitMs(2500);
  // A moment when the middle box is the active one.
  auto marked = [&] { return workspace->sets().at(1)->titleHighlighted(); };
  for (int i = 0; i < 200 && !marked(); ++i) waitMs(20);
  const QRect frame = window.frameGeometry();
  const QPixmap picture =
      window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  window.findChild<QAction *>("action_run")->setChecked(false);
  const QString path = QDir(QString::fromLocal8Bit(argv[1]))
                           .filePath(hdr ? "sequencer_previews.png" : "sequencer.png");
  if (picture.isNull() || !picture.save(path, "PNG")) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    return 1;
  }
  std::printf("%s\n", qPrintable(path));
  return 0;
}
