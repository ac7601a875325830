// vexo_pixel_peek_app.cpp - program start as a user's tool or as an
// automation server.
#include "vexo_pixel_peek_app.h"

#include <QDBusConnection>
#include <QTimer>
#include <cstdio>

#include "automation_server.h"
#include "automation_switches.h"
#include "message_box.h"
#include "pixel_peek_ids.h"
#include "resources.h"
#include "service_activation_file.h"
#include "vexo_pixel_peek_dlg.h"

namespace {

// How often an end that waits for an open box looks again.
constexpr int kEndRetryMs = 200;

}  // namespace

CVexoPixelPeekApp::CVexoPixelPeekApp(int &argc, char **argv) : DialogApplication(argc, argv) {}

CVexoPixelPeekApp::~CVexoPixelPeekApp() = default;

bool CVexoPixelPeekApp::InitInstance() {
  const pixel_peek::AutomationStart start = pixel_peek::parseAutomationSwitches(arguments());
  startedByClient_ = start.startedByClient;
  if (startedByClient_) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      const QString text = vexo_dlg::loadString(pixel_peek::IDP_OLE_INIT_FAILED);
      std::fprintf(stderr, "%s\n", qPrintable(text));
      vexo_dlg::messageBox(text, vexo_dlg::MessageIcon::Warning);
      vexo_dlg::PostQuitMessage(1);
      return false;
    }
    server_ = std::make_unique<PixelPeekAutomationServer>(bus);
    QString error;
    server_->registerClassFactory(&error);  // not reported: the dialog runs all the same
    connect(server_.get(), &PixelPeekAutomationServer::allObjectsReleased, this,
            &CVexoPixelPeekApp::onAllObjectsReleased);
  } else {
    QString error;
    pixel_peek::writeServiceActivationFile(applicationFilePath(), &error);  // not reported
  }

  CVexoPixelPeekDlg dialog;
  dialog_ = &dialog;
  setMainWindow(&dialog);
  if (server_) server_->setMainWindow(&dialog);
  dialog.DoModal();
  if (server_) server_->setMainWindow(nullptr);
  setMainWindow(nullptr);
  dialog_ = nullptr;
  // The dialog has ended: no event loop of the application's own.
  return false;
}

void CVexoPixelPeekApp::onAllObjectsReleased() {
  if (!startedByClient_ || !dialog_ || !server_ || server_->objectCount() > 0) return;
  // A box open over the dialog keeps it until the box is closed.
  QWidget *modal = QApplication::activeModalWidget();
  if (modal && modal != dialog_) {
    QTimer::singleShot(kEndRetryMs, this, &CVexoPixelPeekApp::onAllObjectsReleased);
    return;
  }
  dialog_->EndForLastClient();
}
