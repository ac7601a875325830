// automation_server.h - VexoPixelPeek's automation server on the D-Bus session
// bus: the class factory that creates proxy objects for clients, and the
// bookkeeping of the proxies that keep a client-started program alive.
//
// Everything runs on the GUI thread; calls from clients arrive through the
// connection's event handling on that thread.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <vector>

class AutomationTarget;
class CVexoPixelPeekDlgAutoProxy;
class QDBusServiceWatcher;

class PixelPeekAutomationServer : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "VexoPixelPeek.ClassFactory")
  Q_PROPERTY(QString ClassId READ classId)

 public:
  explicit PixelPeekAutomationServer(const QDBusConnection &connection, QObject *parent = nullptr);
  // Unregisters every proxy without signalling (the program is ending).
  ~PixelPeekAutomationServer() override;

  // Registers the class factory as running: exports it and owns the bus name
  // VexoPixelPeek.Application. False with a line in *error when the object or
  // the name cannot be had (the name may belong to another instance).
  bool registerClassFactory(QString *error);

  // The dialog that new proxies are linked to (the application's main window).
  void setMainWindow(AutomationTarget *dialog) { mainWindow_ = dialog; }

  int objectCount() const { return static_cast<int>(proxies_.size()); }
  QString classId() const;

  // Called by a proxy whose dialog is going away: no proxy refers to it after.
  void forgetDialog(AutomationTarget *dialog);

 public slots:
  // D-Bus: creates a proxy for the calling client and returns its path. The
  // first object served gives the bus name up, so that the next client's
  // object is served by a program instance of its own.
  Q_SCRIPTABLE QDBusObjectPath CreateInstance();
  // D-Bus: the calling client gives back a proxy it created.
  Q_SCRIPTABLE void Release(const QDBusObjectPath &object);

 signals:
  void objectCreated();
  // The last proxy was released (by its client or by the client leaving the
  // bus).
  void allObjectsReleased();

 private:
  void releaseProxy(CVexoPixelPeekDlgAutoProxy *proxy);
  void releaseProxiesOf(const QString &owner);
  CVexoPixelPeekDlgAutoProxy *findProxy(const QString &path) const;

  QDBusConnection connection_;
  QDBusServiceWatcher *clientWatcher_;  // reports clients that leave the bus
  AutomationTarget *mainWindow_ = nullptr;
  std::vector<CVexoPixelPeekDlgAutoProxy *> proxies_;  // Qt children of this server
  bool ownsBusName_ = false;
  int nextProxyNumber_ = 1;
};
