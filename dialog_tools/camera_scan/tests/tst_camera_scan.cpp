// tst_camera_scan.cpp - VexoMultipleCameraScan's dialog driven against the
// camera simulator: the scan with its messages, the fields, "&Get Image",
// "Enable Report", the clean-up, and the operating-system names. Each check
// reads back the dialog's controls and the simulator's call trace.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "camera_scan_dialog.h"
#include "camera_scan_ids.h"
#include "dialog_framework.h"
#include "os_version.h"
#include "vexo_api_loader.h"
#include "vexo_sim_control_loader.h"

using namespace camera_scan;
using vexo_dlg::MessageBoxRequest;
using vexo_dlg::MessageIcon;

namespace {

// A camera section of a simulator configuration file.
QString cameraSection(int deviceId, int cameraId, const QString &serial,
                      const QString &extra = QString()) {
  // The arg calls fill the lowest placeholders in turn. %1 is the device ID, used in the section
  // name and both models ("VXS-T7" for device 7), %2 the camera ID, %3 the serial. %4 takes
  // `extra` as raw extra lines.
  return QStringLiteral(
             "[camera.c%1]\nmodel = VX-T%1\nsensor_model = VXS-T%1\nserial = %3\n"
             "device_id = %1\ncamera_id = %2\nwidth = 640\nheight = 480\n%4\n")
      .arg(deviceId)
      .arg(cameraId)
      .arg(serial, extra);
}

// Release "6.1.0-test" gives the field text "Linux 6.1.0" that the scan checks expect.
OsVersionRecord linuxRecord() {
  OsVersionRecord record;
  record.queried = true;
  record.systemName = QStringLiteral("Linux");
  record.release = QStringLiteral("6.1.0-test");
  return record;
}

// For Windows records only major and minor matter; the name and release stay empty.
OsVersionRecord windowsRecord(uint32_t major, uint32_t minor) {
  OsVersionRecord record;
  record.queried = true;
  record.platform = OsVersionRecord::Platform::WindowsNt;
  record.majorVersion = major;
  record.minorVersion = minor;
  return record;
}

// Bitmaps are compared as QImage, whose == compares pixels, so a cell's bitmap can be checked
// against a resource.
QImage bitmapImage(int id) {
  return vexo_dlg::loadBitmap(id).toImage();
}

}  // namespace

class TestCameraScan : public QObject {
  Q_OBJECT

 private:
  // Given to the simulator as VEXO_SIM_STATE for the whole test run.
  std::unique_ptr<QTemporaryDir> stateDir_;
  // Holds the cameras.ini files that usePopulation writes.
  std::unique_ptr<QTemporaryDir> configDir_;
  std::unique_ptr<vexo_sim::VexoSimControl> sim_;
  // Every message box the hook caught; the hook answers IDOK, so no box waits for a user.
  QList<MessageBoxRequest> boxes_;

