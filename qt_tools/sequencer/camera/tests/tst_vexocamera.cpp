// tst_vexocamera.cpp - VexoCamera against the simulator: construction and
// its clean-up after failures, the image ring, live and trigger control,
// the frame gates, the image-size change procedure, the configuration file,
// getName and destruction.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <memory>

#include "queuedspy.h"
#include "simulatorsession.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

VEXO_DEFINE_MANUAL_CLOCK;

namespace {

// The frame a trigger just asked for. A wait gives up after twice the frame
// period; on a machine slowed by ThreadSanitizer and other work the frame
// may come later, and the next wait takes it.
QSharedPointer<QImage> frameAfterTrigger(VexoCamera &camera) {
  QSharedPointer<QImage> frame;
  for (int attempt = 0; !frame && attempt < 30; ++attempt) frame = camera.waitForNextImage();
  return frame;
}

constexpr int kColorUsbCamera = 1;  // VX-U13C, 1280 x 1024

int resultOf(const QString &line) {
  return line.mid(line.lastIndexOf(" = ") + 3).toInt();
}

int countSucceeded(const QStringList &lines, const QString &name) {
  int count = 0;
  for (const QString &line : lines)
    if (line.startsWith(name + '(') && resultOf(line) == 0) ++count;
  return count;
}

}  // namespace

class TestVexoCamera : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void constructionSequenceAndRing();
  void constructionFailureReleasesEverything_data();
  void constructionFailureReleasesEverything();
  void waitTimeoutFollowsTheFrameRate_data();
  void waitTimeoutFollowsTheFrameRate();
  void liveControl();
  void triggerMode_data();
  void triggerMode();
  void triggeredFrameReachesReceivers();
  void frameGateInsideTheWait();
  void frameGateOfTheCaptureThread();
  void firstFrameOfARunIsShown();
  void captureThreadStopBeforeRun();
  void imageSizeSetterOrder_data();
  void imageSizeSetterOrder();
  void refusedImageSizeKeepsCapturing_data();
  void refusedImageSizeKeepsCapturing();
  void paddedRowsAreCopiedRowByRow();
  void heldFramesKeepTheirPixels();
  void configurationFileRoundTrip();
  void nameFollowsTheCameraList();
  void destructionWithFailingStopStillCloses();

 private:
  std::unique_ptr<SimulatorSession> m_session;
};

void TestVexoCamera::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  QVERIFY2(m_session->ok(), m_session->error());
}

void TestVexoCamera::init() {
  QVERIFY(m_session->reset());
}

void TestVexoCamera::constructionSequenceAndRing() {
  m_session->clearTrace();
  VexoCamera camera(kColorUsbCamera);
  QStringList expected = {"cl_open_camera", "cl_set_frame_rate"};
  for (int i = 0; i < 32; ++i)
    expected << "cl_aoi"
             << "cl_alloc_image_mem"
             << "cl_add_buffer"
             << "cl_unlock_buffer";
  expected << "cl_init_image_queue"
           << "cl_color_mode"
           << "cl_init_event"
           << "cl_enable_event"
           << "cl_init_event"
           << "cl_enable_event";
  const QStringList lines = m_session->trace();
  QCOMPARE(SimulatorSession::names(lines), expected);
  QCOMPARE(countSucceeded(lines, "cl_alloc_image_mem"), 32);
  QVERIFY(camera.handle() != (kColorUsbCamera | 0x8000));  // the library's handle now
  QVERIFY(!camera.isLiveVideoEnabled());
  QCOMPARE(camera.framerate(), 30.0);
  QCOMPARE(cl_color_mode(camera.handle(), VEXO_GET_CURRENT), 129);
}

