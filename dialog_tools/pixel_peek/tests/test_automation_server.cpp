// test_automation_server.cpp - the class factory and the proxies on a private
// session bus (run under dbus-run-session): creation links the proxy to the
// dialog, every member call is refused, release and a vanishing client end
// the proxy's life, and the bus name is given up after the first object.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "automation_ids.h"
#include "automation_server.h"
#include "automation_target.h"
#include "vexo_pixel_peek_dlg_auto_proxy.h"

namespace {

// Stands in for the dialog: records its automation proxy member.
class FakeDialog : public AutomationTarget {
 public:
  // Detaching the recorded proxy here is what destroyedDialogIsForgotten depends on: proxies that
  // end after the dialog is gone find it detached and do not reach it.
  ~FakeDialog() override {
    if (proxy_) proxy_->detachDialog();
  }
  // The server calls this to link a proxy. As the release tests show, it also calls this with null
  // once no proxy is left, since nothing else ever clears proxy_.
  void setAutomationProxy(CVexoPixelPeekDlgAutoProxy *proxy) override { proxy_ = proxy; }
  CVexoPixelPeekDlgAutoProxy *automationProxy() const override { return proxy_; }

 private:
  // Not owned. It is null until the server links a proxy, and afterwards points at whichever proxy
  // the server linked last.
  CVexoPixelPeekDlgAutoProxy *proxy_ = nullptr;
};

}  // namespace

// Each test gets a fresh dialog and a server whose class factory init registers on the session
// bus. cleanup closes the client connections the test opened, so no proxy or connection outlives
// its test.
class TestAutomationServer : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void createLinksTheProxyToTheDialog();
  void createGivesTheBusNameUp();
  void everyMemberCallIsRefused_data();
  void everyMemberCallIsRefused();
  void introspectionShowsTheEmptyDispatchInterface();
  void releaseEndsTheProxy();
  void releaseOfAnotherClientsObjectIsRefused();
  void vanishingClientReleasesItsProxies();
  void dialogStaysLinkedWhileAnyProxyLives();
  void destroyedDialogIsForgotten();
  void nameOwnedByAnotherInstanceIsReported();

 private:
  // A second connection to the bus, standing for the client process. It is
  // closed by disconnectFromBus once no QDBusConnection refers to it.
  QDBusConnection connectClient(const QString &name);
  QDBusMessage callFactory(QDBusConnection &client, const QString &method,
                           const QVariantList &arguments = {}, const QString &service = {});
  // The unique name of the test process's own session connection, which the server uses. Calls
  // made after the well-known name has been given up must be sent here.
  QString serverName() const { return QDBusConnection::sessionBus().baseService(); }

  // Both are built anew in init; cleanup destroys the server first and the dialog after it.
  std::unique_ptr<FakeDialog> dialog_;
  std::unique_ptr<PixelPeekAutomationServer> server_;
  // Names of the client connections still open. Tests that disconnect a client themselves remove
  // its name so cleanup does not close it a second time.
  QStringList clients_;
};

// Exit status 77 ends the whole run at once, before any test. Harnesses that treat that status as
// a skip report the run as skipped rather than failed.
void TestAutomationServer::initTestCase() {
  if (!QDBusConnection::sessionBus().isConnected()) {
    qWarning("SKIP: no D-Bus session bus; run under dbus-run-session");
    std::exit(77);
  }
}

// The dialog is handed to the server before the factory is registered, so every CreateInstance in
// the tests finds a dialog to link its proxy to.
void TestAutomationServer::init() {
  dialog_ = std::make_unique<FakeDialog>();
  server_ = std::make_unique<PixelPeekAutomationServer>(QDBusConnection::sessionBus());
  server_->setMainWindow(dialog_.get());
  QString error;
  QVERIFY2(server_->registerClassFactory(&error), qPrintable(error));
}

// Client connections are closed before the server is destroyed, and the dialog goes last. The list
// is emptied so the next test starts with none.
void TestAutomationServer::cleanup() {
  for (const QString &name : clients_) QDBusConnection::disconnectFromBus(name);
  clients_.clear();
  server_.reset();
  dialog_.reset();
}

