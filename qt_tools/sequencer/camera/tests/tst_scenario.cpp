// tst_scenario.cpp - the camera access end to end, as the editor uses it:
// pick a simulated camera in the camera dialog, open it, run live capture
// into the display, survive the camera being unplugged and plugged back
// with the vexo-sim tool, and close everything cleanly.
#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "qdisplaywidget.h"
#include "simulatorsession.h"
#include "vexocamera.h"
#include "vexocameradialog.h"
#include "vexocameraexception.h"

class TestScenario : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void openLiveUnplugReplugClose();

 private:
  // Unplugs or plugs a camera as a person would, with the vexo-sim tool on
  // the same state directory (the control function when the tool is absent).
  void simTool(const QString &command, int deviceId);

  std::unique_ptr<SimulatorSession> m_session;
};

void TestScenario::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  QVERIFY2(m_session->ok(), m_session->error());
}

void TestScenario::simTool(const QString &command, int deviceId) {
  const QString tool = qEnvironmentVariable("VEXO_SIM_TOOL");
  if (tool.isEmpty()) {
    qInfo("vexo-sim not given; using the simulator's control function");
    auto function = command == "unplug" ? m_session->control().unplug : m_session->control().plug;
    QCOMPARE(function(uint32_t(deviceId)), 0);
    return;
  }
  QProcess process;  // inherits VEXO_SIM_STATE
  process.start(tool, {command, QString::number(deviceId)});
  QVERIFY(process.waitForFinished(30000));
  QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
           process.readAllStandardError().constData());
}

void TestScenario::openLiveUnplugReplugClose() {
  // The user picks the first camera and presses OK.
  VexoCameraDialog dialog;
  QTimer::singleShot(0, &dialog, [&]() {
    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  });
  QCOMPARE(dialog.exec(), int(QDialog::Accepted));
  const int deviceId = int(dialog.selectedDeviceId());
  QCOMPARE(deviceId, 1);

  QWidget window;
  window.resize(640, 600);
  auto *display = new QDisplayWidget(&window);
  display->resize(640, 512);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  auto camera = QSharedPointer<VexoCamera>::create(deviceId);
  QCOMPARE(camera->getName(), QString("VX-U13C-USB3 Colour"));
  int shown = 0;
  connect(camera.data(), &VexoCamera::imageCaptured, display, &QDisplayWidget::setImage);
  connect(camera.data(), &VexoCamera::imageCaptured, this, [&]() { ++shown; });
  QSignalSpy removed(camera.data(), &VexoCamera::cameraRemoved);
  QSignalSpy reconnected(camera.data(), &VexoCamera::cameraReconnected);

  camera->enableLiveVideo(true);
  QTRY_VERIFY_WITH_TIMEOUT(shown >= 3, 20000);
  QTRY_COMPARE_WITH_TIMEOUT(display->pixmap().size(), QSize(640, 512),
                            10000);

  simTool("unplug", deviceId);
  QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 20000);
  QTest::qWait(300);  // the capture thread keeps running without frames
  QCOMPARE(camera->getName(), QString());

  simTool("plug", deviceId);
  QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), 1, 20000);
  // What the editor does on reconnection: restore the trigger mode with
  // live capture kept, ignoring a failure.
  try {
    camera->setTriggerMode(VEXO_TRIGGER_OFF, true);
  } catch (const VexoCameraException &) {
  }
  if (!camera->isLiveVideoEnabled()) camera->enableLiveVideo(true);
  const int before = shown;
  QTRY_VERIFY_WITH_TIMEOUT(shown >= before + 3, 20000);

  // Closing: the window lets the camera go; everything stops and the camera
  // is free for the next program.
  m_session->clearTrace();
  camera.reset();
  QCOMPARE(m_session->calls("cl_close_camera").size(), 1);
  QVERIFY(m_session->calls("cl_close_camera").first().endsWith("= 0"));
  int32_t handle = deviceId | VEXO_OPEN_BY_DEVICE_ID;
  QCOMPARE(cl_open_camera(&handle, nullptr), 0);
  QCOMPARE(cl_close_camera(handle), 0);
}

QTEST_MAIN(TestScenario)
#include "tst_scenario.moc"
