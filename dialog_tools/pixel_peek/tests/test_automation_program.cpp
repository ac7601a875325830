// test_automation_program.cpp - VexoPixelPeek as an automation server, end to
// end on a private session bus (run under dbus-run-session): a start by the
// user writes the activation file at every start, the lower-case switch is a
// start by the user, a client's CreateInstance starts an instance of its own
// through the bus, member calls on its object are refused, and releasing the
// object or leaving the bus ends that instance.
//
// The program under test is the built VexoPixelPeek ($PIXEL_PEEK_PROGRAM); it
// and the instances the bus starts run offscreen on the simulator, with a
// camera state directory of this test's own.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "automation_ids.h"
#include "service_activation_file.h"

namespace {

// The limit for every wait on a program start, whether by hand or through the bus, and on an
// instance ending.
constexpr int kStartTimeoutMs = 60000;

// A missing or unreadable file reads as an empty string, so a comparison with it fails instead of
// stopping the test.
QString readFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

}  // namespace

// QtTest runs the private slots in declaration order: initTestCase once at the start, then cleanup
// after each test function.
class TestAutomationProgram : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void userStartWritesTheActivationFileEveryTime();
  void lowerCaseSwitchIsAUserStart();
  void clientCreatesAnInstanceAndReleaseEndsIt();
  void everyMemberCallIsRefused();
  void clientLeavingTheBusEndsItsInstance();
  void twoClientsGetTwoInstances();

 private:
  // Starts the program by hand with `arguments`; the caller stops it.
  std::unique_ptr<QProcess> startByHand(const QStringList &arguments);
  static void stop(QProcess &process);
  // Asks the bus for a new object; returns the reply (its sender is the
  // instance's unique name).
  QDBusMessage createInstance(QDBusConnection &client);
  bool nameHasOwner(const QString &name) const;
  void installActivationFile();

  // The built program from PIXEL_PEEK_PROGRAM, used both for starts by hand and in the activation
  // file's Exec line.
  QString program_;
  // Kept for the whole run, so the camera state directory stays in place for every instance.
  std::unique_ptr<QTemporaryDir> simState_;
  QList<QProcess *> running_;
};

void TestAutomationProgram::initTestCase() {
  // 77 is the skip code, the same one the application start test uses when the bus it needs is
  // missing.
  if (!QDBusConnection::sessionBus().isConnected()) {
    qWarning("SKIP: no D-Bus session bus; run under dbus-run-session");
    std::exit(77);
  }
  program_ = qEnvironmentVariable("PIXEL_PEEK_PROGRAM");
  QVERIFY2(QFile::exists(program_), "PIXEL_PEEK_PROGRAM names no program");
  QVERIFY2(qEnvironmentVariableIsSet("XDG_DATA_HOME"),
           "XDG_DATA_HOME must be set for the bus and the test alike");
  simState_ = std::make_unique<QTemporaryDir>();
  QVERIFY(simState_->isValid());
  // Programs started by hand inherit this process's environment through QProcess.
  qputenv("VEXO_SIM_STATE", simState_->path().toLocal8Bit());
  // What instances started by the bus see.
  qDBusRegisterMetaType<QMap<QString, QString>>();
  QMap<QString, QString> environment;
  environment.insert("VEXO_SIM_STATE", simState_->path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("VEXO_API_LIBRARY", qEnvironmentVariable("VEXO_API_LIBRARY"));
  // Instances started by the bus get their environment from the bus daemon, not from this process.
  // The simulator state, the offscreen platform and the library path are therefore handed to the
  // daemon first.
  QDBusMessage update =
      QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "UpdateActivationEnvironment");
  update << QVariant::fromValue(environment);
  const QDBusMessage reply = QDBusConnection::sessionBus().call(update);
  QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
  // No file from an earlier run is left for the first test to find.
  QFile::remove(pixel_peek::serviceActivationFilePath());
}