// The name is recorded before connecting, so cleanup closes the connection even when a failed
// check ends the test early. That is also why the same name can be reused in the next test.
QDBusConnection TestAutomationServer::connectClient(const QString &name) {
  clients_ << name;
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

QDBusMessage TestAutomationServer::callFactory(QDBusConnection &client, const QString &method,
                                               const QVariantList &arguments,
                                               const QString &service) {
  // An empty service means the server's unique name. Only the two create tests that check the
  // well-known name pass it explicitly.
  QDBusMessage call = QDBusMessage::createMethodCall(service.isEmpty() ? serverName() : service,
                                                     pixel_peek::kClassFactoryPath,
                                                     pixel_peek::kClassFactoryInterface, method);
  call.setArguments(arguments);
  // The server answers on this thread: wait with the event loop running.
  return client.call(call, QDBus::BlockWithGui, 20000);
}

// A create sent through the well-known name is answered from the server's unique name with a path
// under the proxy prefix. The new proxy is linked to the dialog and records the calling
// connection's unique name as its owner.
void TestAutomationServer::createLinksTheProxyToTheDialog() {
  QDBusConnection client = connectClient("client");
  QSignalSpy created(server_.get(), &PixelPeekAutomationServer::objectCreated);
  const QDBusMessage reply =
      callFactory(client, "CreateInstance", {}, pixel_peek::kAutomationBusName);
  QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
  const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
  QVERIFY(path.startsWith(pixel_peek::kProxyPathPrefix));
  QCOMPARE(reply.service(), serverName());  // the instance answers from its unique name
  QCOMPARE(created.count(), 1);
  QCOMPARE(server_->objectCount(), 1);
  QVERIFY(dialog_->automationProxy());
  QCOMPARE(dialog_->automationProxy()->path(), path);
  QCOMPARE(dialog_->automationProxy()->owner(), client.baseService());
}

// The well-known name is held until the first object is created and then released. The release is
// awaited by polling for up to 30 seconds; afterwards a create sent to the unique name still
// succeeds, giving two objects.
void TestAutomationServer::createGivesTheBusNameUp() {
  QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
  QVERIFY(bus->isServiceRegistered(pixel_peek::kAutomationBusName).value());
  QDBusConnection client = connectClient("client");
  QCOMPARE(callFactory(client, "CreateInstance", {}, pixel_peek::kAutomationBusName).type(),
           QDBusMessage::ReplyMessage);
  QTRY_VERIFY_WITH_TIMEOUT(!bus->isServiceRegistered(pixel_peek::kAutomationBusName).value(),
                           30000);
  // The instance still serves its client through its unique name.
  QCOMPARE(callFactory(client, "CreateInstance").type(), QDBusMessage::ReplyMessage);
  QCOMPARE(server_->objectCount(), 2);
}

// Four ways to call a proxy: a dispatch member, no interface, the standard property reader and an
// interface the proxy does not declare. Each must meet the same refusal.
void TestAutomationServer::everyMemberCallIsRefused_data() {
  QTest::addColumn<QString>("interface");
  QTest::addColumn<QString>("member");
  QTest::newRow("dispatch member") << pixel_peek::kDispatchInterface << "Quit";
  QTest::newRow("no interface") << ""
                                << "Show";
  QTest::newRow("property read") << "org.freedesktop.DBus.Properties"
                                 << "GetAll";
  QTest::newRow("foreign interface") << "com.example.Other"
                                     << "Release";
}

void TestAutomationServer::everyMemberCallIsRefused() {
  QFETCH(QString, interface);
  QFETCH(QString, member);
  QDBusConnection client = connectClient("client");
  const QDBusMessage created = callFactory(client, "CreateInstance");
  const QString path = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
  QDBusMessage call = QDBusMessage::createMethodCall(serverName(), path, interface, member);
  // GetAll takes the interface name as its argument, so this row sends a well-formed property read
  // and the refusal cannot come from a missing argument.
  if (member == "GetAll") call << QString(pixel_peek::kDispatchInterface);
  const QDBusMessage reply = client.call(call, QDBus::BlockWithGui, 20000);
  QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
  QCOMPARE(reply.errorName(), QString(pixel_peek::kUnknownNameError));
  // The error text names the refused member, for example Quit or GetAll.
  QVERIFY(reply.errorMessage().contains(member));
  QCOMPARE(server_->objectCount(), 1);  // a refused call changes nothing
}

// Introspection, unlike member calls, is answered: the dispatch interface is listed, its id
// appears in the document, and its element declares no method or property.
void TestAutomationServer::introspectionShowsTheEmptyDispatchInterface() {
  QDBusConnection client = connectClient("client");
  const QDBusMessage created = callFactory(client, "CreateInstance");
  const QString path = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
  const QDBusMessage reply =
      client.call(QDBusMessage::createMethodCall(
                      serverName(), path, "org.freedesktop.DBus.Introspectable", "Introspect"),
                  QDBus::BlockWithGui, 20000);
  QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
  const QString xml = reply.arguments().value(0).toString();
  QVERIFY2(xml.contains(QString("<interface name=\"%1\">").arg(pixel_peek::kDispatchInterface)),
           qPrintable(xml));
  QVERIFY(xml.contains(pixel_peek::kDispatchInterfaceId));
  const int start =
      xml.indexOf(QString("<interface name=\"%1\">").arg(pixel_peek::kDispatchInterface));
  // The slice runs from the dispatch interface's opening tag to the first closing tag after it, so
  // only that interface's body is searched. The earlier check ensures the opening tag exists, so
  // start is not -1.
  const QString dispatch = xml.mid(start, xml.indexOf("</interface>", start) - start);
  QVERIFY2(!dispatch.contains("<method") && !dispatch.contains("<property"), qPrintable(dispatch));
}

// Release through the factory ends the proxy: allObjectsReleased fires once when the count reaches
// zero, and the dialog is unlinked.
void TestAutomationServer::releaseEndsTheProxy() {
  QDBusConnection client = connectClient("client");
  QSignalSpy released(server_.get(), &PixelPeekAutomationServer::allObjectsReleased);
  const QDBusMessage created = callFactory(client, "CreateInstance");
  const QDBusObjectPath path = qvariant_cast<QDBusObjectPath>(created.arguments().value(0));
  QCOMPARE(callFactory(client, "Release", {QVariant::fromValue(path)}).type(),
           QDBusMessage::ReplyMessage);
  QCOMPARE(released.count(), 1);
  QCOMPARE(server_->objectCount(), 0);
  QVERIFY(!dialog_->automationProxy());
  // The object is gone from the bus, and a second release is refused.
  const QDBusMessage gone =
      client.call(QDBusMessage::createMethodCall(serverName(), path.path(),
                                                 pixel_peek::kDispatchInterface, "X"),
                  QDBus::BlockWithGui, 20000);
  QCOMPARE(gone.type(), QDBusMessage::ErrorMessage);
  // Any error other than the proxy's own UnknownName refusal shows that no object is registered at
  // that path any more.
  QVERIFY(gone.errorName() != QString(pixel_peek::kUnknownNameError));
  const QDBusMessage again = callFactory(client, "Release", {QVariant::fromValue(path)});
  // A second release of the same path is refused as an unknown object and does not fire
  // allObjectsReleased again.
  QCOMPARE(again.errorName(), QString(pixel_peek::kUnknownObjectError));
  QCOMPARE(released.count(), 1);
}

// Releasing another client's object gets the same error as releasing a path that never existed. In
// neither case does the object count change.
void TestAutomationServer::releaseOfAnotherClientsObjectIsRefused() {
  QDBusConnection owner = connectClient("owner");
  QDBusConnection other = connectClient("other");
  const QDBusMessage created = callFactory(owner, "CreateInstance");
  const QDBusObjectPath path = qvariant_cast<QDBusObjectPath>(created.arguments().value(0));
  const QDBusMessage refused = callFactory(other, "Release", {QVariant::fromValue(path)});
  QCOMPARE(refused.errorName(), QString(pixel_peek::kUnknownObjectError));
  QCOMPARE(server_->objectCount(), 1);
  const QDBusMessage unknown =
      callFactory(owner, "Release", {QVariant::fromValue(QDBusObjectPath("/Objects/999"))});
  QCOMPARE(unknown.errorName(), QString(pixel_peek::kUnknownObjectError));
  QCOMPARE(server_->objectCount(), 1);
}

// Leaving the inner scopes drops only the QDBusConnection handles. Both connections stay open
// until disconnectFromBus, so the server still counts three objects.
void TestAutomationServer::vanishingClientReleasesItsProxies() {
  QSignalSpy released(server_.get(), &PixelPeekAutomationServer::allObjectsReleased);
  {
    QDBusConnection client = connectClient("leaving");
    callFactory(client, "CreateInstance");
    callFactory(client, "CreateInstance");
  }
  {
    QDBusConnection stays = connectClient("staying");
    callFactory(stays, "CreateInstance");
  }
  QCOMPARE(server_->objectCount(), 3);
  QDBusConnection::disconnectFromBus("leaving");
  clients_.removeAll("leaving");
  // The server learns of the disconnect only through the bus, so the count is polled. The leaving
  // client's two proxies go, the staying one keeps the dialog linked, and allObjectsReleased does
  // not fire.
  QTRY_COMPARE_WITH_TIMEOUT(server_->objectCount(), 1, 20000);
  QCOMPARE(released.count(), 0);
  QVERIFY(dialog_->automationProxy());
  QDBusConnection::disconnectFromBus("staying");
  clients_.removeAll("staying");
  // With the last client gone, the signal fires once and the dialog is unlinked.
  QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 20000);
  QVERIFY(!dialog_->automationProxy());
}

