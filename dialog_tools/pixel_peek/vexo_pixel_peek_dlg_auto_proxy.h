// vexo_pixel_peek_dlg_auto_proxy.h - the object an automation client receives:
// a D-Bus object linked to the pixel peek dialog, whose dispatch interface has
// no members. It exists only to keep the program alive for its client.
#pragma once

#include <QDBusVirtualObject>
#include <QString>

class AutomationTarget;
class PixelPeekAutomationServer;

class CVexoPixelPeekDlgAutoProxy : public QDBusVirtualObject {
  Q_OBJECT

 public:
  // Links the proxy to `dialog` (may be null) and makes it the dialog's
  // automation proxy. `owner` is the unique bus name of the client.
  CVexoPixelPeekDlgAutoProxy(const QString &path, const QString &owner, AutomationTarget *dialog,
                             PixelPeekAutomationServer *server);
  // Clears the dialog's automation proxy member when it refers to this proxy.
  ~CVexoPixelPeekDlgAutoProxy() override;

  QString path() const { return path_; }
  QString owner() const { return owner_; }
  AutomationTarget *dialog() const { return dialog_; }

  // The dialog is going away: this proxy and every other proxy of the server
  // linked to it forget it, so that none refers to a destroyed dialog.
  void detachDialog();
  void forgetDialog() { dialog_ = nullptr; }

  // The empty dispatch interface, for introspection.
  QString introspect(const QString &path) const override;
  // Refuses every method call with VexoPixelPeek.Error.UnknownName;
  // introspection is left to the bus library, which asks introspect().
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

 private:
  QString path_;
  QString owner_;
  AutomationTarget *dialog_;
  PixelPeekAutomationServer *server_;
};
