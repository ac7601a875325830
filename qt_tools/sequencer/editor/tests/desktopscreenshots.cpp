// desktopscreenshots.cpp - the README's pictures of a first start: the main
// window on a fresh settings store, sized for the screen, with three set
// boxes (exposure and gain on) running beside the camera image. The language
// follows the system locale as in the program. Saves what the X server shows
// of the whole screen, or with --menu of the window with its File menu open:
//
//   ninja vexo_desktop_screenshots vexo_api_64 vexo_translation_catalogues
//   xvfb-run -s "-screen 0 1600x1000x24" bin/vexo_desktop_screenshots first_start.png
//   LC_ALL=de_DE.UTF-8 xvfb-run -s "-screen 0 1600x1000x24" bin/vexo_desktop_screenshots
//     --menu sequencer_de.png   (one line)
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include "mainwindow.h"
#include "programdriver.h"
#include "qtogglebutton.h"
#include "sequencerfeatures.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "translationloader.h"

int main(int argc, char *argv[]) {
  const bool withMenu = argc == 3 && std::strcmp(argv[1], "--menu") == 0;
  if (argc != 2 && !withMenu) {
    std::fprintf(stderr, "usage: %s [--menu] <output PNG>\n", argv[0]);
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[argc - 1]);
  PrivateProgramState state;  // no stored geometry: a first start
  QApplication application(argc, argv);
  vexo::installTranslations(QStringLiteral("vexo_sequencer"));
  if (!loadDefaultCameraLibrary()) return 1;

  acceptCameraDialog(50);
  MainWindow window;
  window.show();
  waitMs(300);
  for (QToggleButton *button : window.findChildren<QToggleButton *>())
    if (button->id() == SequencerFeatureId::Exposure || button->id() == SequencerFeatureId::Gain)
      button->setChecked(true);
  for (int i = 0; i < 3; ++i) window.findChild<QAction *>("action_addsequence")->trigger();
  // The last set is pointed back to set 0, as the README's walk-through
  // tells: a path that leaves the sequence would stop Start with a question.
  // The next-set list is the one that starts with "0".
  SequencerSet *last =
      window.findChild<SequencerWorkspaceView *>("gv_main")->workspace()->sets().last();
  for (QComboBox *list : last->findChildren<QComboBox *>())
    if (list->itemText(0) == QLatin1String("0")) list->setCurrentIndex(0);
  window.findChild<QAction *>("action_run")->setChecked(true);
  waitMs(2500);
  if (withMenu) {
    auto *file = window.findChild<QMenu *>("m_file");
    window.menuBar()->setActiveAction(file->menuAction());
    waitMs(300);
  }
  // The first start on the whole screen; the menu picture of the window only.
  const QRect frame = withMenu ? window.frameGeometry() : window.screen()->geometry();
  const QPixmap picture =
      window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  window.findChild<QAction *>("action_run")->setChecked(false);
  if (picture.isNull() || !picture.save(path, "PNG")) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    return 1;
  }
  std::printf("%s (window %dx%d on a %dx%d screen)\n", qPrintable(path), window.width(),
              window.height(), window.screen()->size().width(), window.screen()->size().height());
  return 0;
}
