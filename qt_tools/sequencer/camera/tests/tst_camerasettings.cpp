// tst_camerasettings.cpp - the setting accessors of VexoCamera against the
// simulator: read-modify-write of binning, subsampling and flash, the factor
// maps, pixel clocks, frame rate and its range, exposure, gain, the
// sequencer path, and which accessors throw.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "queuedspy.h"
#include "simulatorsession.h"
#include "testcameras.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {
// The tests below show the role of each device: kFactorCamera reports binning and subsampling
// factors, kPlainCamera offers only 1x and no colour gain, and kEthernetCamera has no sequencer.
constexpr int kFactorCamera = 3;
constexpr int kPlainCamera = 4;
constexpr int kEthernetCamera = 1001;
}  // namespace

class TestCameraSettings : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void openSelectorCarriesTheDeviceId();
  void binningKeepsTheOtherDirection_data();
  void binningKeepsTheOtherDirection();
  void currentFactorPrefersSmallFactors();
  void supportedFactorMaps();
  void flashReadModifyWrite();
  void pixelClocks();
  void framerateAndRange();
  void exposure();
  void gain();
  void sequencerQueries();
  void failuresThrowExceptWhereValuesAreReturned();
  void refusedSizeChangeKeepsCapturing_data();
  void refusedSizeChangeKeepsCapturing();

 private:
  std::unique_ptr<SimulatorSession> m_session;
  QTemporaryDir m_directory;
  QString m_config;
  std::unique_ptr<VexoCamera> m_camera;
};

// The simulator session and the camera file are made once; every test then resets to that file.
void TestCameraSettings::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  QVERIFY2(m_session->ok(), m_session->error());
  m_config = m_directory.filePath("cameras.ini");
  QVERIFY(writeTestCameras(m_config));
}

void TestCameraSettings::init() {
  // Each test gets a fresh camera on the factor camera and an empty trace, so the trace holds only
  // the test's own calls.
  QVERIFY(m_session->reset(m_config));
  m_camera = std::make_unique<VexoCamera>(kFactorCamera);
  m_session->clearTrace();
}

void TestCameraSettings::cleanup() {
  m_camera.reset();
}

void TestCameraSettings::openSelectorCarriesTheDeviceId() {
  m_camera.reset();
  m_session->clearTrace();
  VexoCamera camera(kFactorCamera);
  // The open call comes first in the trace, and its argument carries device id 3 as 0x8003.
  QCOMPARE(m_session->trace().value(0), QString("cl_open_camera(%1) = 0").arg(0x8003));
  QCOMPARE(m_session->calls("cl_alloc_image_mem").value(0),
           QString("cl_alloc_image_mem(%1, 1024, 768, 24) = 0").arg(camera.handle()));
  // Two event registrations follow, in exactly this order.
  QCOMPARE(m_session->calls("cl_init_event"),
           QStringList({QString("cl_init_event(%1, 128) = 0").arg(camera.handle()),
                        QString("cl_init_event(%1, 9) = 0").arg(camera.handle())}));
  QCOMPARE(camera.deviceId(), kFactorCamera);
}

