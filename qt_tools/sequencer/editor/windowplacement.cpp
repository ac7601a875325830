// windowplacement.cpp - first-start size and standard shortcuts.
#include "windowplacement.h"

#include <QAction>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QScreen>

#include "sequencerworkspace.h"

namespace {

// The properties dock as the form makes it, a little wider for longer
// (translated) names.
constexpr int kPropertiesWidth = 200;
// The camera image: wide enough that a 4:3 picture is worth looking at.
constexpr int kImageWidth = 500;
// Tool bar, menu bar and status bar, roughly.
constexpr int kChromeHeight = 120;

int workspaceWidthForThreeBoxes() {
  return 2 * SequencerWorkspace::kLeftMargin + 3 * SequencerWorkspace::kBoxWidth +
         2 * SequencerWorkspace::kHorizontalGap + SequencerWorkspace::kScrollBarAllowance;
}

}  // namespace

QSize firstStartSize(const QRect &available) {
  const int wanted = kPropertiesWidth + workspaceWidthForThreeBoxes() + kImageWidth;
  // The image's height follows from its width; leave the screen some air.
  const int wantedHeight = kChromeHeight + kImageWidth * 3 / 4 + 300;
  return QSize(qMin(wanted, available.width() * 95 / 100),
               qMin(wantedHeight, available.height() * 90 / 100));
}

void placeForFirstStart(QMainWindow *window, QDockWidget *properties, QDockWidget *cameraImage) {
  QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  const QSize size = firstStartSize(available);
  window->resize(size);
  window->move(available.center() - QPoint(size.width() / 2, size.height() / 2));
  // What is left beside the three boxes goes to the image.
  const int image = qMax(cameraImage->minimumWidth(),
                         size.width() - kPropertiesWidth - workspaceWidthForThreeBoxes());
  window->resizeDocks({properties, cameraImage}, {kPropertiesWidth, image}, Qt::Horizontal);
}

void applyStandardShortcuts(QMainWindow *window) {
  // Fixed keys rather than QKeySequence::StandardKey: some platform
  // themes have no key for Quit.
  const struct {
    const char *action;
    int key;
  } shortcuts[] = {{"action_new", Qt::CTRL | Qt::Key_N},
                   {"action_load", Qt::CTRL | Qt::Key_O},
                   {"action_save", Qt::CTRL | Qt::Key_S},
                   {"action_exitapp", Qt::CTRL | Qt::Key_Q},
                   // The tool bar's commands, which no menu holds: keys of
                   // their own, so that the keyboard reaches every command.
                   {"action_run", Qt::Key_F5},
                   {"action_capture", Qt::Key_F6},
                   {"actionAction_SingleForceTrigger", Qt::Key_F7},
                   {"action_addsequence", Qt::CTRL | Qt::SHIFT | Qt::Key_A},
                   {"action_deleteset", Qt::CTRL | Qt::SHIFT | Qt::Key_D},
                   {"action_opencamera", Qt::CTRL | Qt::SHIFT | Qt::Key_C}};
  for (const auto &entry : shortcuts) {
    if (auto *action = window->findChild<QAction *>(QLatin1String(entry.action)))
      action->setShortcut(QKeySequence(entry.key));
  }
}