void TestVexoCamera::constructionFailureReleasesEverything_data() {
  QTest::addColumn<int>("ordinal");
  QTest::addColumn<int>("skip");
  QTest::addColumn<int>("code");
  QTest::newRow("open") << 237 << 0 << 3;
  QTest::newRow("frame rate") << 231 << 0 << 125;
  QTest::newRow("first buffer") << 36 << 0 << 15;
  QTest::newRow("tenth buffer") << 36 << 9 << 127;
  QTest::newRow("adding a buffer") << 68 << 20 << 113;
  QTest::newRow("queue mode") << 395 << 0 << -1;
  QTest::newRow("colour mode") << 17 << 0 << 28;
  QTest::newRow("removal event") << 55 << 0 << -1;
  QTest::newRow("reconnection event") << 55 << 1 << -1;
  QTest::newRow("enabling reconnection") << 57 << 1 << 129;
}

void TestVexoCamera::constructionFailureReleasesEverything() {
  QFETCH(int, ordinal);
  QFETCH(int, skip);
  QFETCH(int, code);
  m_session->clearTrace();
  m_session->control().failCall(ordinal, skip, 1, code);
  try {
    VexoCamera camera(kColorUsbCamera);
    QFAIL("the construction did not fail");
  } catch (const VexoCameraException &failure) {
    QCOMPARE(QString(failure.what()), QString(VexoCameraException(code).what()));
  }
  const QStringList lines = m_session->trace();
  // Every buffer that was allocated was freed, every event registered was
  // unregistered, and an opened camera was closed again.
  QCOMPARE(countSucceeded(lines, "cl_free_image_mem"), countSucceeded(lines, "cl_alloc_image_mem"));
  QCOMPARE(countSucceeded(lines, "cl_exit_event"), countSucceeded(lines, "cl_init_event"));
  QCOMPARE(countSucceeded(lines, "cl_close_camera"), countSucceeded(lines, "cl_open_camera"));
  // The camera is free again.
  VexoCamera again(kColorUsbCamera);
  QVERIFY(!again.isLiveVideoEnabled());
}

void TestVexoCamera::waitTimeoutFollowsTheFrameRate_data() {
  QTest::addColumn<double>("fps");
  QTest::addColumn<uint>("timeout");
  QTest::newRow("30 fps") << 30.0 << 66u;
  QTest::newRow("5 fps") << 5.0 << 400u;
  QTest::newRow("0.5 fps") << 0.5 << 4000u;
  QTest::newRow("7 fps truncated") << 7.0 << 285u;
  QTest::newRow("no rate") << 0.0 << 60000u;
}

void TestVexoCamera::waitTimeoutFollowsTheFrameRate() {
  QFETCH(double, fps);
  QFETCH(uint, timeout);
  QCOMPARE(VexoCamera::waitTimeoutMs(fps), quint32(timeout));
}

void TestVexoCamera::liveControl() {
  VexoCamera camera(kColorUsbCamera);
  m_session->clearTrace();
  camera.enableLiveVideo(true);
  QVERIFY(camera.isLiveVideoEnabled());
  camera.enableLiveVideo(true);  // a second start does nothing
  QCOMPARE(m_session->calls("cl_start_live").filter("32768").size(),
           m_session->calls("cl_start_live").size() - 1);
  camera.enableLiveVideo(false);
  QVERIFY(!camera.isLiveVideoEnabled());
  QCOMPARE(m_session->calls("cl_stop_live").size(), 1);
  camera.enableLiveVideo(false);  // and a second stop too
  QCOMPARE(m_session->calls("cl_stop_live").size(), 1);

  // A refused stop is reported after the capture thread was joined.
  camera.enableLiveVideo(true);
  m_session->control().failCall(3, 0, 1, 140);
  QVERIFY_EXCEPTION_THROWN(camera.enableLiveVideo(false), VexoCameraException);
}

void TestVexoCamera::triggerMode_data() {
  QTest::addColumn<bool>("live");
  QTest::addColumn<bool>("keepLive");
  QTest::addColumn<QStringList>("calls");
  QTest::newRow("live, keep live")
      << true << true << QStringList{"cl_stop_live", "cl_set_trigger_mode", "cl_start_live"};
  QTest::newRow("live, not kept") << true << false << QStringList{"cl_set_trigger_mode"};
  QTest::newRow("stopped, keep live") << false << true << QStringList{"cl_set_trigger_mode"};
}