// After two creates the dialog is linked to the second proxy. Releasing it relinks the first, and
// releasing that leaves no link.
void TestAutomationServer::dialogStaysLinkedWhileAnyProxyLives() {
  QDBusConnection client = connectClient("client");
  const auto first =
      qvariant_cast<QDBusObjectPath>(callFactory(client, "CreateInstance").arguments().value(0));
  const auto second =
      qvariant_cast<QDBusObjectPath>(callFactory(client, "CreateInstance").arguments().value(0));
  QCOMPARE(dialog_->automationProxy()->path(), second.path());
  callFactory(client, "Release", {QVariant::fromValue(second)});
  QVERIFY(dialog_->automationProxy());
  QCOMPARE(dialog_->automationProxy()->path(), first.path());
  callFactory(client, "Release", {QVariant::fromValue(first)});
  QVERIFY(!dialog_->automationProxy());
}

void TestAutomationServer::destroyedDialogIsForgotten() {
  {
    QDBusConnection client = connectClient("client");
    callFactory(client, "CreateInstance");
    callFactory(client, "CreateInstance");
  }
  dialog_.reset();  // detaches every proxy; releasing them must not touch it
  // The spy starts after the dialog is gone, so its one emission comes from the releases that
  // follow the client's disconnect.
  QSignalSpy released(server_.get(), &PixelPeekAutomationServer::allObjectsReleased);
  QDBusConnection::disconnectFromBus("client");
  clients_.removeAll("client");
  QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 20000);
}

void TestAutomationServer::nameOwnedByAnotherInstanceIsReported() {
  // A second server on its own connection cannot take the well-known name the first server holds,
  // and its error text names that name.
  PixelPeekAutomationServer second(
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second"));
  // Recorded so cleanup closes this connection after the second server has gone out of scope.
  clients_ << "second";
  QString error;
  QVERIFY(!second.registerClassFactory(&error));
  QVERIFY(error.contains(pixel_peek::kAutomationBusName));
}

QTEST_GUILESS_MAIN(TestAutomationServer)
#include "test_automation_server.moc"