// Example "vertical binning 4x over 2x/2x": the current word 0x0003 holds horizontal 2x (0x0002)
// and vertical 2x (0x0001). Setting vertical 4x (0x0004) keeps 0x0002 and replaces 0x0001, so
// 0x0006 is written.
void TestCameraSettings::binningKeepsTheOtherDirection_data() {
  // 0 vertical binning, 1 horizontal / 2 vertical subsampling, 3 horizontal binning
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("current");
  QTest::addColumn<bool>("injected");  // a word the camera would refuse to hold
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("written");
  QTest::newRow("vertical binning 4x over 2x/2x") << 0 << 0x0003 << false << 0x0004 << 0x0006;
  QTest::newRow("vertical binning off") << 0 << 0x0021 << false << 0 << 0x0020;
  QTest::newRow("horizontal binning 4x over 2x/2x") << 3 << 0x0003 << false << 0x0008 << 0x0009;
  QTest::newRow("horizontal binning off") << 3 << 0x0021 << false << 0 << 0x0001;
  // 0x0022 holds two horizontal factors (0x0002 and 0x0020) and no vertical one, so the written
  // word is the new factor alone.
  QTest::newRow("horizontal binning drops horizontal") << 3 << 0x0022 << true << 0x0008 << 0x0008;
  QTest::newRow("horizontal subsampling 4x over 2x+3x") << 1 << 0x0022 << true << 0x0008 << 0x0008;
  // 0x0012 is vertical 3x (0x0010) plus horizontal 2x (0x0002). Horizontal 4x (0x0008) replaces
  // the 0x0002 and keeps 0x0010, giving 0x0018.
  QTest::newRow("horizontal subsampling keeps vertical")
      << 1 << 0x0012 << false << 0x0008 << 0x0018;
  QTest::newRow("vertical subsampling keeps horizontal")
      << 2 << 0x0009 << false << 0x0040 << 0x0048;
  // 0x0011 holds two vertical factors and no horizontal one, so only 0x0040 is written.
  QTest::newRow("vertical subsampling drops vertical") << 2 << 0x0011 << true << 0x0040 << 0x0040;
}

void TestCameraSettings::binningKeepsTheOtherDirection() {
  QFETCH(int, kind);
  QFETCH(int, current);
  QFETCH(bool, injected);
  QFETCH(int, mode);
  QFETCH(int, written);
  const int handle = m_camera->handle();
  const bool binning = kind == 0 || kind == 3;
  const QString function = binning ? "cl_binning" : "cl_subsampling";
  // A word the camera would refuse cannot be set beforehand, so the setter's own query is made to
  // answer with it.
  if (injected) {
    // The query is the next call: let it answer `current`.
    m_session->control().failCall(binning ? 348 : 296, 0, 1, current);
  } else {
    // Otherwise the word is set on the camera directly, and the setter reads it back.
    QCOMPARE(binning ? cl_binning(handle, current) : cl_subsampling(handle, current), 0);
  }
  m_session->clearTrace();
  QSignalSpy sizeChanges(m_camera.get(), &VexoCamera::imageSizeChanged);
  if (kind == 0) m_camera->setVerticalBinning(mode);
  if (kind == 1) m_camera->setHorizontalSubsampling(mode);
  if (kind == 2) m_camera->setVerticalSubsampling(mode);
  if (kind == 3) m_camera->setHorizontalBinning(mode);
  // Each successful setter emits exactly one size change.
  QCOMPARE(sizeChanges.count(), 1);
  // The read and the write follow each other directly.
  const QStringList calls = m_session->calls(function);
  // The setter reads the current word first, and the query's return value is that whole word.
  QCOMPARE(calls.value(0), QString("%1(%2, 32768) = %3").arg(function).arg(handle).arg(current));
  QCOMPARE(calls.value(1), QString("%1(%2, %3) = 0").arg(function).arg(handle).arg(written));
  const QStringList lines = m_session->trace();
  // No other call comes between the read and the write.
  QCOMPARE(lines.indexOf(calls.value(1)), lines.indexOf(calls.value(0)) + 1);
  // The camera now holds the written word.
  QCOMPARE(
      binning ? cl_binning(handle, VEXO_GET_CURRENT) : cl_subsampling(handle, VEXO_GET_CURRENT),
      written);
}

void TestCameraSettings::currentFactorPrefersSmallFactors() {
  const int handle = m_camera->handle();
  // Both the horizontal and the vertical query see 0x2002. It holds 2x (0x0002) and 16x (0x2000)
  // horizontally and no vertical factor, so the vertical result is 0.
  m_session->control().failCall(348, 0, 2, 0x2002);  // words the camera would not hold
  QCOMPARE(m_camera->horizontalBinning(), 0x0002);   // 2x is tested before 16x
  QCOMPARE(m_camera->verticalBinning(), 0);
  // 0x3000 is set on the camera; it holds one factor in each direction, 0x2000 horizontally and
  // 0x1000 vertically.
  QCOMPARE(cl_binning(handle, 0x3000), 0);
  QCOMPARE(m_camera->horizontalBinning(), 0x2000);
  QCOMPARE(m_camera->verticalBinning(), 0x1000);
  // 0x0410 holds the vertical factors 0x0010 and 0x0400 and no horizontal one, so the horizontal
  // result is 0.
  m_session->control().failCall(296, 0, 2, 0x0410);
  QCOMPARE(m_camera->verticalSubsampling(), 0x0010);  // 3x before 8x
  QCOMPARE(m_camera->horizontalSubsampling(), 0);
}