  // Loads a population described by INI text.
  void usePopulation(const QString &ini) {
    // Rewrites the same file each time; Truncate drops a longer earlier population.
    const QString path = configDir_->filePath(QStringLiteral("cameras.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini.toUtf8());
    file.close();
    // Resetting with a path makes the simulator take that file's cameras in place of its default
    // ones.
    QCOMPARE(sim_->reset(path.toLocal8Bit().constData()), 0);
    // Cleared so the checks that follow see only the dialog's own calls.
    sim_->traceClear();
  }

  // By the time this returns the scan has run, which every check made right after startDialog
  // relies on.
  std::unique_ptr<CVexoMultipleCameraScanDlg> startDialog(OsVersionSource osVersion = linuxRecord) {
    auto dialog = std::make_unique<CVexoMultipleCameraScanDlg>(std::move(osVersion));
    dialog->create();
    dialog->show();
    return dialog;
  }

  // Trace lines of one operation, e.g. "cl_capture_frame".
  QStringList traceOf(const QString &operation) const {
    QStringList lines;
    for (const std::string &line : sim_->traceOf(operation.toStdString()))
      lines << QString::fromStdString(line);
    return lines;
  }

  QStringList boxTexts() const {
    QStringList texts;
    for (const MessageBoxRequest &box : boxes_) texts << box.text;
    return texts;
  }

  // A real mouse click, so auto check boxes toggle themselves before their handler runs, as
  // OnEnableReport expects.
  static void click(CVexoMultipleCameraScanDlg &dialog, int id) {
    QTest::mouseClick(dialog.item(id), Qt::LeftButton, {}, dialog.item(id)->rect().center());
  }

  // Checks the cell of `slot`: fields, check box and picture.
  static void verifyEmptySlot(const CVexoMultipleCameraScanDlg &dialog, int slot) {
    QCOMPARE(dialog.itemText(IDC_SENSOR_FIRST + slot), QString());
    QCOMPARE(dialog.itemText(IDC_CAMERA_ID_FIRST + slot), QString());
    QCOMPARE(dialog.itemText(IDC_SERIAL_FIRST + slot), QString());
    QVERIFY(!dialog.isItemEnabled(IDC_CHECK_FIRST + slot));
    QVERIFY(!dialog.isButtonChecked(IDC_CHECK_FIRST + slot));
    QCOMPARE(dialog.cameraHandle(slot), 0);
    QCOMPARE(dialog.picture(IDC_PICTURE_FIRST + slot)->bitmap().toImage(),
             bitmapImage(IDB_CAMERA_BACK));
  }

  // The picture must still show the front bitmap: no capture has run yet.
  static void verifyOpenedSlot(const CVexoMultipleCameraScanDlg &dialog, int slot) {
    QVERIFY(!dialog.itemText(IDC_SENSOR_FIRST + slot).isEmpty());
    QVERIFY(dialog.itemText(IDC_CAMERA_ID_FIRST + slot).startsWith(QStringLiteral("ID: ")));
    QVERIFY(dialog.itemText(IDC_SERIAL_FIRST + slot).startsWith(QStringLiteral("S/N: ")));
    QVERIFY(dialog.isItemEnabled(IDC_CHECK_FIRST + slot));
    QVERIFY(dialog.isButtonChecked(IDC_CHECK_FIRST + slot));
    QVERIFY(dialog.cameraHandle(slot) != 0);
    QCOMPARE(dialog.picture(IDC_PICTURE_FIRST + slot)->bitmap().toImage(),
             bitmapImage(IDB_CAMERA_FRONT));
  }

 private slots:
  // The state directory is set and VEXO_SIM_CONFIG removed before the library loads, so the
  // simulator starts with its default population.
  void initTestCase() {
    stateDir_ = std::make_unique<QTemporaryDir>();
    configDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(stateDir_->isValid() && configDir_->isValid());
    qputenv("VEXO_SIM_STATE", stateDir_->path().toLocal8Bit());
    qunsetenv("VEXO_SIM_CONFIG");
    // The same path the program uses, so the test loads what the program would load.
    const std::string path = vexo::defaultCameraLibraryPath();
    std::string error;
    QVERIFY2(vexo::loadCameraLibrary(path, &error), error.c_str());
    sim_ = std::make_unique<vexo_sim::VexoSimControl>(path);
    // The control entry is bound from the same library; a real camera library would fail this
    // check.
    QVERIFY2(sim_->valid(), "the camera library is not the simulator");
    // Every box the dialog raises is recorded and answered at once, so the scan never blocks on a
    // box.
    vexo_dlg::setMessageBoxHook([this](const MessageBoxRequest &request) {
      boxes_ << request;
      return vexo_dlg::IDOK;
    });
  }

  // The hook is cleared and the control object dropped before the library it calls into is
  // unloaded.
  void cleanupTestCase() {
    vexo_dlg::setMessageBoxHook({});
    sim_.reset();
    vexo::unloadCameraLibrary();
  }

  void init() {
    // A reset without a path brings back the default population after a test that loaded its own.
    QCOMPARE(sim_->reset(nullptr), 0);
    sim_->traceClear();
    boxes_.clear();
    // Clears any quit request, so cleanUpReleasesOnce sees only the one its own Exit posts.
    vexo_dlg::clearQuitMessage();
  }

  // The default cameras: all three open and fill their cells.
  void scanFillsCellsOfConnectedCameras() {
    auto dialog = startDialog();
    QCOMPARE(boxes_.size(), 0);
    // The default population has three cameras.
    QCOMPARE(dialog->itemText(IDC_CAMERA_COUNT), QStringLiteral("3"));
    QCOMPARE(dialog->slotsInUse(), 3);
    for (int slot = 0; slot < 3; ++slot) verifyOpenedSlot(*dialog, slot);
    for (int slot = 3; slot < kSlotCount; ++slot) verifyEmptySlot(*dialog, slot);
    QCOMPARE(dialog->itemText(IDC_SENSOR_FIRST + 0), QStringLiteral("VXS-1.3M-C"));
    QCOMPARE(dialog->itemText(IDC_SERIAL_FIRST + 0), QStringLiteral("S/N: 4102830001"));
    QCOMPARE(dialog->itemText(IDC_CAMERA_ID_FIRST + 0), QStringLiteral("ID: 1"));
    QCOMPARE(dialog->picture(IDC_LOGO)->bitmap().toImage(), bitmapImage(IDB_LOGO));
    QVERIFY(dialog->isButtonChecked(IDC_ENABLE_REPORT));
    QVERIFY(dialog->reportEnabled());
    // 4.91.0012 comes from the simulator's driver version: 4 in the top byte, 91 in the next,
    // build 12 padded to four digits.
    QCOMPARE(dialog->itemText(IDC_DRIVER_VERSION), QStringLiteral("4.91.0012"));
    QCOMPARE(dialog->itemText(IDC_OPERATING_SYSTEM), QStringLiteral("Linux 6.1.0"));
    QVERIFY(!dialog->itemText(IDC_WEB_ADDRESS).isEmpty());

    // The library traffic of the first slot, in order.
    const std::vector<std::string> trace = sim_->trace();
    // trace[0] is the error report switched on for handle 0, trace[1] the camera count; the first
    // slot's calls begin at trace[2].
    QVERIFY(trace.size() > 3);
    QCOMPARE(QString::fromStdString(trace[0]), QStringLiteral("cl_set_error_report(0, 1) = 0"));
    QVERIFY(
        QString::fromStdString(trace[1]).startsWith(QStringLiteral("cl_get_number_of_cameras(")));
    QStringList firstSlot;
    for (size_t i = 2; i < trace.size(); ++i) {
      const QString line = QString::fromStdString(trace[i]);
      // i > 2 keeps the first open itself and stops at the second slot's open.
      if (i > 2 && line.startsWith(QStringLiteral("cl_open_camera("))) break;
      firstSlot << line.left(line.indexOf(QLatin1Char('(')));
    }
    // cl_image_format and the second cl_get_sensor_info fall between the sensor query and cl_aoi,
    // where openSlot asks for the maximum image size.
    const QStringList expected = {
        "cl_open_camera",      "cl_get_color_depth", "cl_color_mode",      "cl_get_camera_info",
        "cl_get_sensor_info",  "cl_image_format",    "cl_get_sensor_info", "cl_aoi",
        "cl_set_display_mode", "cl_alloc_image_mem", "cl_set_image_mem",   "cl_pixel_clock",
        "cl_pixel_clock",      "cl_exposure",        "cl_exposure",        "cl_set_trigger_mode"};
    QCOMPARE(firstSlot, expected);
    // The lowest pixel clock of the first camera (5 to 43 MHz) is set.
    QVERIFY(traceOf(QStringLiteral("cl_pixel_clock"))
                .contains(QStringLiteral("cl_pixel_clock(1, 6, 5) = 0")));
    // The default first camera is set to its full 1280 x 1024 size.
    QVERIFY(
        traceOf(QStringLiteral("cl_aoi")).contains(QStringLiteral("cl_aoi(1, 5, 1280, 1024) = 0")));
    // One trigger call per opened camera.
    QCOMPARE(traceOf(QStringLiteral("cl_set_trigger_mode")).size(), 3);
    dialog->DestroyWindow();
  }

  void noCameraLeavesGridEmpty() {
    // Unplugs the three default devices, so the count is 0.
    for (uint32_t deviceId : {1u, 2u, 1001u}) QCOMPARE(sim_->unplug(deviceId), 0);
    sim_->traceClear();
    auto dialog = startDialog();
    QCOMPARE(boxes_.size(), 0);
    QCOMPARE(dialog->itemText(IDC_CAMERA_COUNT), QStringLiteral("0"));
    for (int slot = 0; slot < kSlotCount; ++slot) verifyEmptySlot(*dialog, slot);
    QCOMPARE(dialog->itemText(IDC_DRIVER_VERSION), QStringLiteral("4.91.0012"));
    QCOMPARE(dialog->itemText(IDC_OPERATING_SYSTEM), QStringLiteral("Linux 6.1.0"));
    // With no slots in use, Get Image starts no thread and must still enable its button again.
    click(*dialog, IDC_GET_IMAGE);
    QVERIFY(traceOf(QStringLiteral("cl_capture_frame")).isEmpty());
    QVERIFY(traceOf(QStringLiteral("cl_open_camera")).isEmpty());
    QVERIFY(dialog->isItemEnabled(IDC_GET_IMAGE));
    dialog->DestroyWindow();
    // With no handles, the clean-up that runs on destruction closes nothing.
    QVERIFY(traceOf(QStringLiteral("cl_close_camera")).isEmpty());
  }

  // Ten cameras, each with its own serial (SN0001 to SN0010) and with the camera ID equal to the
  // device ID.
  void tenCamerasUseEightSlots() {
    QString ini;
    for (int i = 1; i <= 10; ++i)
      ini += cameraSection(i, i, QStringLiteral("SN%1").arg(i, 4, 10, QLatin1Char('0')));
    usePopulation(ini);
    auto dialog = startDialog();
    // The count text comes from asprintf with 10 and kSlots, so it keeps the program's wording.
    QCOMPARE(boxTexts(), QStringList{"10 camera connected! \n8 cameras will be used, "});
    QCOMPARE(boxes_[0].icon, MessageIcon::Warning);
    QCOMPARE(dialog->itemText(IDC_CAMERA_COUNT), QStringLiteral("10"));
    QCOMPARE(dialog->slotsInUse(), 8);
    for (int slot = 0; slot < kSlotCount; ++slot) {
      verifyOpenedSlot(*dialog, slot);
      QCOMPARE(dialog->itemText(IDC_CAMERA_ID_FIRST + slot),
               QStringLiteral("ID: %1").arg(slot + 1));
    }
    // Only eight opens: slotsInUse() caps the loop at eight.
    QCOMPARE(traceOf(QStringLiteral("cl_open_camera")).size(), 8);
    dialog->DestroyWindow();
    QCOMPARE(traceOf(QStringLiteral("cl_close_camera")).size(), 8);
  }

  void secondCameraFailingToOpen() {
    // Makes the second open in the scan fail with VEXO_CANT_OPEN_DEVICE.
    QCOMPARE(sim_->failCall(237, 1, 1, VEXO_CANT_OPEN_DEVICE), 0);
    auto dialog = startDialog();
    QCOMPARE(boxTexts(), QStringList{"ERROR: Cannot open Vexo camera #1 "});
    QCOMPARE(boxes_[0].icon, MessageIcon::Warning);
    // lastResult() is 0 because the third slot's successful open was the last one recorded.
    QCOMPARE(dialog->lastResult(), 0);  // the third slot opened afterwards
    verifyOpenedSlot(*dialog, 0);
    verifyEmptySlot(*dialog, 1);
    verifyOpenedSlot(*dialog, 2);
    // The third slot got the camera the failed open did not take.
    QCOMPARE(dialog->itemText(IDC_SERIAL_FIRST + 2), QStringLiteral("S/N: 4102830002"));

    click(*dialog, IDC_GET_IMAGE);
    // Slot 1's box stayed disabled and unticked, so only two captures run.
    QCOMPARE(traceOf(QStringLiteral("cl_capture_frame")).size(), 2);
    QVERIFY(dialog->picture(IDC_PICTURE_FIRST + 0)->showsFrame());
    QVERIFY(!dialog->picture(IDC_PICTURE_FIRST + 1)->showsFrame());
    QVERIFY(dialog->picture(IDC_PICTURE_FIRST + 2)->showsFrame());

    // "Enable Report" addresses only the opened cameras, never handle 0 (all).
    sim_->traceClear();
    click(*dialog, IDC_ENABLE_REPORT);
    const QStringList reports = traceOf(QStringLiteral("cl_set_error_report"));
    // Two calls: OnEnableReport skips the slot with handle 0.
    QCOMPARE(reports.size(), 2);
    for (const QString &line : reports)
      QVERIFY2(!line.startsWith("cl_set_error_report(0,"), qPrintable(line));
    dialog->DestroyWindow();
    // Only the two opened handles are closed.
    QCOMPARE(traceOf(QStringLiteral("cl_close_camera")).size(), 2);
  }

  void errorReportRefusedAbandonsScan() {
    // Makes the first error-report call fail, so ScanCameras returns before counting.
    QCOMPARE(sim_->failCall(25, 0, 1, VEXO_NO_SUCCESS), 0);
    auto dialog = startDialog();
    QCOMPARE(boxTexts(), QStringList{"ERROR: Can not enable the automatic Vexo error report!"});
    QCOMPARE(boxes_[0].icon, MessageIcon::Warning);
    QCOMPARE(dialog->lastResult(), VEXO_NO_SUCCESS);
    QVERIFY(!dialog->isButtonChecked(IDC_ENABLE_REPORT));
    // The scan stopped before any field was set, so count, driver version and system fields stay
    // empty.
    QCOMPARE(dialog->itemText(IDC_CAMERA_COUNT), QString());
    QCOMPARE(dialog->itemText(IDC_DRIVER_VERSION), QString());
    QCOMPARE(dialog->itemText(IDC_OPERATING_SYSTEM), QString());
    for (int slot = 0; slot < kSlotCount; ++slot) verifyEmptySlot(*dialog, slot);
    // Only the failed error-report call reached the library.
    QCOMPARE(sim_->trace().size(), size_t(1));
    // The failure ends only the scan; the dialog stays open.
    QVERIFY(dialog->isVisible());
    dialog->DestroyWindow();
  }

  void idAndSerialFields_data() {
    QTest::addColumn<int>("cameraId");
    QTest::addColumn<QString>("serial");
    QTest::newRow("ID byte 3") << 3 << "5100000001";
    // A camera ID of 254 and an 11-character serial must come through the ID and serial fields
    // unchanged.
    QTest::newRow("largest ID, longest serial") << 254 << "AB-cd_12345";
    QTest::newRow("short serial") << 1 << "X";
  }
  void idAndSerialFields() {
    QFETCH(int, cameraId);
    QFETCH(QString, serial);
    usePopulation(cameraSection(7, cameraId, serial));
    auto dialog = startDialog();
    QCOMPARE(dialog->itemText(IDC_CAMERA_ID_FIRST), QStringLiteral("ID: %1").arg(cameraId));
    QCOMPARE(dialog->itemText(IDC_SERIAL_FIRST), QStringLiteral("S/N: ") + serial);
    // Device 7's sensor model is built by cameraSection.
    QCOMPARE(dialog->itemText(IDC_SENSOR_FIRST), QStringLiteral("VXS-T7"));
    dialog->DestroyWindow();
  }

  void driverVersion_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    // 0x045B000C splits as 4 (top byte), 0x5B = 91, and 0x000C = 12, which is printed as "0012".
    QTest::newRow("4.91.0012") << 0x045B000C << "4.91.0012";
    QTest::newRow("zeros padded") << 0x01020003 << "1.02.0003";
    // The build field is 16 bits wide, so 0xFFFF prints as 65535, wider than its four-digit
    // padding.
    QTest::newRow("large build") << 0x0A63FFFF << "10.99.65535";
    // The arithmetic shift keeps the sign: 0xFF00000A >> 24 is -1, the middle byte 0 prints "00",
    // and the low 16 bits give 10, printed "0010".
    QTest::newRow("top bit keeps the sign") << int(0xFF00000A) << "-1.00.0010";
  }
  void driverVersion() {
    QFETCH(int, version);
    QFETCH(QString, text);
    sim_->setDriverVersion(version);
    auto dialog = startDialog();
    QCOMPARE(dialog->itemText(IDC_DRIVER_VERSION), text);
    dialog->DestroyWindow();
  }

  void getImageDrawsTickedCamerasOnly() {
    auto dialog = startDialog();
    // Unticking slot 1 must keep its camera out of the capture.
    click(*dialog, IDC_CHECK_FIRST + 1);  // untick "Camera 2"
    QVERIFY(!dialog->isButtonChecked(IDC_CHECK_FIRST + 1));
    sim_->traceClear();
    click(*dialog, IDC_GET_IMAGE);
    // The captures run at once, so they may end in either order.
    QStringList captures = traceOf(QStringLiteral("cl_capture_frame"));
    QStringList expected{
        QStringLiteral("cl_capture_frame(%1, 1) = 0").arg(dialog->cameraHandle(0)),
        QStringLiteral("cl_capture_frame(%1, 1) = 0").arg(dialog->cameraHandle(2))};
    captures.sort();
    expected.sort();
    QCOMPARE(captures, expected);
    QCOMPARE(traceOf(QStringLiteral("cl_render_image")).size(), 2);
    QVERIFY(dialog->picture(IDC_PICTURE_FIRST + 0)->showsFrame());
    QVERIFY(dialog->picture(IDC_PICTURE_FIRST + 2)->showsFrame());
    // Each captured cell was marked with the red frame, one pixel inside its
    // client area; cell 1 is left as it was.
    for (int slot : {0, 2}) {
      const vexo_dlg::PictureControl *picture = dialog->picture(IDC_PICTURE_FIRST + slot);
      QCOMPARE(picture->polylinesDrawn(), 1);
      const QRect c = picture->clientRect();
      const int r = c.width() - 1, b = c.height() - 1;
      QCOMPARE(picture->lastPolyline(), (QVector<QPoint>{{1, 1}, {r, 1}, {r, b}, {1, b}, {1, 1}}));
    }
    // The unticked cell was neither marked nor drawn, and keeps the front bitmap.
    QCOMPARE(dialog->picture(IDC_PICTURE_FIRST + 1)->polylinesDrawn(), 0);
    QVERIFY(!dialog->picture(IDC_PICTURE_FIRST + 1)->showsFrame());
    QCOMPARE(dialog->picture(IDC_PICTURE_FIRST + 1)->bitmap().toImage(),
             bitmapImage(IDB_CAMERA_FRONT));
    // The frame is the camera's full size, drawn stretched: the cell keeps it
    // shrunk to its client area. The button is usable again.
    const vexo_dlg::PictureControl *first = dialog->picture(IDC_PICTURE_FIRST + 0);
    // The cell keeps the camera's full-size frame and shows it shrunk to its client area, as the
    // stretch render asks.
    QCOMPARE(first->frameSize(), QSize(1280, 1024));
    QCOMPARE(first->frame().size(), first->clientRect().size());
    QVERIFY(dialog->isItemEnabled(IDC_GET_IMAGE));
    dialog->DestroyWindow();
  }

  void failedCaptureShowsTransferErrorBitmap() {
    auto dialog = startDialog();
    // The second capture to reach the library fails; the captures run at
    // once, so which camera's that is may differ from run to run.
    QCOMPARE(sim_->failCall(4, 1, 1, VEXO_TRANSFER_ERROR), 0);
    click(*dialog, IDC_GET_IMAGE);
    QCOMPARE(boxes_.size(), 0);
    int failed = -1;
    for (int slot = 0; slot < 3; ++slot) {
      const vexo_dlg::PictureControl *cell = dialog->picture(IDC_PICTURE_FIRST + slot);
      if (cell->showsFrame()) continue;
      // Exactly one cell may lack a frame, and it must show the transfer-error bitmap; no message
      // box is raised.
      QCOMPARE(failed, -1);  // one cell only
      failed = slot;
      QCOMPARE(cell->bitmap().toImage(), bitmapImage(IDB_TRANSFER_ERROR));
    }
    QVERIFY(failed >= 0);
    // The result is the last ticked camera's.
    QCOMPARE(dialog->lastResult(), failed == 2 ? VEXO_TRANSFER_ERROR : 0);
    dialog->DestroyWindow();
  }

  void unplugBetweenScanAndGetImage() {
    auto dialog = startDialog();
    // Device 2 is the camera in slot 1; its handle stays open in the dialog.
    QCOMPARE(sim_->unplug(2), 0);
    sim_->traceClear();
    click(*dialog, IDC_GET_IMAGE);  // must come back, not hang
    const QStringList captures = traceOf(QStringLiteral("cl_capture_frame"));
    // All three captures reach the library, and the unplugged camera's returns 3.
    QCOMPARE(captures.size(), 3);
    // The removed camera refused its capture as "not present".
    QCOMPARE(captures.filter(QRegularExpression(" = 0$")).size(), 2);
    QCOMPARE(captures.filter(QRegularExpression(" = 3$")).size(), 1);
    QVERIFY(dialog->picture(IDC_PICTURE_FIRST + 0)->showsFrame());
    QCOMPARE(dialog->picture(IDC_PICTURE_FIRST + 1)->bitmap().toImage(),
             bitmapImage(IDB_TRANSFER_ERROR));
    QVERIFY(dialog->picture(IDC_PICTURE_FIRST + 2)->showsFrame());
    QVERIFY(dialog->isItemEnabled(IDC_GET_IMAGE));
    // Exit still closes all three handles, the removed camera's included.
    click(*dialog, IDC_EXIT);
    QCOMPARE(traceOf(QStringLiteral("cl_close_camera")).size(), 3);
    dialog->DestroyWindow();
  }

  // Configuration calls whose results the scan does not examine may fail:
  // the scan goes on, nothing is reported, and Get Image and Exit still work.
  void ignoredFailuresKeepTheDialogWorking_data() {
    QTest::addColumn<int>("ordinal");
    QTest::addColumn<int>("count");
    // Each row names the operation its ordinal stands for. The count column is how many of its
    // calls fail: two for cl_get_sensor_info and cl_exposure, which are called twice per slot.
    QTest::newRow("cl_get_color_depth") << 73 << 1;
    QTest::newRow("cl_color_mode") << 17 << 1;
    QTest::newRow("cl_get_camera_info") << 241 << 1;
    QTest::newRow("cl_get_sensor_info") << 213 << 2;
    QTest::newRow("cl_image_format") << 466 << 1;
    QTest::newRow("cl_aoi") << 486 << 1;
    QTest::newRow("cl_alloc_image_mem") << 36 << 1;
    QTest::newRow("cl_set_image_mem") << 37 << 1;
    QTest::newRow("cl_pixel_clock") << 514 << 1;
    QTest::newRow("cl_exposure") << 496 << 2;
    QTest::newRow("cl_set_trigger_mode") << 83 << 1;
    QTest::newRow("cl_render_image") << 195 << 1;
    // Failing the camera count leaves cameraCount_ at the 0 set before the call, so no slot is
    // opened.
    QTest::newRow("cl_get_number_of_cameras") << 247 << 1;
  }
  void ignoredFailuresKeepTheDialogWorking() {
    QFETCH(int, ordinal);
    QFETCH(int, count);
    QCOMPARE(sim_->failCall(ordinal, 0, count, VEXO_NO_SUCCESS), 0);
    auto dialog = startDialog();
    QCOMPARE(boxes_.size(), 0);
    const int inUse = dialog->slotsInUse();
    // Every ordinal but the count's leaves all three default cameras opened.
    QCOMPARE(inUse, ordinal == 247 ? 0 : 3);
    for (int slot = 0; slot < inUse; ++slot) {
      QVERIFY(dialog->cameraHandle(slot) != 0);
      QVERIFY(dialog->isButtonChecked(IDC_CHECK_FIRST + slot));
      QVERIFY(dialog->itemText(IDC_SERIAL_FIRST + slot).startsWith(QStringLiteral("S/N: ")));
    }
    click(*dialog, IDC_GET_IMAGE);
    QVERIFY(dialog->isItemEnabled(IDC_GET_IMAGE));
    // A failure of the first camera's set-up may leave its cell without a
    // frame; a failed draw leaves one cell (whichever drew first) without it.
    int shown = 0;
    for (int slot = 0; slot < inUse; ++slot) {
      const bool frame = dialog->picture(IDC_PICTURE_FIRST + slot)->showsFrame();
      shown += frame ? 1 : 0;
      // Only the first camera's set-up meets the failure, so slots from 1 on must show a frame
      // unless the draw itself failed.
      if (ordinal != 195 && slot > 0) QVERIFY(frame);
    }
    // A failed render leaves exactly one cell without a frame.
    if (ordinal == 195) QCOMPARE(shown, inUse - 1);
    click(*dialog, IDC_EXIT);
    QCOMPARE(traceOf(QStringLiteral("cl_close_camera")).size(), inUse);
    dialog->DestroyWindow();
  }

  void enableReportSwitchesEveryOpenedCamera() {
    auto dialog = startDialog();
    const QList<int> handles = {dialog->cameraHandle(0), dialog->cameraHandle(1),
                                dialog->cameraHandle(2)};
    // The calls are expected in slot order, one per opened handle, with the new mode.
    auto expectedCalls = [&](int mode) {
      QStringList lines;
      for (int handle : handles)
        lines << QStringLiteral("cl_set_error_report(%1, %2) = 0").arg(handle).arg(mode);
      return lines;
    };
    sim_->traceClear();
    click(*dialog, IDC_ENABLE_REPORT);
    // The click toggles the box before the handler reads reportEnabled_, so box and flag agree
    // after each click.
    QVERIFY(!dialog->isButtonChecked(IDC_ENABLE_REPORT));
    QVERIFY(!dialog->reportEnabled());
    QCOMPARE(traceOf(QStringLiteral("cl_set_error_report")), expectedCalls(0));
    sim_->traceClear();
    click(*dialog, IDC_ENABLE_REPORT);
    QVERIFY(dialog->isButtonChecked(IDC_ENABLE_REPORT));
    QVERIFY(dialog->reportEnabled());
    QCOMPARE(traceOf(QStringLiteral("cl_set_error_report")), expectedCalls(1));
    dialog->DestroyWindow();
  }

  void cleanUpReleasesOnce() {
    auto dialog = startDialog();
    QVERIFY(dialog->drawingObjectsExist());
    sim_->traceClear();
    // Exit runs CleanUp: bitmap and pen released, the three cameras closed, a quit with code 0
    // posted, and the handles set to 0.
    click(*dialog, IDC_EXIT);
    QVERIFY(!dialog->drawingObjectsExist());
    QCOMPARE(traceOf(QStringLiteral("cl_close_camera")).size(), 3);
    for (const QString &line : traceOf(QStringLiteral("cl_close_camera")))
      QVERIFY2(line.endsWith(QStringLiteral("= 0")), qPrintable(line));
    QVERIFY(vexo_dlg::quitMessagePosted());
    QCOMPARE(vexo_dlg::quitExitCode(), 0);
    for (int slot = 0; slot < 3; ++slot) QCOMPARE(dialog->cameraHandle(slot), 0);
    // The destruction runs the clean-up again: nothing is closed twice.
    dialog->DestroyWindow();
    QCOMPARE(traceOf(QStringLiteral("cl_close_camera")).size(), 3);
  }

  void modalRunEndsWithExit_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit button") << "exit";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
  }
  void modalRunEndsWithExit() {
    QFETCH(QString, how);
    CVexoMultipleCameraScanDlg dialog(linuxRecord);
    // A zero-delay timer fires inside DoModal's event loop, so the dialog is running when it is
    // ended.
    QTimer::singleShot(0, &dialog, [&] {
      if (how == QLatin1String("exit"))
        click(dialog, IDC_EXIT);
      else if (how == QLatin1String("escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
      else if (how == QLatin1String("enter"))
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Return);
      else
        dialog.close();
    });
    // Whichever way the dialog is left, it is destroyed, and its clean-up closes the three
    // cameras.
    dialog.DoModal();
    QVERIFY(dialog.isDestroyed());
    QCOMPARE(traceOf(QStringLiteral("cl_close_camera")).size(), 3);
    for (int slot = 0; slot < 3; ++slot) QCOMPARE(dialog.cameraHandle(slot), 0);
  }

  void firmwareNotice_data() {
    QTest::addColumn<int>("uploadMs");
    QTest::addColumn<int>("seconds");
    // 12500 ms gives 12 seconds in the notice: the fraction is dropped.
    QTest::newRow("twelve and a half seconds") << 12500 << 12;
    // Without a reported upload time the notice says 25 seconds.
    QTest::newRow("not reported") << 0 << 25;
  }
  void firmwareNotice() {
    QFETCH(int, uploadMs);
    QFETCH(int, seconds);
    QString extra = QStringLiteral("starter_firmware = true\n");
    if (uploadMs) extra += QStringLiteral("firmware_upload_ms = %1\n").arg(uploadMs);
    usePopulation(cameraSection(3, 1, QStringLiteral("FW1"), extra));
    auto dialog = startDialog();
    QCOMPARE(boxTexts(),
             QStringList{QStringLiteral("This camera requires a new firmware. The upload "
                                        "will take about %1 seconds. Please wait ...")
                             .arg(seconds)});
    QCOMPARE(boxes_[0].icon, MessageIcon::Warning);
    // The box title is the application's name, here the test program's.
    QCOMPARE(boxes_[0].title, QStringLiteral("tst_camera_scan"));
    verifyOpenedSlot(*dialog, 0);
    // The wait cursor was shown for the upload and goes once the GUI thread is
    // idle again.
    QVERIFY(vexo_dlg::waitCursorShown());
    // The wait cursor must go once the GUI thread is idle again; the timeout covers the upload
    // time.
    QTRY_VERIFY_WITH_TIMEOUT(!vexo_dlg::waitCursorShown(), 30000);

    // The second open passes what the first one left, with bit 0x10000 added.
    const QStringList opens = traceOf(QStringLiteral("cl_open_camera"));
    QCOMPARE(opens.size(), 2);
    QCOMPARE(opens[0], QStringLiteral("cl_open_camera(0) = 184"));
    const QStringList durations = traceOf(QStringLiteral("cl_get_duration"));
    QCOMPARE(durations.size(), 1);
    // "cl_get_duration(" is 16 characters, so this reads the first argument up to the comma.
    const int left = durations[0].mid(16, durations[0].indexOf(QLatin1Char(',')) - 16).toInt();
    // The value left for the second open addresses the camera by its device ID, 3, from its
    // section.
    QCOMPARE(left, VEXO_OPEN_BY_DEVICE_ID | 3);
    QCOMPARE(opens[1],
             QStringLiteral("cl_open_camera(%1) = 0").arg(left | VEXO_OPEN_ALLOW_FW_UPLOAD));
    dialog->DestroyWindow();
  }

  void cameraWithoutFirmwareNeedOpensOnce() {
    usePopulation(cameraSection(3, 1, QStringLiteral("FW0")));
    auto dialog = startDialog();
    QCOMPARE(boxes_.size(), 0);
    // A camera that needs no firmware is opened once and no duration is asked for.
    QCOMPARE(traceOf(QStringLiteral("cl_open_camera")), QStringList{"cl_open_camera(0) = 0"});
    QVERIFY(traceOf(QStringLiteral("cl_get_duration")).isEmpty());
    dialog->DestroyWindow();
  }

  void imageSizeFollowsFormatSupport_data() {
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("readsAoiSize");
    // Fixed formats only: the current AOI size; any AOI size: the sensor's.
    QTest::newRow("fixed formats")
        << "arbitrary_aoi = false\nformats = 1:640:480:VGA; 2:320:240:QVGA\n"
        << true;
    QTest::newRow("any AOI size") << "" << false;
  }
  void imageSizeFollowsFormatSupport() {
    QFETCH(QString, extra);
    QFETCH(bool, readsAoiSize);
    usePopulation(cameraSection(3, 1, QStringLiteral("AOI1"), extra));
    auto dialog = startDialog();
    const QStringList aoi = traceOf(QStringLiteral("cl_aoi"));
    // With fixed formats only, the size comes from the current AOI (one sensor query); otherwise
    // from the sensor (a second query). Either way 640 x 480 is set.
    QCOMPARE(aoi.contains(QStringLiteral("cl_aoi(1, 6) = 0")), readsAoiSize);
    QCOMPARE(traceOf(QStringLiteral("cl_get_sensor_info")).size(), readsAoiSize ? 1 : 2);
    QVERIFY(aoi.contains(QStringLiteral("cl_aoi(1, 5, 640, 480) = 0")));
    dialog->DestroyWindow();
  }

  void operatingSystemNames_data() {
    QTest::addColumn<bool>("queried");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("name");
    QTest::newRow("5.0") << true << true << 5 << 0 << "Windows 2000";
    QTest::newRow("5.1") << true << true << 5 << 1 << "Windows XP";
    QTest::newRow("5.2") << true << true << 5 << 2 << "Windows Server 2003";
    QTest::newRow("6.0") << true << true << 6 << 0 << "Windows Vista";
    QTest::newRow("6.1") << true << true << 6 << 1 << "Windows 7";
    QTest::newRow("6.2") << true << true << 6 << 2 << "Unknown";
    QTest::newRow("10.0") << true << true << 10 << 0 << "Unknown";
    QTest::newRow("4.0") << true << true << 4 << 0 << "Unknown";
    // A failed query gives "Unknown" even when its version fields name a known Windows.
    QTest::newRow("query failed") << false << true << 6 << 1 << "Unknown";
    QTest::newRow("Linux") << true << false << 0 << 0 << "Linux 6.1.0";
  }
  void operatingSystemNames() {
    QFETCH(bool, queried);
    QFETCH(bool, windows);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, name);
    OsVersionRecord record = windows ? windowsRecord(major, minor) : linuxRecord();
    // queried is set after the record is built, so the "query failed" row can clear it.
    record.queried = queried;
    QCOMPARE(operatingSystemName(record), name);
  }

