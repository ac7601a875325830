// dialog_application.cpp - application object and quit message.
#include "dialog_application.h"

#include <QTimer>

#include "modal_loop_registry.h"

namespace vexo_dlg {

namespace {

// The quit state; GUI thread only.
bool g_quitPosted = false;
int g_quitExitCode = 0;
bool g_applicationLoopRunning = false;  // DialogApplication::run is in exec()

}  // namespace

DialogApplication::DialogApplication(int &argc, char **argv) : QApplication(argc, argv) {
  // The dialogs end the program themselves; closing the last window must not
  // end a loop behind their back.
  setQuitOnLastWindowClosed(false);
}

DialogApplication::~DialogApplication() = default;

int DialogApplication::run() {
  if (!InitInstance()) return quitExitCode();
  if (quitMessagePosted()) return quitExitCode();
  g_applicationLoopRunning = true;
  exec();
  g_applicationLoopRunning = false;
  return quitExitCode();
}

void PostQuitMessage(int exitCode) {
  g_quitPosted = true;
  g_quitExitCode = exitCode;
  QTimer::singleShot(0, qApp, [] {
    if (!g_quitPosted) return;  // cleared in between
    endAllModalLoops(-1);
    // Only the application's own loop; QCoreApplication::exit would also make
    // every later nested loop return at once.
    if (g_applicationLoopRunning) QCoreApplication::exit(g_quitExitCode);
  });
}

bool quitMessagePosted() {
  return g_quitPosted;
}

int quitExitCode() {
  return g_quitExitCode;
}

void clearQuitMessage() {
  g_quitPosted = false;
  g_quitExitCode = 0;
}

}  // namespace vexo_dlg
