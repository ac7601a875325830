// privatetmpfs.h - test helper for a disk that really fills: the current
// test function and data row run again in a child process of the test
// program, inside a private mount namespace (`unshare -m`) in which a small
// tmpfs is mounted on a fresh folder. That needs root (or CAP_SYS_ADMIN);
// where it is not allowed the row is skipped and says why.
//
//   const QString disk = privateTmpfsFolder();
//   if (disk.isEmpty()) {
//     RUN_ROW_ON_PRIVATE_TMPFS(512);  // the child runs this row on 512 KiB
//     return;
//   }
//   ... the row's body, writing below `disk` ...
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace private_tmpfs {

constexpr char kFolderVariable[] = "VEXO_TEST_TMPFS";

// The shell run by unshare: mounts the tmpfs, then starts the command.
constexpr char kMountAndRun[] =
    "mount -t tmpfs -o size=\"$1\"k vexo-test-tmpfs \"$2\" || exit 97; shift 2; exec \"$@\"";

// Empty when a tmpfs can be mounted in a private namespace here, else why not.
inline QString whyNotAllowed(const QString &mountPoint) {
  QProcess probe;
  probe.setProcessChannelMode(QProcess::MergedChannels);
  probe.start(QStringLiteral("unshare"),
              {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
               QString::fromLatin1(kMountAndRun), QStringLiteral("sh"), QStringLiteral("64"),
               mountPoint, QStringLiteral("true")});
  if (!probe.waitForStarted(30000)) return QStringLiteral("unshare (util-linux) cannot be started");
  if (!probe.waitForFinished(30000)) {
    probe.kill();
    probe.waitForFinished();
    return QStringLiteral("unshare -m did not end");
  }
  if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) return QString();
  return QStringLiteral(
             "a tmpfs cannot be mounted in a private mount namespace here "
             "(unshare -m and mount need root): ") +
         QString::fromLocal8Bit(probe.readAll()).trimmed();
}

struct Outcome {
  QString skipReason;  // not run
  bool passed = false;
  QString output;
};

// Runs `arguments` (a program and its arguments) with a tmpfs of `sizeKb`
// KiB mounted on `mountPoint` in a private mount namespace; the program
// finds the folder in VEXO_TEST_TMPFS.
inline Outcome runOnTmpfs(const QString &mountPoint, int sizeKb, const QStringList &arguments,
                          int timeoutMs, int *exitCode = nullptr) {
  Outcome outcome;
  outcome.skipReason = whyNotAllowed(mountPoint);
  if (!outcome.skipReason.isEmpty()) return outcome;
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kFolderVariable), mountPoint);
  child.setProcessEnvironment(environment);
  child.start(QStringLiteral("unshare"),
              QStringList{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                          QString::fromLatin1(kMountAndRun), QStringLiteral("sh"),
                          QString::number(sizeKb), mountPoint} +
                  arguments);
  if (!child.waitForFinished(timeoutMs)) {
    child.kill();
    child.waitForFinished();
    outcome.output = QStringLiteral("did not end within %1 s\n").arg(timeoutMs / 1000) +
                     QString::fromLocal8Bit(child.readAll());
    return outcome;
  }
  outcome.output = QString::fromLocal8Bit(child.readAll());
  if (exitCode) *exitCode = child.exitCode();
  outcome.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
  return outcome;
}

}  // namespace private_tmpfs

// The folder of the private tmpfs in the child; empty in the test itself.
inline QString privateTmpfsFolder() {
  return qEnvironmentVariable(private_tmpfs::kFolderVariable);
}

// Runs the current test function and data row in a child of this test
// program on a private tmpfs of `sizeKb` KiB, and passes, fails or skips
// with it.
#define RUN_ROW_ON_PRIVATE_TMPFS(sizeKb)                                                        \
  do {                                                                                          \
    QTemporaryDir tmpfsMountPoint;                                                              \
    QVERIFY(tmpfsMountPoint.isValid());                                                         \
    QString tmpfsRow = QString::fromLatin1(QTest::currentTestFunction());                       \
    if (QTest::currentDataTag())                                                                \
      tmpfsRow += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());              \
    const private_tmpfs::Outcome tmpfsOutcome =                                                 \
        private_tmpfs::runOnTmpfs(tmpfsMountPoint.path(), (sizeKb),                             \
                                  {QCoreApplication::applicationFilePath(), tmpfsRow}, 300000); \
    if (!tmpfsOutcome.skipReason.isEmpty()) QSKIP(qPrintable(tmpfsOutcome.skipReason));         \
    QVERIFY2(tmpfsOutcome.passed, qPrintable(QStringLiteral("the row on a private tmpfs:\n") +  \
                                             tmpfsOutcome.output.right(6000)));                 \
  } while (0)