  void operatingSystemFieldUsesInjectedRecord() {
    auto dialog = startDialog([] { return windowsRecord(6, 2); });
    QCOMPARE(dialog->itemText(IDC_OPERATING_SYSTEM), QStringLiteral("Unknown"));
    dialog->DestroyWindow();
    // A second dialog asks its own source, not the first dialog's record.
    auto second = startDialog([] { return windowsRecord(5, 1); });
    QCOMPARE(second->itemText(IDC_OPERATING_SYSTEM), QStringLiteral("Windows XP"));
    second->DestroyWindow();
  }

  void linuxReleaseIsShortenedToItsNumber_data() {
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("Debian") << "6.1.0-18-amd64"
                            << "Linux 6.1.0"
                            << "Linux 6.1.0-18-amd64";
    QTest::newRow("plain") << "5.10"
                           << "Linux 5.10"
                           << "Linux 5.10";
    // Only the leading number is kept, and its dangling dot is dropped.
    QTest::newRow("trailing dot") << "6.2.-rc1"
                                  << "Linux 6.2"
                                  << "Linux 6.2.-rc1";
    QTest::newRow("no number") << "custom"
                               << "Linux custom"
                               << "Linux custom";
    // An empty release leaves only the system name: the trim removes the space.
    QTest::newRow("empty release") << ""
                                   << "Linux"
                                   << "Linux";
  }
  void linuxReleaseIsShortenedToItsNumber() {
    QFETCH(QString, release);
    QFETCH(QString, name);
    QFETCH(QString, description);
    OsVersionRecord record = linuxRecord();
    record.release = release;
    QCOMPARE(operatingSystemName(record), name);
    QCOMPARE(operatingSystemDescription(record), description);
  }

