// user_feedback.cpp - beep and wait cursor.
#include "user_feedback.h"

#include <QApplication>
#include <QTimer>

namespace vexo_dlg {

namespace {

// GUI thread only.
BeepHook &beepHookSlot() {
  static BeepHook hook;
  return hook;
}

bool g_waitCursorShown = false;  // GUI thread only

}  // namespace

void beep(int frequencyHz, int durationMs) {
  if (beepHookSlot()) {
    beepHookSlot()(frequencyHz, durationMs);
    return;
  }
  QApplication::beep();
}

BeepHook setBeepHook(BeepHook hook) {
  BeepHook previous = std::move(beepHookSlot());
  beepHookSlot() = std::move(hook);
  return previous;
}

void showWaitCursorUntilIdle() {
  if (g_waitCursorShown) return;
  g_waitCursorShown = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A zero timer fires once the GUI thread returns to its event loop.
  QTimer::singleShot(0, qApp, [] {
    g_waitCursorShown = false;
    QApplication::restoreOverrideCursor();
  });
}

bool waitCursorShown() {
  return g_waitCursorShown;
}

}  // namespace vexo_dlg
