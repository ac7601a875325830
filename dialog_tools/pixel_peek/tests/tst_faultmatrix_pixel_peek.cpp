// tst_faultmatrix_pixel_peek.cpp - VexoPixelPeek's row of the fault matrix:
// the dialog running on a camera ("live": open, a frame shown, Acquire
// ready) while the camera is pulled out for good or power-cycled (pulled
// out and plugged back: the simulator's camera then comes back with its
// power-on device state, and the library writes the handle's settings
// back). Each row checks that the dialog stays usable within a bound, that
// the user is told, and that after a power cycle the next Acquire shows a
// correct frame in the image size and colour mode the user chose.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "dialog_framework.h"
#include "pixel_peek_ids.h"
#include "vexo_api_loader.h"
#include "vexo_pixel_peek_dlg.h"
#include "vexo_sim_control_loader.h"

using namespace pixel_peek;
using vexo_dlg::MessageBoxRequest;

namespace {

// Generous: the rows run under sanitizers on busy machines too.
constexpr int kBoundMs = 20000;

enum class Fault {
  CameraRemoved,      // pulled out, not back
  CameraPowerCycled,  // pulled out and plugged back
  // Plugged back, and the returned camera refuses the colour mode the
  // library writes back: it delivers its power-on mode.
  CameraPowerCycledRefusingColourMode,
};

constexpr uint32_t kDevice = 1;       // the colour camera the dialog opens first
constexpr int32_t kColorModeOp = 17;  // cl_color_mode

}  // namespace

Q_DECLARE_METATYPE(Fault)