void TestAutomationProgram::cleanup() {
  for (QProcess *process : running_) {
    stop(*process);
    delete process;
  }
  running_.clear();
}

std::unique_ptr<QProcess> TestAutomationProgram::startByHand(const QStringList &arguments) {
  auto process = std::make_unique<QProcess>();
  // The program's standard error appears in the test's output.
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(program_, arguments);
  return process;
}

// Asks politely first and kills only after 20 s without an exit, so a stuck program cannot hang
// the test past two such waits.
void TestAutomationProgram::stop(QProcess &process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished(20000);
  }
}

QDBusMessage TestAutomationProgram::createInstance(QDBusConnection &client) {
  const QDBusMessage call =
      QDBusMessage::createMethodCall(pixel_peek::kAutomationBusName, pixel_peek::kClassFactoryPath,
                                     pixel_peek::kClassFactoryInterface, "CreateInstance");
  // Blocks for up to 60 s, because bus activation starts the program before the call is answered.
  return client.call(call, QDBus::Block, kStartTimeoutMs);
}

bool TestAutomationProgram::nameHasOwner(const QString &name) const {
  return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

// Writes the file with program_, the same program the starts by hand use. The reply to
// ReloadConfig is not checked.
void TestAutomationProgram::installActivationFile() {
  QString error;
  QVERIFY2(pixel_peek::writeServiceActivationFile(program_, &error), qPrintable(error));
  // The bus reads its service directories again.
  QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReloadConfig"));
}

// The first start writes the file and its text is checked. The file is then spoiled, and a second
// start must give back exactly the same text, which shows the file is rewritten at every start,
// not only when it is missing.
void TestAutomationProgram::userStartWritesTheActivationFileEveryTime() {
  const QString path = pixel_peek::serviceActivationFilePath();
  QFile::remove(path);
  auto first = startByHand({});
  QVERIFY(first->waitForStarted(kStartTimeoutMs));
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kStartTimeoutMs);
  const QString written = readFile(path);
  QVERIFY(written.contains("Name=VexoPixelPeek.Application\n"));
  // The Exec line carries the single-quoted path, as shellQuoted writes it.
  QVERIFY(written.contains(QString("Exec='%1' -Automation\n").arg(program_)));
  // A start by the user serves no client.
  QVERIFY(!nameHasOwner(pixel_peek::kAutomationBusName));
  stop(*first);

  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("stale");
  }
  auto second = startByHand({});
  // Repeats the comparison until it holds or the time runs out, since the second start writes the
  // file some time after it starts.
  QTRY_COMPARE_WITH_TIMEOUT(readFile(path), written, kStartTimeoutMs);
  stop(*second);
}

void TestAutomationProgram::lowerCaseSwitchIsAUserStart() {
  const QString path = pixel_peek::serviceActivationFilePath();
  QFile::remove(path);
  // Only "-Automation" with its capital letter marks a start by the bus. The lower-case form must
  // behave like a start with no switch: it writes the file and takes no bus name.
  auto process = startByHand({"-automation"});
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kStartTimeoutMs);
  QVERIFY(!nameHasOwner(pixel_peek::kAutomationBusName));
  QCOMPARE(process->state(), QProcess::Running);
  stop(*process);
}

