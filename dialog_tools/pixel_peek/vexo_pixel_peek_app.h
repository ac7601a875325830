// vexo_pixel_peek_app.h - CVexoPixelPeekApp, the application object of
// VexoPixelPeek: starts the automation server or refreshes its activation
// file, then runs the pixel peek dialog for the program's whole life.
#pragma once

#include <memory>

#include "dialog_application.h"

class CVexoPixelPeekDlg;
class PixelPeekAutomationServer;

class CVexoPixelPeekApp : public vexo_dlg::DialogApplication {
  Q_OBJECT

 public:
  CVexoPixelPeekApp(int &argc, char **argv);
  ~CVexoPixelPeekApp() override;

  // True when the command line held the Embedding or Automation switch.
  bool startedByClient() const { return startedByClient_; }
  // The automation server of a program started by a client, or null.
  PixelPeekAutomationServer *automationServer() const { return server_.get(); }
  // The dialog while it runs, or null.
  CVexoPixelPeekDlg *dialog() const { return dialog_; }

 protected:
  // Started by a client: owns the bus name and serves the class factory; no
  // session bus ends the program with a message. Started by the user: writes
  // the service activation file (silently, also without a bus). Then runs the
  // dialog modally and returns false, so that the program ends with it.
  bool InitInstance() override;

 private:
  // The last automation object was released: a program started by a client
  // ends, once no box is open over its dialog.
  void onAllObjectsReleased();

  bool startedByClient_ = false;
  std::unique_ptr<PixelPeekAutomationServer> server_;
  CVexoPixelPeekDlg *dialog_ = nullptr;
};