void TestVexoCamera::triggerMode() {
  QFETCH(bool, live);
  QFETCH(bool, keepLive);
  QFETCH(QStringList, calls);
  VexoCamera camera(kColorUsbCamera);
  camera.enableLiveVideo(live);
  m_session->clearTrace();
  camera.setTriggerMode(VexoCamera::kSoftwareTriggerMode, keepLive);
  QStringList made = m_session->callNames();
  made.removeAll("cl_start_live");  // keep only the real starts below
  for (const QString &line : m_session->calls("cl_start_live"))
    if (!line.contains("32768"))
      made.insert(made.indexOf("cl_set_trigger_mode") + 1, "cl_start_live");
  made.removeAll("cl_wait_for_next_image");
  made.removeAll("cl_unlock_buffer");
  QCOMPARE(made, calls);
  QCOMPARE(camera.isLiveVideoEnabled(), live);
}

void TestVexoCamera::triggeredFrameReachesReceivers() {
  VexoCamera camera(kColorUsbCamera);
  QueuedSpy frames(&camera, &VexoCamera::imageCaptured);
  QueuedSpy sets(&camera, &VexoCamera::activeSetChanged);
  camera.setFramerate(5.0);
  camera.setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
  camera.enableLiveVideo(true);
  QTest::qWait(300);  // nothing comes without a trigger
  QCOMPARE(frames.count(), 0);
  camera.trigger();
  QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, 10000);
  QCOMPARE(sets.count(), 1);
  QCOMPARE(sets.at(0).at(0).toInt(), 0);
  const auto frame = frames.at(0).at(0).value<QSharedPointer<QImage>>();
  QVERIFY(frame);
  QCOMPARE(frame->size(), QSize(1280, 1024));
  QCOMPARE(frame->format(), QImage::Format_RGB888);
  // The frame names its set, as activeSetChanged did.
  QCOMPARE(frame->text(QLatin1String(VexoCamera::kFrameSetKey)), QStringLiteral("0"));
  camera.enableLiveVideo(false);
}

void TestVexoCamera::frameGateInsideTheWait() {
  VexoCamera camera(kColorUsbCamera);
  camera.setFrameClock(&ManualClock::read);
  camera.setFramerate(2.0);  // waits of a second: slow machines still see their frame
  QCOMPARE(cl_set_trigger_mode(camera.handle(), VexoCamera::kSoftwareTriggerMode), 0);
  // Live capture without the capture thread: this test is the frame loop.
  QCOMPARE(cl_start_live(camera.handle(), 0), 0);
  QSignalSpy sets(&camera, &VexoCamera::activeSetChanged);

  auto triggeredFrame = [&]() {
    camera.trigger();
    return camera.waitForNextImage();
  };
  m_session->clearTrace();
  QVERIFY(!triggeredFrame());  // 0 ms since the timer started
  QCOMPARE(sets.count(), 0);
  QCOMPARE(m_session->calls("cl_get_image_info").size(), 0);  // no record read for a drop
  QCOMPARE(m_session->calls("cl_unlock_buffer").size(), 1);   // but the buffer went back
  ManualClock::advanceMs(30);
  QVERIFY(!triggeredFrame());  // exactly 30 ms: still dropped
  ManualClock::advanceMs(1);
  const auto frame = triggeredFrame();
  QVERIFY(frame);
  QCOMPARE(sets.count(), 1);
  QCOMPARE(m_session->calls("cl_get_image_info").size(), 1);
  QCOMPARE(m_session->calls("cl_unlock_buffer").size(), 3);
  QVERIFY(!triggeredFrame());  // the gate restarted with the produced frame

  // A wait that times out gives no frame and returns no buffer.
  m_session->clearTrace();
  ManualClock::advanceMs(100);
  camera.setFramerate(30.0);
  QVERIFY(!camera.waitForNextImage());
  QCOMPARE(m_session->calls("cl_unlock_buffer").size(), 0);
  QCOMPARE(resultOf(m_session->calls("cl_wait_for_next_image").value(0)), 122);
}