class tst_faultmatrix : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> stateDir_;
  std::unique_ptr<vexo_sim::VexoSimControl> sim_;
  QStringList boxes_;

  QStringList traceOf(const char *operation) const {
    QStringList lines;
    for (const std::string &line : sim_->traceOf(operation)) lines << QString::fromStdString(line);
    return lines;
  }

 private slots:
  void initTestCase() {
    stateDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(stateDir_->isValid());
    qputenv("VEXO_SIM_STATE", stateDir_->path().toLocal8Bit());
    qunsetenv("VEXO_SIM_CONFIG");
    const std::string path = vexo::defaultCameraLibraryPath();
    std::string error;
    QVERIFY2(vexo::loadCameraLibrary(path, &error), error.c_str());
    sim_ = std::make_unique<vexo_sim::VexoSimControl>(path);
    QVERIFY2(sim_->valid(), "the camera library is not the simulator");
    vexo_dlg::setMessageBoxHook([this](const MessageBoxRequest &request) {
      boxes_ << request.text;
      return vexo_dlg::IDOK;
    });
    vexo_dlg::setBeepHook([](int, int) {});
  }

  void cleanupTestCase() {
    vexo_dlg::setMessageBoxHook({});
    vexo_dlg::setBeepHook({});
    sim_.reset();
    vexo::unloadCameraLibrary();
  }

  void init() {
    QCOMPARE(sim_->reset(nullptr), 0);
    boxes_.clear();
    vexo_dlg::clearQuitMessage();
  }

  void faultMatrix_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QStringList>("told");   // the boxes, in order
    QTest::addColumn<int>("captureResult");  // of the Acquire after the fault
    QTest::newRow("live / camera removed")
        << Fault::CameraRemoved << QStringList{"ERROR: Camera disconnected!"}
        << int(VEXO_CAMERA_NOT_PRESENT);
    QTest::newRow("live / camera power-cycled")
        << Fault::CameraPowerCycled
        << QStringList{"ERROR: Camera disconnected!", "INFO: Camera reconnected!"}
        << int(VEXO_SUCCESS);
    QTest::newRow("live / camera power-cycled, colour mode refused on return")
        << Fault::CameraPowerCycledRefusingColourMode
        << QStringList{"ERROR: Camera disconnected!", "INFO: Camera reconnected!"}
        << int(VEXO_SUCCESS);
  }

  void faultMatrix() {
    QFETCH(Fault, fault);
    QFETCH(QStringList, told);
    QFETCH(int, captureResult);

    CVexoPixelPeekDlg dialog;
    dialog.create();
    dialog.show();
    const VEXO_HCAM handle = dialog.cameraHandle();
    QVERIFY(handle != 0);
    // The user's choice differs from the camera's power-on mode (RGB24).
    QTest::mouseClick(dialog.item(IDC_Y8_MONOCHROME), Qt::LeftButton);
    QCOMPARE(dialog.colorMode(), int32_t(VEXO_CM_MONO8));
    const int32_t width = dialog.imageWidth(), height = dialog.imageHeight();
    QVERIFY(boxes_.isEmpty());

    QCOMPARE(sim_->unplug(kDevice), 0);
    if (fault != Fault::CameraRemoved) {
      QTRY_VERIFY_WITH_TIMEOUT(!boxes_.isEmpty(), kBoundMs);
      if (fault == Fault::CameraPowerCycledRefusingColourMode)
        QCOMPARE(sim_->failCall(kColorModeOp, 0, 1, VEXO_NO_SUCCESS), 0);
      QCOMPARE(sim_->plug(kDevice), 0);
    }
    // The user is told, in order.
    QTRY_COMPARE_WITH_TIMEOUT(boxes_, told, kBoundMs);

    // The next Acquire ends within the bound and the dialog stays usable.
    sim_->traceClear();
    QElapsedTimer took;
    took.start();
    dialog.sendCommand(IDC_ACQUIRE);
    QVERIFY2(took.elapsed() < kBoundMs, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(
        traceOf("cl_capture_frame"),
        QStringList{QStringLiteral("cl_capture_frame(%1, 1) = %2").arg(handle).arg(captureResult)});
    QCOMPARE(dialog.cameraHandle(), handle);
    QVERIFY(dialog.isItemEnabled(IDC_ACQUIRE));
    QCOMPARE(boxes_, told);  // nothing else to say

    if (captureResult == VEXO_SUCCESS) {
      // A correct frame: in the user's colour mode and the image size, the
      // memory laid out for it, the radio buttons and fields telling the same.
      QCOMPARE(cl_color_mode(handle, VEXO_GET_CURRENT), int32_t(VEXO_CM_MONO8));
      QCOMPARE(dialog.colorMode(), int32_t(VEXO_CM_MONO8));
      QCOMPARE(dialog.bitsPerPixel(), 8);
      QVERIFY(dialog.isButtonChecked(IDC_Y8_MONOCHROME));
      QCOMPARE(dialog.itemText(IDC_BITS_PER_PIXEL), QStringLiteral("8"));
      VexoImageInfo info{};
      QCOMPARE(cl_get_image_info(handle, dialog.imageMemoryId(), &info, sizeof(info)), 0);
      QCOMPARE(info.color_mode, int32_t(VEXO_CM_MONO8));
      QCOMPARE(info.bits_per_pixel, 8);
      QCOMPARE(info.width, width);
      QCOMPARE(info.height, height);
      QCOMPARE(dialog.imageWidth(), width);
      QCOMPARE(dialog.imageHeight(), height);
      const vexo_dlg::PictureControl *display = dialog.picture(IDC_DISPLAY);
      QVERIFY(display->showsFrame());
      QCOMPARE(display->frameSize(), QSize(width, height));
    }

    // Exit still closes the camera and ends the program.
    sim_->traceClear();
    dialog.sendCommand(IDC_EXIT);
    QCOMPARE(traceOf("cl_close_camera"),
             QStringList{QStringLiteral("cl_close_camera(%1) = 0").arg(handle)});
    QVERIFY(vexo_dlg::quitMessagePosted());
    QCOMPARE(dialog.cameraHandle(), 0);
  }
};

QTEST_MAIN(tst_faultmatrix)
#include "tst_faultmatrix_pixel_peek.moc"
