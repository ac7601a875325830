// vexo_pixel_peek_dlg_auto_proxy.cpp - the automation proxy object.
#include "vexo_pixel_peek_dlg_auto_proxy.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "automation_ids.h"
#include "automation_server.h"
#include "automation_target.h"

// The proxy's QObject parent is the server, so Qt deletes any proxy still alive along with the
// server.
CVexoPixelPeekDlgAutoProxy::CVexoPixelPeekDlgAutoProxy(const QString &path, const QString &owner,
                                                       AutomationTarget *dialog,
                                                       PixelPeekAutomationServer *server)
    : QDBusVirtualObject(server), path_(path), owner_(owner), dialog_(dialog), server_(server) {
  // The newest proxy replaces whatever proxy the dialog held before.
  if (dialog_) dialog_->setAutomationProxy(this);
}

CVexoPixelPeekDlgAutoProxy::~CVexoPixelPeekDlgAutoProxy() {
  // A proxy that has since replaced this one in the dialog stays registered there.
  if (dialog_ && dialog_->automationProxy() == this) dialog_->setAutomationProxy(nullptr);
}

void CVexoPixelPeekDlgAutoProxy::detachDialog() {
  // The server is told first, while the dialog pointer is still set; with no server, only this
  // proxy's own link is cleared.
  if (server_) server_->forgetDialog(dialog_);
  dialog_ = nullptr;
}

QString CVexoPixelPeekDlgAutoProxy::introspect(const QString &) const {
  return QStringLiteral(
             "  <interface name=\"%1\">\n"
             "    <annotation name=\"VexoPixelPeek.InterfaceId\" value=\"%2\"/>\n"
             "  </interface>\n")
      .arg(QLatin1String(pixel_peek::kDispatchInterface),
           QLatin1String(pixel_peek::kDispatchInterfaceId));
}

bool CVexoPixelPeekDlgAutoProxy::handleMessage(const QDBusMessage &message,
                                               const QDBusConnection &connection) {
  // Signals, replies and errors are not handled here.
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable")) return false;
  // Every other method call, on any interface, gets the unknown-name error naming the member it
  // asked for; returning true tells the bus library the message was handled.
  connection.send(message.createErrorReply(
      QLatin1String(pixel_peek::kUnknownNameError),
      QStringLiteral("The VexoPixelPeek.Application object has no method or property named '%1'.")
          .arg(message.member())));
  return true;
}