  void thisSystemReportsItsOwnName() {
    const OsVersionRecord record = queryOsVersion();
    QVERIFY(record.queried);
    QCOMPARE(record.systemName, QStringLiteral("Linux"));
    QVERIFY(!record.release.isEmpty());
    QVERIFY(operatingSystemName(record).startsWith(QStringLiteral("Linux ")));
    // mid(6) drops "Linux ", leaving the number the field shows, which must begin the real
    // release.
    QVERIFY(record.release.startsWith(operatingSystemName(record).mid(6)));
    auto dialog = startDialog(queryOsVersion);
    QCOMPARE(dialog->itemText(IDC_OPERATING_SYSTEM), operatingSystemName(record));
    QCOMPARE(dialog->item(IDC_OPERATING_SYSTEM)->toolTip(),
             QStringLiteral("Linux ") + record.release);
    dialog->DestroyWindow();
  }

  void aboutEntryInContextMenu() {
    auto dialog = startDialog();
    // The system menu holds a separator and the About entry.
    const QList<QAction *> actions = dialog->systemMenu()->actions();
    QCOMPARE(actions.size(), 2);
    QVERIFY(actions[0]->isSeparator());
    QCOMPARE(actions[1]->text(), QStringLiteral("&About VexoMultipleCameraScan..."));
    QCOMPARE(dialog->windowIcon().isNull(), false);
    // The entry opens the About box modally; close it from inside its loop.
    QString caption;
    QString version;
    // trigger() blocks in the About box's own loop, so the box is read and closed from a
    // zero-delay timer inside that loop.
    QTimer::singleShot(0, [&] {
      auto *about = qobject_cast<vexo_dlg::Dialog *>(QApplication::activeModalWidget());
      QVERIFY(about);
      caption = about->windowTitle();
      for (QLabel *label : about->findChildren<QLabel *>())
        if (label->text() == QLatin1String("4.91.0.0")) version = label->text();
      QTest::keyClick(about, Qt::Key_Return);  // OK is the default button
    });
    actions[1]->trigger();
    // The caption is built from the application name, here the test program's.
    QCOMPARE(caption, QStringLiteral("About tst_camera_scan"));
    QCOMPARE(version, QStringLiteral("4.91.0.0"));
    QVERIFY(dialog->isVisible());
    dialog->DestroyWindow();
  }
};

// QTEST_MAIN creates the application object the dialogs need and runs every private slot as a
// test.
QTEST_MAIN(TestCameraScan)
#include "tst_camera_scan.moc"