void TestCameraSettings::supportedFactorMaps() {
  // The horizontal factors run from 1x under key 0 to 16x under 0x2000; binning and subsampling
  // share this map.
  const QMap<int, QString> horizontal{{0, "1x"},      {0x0002, "2x"}, {0x0020, "3x"},
                                      {0x0008, "4x"}, {0x0080, "5x"}, {0x0200, "6x"},
                                      {0x0800, "8x"}, {0x2000, "16x"}};
  QCOMPARE(m_camera->supportedHorizontalBinning(), horizontal);
  QCOMPARE(m_camera->supportedHorizontalSubsampling(), horizontal);
  const QMap<int, QString> vertical = m_camera->supportedVerticalBinning();
  // The vertical keys run from 0x0001 to 0x1000, one key per factor, as the horizontal keys do
  // from 0x0002.
  QCOMPARE(vertical.keys(),
           QList<int>({0, 0x0001, 0x0004, 0x0010, 0x0040, 0x0100, 0x0400, 0x1000}));
  QCOMPARE(vertical.value(0x0010), QString("3x"));
  m_camera.reset();
  VexoCamera plain(kPlainCamera);
  const QMap<int, QString> none{{0, "1x"}};
  // A camera with no factors still offers 1x under key 0.
  QCOMPARE(plain.supportedVerticalBinning(), none);
  QCOMPARE(plain.supportedHorizontalSubsampling(), none);
}

void TestCameraSettings::flashReadModifyWrite() {
  const int handle = m_camera->handle();
  // Delay 100 and duration 200 are set directly, so the setter has a value to keep.
  VexoFlashParams start{100, 200};
  QCOMPARE(cl_flash(handle, VEXO_FLASH_SET_PARAMS, &start, sizeof(start)), 0);
  m_session->clearTrace();
  m_camera->setFlashDuration(500);
  // There is one read and one write: the write keeps the delay of 100 it read back and takes the
  // new duration of 500.
  QCOMPARE(m_session->trace(),
           QStringList({QString("cl_flash(%1, 17) = 0").arg(handle),
                        QString("cl_flash(%1, 18, 100, 500) = 0").arg(handle)}));
  m_camera->setFlashDelay(150);
  QCOMPARE(m_camera->flashDelay(), 150);
  QCOMPARE(m_camera->flashDuration(), 500);
  // Only the order of each range is checked, not its values.
  QVERIFY(m_camera->flashDelayMin() <= m_camera->flashDelayMax());
  QVERIFY(m_camera->flashDurationMin() <= m_camera->flashDurationMax());
  m_camera->setFlashMode(VEXO_FLASH_MODE_HIGH_ACTIVE);
  QCOMPARE(m_camera->flashMode(), VEXO_FLASH_MODE_HIGH_ACTIVE);
}

void TestCameraSettings::pixelClocks() {
  QCOMPARE(m_camera->pixelClockGetList(), QList<int>({8, 16, 24, 32}));
  // init cleared the trace after construction, so these are the calls made by pixelClockGetList;
  // its second call has the argument 2.
  QCOMPARE(m_session->calls("cl_pixel_clock").value(1),
           QString("cl_pixel_clock(%1, 2) = 0").arg(m_camera->handle()));
  QSignalSpy changes(m_camera.get(), &VexoCamera::pixelclockChanged);
  m_camera->setPixelClock(16);
  QCOMPARE(changes.count(), 1);
  QCOMPARE(m_camera->pixelClock(), 16);
  const VexoPixelClockRange range = m_camera->pixelClockRange();
  QCOMPARE(int(range.minimum), 8);
  QCOMPARE(int(range.maximum), 32);
}