void TestAutomationProgram::clientCreatesAnInstanceAndReleaseEndsIt() {
  installActivationFile();
  QDBusConnection client = QDBusConnection::sessionBus();
  const QDBusMessage reply = createInstance(client);
  QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
  // The reply's sender is the unique bus name of the instance the bus started, not the well-known
  // name.
  const QString instance = reply.service();
  const QDBusObjectPath object = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0));
  QVERIFY(object.path().startsWith(pixel_peek::kProxyPathPrefix));

  // The instance is a VexoPixelPeek started with the Automation switch.
  const uint pid = client.interface()->servicePid(instance).value();
  QVERIFY(pid > 0);
  const QByteArray commandLine = [&] {
    QFile file(QString("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  QVERIFY2(commandLine.contains("VexoPixelPeek") && commandLine.contains("-Automation"),
           commandLine.constData());
  // It gave the well-known name up: the next client gets an instance of its own.
  QTRY_VERIFY_WITH_TIMEOUT(!nameHasOwner(pixel_peek::kAutomationBusName), 20000);

  QDBusMessage release = QDBusMessage::createMethodCall(
      instance, pixel_peek::kClassFactoryPath, pixel_peek::kClassFactoryInterface, "Release");
  release << QVariant::fromValue(object);
  const QDBusMessage released = client.call(release, QDBus::Block, 20000);
  QVERIFY2(released.type() == QDBusMessage::ReplyMessage, qPrintable(released.errorMessage()));
  // The unique name disappears when the instance's process leaves the bus. This is how the test
  // sees that the release ended it.
  QTRY_VERIFY_WITH_TIMEOUT(!nameHasOwner(instance), kStartTimeoutMs);
}

void TestAutomationProgram::everyMemberCallIsRefused() {
  installActivationFile();
  QDBusConnection client = QDBusConnection::sessionBus();
  const QDBusMessage reply = createInstance(client);
  QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
  const QString instance = reply.service();
  const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
  // Each member goes to the dispatch interface on the created object. All of them must fail with
  // the unknown-name error.
  for (const char *member : {"Quit", "Visible", "Acquire"}) {
    const QDBusMessage refused = client.call(
        QDBusMessage::createMethodCall(instance, path, pixel_peek::kDispatchInterface, member),
        QDBus::Block, 20000);
    QCOMPARE(refused.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(refused.errorName(), QString(pixel_peek::kUnknownNameError));
  }
  // Refused calls leave the instance serving its object.
  QVERIFY(nameHasOwner(instance));
  QDBusMessage release = QDBusMessage::createMethodCall(
      instance, pixel_peek::kClassFactoryPath, pixel_peek::kClassFactoryInterface, "Release");
  release << QVariant::fromValue(QDBusObjectPath(path));
  client.call(release, QDBus::Block, 20000);
  QTRY_VERIFY_WITH_TIMEOUT(!nameHasOwner(instance), kStartTimeoutMs);
}

void TestAutomationProgram::clientLeavingTheBusEndsItsInstance() {
  installActivationFile();
  QString instance;
  {
    // A named connection outlives this QDBusConnection handle. The client therefore stays on the
    // bus after the block until disconnectFromBus.
    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "leaving client");
    const QDBusMessage reply = createInstance(client);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    instance = reply.service();
  }
  QVERIFY(nameHasOwner(instance));
  // Dropping the connection removes the client's unique name. The test expects the instance to
  // notice this and end without any release.
  QDBusConnection::disconnectFromBus("leaving client");
  QTRY_VERIFY_WITH_TIMEOUT(!nameHasOwner(instance), kStartTimeoutMs);
}

void TestAutomationProgram::twoClientsGetTwoInstances() {
  installActivationFile();
  QStringList instances;
  // Each pass opens a separate named connection and so acts as a distinct client. Each
  // CreateInstance finds the well-known name free again and starts a new instance.
  for (const QString name : {"first client", "second client"}) {
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    const QDBusMessage reply = createInstance(client);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    instances << reply.service();
  }
  // Two different unique names show two separate processes.
  QVERIFY(instances[0] != instances[1]);
  QVERIFY(nameHasOwner(instances[0]) && nameHasOwner(instances[1]));
  QDBusConnection::disconnectFromBus("first client");
  QDBusConnection::disconnectFromBus("second client");
  QTRY_VERIFY_WITH_TIMEOUT(!nameHasOwner(instances[0]) && !nameHasOwner(instances[1]),
                           kStartTimeoutMs);
}

// No GUI is needed in the test process itself; the programs under test run as separate offscreen
// processes.
QTEST_GUILESS_MAIN(TestAutomationProgram)
#include "test_automation_program.moc"
