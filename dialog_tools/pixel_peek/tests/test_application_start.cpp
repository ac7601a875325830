// test_application_start.cpp - VexoPixelPeek's application object, run in
// this process as the program runs it:
//
//   test_application_start user     no session bus, started by the user: runs
//                                   as usual and says nothing
//   test_application_start switch   no session bus, started with /Automation:
//                                   ends at once with a clear message, before
//                                   any camera is touched
//   test_application_start client   on a session bus (dbus-run-session),
//                                   started with -Embedding: an object keeps
//                                   it alive, the close box only hides the
//                                   dialog, releasing the object ends the
//                                   hidden dialog and the program
//
// Exit code 0 when the start behaved, 1 with a line on standard error when
// not, 77 when the bus situation the mode needs is not there.
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "automation_server.h"
#include "message_box.h"
#include "pixel_peek_ids.h"
#include "service_activation_file.h"
#include "vexo_api_loader.h"
#include "vexo_pixel_peek_app.h"
#include "vexo_pixel_peek_dlg.h"
#include "vexo_sim_control_loader.h"

namespace {

int fail(const char *what) {
  std::fprintf(stderr, "FAIL: %s\n", what);
  return 1;
}

// The client's start: the object is created and released through the
// factory's own methods, as a client's calls would run them.
int runClientStart(CVexoPixelPeekApp &app, vexo_sim::VexoSimControl &sim) {
  bool hiddenWithCameraOpen = false;
  bool stillRunningAfterClose = false;
  QTimer::singleShot(0, &app, [&] {
    CVexoPixelPeekDlg *dialog = app.dialog();
    PixelPeekAutomationServer *server = app.automationServer();
    if (!dialog || !server || !dialog->isVisible()) return;
    const QDBusObjectPath object = server->CreateInstance();
    if (!dialog->automationProxy()) return;
    dialog->close();  // the close box
    hiddenWithCameraOpen = !dialog->isVisible() && dialog->cameraHandle() != 0;
    QTimer::singleShot(50, &app, [&, server, dialog, object] {
      stillRunningAfterClose = app.dialog() == dialog;
      sim.traceClear();
      server->Release(object);
    });
  });
  // Ends only when the release ended the hidden dialog (ctest's time-out
  // catches a dialog that stays).
  const int exitCode = app.run();
  if (!hiddenWithCameraOpen) return fail("the close box did not just hide the dialog");
  if (!stillRunningAfterClose) return fail("closing ended the program while the object lived");
  if (exitCode != 0) return fail("the release did not end the program with exit code 0");
  bool closed = false;
  for (const std::string &line : sim.trace())
    if (line.rfind("cl_close_camera(", 0) == 0) closed = true;
  if (!closed) return fail("the camera was not given back");
  std::printf("PASS: client start, hidden by the close box, ended by the release\n");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "user";
  const bool switchStart = mode == "switch";
  const bool clientStart = mode == "client";
  QTemporaryDir home;
  QTemporaryDir runtime;
  QTemporaryDir state;
  if (!clientStart) {
    // No bus address, no X display to start one from, no bus socket at the
    // runtime directory.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  }
  setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  setenv("VEXO_SIM_STATE", state.path().toLocal8Bit().constData(), 1);

  const std::string library = vexo::defaultCameraLibraryPath();
  std::string error;
  if (!vexo::loadCameraLibrary(library, &error)) return fail(error.c_str());
  vexo_sim::VexoSimControl sim(library);
  if (!sim.valid()) return fail("the camera library is not the simulator");
  sim.traceClear();

  int programArgc = switchStart || clientStart ? 2 : 1;
  char program[] = "VexoPixelPeek";
  char automation[] = "/Automation";
  char embedding[] = "-Embedding";
  char *programArgv[] = {program, clientStart ? embedding : automation, nullptr};
  CVexoPixelPeekApp app(programArgc, programArgv);
  if (QDBusConnection::sessionBus().isConnected() != clientStart) {
    std::fprintf(stderr, clientStart ? "SKIP: no session bus; run under dbus-run-session\n"
                                     : "SKIP: a session bus is reachable\n");
    return 77;
  }
  if (clientStart) return runClientStart(app, sim);
  QStringList boxes;
  vexo_dlg::setMessageBoxHook([&](const vexo_dlg::MessageBoxRequest &request) {
    boxes << request.text;
    return vexo_dlg::IDOK;
  });
  // The user's start: once the dialog runs, leave it with Exit.
  bool cameraWasOpen = false;
  QTimer::singleShot(0, &app, [&] {
    if (CVexoPixelPeekDlg *dialog = app.dialog()) {
      cameraWasOpen = dialog->cameraHandle() != 0;
      dialog->sendCommand(pixel_peek::IDC_EXIT);
    }
  });
  const int exitCode = app.run();
  const bool fileWritten = QFile::exists(pixel_peek::serviceActivationFilePath());
  const std::vector<std::string> trace = sim.trace();

  if (switchStart) {
    if (exitCode != 1) return fail("the switch start did not end with exit code 1");
    if (boxes.size() != 1 || !boxes[0].contains("D-Bus session bus"))
      return fail("the switch start did not show the automation message once");
    if (!trace.empty()) return fail("the switch start touched the camera library");
    if (fileWritten) return fail("the switch start wrote the activation file");
  } else {
    if (exitCode != 0) return fail("the user's start did not end with exit code 0");
    if (!boxes.isEmpty()) return fail("the user's start showed a message");
    if (!cameraWasOpen) return fail("the user's start did not open the camera");
    if (!fileWritten) return fail("the user's start did not write the activation file");
  }
  vexo_dlg::setMessageBoxHook({});
  std::printf("PASS: %s start without a session bus\n", switchStart ? "switch" : "user");
  return 0;
}