void TestCameraSettings::framerateAndRange() {
  QStringList order;
  connect(m_camera.get(), &VexoCamera::framerateChanged, this, [&]() { order << "changed"; });
  connect(m_camera.get(), &VexoCamera::newFramerate, this,
          [&](double fps) { order << QString("new %1").arg(fps); });
  // The returned rate is the one applied; here 5.0 is taken as given.
  const double applied = m_camera->setFramerate(5.0);
  QCOMPARE(applied, 5.0);
  // framerateChanged comes before newFramerate, which carries the rate.
  QCOMPARE(order, QStringList({"changed", "new 5"}));
  QCOMPARE(m_camera->framerate(), 5.0);

  double shortest = 0, longest = 0, increment = 0;
  QCOMPARE(cl_get_frame_time_range(m_camera->handle(), &shortest, &longest, &increment), 0);
  const FramerateRange range = m_camera->framerateRange();
  // Frame times become rates, so the longest time gives the lowest rate; for example, a 1 s frame
  // time gives 1 fps.
  QCOMPARE(range.minimum, 1.0 / longest);
  QCOMPARE(range.maximum, 1.0 / shortest);
  QCOMPARE(range.increment, 1.0 / increment);
  QVERIFY(range.minimum < range.maximum);
}

void TestCameraSettings::exposure() {
  QSignalSpy changes(m_camera.get(), &VexoCamera::exposureChanged);
  m_camera->setExposure(12.5);
  QCOMPARE(changes.count(), 1);
  // The applied exposure may land on a step, so the check allows one increment of difference.
  QVERIFY(qAbs(m_camera->exposure() - 12.5) <= m_camera->exposureIncrement());
  QVERIFY(m_camera->exposureMinimum() < m_camera->exposureMaximum());
  m_session->clearTrace();
  m_camera->setExposureLongEnabled(true);
  m_camera->setExposureLongEnabled(false);
  const int handle = m_camera->handle();
  // Enabling and disabling each make a single call, differing only in the last argument.
  QCOMPARE(m_session->trace(), QStringList({QString("cl_exposure(%1, 18, 1) = 0").arg(handle),
                                            QString("cl_exposure(%1, 18, 0) = 0").arg(handle)}));
  QVERIFY(!m_camera->exposureLongEnabled());
}

void TestCameraSettings::gain() {
  QSignalSpy changes(m_camera.get(), &VexoCamera::gainChanged);
  m_camera->setGain(40, 10, 20, 30);
  QCOMPARE(changes.count(), 1);
  QCOMPARE(m_camera->masterGain(), 40);
  QCOMPARE(m_camera->redGain(), 10);
  QCOMPARE(m_camera->greenGain(), 20);
  QCOMPARE(m_camera->blueGain(), 30);
  // The second hardware-gain call is a query whose return value, 40, is the master gain itself.
  QCOMPARE(m_session->calls("cl_hardware_gain").value(1),
           QString("cl_hardware_gain(%1, 32768, -1, -1, -1) = 40").arg(m_camera->handle()));
  QVERIFY(m_camera->isMasterGainSupported());
  QVERIFY(m_camera->isColorGainSupported());
  m_camera.reset();
  VexoCamera mono(kPlainCamera);
  QVERIFY(!mono.isColorGainSupported());
}

void TestCameraSettings::sequencerQueries() {
  QVERIFY(m_camera->isSequencerSupported());
  QVERIFY(!m_camera->isSequencerEnabled());
  QVERIFY(m_camera->isMemoryModeEnabled());
  m_camera.reset();
  VexoCamera ethernet(kEthernetCamera);
  QVERIFY(!ethernet.isSequencerSupported());
}

