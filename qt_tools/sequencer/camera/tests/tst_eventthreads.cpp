// tst_eventthreads.cpp - the camera event watchers and the device event
// threads: events become signals, waits time out, stops end the threads
// within about a second, also when made before the loop runs.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "eventthread.h"
#include "queuedspy.h"
#include "simulatorsession.h"
#include "vexocamera.h"
#include "vexocameraexception.h"
#include "vexowindowseventthread.h"

namespace {
constexpr int kCamera = 1;
// Generous: "about a second" on a slow, busy machine.
constexpr unsigned long kJoinTimeoutMs = 10000;
}  // namespace

class TestEventThreads : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void watcherReportsTimeoutsAndStops();
  void watcherStopBeforeRun_data();
  void watcherStopBeforeRun();
  void watcherRegistrationAndItsUndoing();
  void cameraSignalsRemovalAndReconnection();
  void deviceThreadStopBeforeRun_data();
  void deviceThreadStopBeforeRun();
  void deviceThreadsSignalArrivalAndRemoval();

 private:
  std::unique_ptr<SimulatorSession> m_session;
  int m_handle = 0;
};

void TestEventThreads::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  QVERIFY2(m_session->ok(), m_session->error());
}

void TestEventThreads::init() {
  QVERIFY(m_session->reset());
  m_handle = kCamera | VEXO_OPEN_BY_DEVICE_ID;
  QCOMPARE(cl_open_camera(&m_handle, nullptr), 0);
}

void TestEventThreads::cleanup() {
  cl_close_camera(m_handle);
}

void TestEventThreads::watcherReportsTimeoutsAndStops() {
  VexoWindowsEventThread watcher(m_handle, VEXO_EVENT_REMOVE, 50);
  QueuedSpy timeouts(&watcher, &VexoEventThread::eventTimeout);
  QueuedSpy events(&watcher, &VexoEventThread::eventEmitted);
  watcher.start();
  QTRY_VERIFY_WITH_TIMEOUT(timeouts.count() >= 3, 10000);
  QCOMPARE(events.count(), 0);
  watcher.stop();
  QVERIFY(watcher.join(kJoinTimeoutMs));

  // With the program's one-second waits the stop does not wait for the end
  // of the current wait.
  VexoWindowsEventThread slow(m_handle, VEXO_EVENT_DEVICE_RECONNECTED);
  slow.start();
  QTest::qWait(100);
  slow.stop();
  QVERIFY(slow.join(kJoinTimeoutMs));
}

void TestEventThreads::watcherStopBeforeRun_data() {
  QTest::addColumn<bool>("stopFirst");
  QTest::newRow("stop right after start") << false;
  QTest::newRow("stop before start") << true;
}

void TestEventThreads::watcherStopBeforeRun() {
  QFETCH(bool, stopFirst);
  VexoWindowsEventThread watcher(m_handle, VEXO_EVENT_REMOVE, 100000);
  if (stopFirst) {
    // A stop before the start does not keep the next start from running.
    watcher.stop();
    watcher.start();
    QVERIFY(!watcher.join(200));
    watcher.stop();
    QVERIFY(watcher.join(kJoinTimeoutMs));
  } else {
    // A stop between the start and the loop's first pass is not lost, even
    // with waits far longer than the test.
    for (int i = 0; i < 20; ++i) {
      watcher.start();
      watcher.stop();
      QVERIFY(watcher.join(kJoinTimeoutMs));
    }
  }
}