void TestVexoCamera::frameGateOfTheCaptureThread() {
  VexoCamera camera(kColorUsbCamera);
  camera.setFramerate(2.0);
  camera.setTriggerMode(VexoCamera::kSoftwareTriggerMode, false);
  camera.setFrameClock(&ManualClock::read);
  QueuedSpy frames(&camera, &VexoCamera::imageCaptured);
  // activeSetChanged comes from inside the frame wait, after the production
  // gate restarted and before the capture thread looks at its own gate: the
  // first time, 6 ms pass in between.
  std::atomic<int> produced{0};
  connect(
      &camera, &VexoCamera::activeSetChanged, this,
      [&produced](int) {
        if (produced.fetch_add(1) == 0) ManualClock::advanceMs(6);
      },
      Qt::DirectConnection);
  m_session->clearTrace();
  camera.enableLiveVideo(true);  // both gates start now, at t
  // The thread's own gate starts when its loop begins; its first (timed out)
  // wait shows that it has.
  QTRY_VERIFY_WITH_TIMEOUT(!m_session->calls("cl_wait_for_next_image").isEmpty(), 10000);

  ManualClock::advanceMs(31);
  camera.trigger();  // produced at t+31, emitted at t+37
  QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, 10000);
  ManualClock::advanceMs(25);
  camera.trigger();  // t+62: 31 ms after the last production, 25 after the emission
  QTRY_COMPARE_WITH_TIMEOUT(produced.load(), 2, 10000);
  ManualClock::advanceMs(31);
  camera.trigger();  // t+93: both gates pass
  QTRY_COMPARE_WITH_TIMEOUT(produced.load(), 3, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 2, 10000);
  camera.enableLiveVideo(false);
  QCoreApplication::processEvents();
  QCOMPARE(frames.count(), 2);  // the second produced frame was dropped
}

// Both gates pace consecutive frames; the first frame after live capture
// starts passes at once (a run's first triggered frame comes within
// milliseconds of the start, and its set must be marked then, not one
// trigger period later).
void TestVexoCamera::firstFrameOfARunIsShown() {
  VexoCamera camera(kColorUsbCamera);
  camera.setFramerate(2.0);
  camera.setTriggerMode(VexoCamera::kSoftwareTriggerMode, false);
  camera.setFrameClock(&ManualClock::read);
  QueuedSpy frames(&camera, &VexoCamera::imageCaptured);
  m_session->clearTrace();
  camera.enableLiveVideo(true);
  QTRY_VERIFY_WITH_TIMEOUT(!m_session->calls("cl_wait_for_next_image").isEmpty(), 10000);
  camera.trigger();  // no time has passed on the frame clock
  QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, 10000);
  camera.trigger();  // the next one within 30 ms is dropped
  QTRY_COMPARE_WITH_TIMEOUT(m_session->calls("cl_unlock_buffer").size(), 2, 10000);
  camera.enableLiveVideo(false);
  QCoreApplication::processEvents();
  QCOMPARE(frames.count(), 1);
}

void TestVexoCamera::captureThreadStopBeforeRun() {
  VexoCamera camera(kColorUsbCamera);
  VexoCaptureThread thread(&camera);
  // A stop before a start does not keep the next start from running.
  thread.stop();
  thread.start();
  QTest::qWait(50);
  QVERIFY(thread.isRunning());
  thread.stop();
  QVERIFY(thread.join(10000));
  // A stop right after the start, before the loop runs, is not lost.
  for (int i = 0; i < 20; ++i) {
    thread.start();
    thread.stop();
    QVERIFY(thread.join(10000));
  }
}

