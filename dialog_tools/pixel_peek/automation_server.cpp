// automation_server.cpp - the class factory and the proxies' lifetime.
#include "automation_server.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <algorithm>

#include "automation_ids.h"
#include "automation_target.h"
#include "vexo_pixel_peek_dlg_auto_proxy.h"

using pixel_peek::kAutomationBusName;

// The watcher starts with no services; CreateInstance adds each client's bus name, and its
// unregistration goes to releaseProxiesOf.
PixelPeekAutomationServer::PixelPeekAutomationServer(const QDBusConnection &connection,
                                                     QObject *parent)
    : QObject(parent),
      connection_(connection),
      clientWatcher_(new QDBusServiceWatcher(QString(), connection_,
                                             QDBusServiceWatcher::WatchForUnregistration, this)) {
  connect(clientWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
          &PixelPeekAutomationServer::releaseProxiesOf);
}

// Proxies are deleted directly instead of through releaseProxy, so no dialog gets relinked, no
// watch is removed and allObjectsReleased is not emitted.
PixelPeekAutomationServer::~PixelPeekAutomationServer() {
  for (CVexoPixelPeekDlgAutoProxy *proxy : proxies_) {
    connection_.unregisterObject(proxy->path());
    delete proxy;
  }
  proxies_.clear();
  if (ownsBusName_) connection_.unregisterService(QLatin1String(kAutomationBusName));
  connection_.unregisterObject(QLatin1String(pixel_peek::kClassFactoryPath));
}

// The object is exported before the name is owned, so a client reaching the name finds the
// factory; an export left behind by a failed name request is unregistered by the destructor.
bool PixelPeekAutomationServer::registerClassFactory(QString *error) {
  if (!connection_.isConnected()) {
    *error = QStringLiteral("The D-Bus session bus is not available.");
    return false;
  }
  if (!connection_.registerObject(
          QLatin1String(pixel_peek::kClassFactoryPath), this,
          QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties)) {
    *error = QStringLiteral("Cannot export the class factory: %1")
                 .arg(connection_.lastError().message());
    return false;
  }
  if (!connection_.registerService(QLatin1String(kAutomationBusName))) {
    *error = QStringLiteral("Cannot own the bus name %1: %2")
                 .arg(QLatin1String(kAutomationBusName), connection_.lastError().message());
    return false;
  }
  // This flag decides whether CreateInstance and the destructor give the name up.
  ownsBusName_ = true;
  return true;
}

QString PixelPeekAutomationServer::classId() const {
  return QLatin1String(pixel_peek::kClassId);
}

QDBusObjectPath PixelPeekAutomationServer::CreateInstance() {
  // An in-process call has no message and gives an empty owner: its proxy is never watched and is
  // released only by an in-process Release or the destructor.
  const QString owner = calledFromDBus() ? message().service() : QString();
  // The counter advances before registration, so numbers are never reused, even after a failure;
  // the first proxy is "/Objects/1".
  const QString path =
      QLatin1String(pixel_peek::kProxyPathPrefix) + QString::number(nextProxyNumber_++);
  // A null mainWindow_, e.g. after forgetDialog, yields a proxy with no dialog.
  auto *proxy = new CVexoPixelPeekDlgAutoProxy(path, owner, mainWindow_, this);
  if (!connection_.registerVirtualObject(path, proxy)) {
    delete proxy;
    if (calledFromDBus())
      sendErrorReply(QLatin1String(pixel_peek::kClassNotAvailableError),
                     QStringLiteral("Cannot export the automation object."));
    return QDBusObjectPath();
  }
  proxies_.push_back(proxy);

  if (!owner.isEmpty()) {
    clientWatcher_->addWatchedService(owner);
    // A client that left before the watcher was set up is not reported.
    if (!connection_.interface()->isServiceRegistered(owner).value())
      QTimer::singleShot(0, this, [this, owner] { releaseProxiesOf(owner); });
  }
  // Single use: a later client gets an instance of its own.
  if (ownsBusName_) {
    connection_.unregisterService(QLatin1String(kAutomationBusName));
    ownsBusName_ = false;
  }
  // Emitted only after a successful registration.
  emit objectCreated();
  return QDBusObjectPath(path);
}

void PixelPeekAutomationServer::Release(const QDBusObjectPath &object) {
  CVexoPixelPeekDlgAutoProxy *proxy = findProxy(object.path());
  const QString caller = calledFromDBus() ? message().service() : QString();
  // A D-Bus caller may release only proxies it owns; an in-process caller may release any.
  if (!proxy || (calledFromDBus() && proxy->owner() != caller)) {
    if (calledFromDBus())
      sendErrorReply(QLatin1String(pixel_peek::kUnknownObjectError),
                     QStringLiteral("No object %1 of this client.").arg(object.path()));
    return;
  }
  releaseProxy(proxy);
}

void PixelPeekAutomationServer::forgetDialog(AutomationTarget *dialog) {
  if (!dialog) return;
  for (CVexoPixelPeekDlgAutoProxy *proxy : proxies_)
    if (proxy->dialog() == dialog) proxy->forgetDialog();
  // Later CreateInstance calls then link their proxies to no dialog.
  if (mainWindow_ == dialog) mainWindow_ = nullptr;
}

void PixelPeekAutomationServer::releaseProxy(CVexoPixelPeekDlgAutoProxy *proxy) {
  // The pointer leaves the vector before it is deleted, so the vector never holds a dangling
  // proxy.
  proxies_.erase(std::remove(proxies_.begin(), proxies_.end(), proxy), proxies_.end());
  connection_.unregisterObject(proxy->path());
  AutomationTarget *dialog = proxy->dialog();
  const QString owner = proxy->owner();
  delete proxy;  // clears the dialog's member when it referred to this proxy
  // The dialog keeps referring to a proxy while any other proxy is linked to it.
  if (dialog && !dialog->automationProxy()) {
    // Searching from the back makes the most recently created remaining proxy of that dialog its
    // new reference.
    for (auto it = proxies_.rbegin(); it != proxies_.rend(); ++it) {
      if ((*it)->dialog() == dialog) {
        dialog->setAutomationProxy(*it);
        break;
      }
    }
  }
  // The watch stays while the owner still holds another proxy, so only the client's last release
  // stops watching it.
  if (!owner.isEmpty() && std::none_of(proxies_.begin(), proxies_.end(),
                                       [&](auto *other) { return other->owner() == owner; }))
    clientWatcher_->removeWatchedService(owner);
  // Emitted after a Release or a client leaving the bus, never from the destructor.
  if (proxies_.empty()) emit allObjectsReleased();
}

void PixelPeekAutomationServer::releaseProxiesOf(const QString &owner) {
  // The matches are collected first because releaseProxy erases from proxies_, which would break a
  // loop over it.
  std::vector<CVexoPixelPeekDlgAutoProxy *> ofOwner;
  for (CVexoPixelPeekDlgAutoProxy *proxy : proxies_)
    if (proxy->owner() == owner) ofOwner.push_back(proxy);
  for (CVexoPixelPeekDlgAutoProxy *proxy : ofOwner) releaseProxy(proxy);
}

CVexoPixelPeekDlgAutoProxy *PixelPeekAutomationServer::findProxy(const QString &path) const {
  for (CVexoPixelPeekDlgAutoProxy *proxy : proxies_)
    if (proxy->path() == path) return proxy;
  return nullptr;
}
