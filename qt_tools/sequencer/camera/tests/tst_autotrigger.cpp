// tst_autotrigger.cpp - the periodic software trigger: its pause, a changed
// interval, triggers reaching the camera, and stopping, also while every
// trigger is refused and before the loop runs.
#include <QtTest>
#include <atomic>
#include <memory>

#include "queuedspy.h"
#include "simulatorsession.h"
#include "vexoautotriggerthread.h"
#include "vexocamera.h"

namespace {

constexpr int kCamera = 1;
constexpr unsigned long kJoinTimeoutMs = 10000;

// The pauses the loop asked for, seen through the sleep seam.
std::atomic<quint64> g_lastPause{~quint64(0)};
std::atomic<int> g_pauses{0};

void recordPause(unsigned long milliseconds) {
  g_lastPause.store(milliseconds);
  g_pauses.fetch_add(1);
  QThread::msleep(1);  // keeps the loop from spinning
}

}  // namespace

class TestAutoTrigger : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void pauseIsIntervalMinusOne_data();
  void pauseIsIntervalMinusOne();
  void intervalChangesWhileRunning();
  void triggersReachTheCamera();
  void stopsWhileEveryTriggerFails();
  void stopBeforeRun();
  void keepsTheCameraAlive();

 private:
  std::unique_ptr<SimulatorSession> m_session;
  QSharedPointer<VexoCamera> m_camera;
};

void TestAutoTrigger::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  QVERIFY2(m_session->ok(), m_session->error());
}

void TestAutoTrigger::init() {
  QVERIFY(m_session->reset());
  m_camera = QSharedPointer<VexoCamera>::create(kCamera);
  g_lastPause.store(~quint64(0));
  g_pauses.store(0);
}

void TestAutoTrigger::cleanup() {
  m_camera.reset();
}

void TestAutoTrigger::pauseIsIntervalMinusOne_data() {
  QTest::addColumn<quint64>("interval");
  QTest::addColumn<quint64>("pause");
  QTest::newRow("200 ms") << quint64(200) << quint64(199);
  QTest::newRow("1 ms sleeps 0") << quint64(1) << quint64(0);
  QTest::newRow("0 ms sleeps 0") << quint64(0) << quint64(0);
  QTest::newRow("low 32 bits") << (quint64(1) << 32) + 6 << quint64(5);
}

void TestAutoTrigger::pauseIsIntervalMinusOne() {
  QFETCH(quint64, interval);
  QFETCH(quint64, pause);
  VexoAutoTriggerThread thread(m_camera, interval);
  thread.setSleeper(&recordPause);
  thread.start();
  QTRY_VERIFY_WITH_TIMEOUT(g_pauses.load() >= 2, 10000);
  thread.stop();
  QVERIFY(thread.join(kJoinTimeoutMs));
  QCOMPARE(g_lastPause.load(), pause);
}

void TestAutoTrigger::intervalChangesWhileRunning() {
  VexoAutoTriggerThread thread(m_camera, 200);
  thread.setSleeper(&recordPause);
  thread.start();
  QTRY_COMPARE_WITH_TIMEOUT(g_lastPause.load(), quint64(199), 10000);
  thread.setInterval(1000 / 10);  // the window's rule for 10 fps and more
  QCOMPARE(thread.interval(), quint64(100));
  QTRY_COMPARE_WITH_TIMEOUT(g_lastPause.load(), quint64(99), 10000);
  thread.stop();
  QVERIFY(thread.join(kJoinTimeoutMs));
}

void TestAutoTrigger::triggersReachTheCamera() {
  QueuedSpy frames(m_camera.data(), &VexoCamera::imageCaptured);
  m_camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
  m_camera->enableLiveVideo(true);
  m_session->clearTrace();
  VexoAutoTriggerThread thread(m_camera, 50);
  thread.start();
  QTRY_VERIFY_WITH_TIMEOUT(m_session->calls("cl_force_trigger").size() >= 3, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, 10000);
  thread.stop();
  QVERIFY(thread.join(kJoinTimeoutMs));
  m_camera->enableLiveVideo(false);
}

void TestAutoTrigger::stopsWhileEveryTriggerFails() {
  m_session->control().failCall(298, 0, 1000000, VEXO_TRIGGER_ACTIVATED);
  VexoAutoTriggerThread thread(m_camera, 20);
  thread.start();
  QTRY_VERIFY_WITH_TIMEOUT(m_session->calls("cl_force_trigger").size() >= 3, 10000);
  QVERIFY(m_session->calls("cl_force_trigger").last().endsWith("= 148"));
  QVERIFY(thread.isRunning());  // refused triggers do not end the loop
  thread.stop();
  QVERIFY(thread.join(kJoinTimeoutMs));
}

void TestAutoTrigger::stopBeforeRun() {
  VexoAutoTriggerThread thread(m_camera, 100000);  // a pass far longer than the test
  thread.setSleeper(&recordPause);
  for (int i = 0; i < 20; ++i) {
    thread.start();
    thread.stop();
    QVERIFY(thread.join(kJoinTimeoutMs));
  }
  // A stop before a start does not keep the next start from running.
  thread.stop();
  const int pauses = g_pauses.load();
  thread.start();
  QTRY_VERIFY_WITH_TIMEOUT(g_pauses.load() > pauses + 2, 10000);
  thread.stop();
  QVERIFY(thread.join(kJoinTimeoutMs));
}

void TestAutoTrigger::keepsTheCameraAlive() {
  const QWeakPointer<VexoCamera> watch = m_camera;
  auto thread = std::make_unique<VexoAutoTriggerThread>(m_camera, 10);
  m_camera.reset();
  QVERIFY(!watch.isNull());
  thread->start();
  QTest::qWait(50);
  thread.reset();  // stops, joins and lets the camera go
  QVERIFY(watch.isNull());
}

QTEST_MAIN(TestAutoTrigger)
#include "tst_autotrigger.moc"