void TestVexoCamera::imageSizeSetterOrder_data() {
  QTest::addColumn<int>("setter");
  QTest::addColumn<bool>("live");
  QTest::addColumn<int>("allocationsBeforeSignal");
  QTest::addColumn<QSize>("newSize");
  for (bool live : {false, true}) {
    const char *state = live ? "live" : "stopped";
    QTest::addRow("setAoi %s", state) << 0 << live << 32 << QSize(640, 480);
    QTest::addRow("setImageFormat %s", state) << 1 << live << 32 << QSize(800, 600);
    QTest::addRow("setVerticalBinning %s", state) << 2 << live << 0 << QSize(1280, 512);
    QTest::addRow("setHorizontalSubsampling %s", state) << 3 << live << 0 << QSize(640, 1024);
    QTest::addRow("setVerticalSubsampling %s", state) << 4 << live << 0 << QSize(1280, 512);
  }
}

void TestVexoCamera::imageSizeSetterOrder() {
  QFETCH(int, setter);
  QFETCH(bool, live);
  QFETCH(int, allocationsBeforeSignal);
  QFETCH(QSize, newSize);
  VexoCamera camera(kColorUsbCamera);
  camera.enableLiveVideo(live);
  m_session->clearTrace();
  QList<int> allocationsAtSignal;
  connect(&camera, &VexoCamera::imageSizeChanged, this,
          [&]() { allocationsAtSignal << m_session->calls("cl_alloc_image_mem").size(); });
  switch (setter) {
    case 0:
      camera.setAoi(QRect(0, 0, 640, 480));
      break;
    case 1:
      camera.setImageFormat(4);  // 800 x 600
      break;
    case 2:
      camera.setVerticalBinning(VEXO_FACTOR_V2X);
      break;
    case 3:
      camera.setHorizontalSubsampling(VEXO_FACTOR_H2X);
      break;
    default:
      camera.setVerticalSubsampling(VEXO_FACTOR_V2X);
  }
  QCOMPARE(allocationsAtSignal, QList<int>{allocationsBeforeSignal});
  const QStringList lines = m_session->trace();
  QCOMPARE(countSucceeded(lines, "cl_free_image_mem"), 32);
  QCOMPARE(countSucceeded(lines, "cl_alloc_image_mem"), 32);
  QCOMPARE(camera.aoi().size(), newSize);
  QCOMPARE(camera.isLiveVideoEnabled(), live);
  // The capture thread runs afterwards even with live capture off: its
  // waits show in the trace.
  const int waits = m_session->calls("cl_wait_for_next_image").size();
  QTRY_VERIFY_WITH_TIMEOUT(m_session->calls("cl_wait_for_next_image").size() > waits, 10000);
}

// A removed camera refuses every image-size change: the setter throws, the
// size stays, and the capture thread runs on, so that the live image comes
// back with the camera.
void TestVexoCamera::refusedImageSizeKeepsCapturing_data() {
  QTest::addColumn<int>("setter");
  QTest::newRow("setAoi") << 0;
  QTest::newRow("setImageFormat") << 1;
  QTest::newRow("setVerticalBinning") << 2;
  QTest::newRow("setHorizontalSubsampling") << 3;
  QTest::newRow("setVerticalSubsampling") << 4;
}

