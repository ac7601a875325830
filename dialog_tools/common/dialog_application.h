// dialog_application.h - the application object of a dialog program and its
// quit message.
//
// A program derives from DialogApplication, overrides InitInstance (which
// typically runs the main dialog with DoModal and returns false) and calls
// run() from main(). run() returns the exit code: the one given to
// PostQuitMessage, or 0.
#pragma once

#include <QApplication>

namespace vexo_dlg {

class Dialog;

class DialogApplication : public QApplication {
  Q_OBJECT

 public:
  DialogApplication(int &argc, char **argv);
  ~DialogApplication() override;

  // Runs InitInstance; when it returns true, runs the event loop until a
  // quit message. Returns the program's exit code.
  int run();

  // The program's main window (the main dialog while it runs), or null.
  Dialog *mainWindow() const { return mainWindow_; }
  void setMainWindow(Dialog *dialog) { mainWindow_ = dialog; }

 protected:
  // False ends the program once InitInstance returns.
  virtual bool InitInstance() = 0;

 private:
  Dialog *mainWindow_ = nullptr;
};

// Asks the program to end with `exitCode`. Takes effect when the caller
// returns to the event loop: every running modal dialog ends with -1 (and is
// destroyed by its DoModal), and the application's own loop ends. Until
// clearQuitMessage(), DoModal ends at once. GUI thread only.
void PostQuitMessage(int exitCode);
bool quitMessagePosted();
int quitExitCode();
// Forgets a posted quit message (tests that run several dialogs).
void clearQuitMessage();

}  // namespace vexo_dlg
