// tst_faultmatrix_camera_scan.cpp - VexoMultipleCameraScan's row of the
// fault matrix: "Get Image" after a camera was pulled out for good or
// power-cycled (pulled out and plugged back: the simulator's camera then
// comes back with its power-on device state, and the library writes the
// handle's settings back). Each row checks that Get Image ends within a
// bound and leaves the dialog usable, that the cell of a lost camera shows
// the transfer-error picture, and that after a power cycle the cell shows
// the camera's whole frame in the colour mode the scan set.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "camera_scan_dialog.h"
#include "camera_scan_ids.h"
#include "dialog_framework.h"
#include "vexo_api_loader.h"
#include "vexo_sim_control_loader.h"

using namespace camera_scan;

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

constexpr int32_t kColorModeOp = 17;  // cl_color_mode

OsVersionRecord linuxRecord() {
  OsVersionRecord record;
  record.queried = true;
  record.systemName = QStringLiteral("Linux");
  record.release = QStringLiteral("6.1.0");
  return record;
}

// True when some pixel of the picture has channels that differ: a colour
// picture, not a grey one.
bool hasColour(const QImage &image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); y += 4)
    for (int x = 0; x < rgb.width(); x += 4) {
      const QRgb p = rgb.pixel(x, y);
      if (qAbs(qRed(p) - qGreen(p)) > 16 || qAbs(qGreen(p) - qBlue(p)) > 16) return true;
    }
  return false;
}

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

  static void click(CVexoMultipleCameraScanDlg &dialog, int id) {
    QTest::mouseClick(dialog.item(id), Qt::LeftButton, {}, dialog.item(id)->rect().center());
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
    vexo_dlg::setMessageBoxHook([this](const vexo_dlg::MessageBoxRequest &request) {
      boxes_ << request.text;
      return vexo_dlg::IDOK;
    });
  }

  void cleanupTestCase() {
    vexo_dlg::setMessageBoxHook({});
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
    QTest::addColumn<int>("slot");           // the camera the fault hits
    QTest::addColumn<int>("captureResult");  // of its capture in Get Image
    // The colour camera of slot 0 (1280 x 1024), the 5 MP monochrome one of
    // slot 1; the scan opens them in this order.
    QTest::newRow("Get Image / camera removed")
        << Fault::CameraRemoved << 1 << int(VEXO_CAMERA_NOT_PRESENT);
    QTest::newRow("Get Image / camera power-cycled")
        << Fault::CameraPowerCycled << 0 << int(VEXO_SUCCESS);
    QTest::newRow("Get Image / camera power-cycled, colour mode refused on return")
        << Fault::CameraPowerCycledRefusingColourMode << 0 << int(VEXO_SUCCESS);
  }

  void faultMatrix() {
    QFETCH(Fault, fault);
    QFETCH(int, slot);
    QFETCH(int, captureResult);

    CVexoMultipleCameraScanDlg dialog(linuxRecord);
    dialog.create();
    dialog.show();
    QCOMPARE(dialog.slotsInUse(), 3);
    const VEXO_HCAM handle = dialog.cameraHandle(slot);
    const uint32_t device = slot == 0 ? 1 : 2;  // the default cameras' device ids
    int32_t width = 0, height = 0;
    QCOMPARE(vexo_dlg::CamGetMaxImageSize(handle, &width, &height), 0);

    QCOMPARE(sim_->unplug(device), 0);
    if (fault == Fault::CameraPowerCycledRefusingColourMode)
      QCOMPARE(sim_->failCall(kColorModeOp, 0, 1, VEXO_NO_SUCCESS), 0);
    if (fault != Fault::CameraRemoved) QCOMPARE(sim_->plug(device), 0);

    sim_->traceClear();
    QElapsedTimer took;
    took.start();
    click(dialog, IDC_GET_IMAGE);
    QVERIFY2(took.elapsed() < kBoundMs, qPrintable(QString::number(took.elapsed())));
    // Every ticked camera was captured; the one hit by the fault answered as
    // the row says, the others gave their frames.
    const QStringList captures = traceOf("cl_capture_frame");
    QCOMPARE(captures.size(), 3);
    QVERIFY(captures.contains(
        QStringLiteral("cl_capture_frame(%1, 1) = %2").arg(handle).arg(captureResult)));
    QCOMPARE(captures.filter(QRegularExpression(" = 0$")).size(),
             captureResult == VEXO_SUCCESS ? 3 : 2);
    QVERIFY(dialog.isItemEnabled(IDC_GET_IMAGE));
    QVERIFY(boxes_.isEmpty());

    const vexo_dlg::PictureControl *cell = dialog.picture(IDC_PICTURE_FIRST + slot);
    if (captureResult != VEXO_SUCCESS) {
      // The user is told in the camera's cell.
      QVERIFY(!cell->showsFrame());
      QCOMPARE(cell->bitmap().toImage(), vexo_dlg::loadBitmap(IDB_TRANSFER_ERROR).toImage());
    } else {
      // The camera's whole frame, in the mode the scan set, in colour.
      QVERIFY(cell->showsFrame());
      QCOMPARE(cell->frameSize(), QSize(width, height));
      QVERIFY(hasColour(cell->frame()));
      QCOMPARE(cl_color_mode(handle, VEXO_GET_CURRENT), dialog.colorMode(slot));
      VexoImageInfo info{};
      QCOMPARE(cl_get_image_info(handle, dialog.memoryId(slot), &info, sizeof(info)), 0);
      QCOMPARE(info.color_mode, dialog.colorMode(slot));
      QCOMPARE(info.width, width);
      QCOMPARE(info.height, height);
    }
    for (int other = 0; other < 3; ++other) {
      if (other != slot) QVERIFY(dialog.picture(IDC_PICTURE_FIRST + other)->showsFrame());
    }

    // Exit still closes every camera.
    sim_->traceClear();
    click(dialog, IDC_EXIT);
    const QStringList closes = traceOf("cl_close_camera");
    QCOMPARE(closes.size(), 3);
    QCOMPARE(closes.filter(QRegularExpression(" = 0$")).size(), 3);
    QVERIFY(vexo_dlg::quitMessagePosted());
    dialog.DestroyWindow();
  }
};

QTEST_MAIN(tst_faultmatrix)
#include "tst_faultmatrix_camera_scan.moc"