void TestVexoCamera::refusedImageSizeKeepsCapturing() {
  QFETCH(int, setter);
  VexoCamera camera(kColorUsbCamera);
  camera.enableLiveVideo(true);
  const QRect before = camera.aoi();
  QCOMPARE(m_session->control().unplug(kColorUsbCamera), 0);
  try {
    switch (setter) {
      case 0:
        camera.setAoi(QRect(0, 0, 640, 480));
        break;
      case 1:
        camera.setImageFormat(4);
        break;
      case 2:
        camera.setVerticalBinning(VEXO_FACTOR_V2X);
        break;
      case 3:
        camera.setHorizontalSubsampling(VEXO_FACTOR_H2X);
        break;
      default:
        camera.setVerticalSubsampling(VEXO_FACTOR_V2X);
    }
    QFAIL("a removed camera took the change");
  } catch (const VexoCameraException &e) {
    QCOMPARE(e.errorCode(), VEXO_CAMERA_NOT_PRESENT);
  }
  QCOMPARE(m_session->control().plug(kColorUsbCamera), 0);
  QCOMPARE(camera.aoi(), before);
  QVERIFY(camera.isLiveVideoEnabled());
  const int waits = m_session->calls("cl_wait_for_next_image").size();
  QTRY_VERIFY_WITH_TIMEOUT(m_session->calls("cl_wait_for_next_image").size() > waits, 10000);
}

// Frame images are reused once nobody holds them: a frame still held (by
// the display, a receiver) keeps its pixels while later frames come, and a
// frame let go is reused without showing through in the frames still held.
void TestVexoCamera::heldFramesKeepTheirPixels() {
  VexoCamera camera(kColorUsbCamera);
  camera.setFrameClock(&ManualClock::read);
  camera.setFramerate(2.0);
  QCOMPARE(cl_set_trigger_mode(camera.handle(), VexoCamera::kSoftwareTriggerMode), 0);
  QCOMPARE(cl_start_live(camera.handle(), 0), 0);
  auto nextFrame = [&]() {
    ManualClock::advanceMs(31);
    camera.trigger();
    return frameAfterTrigger(camera);
  };
  QList<QSharedPointer<QImage>> held;
  QList<QImage> copies;  // deep copies taken when each frame arrived
  for (int i = 0; i < 6; ++i) {
    QSharedPointer<QImage> frame = nextFrame();
    QVERIFY(frame);
    copies << frame->copy();
    if (i % 2 == 0) held << frame;  // the odd ones are let go at once
  }
  // Held frames differ (the frame number is drawn into each) and still
  // show what they showed when they came.
  for (int i = 0; i < held.size(); ++i) {
    QCOMPARE(*held[i], copies[2 * i]);
    if (i > 0) QVERIFY(*held[i] != *held[i - 1]);
  }
  held.clear();
  for (int i = 0; i < 4; ++i) {
    const QSharedPointer<QImage> frame = nextFrame();
    QVERIFY(frame);
    QCOMPARE(frame->size(), QSize(1280, 1024));
    QVERIFY(*frame != copies.last());
  }
}

void TestVexoCamera::paddedRowsAreCopiedRowByRow() {
  VexoCamera camera(kColorUsbCamera);
  // Software trigger first, so that no frame is taken before the trigger.
  camera.setTriggerMode(VexoCamera::kSoftwareTriggerMode, false);
  camera.setAoi(QRect(8, 4, 334, 100));  // 1002 bytes of pixels in each row
  camera.enableLiveVideo(true);          // then stop, which joins the capture
  camera.enableLiveVideo(false);         // thread that setAoi started
  camera.setFrameClock(&ManualClock::read);
  camera.setFramerate(2.0);
  QCOMPARE(cl_start_live(camera.handle(), 0), 0);
  ManualClock::advanceMs(100);
  camera.trigger();
  const auto copied = frameAfterTrigger(camera);
  QVERIFY(copied);
  QCOMPARE(copied->size(), QSize(334, 100));
  // The buffer just copied is the ring's newest frame; it stays untouched
  // until the next trigger.
  uint64_t newest = 0;
  int newestId = -1;
  for (const auto &buffer : camera.imageBuffers()) {
    VexoImageInfo info{};
    if (cl_get_image_info(camera.handle(), buffer.first, &info, sizeof(info)) == 0 &&
        info.frame_number > newest) {
      newest = info.frame_number;
      newestId = buffer.first;
    }
  }
  QVERIFY(newestId >= 0);
  char *memory = camera.imageBuffers().at(newestId);
  int32_t width = 0, height = 0, bits = 0, pitch = 0;
  QCOMPARE(cl_inquire_image_mem(camera.handle(), memory, newestId, &width, &height, &bits, &pitch),
           0);
  QCOMPARE(width, 334);
  QVERIFY(pitch > 1002);  // the library pads its rows
  for (int row = 0; row < 100; ++row) {
    QVERIFY2(std::memcmp(copied->constScanLine(row), memory + qsizetype(row) * pitch, 1002) == 0,
             qPrintable(QString("row %1 differs").arg(row)));
  }
}