void TestEventThreads::watcherRegistrationAndItsUndoing() {
  m_session->clearTrace();
  {
    VexoWindowsEventThread watcher(m_handle, VEXO_EVENT_REMOVE);
    watcher.start();
    watcher.stop();
    QVERIFY(watcher.join(kJoinTimeoutMs));
    watcher.disconnectEvent();
  }
  const QString h = QString::number(m_handle);
  QCOMPARE(m_session->trace(), QStringList({QString("cl_init_event(%1, 128) = 0").arg(h),
                                            QString("cl_enable_event(%1, 128) = 0").arg(h),
                                            QString("cl_disable_event(%1, 128) = 0").arg(h),
                                            QString("cl_exit_event(%1, 128) = 0").arg(h)}));

  // A refused enable undoes the registration before the exception leaves.
  m_session->clearTrace();
  m_session->control().failCall(57, 0, 1, 129);
  QVERIFY_EXCEPTION_THROWN(VexoWindowsEventThread(m_handle, VEXO_EVENT_REMOVE),
                           VexoCameraException);
  QCOMPARE(m_session->calls("cl_exit_event").size(), 1);

  // A refused disable still unregisters, then reports the failure.
  VexoWindowsEventThread watcher(m_handle, VEXO_EVENT_DEVICE_RECONNECTED);
  m_session->clearTrace();
  m_session->control().failCall(58, 0, 1, -1);
  QVERIFY_EXCEPTION_THROWN(watcher.disconnectEvent(), VexoCameraException);
  QCOMPARE(m_session->calls("cl_exit_event").size(), 1);
}

void TestEventThreads::cameraSignalsRemovalAndReconnection() {
  cl_close_camera(m_handle);
  VexoCamera camera(kCamera);
  QSignalSpy removed(&camera, &VexoCamera::cameraRemoved);
  QSignalSpy reconnected(&camera, &VexoCamera::cameraReconnected);
  QCOMPARE(m_session->control().unplug(kCamera), 0);
  QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 10000);
  QCOMPARE(reconnected.count(), 0);
  QCOMPARE(m_session->control().plug(kCamera), 0);
  QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), 1, 10000);
  QCOMPARE(removed.count(), 1);
  m_handle = camera.handle();  // closed by the camera; cleanup's close fails quietly
}

void TestEventThreads::deviceThreadStopBeforeRun_data() {
  QTest::addColumn<bool>("stopFirst");
  QTest::newRow("stop before start") << true;
  QTest::newRow("stop right after start") << false;
}

void TestEventThreads::deviceThreadStopBeforeRun() {
  QFETCH(bool, stopFirst);
  if (stopFirst) {
    // A stop before the start does not keep the next start from running,
    // and the stop event it set does not end the loop either.
    EventThread thread(VEXO_EVENT_NEW_DEVICE, nullptr);
    thread.stop();
    thread.start();
    QVERIFY(!thread.join(200));
    thread.stop();
    QVERIFY(thread.join(kJoinTimeoutMs));
  } else {
    // A stop between the start and the loop's first pass is not lost; the
    // same thread object can run again after each stop.
    EventThread thread(VEXO_EVENT_NEW_DEVICE, nullptr);
    for (int i = 0; i < 20; ++i) {
      thread.start();
      thread.stop();
      QVERIFY(thread.join(kJoinTimeoutMs));
    }
  }
}

void TestEventThreads::deviceThreadsSignalArrivalAndRemoval() {
  m_session->clearTrace();
  {
    QObject owner;
    auto *arrivals = new EventThread(VEXO_EVENT_NEW_DEVICE, &owner);
    auto *removals = new EventThread(VEXO_EVENT_REMOVAL, &owner);
    QueuedSpy arrived(arrivals, &EventThread::eventSignaled);
    QueuedSpy removed(removals, &EventThread::eventSignaled);
    arrivals->start();
    removals->start();
    // Registered once both threads have run up to their wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_session->calls("cl_enable_event").size(), 2, 10000);
    QCOMPARE(m_session->control().unplug(2), 0);
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 10000);
    QCOMPARE(m_session->control().plug(2), 0);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, 10000);
    QCOMPARE(removed.count(), 1);
    // The owner's destruction stops and joins both.
  }
  QCOMPARE(m_session->calls("cl_init_event").filter("(0, 130)").size(), 1);
  QCOMPARE(m_session->calls("cl_exit_event").filter("(0, 130)").size(), 1);
  QCOMPARE(m_session->calls("cl_exit_event").filter("(0, 129)").size(), 1);
}

QTEST_MAIN(TestEventThreads)
#include "tst_eventthreads.moc"