void TestCameraSettings::failuresThrowExceptWhereValuesAreReturned() {
  // The injected answer 125 is non-zero, so the getter throws instead of returning a value.
  m_session->control().failCall(496, 0, 1, 125);  // cl_exposure
  QVERIFY_EXCEPTION_THROWN(m_camera->exposure(), VexoCameraException);
  m_session->control().failCall(486, 0, 1, 125);  // cl_aoi
  QVERIFY_EXCEPTION_THROWN(m_camera->aoiOffsetMaximum(), VexoCameraException);
  m_session->control().failCall(504, 1, 1, 125);  // the write of cl_flash
  QVERIFY_EXCEPTION_THROWN(m_camera->setFlashDelay(10), VexoCameraException);
  // Gain and factor queries hand the library's answer on as the value.
  m_session->control().failCall(215, 0, 1, 125);
  // The gain query hands the injected 125 on as the master gain instead of throwing.
  QCOMPARE(m_camera->masterGain(), 125);
  m_session->control().failCall(348, 0, 1, -1);
  QCOMPARE(m_camera->horizontalBinning(), 0x0002);  // -1 has every bit set
  // A refused setting call after the query is thrown, and no signal comes.
  QSignalSpy sizeChanges(m_camera.get(), &VexoCamera::imageSizeChanged);
  // The query, the first call, goes through, and the write after it is refused.
  m_session->control().failCall(348, 1, 1, 125);
  QVERIFY_EXCEPTION_THROWN(m_camera->setVerticalBinning(0x0001), VexoCameraException);
  QCOMPARE(sizeChanges.count(), 0);
}

void TestCameraSettings::refusedSizeChangeKeepsCapturing_data() {
  QTest::addColumn<int>("ordinal");
  QTest::addColumn<int>("skip");  // calls of the operation before the refused one
  QTest::addColumn<int>("kind");
  QTest::newRow("AOI") << 0 << 0 << 0;  // a size the sensor cannot hold
  // A skip of 1 lets the setter's query through, so the write that follows is the call refused.
  QTest::newRow("vertical binning") << 348 << 1 << 1;
  QTest::newRow("horizontal binning") << 348 << 1 << 2;
  QTest::newRow("vertical subsampling") << 296 << 1 << 3;
  QTest::newRow("horizontal subsampling") << 296 << 1 << 4;
}

// The size setters stop the capture thread before asking the camera; a
// refusal must not leave the live image frozen.
void TestCameraSettings::refusedSizeChangeKeepsCapturing() {
  QFETCH(int, ordinal);
  QFETCH(int, skip);
  QFETCH(int, kind);
  QueuedSpy frames(m_camera.get(), &VexoCamera::imageCaptured);
  // Live capture must be running and delivering frames before the refusal.
  m_camera->enableLiveVideo(true);
  QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0, 10000);
  // The capture thread reads the AOI for every frame: the AOI row is refused
  // by the camera itself instead of by an injected failure.
  if (ordinal != 0) m_session->control().failCall(ordinal, skip, 1, 125);
  QSignalSpy sizeChanges(m_camera.get(), &VexoCamera::imageSizeChanged);
  const auto change = [&] {
    switch (kind) {
      case 0:
        // 1 << 20 pixels in each direction is more than the sensor holds, so the camera refuses
        // the AOI itself.
        m_camera->setAoi(QRect(0, 0, 1 << 20, 1 << 20));
        break;
      case 1:
        m_camera->setVerticalBinning(0x0001);
        break;
      case 2:
        m_camera->setHorizontalBinning(0x0002);
        break;
      case 3:
        m_camera->setVerticalSubsampling(0x0001);
        break;
      default:
        m_camera->setHorizontalSubsampling(0x0002);
        break;
    }
  };
  // The refused call throws out of the lambda; the frame count below shows whether capture came
  // back.
  QVERIFY_EXCEPTION_THROWN(change(), VexoCameraException);
  QCOMPARE(sizeChanges.count(), 0);
  // This delivers the frames already queued, so the count below starts from the current total.
  QCoreApplication::processEvents();
  const int before = frames.count();
  // More than two new frames show that capture resumed, rather than one or two frames still left
  // in the queue.
  QTRY_VERIFY_WITH_TIMEOUT(frames.count() > before + 2, 10000);
}

QTEST_MAIN(TestCameraSettings)
#include "tst_camerasettings.moc"