void TestVexoCamera::configurationFileRoundTrip() {
  QTemporaryDir directory;
  const QString path = directory.filePath("camera.ini");
  VexoCamera camera(kColorUsbCamera);
  camera.setExposure(10.0);
  const double saved = camera.exposure();
  camera.parameterSetSave(path);
  QVERIFY(QFile::exists(path));
  camera.setExposure(20.0);
  camera.enableLiveVideo(true);
  m_session->clearTrace();
  camera.parameterSetLoad(path);
  QCOMPARE(camera.exposure(), saved);
  QVERIFY(camera.isLiveVideoEnabled());  // live again as before the load
  const QStringList names = m_session->callNames();
  QVERIFY(names.indexOf("cl_parameter_set") < names.indexOf("cl_color_mode"));
  QVERIFY(names.indexOf("cl_color_mode") < names.indexOf("cl_alloc_image_mem"));
  QVERIFY(names.indexOf("cl_alloc_image_mem") < names.indexOf("cl_set_trigger_mode"));
  QVERIFY(m_session->calls("cl_set_trigger_mode").value(0).contains("4104"));
  QCOMPARE(m_session->calls("cl_parameter_set").value(0),
           QString("cl_parameter_set(%1, 2, %2) = 0").arg(camera.handle()).arg(path));
  // An empty path reaches the library as a null path (the camera's own set).
  m_session->clearTrace();
  try {
    camera.parameterSetLoad(QString());
  } catch (const VexoCameraException &) {
    // whether the camera holds a set is the library's business
  }
  QCOMPARE(m_session->calls("cl_parameter_set").value(0).section(" = ", 0, 0),
           QString("cl_parameter_set(%1, 2, null)").arg(camera.handle()));
  camera.enableLiveVideo(true);
  // A damaged file is refused before anything changes.
  QFile damaged(directory.filePath("damaged.ini"));
  QVERIFY(damaged.open(QFile::WriteOnly));
  damaged.write("\x01\x02 not a configuration");
  damaged.close();
  QVERIFY_EXCEPTION_THROWN(camera.parameterSetLoad(damaged.fileName()), VexoCameraException);
  QVERIFY(camera.isLiveVideoEnabled());  // the live image goes on
  camera.enableLiveVideo(false);
}

void TestVexoCamera::nameFollowsTheCameraList() {
  VexoCamera camera(kColorUsbCamera);
  QCOMPARE(camera.getName(), QString("VX-U13C-USB3 Colour"));
  QCOMPARE(m_session->control().unplug(kColorUsbCamera), 0);
  QCOMPARE(camera.getName(), QString());
  QCOMPARE(m_session->control().plug(kColorUsbCamera), 0);
}

void TestVexoCamera::destructionWithFailingStopStillCloses() {
  {
    VexoCamera camera(kColorUsbCamera);
    camera.enableLiveVideo(true);
    m_session->clearTrace();
    m_session->control().failCall(3, 0, 1, -1);  // cl_stop_live refuses
  }
  const QStringList lines = m_session->trace();
  QCOMPARE(countSucceeded(lines, "cl_close_camera"), 1);
  QCOMPARE(countSucceeded(lines, "cl_exit_event"), 2);
  QCOMPARE(countSucceeded(lines, "cl_free_image_mem"), 32);
  VexoCamera again(kColorUsbCamera);  // free for the next user
}

QTEST_MAIN(TestVexoCamera)
#include "tst_vexocamera.moc"
