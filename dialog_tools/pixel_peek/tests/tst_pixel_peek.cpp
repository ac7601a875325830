// tst_pixel_peek.cpp - the pixel peek dialog driven against the camera
// simulator: start-up on colour and monochrome cameras, the Image Properties,
// parameter sets in colour modes the radio buttons do not offer, the pixel
// readout with known pixels in every colour mode, the magnifier at the
// image's corners and edges, camera events, failures and the closing paths.
// Each check reads back the dialog's controls, its memories and the
// simulator's call trace.
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

#include "color_modes.h"
#include "dialog_framework.h"
#include "pixel_peek_ids.h"
#include "pixel_readout.h"
#include "tool_routines.h"
#include "vexo_api_loader.h"
#include "vexo_pixel_peek_dlg.h"
#include "vexo_pixel_peek_dlg_auto_proxy.h"
#include "vexo_sim_control_loader.h"

using namespace pixel_peek;
using vexo_dlg::MessageBoxRequest;
using vexo_dlg::MessageIcon;

namespace {

// A simulator population with a single monochrome camera, device 1, 752x480. usePopulation writes
// it as cameras.ini before the dialog starts.
constexpr char kMonoCamera[] =
    "[camera.mono]\nmodel = VX-T1M\nserial = M0001\ndevice_id = 1\ncolor = false\n"
    "width = 752\nheight = 480\n";
// A colour camera of 5x7 pixels, smaller than the 12x12 block the magnifier copies.
constexpr char kTinyCamera[] =
    "[camera.tiny]\nmodel = VX-T0C\nserial = T0001\ndevice_id = 1\ncolor = true\n"
    "width = 5\nheight = 7\n";

// One recorded call of the beep hook.
struct Beep {
  int frequency;
  int duration;
};

}  // namespace

// Each slot starts from a freshly reset simulator (see init). It drives one dialog and reads back
// its controls, its memories and the simulator's call trace.
class TestPixelPeek : public QObject {
  Q_OBJECT

 private:
  // Handed to the simulator through VEXO_SIM_STATE; stored parameter sets (*.params.ini) land
  // here, and init deletes them.
  std::unique_ptr<QTemporaryDir> stateDir_;
  // Holds the cameras.ini that usePopulation writes.
  std::unique_ptr<QTemporaryDir> configDir_;
  // Controls the loaded simulator: reset, unplug, plug, injected failures and the call trace.
  std::unique_ptr<vexo_sim::VexoSimControl> sim_;
  // Every message box the dialog asked for; the hook answers IDOK without showing anything.
  QList<MessageBoxRequest> boxes_;
  // Every beep the dialog asked for, in order.
  QList<Beep> beeps_;

  // Must run before startDialog, since the dialog opens whichever camera the population offers at
  // start-up.
  void usePopulation(const char *ini) {
    const QString path = configDir_->filePath(QStringLiteral("cameras.ini"));
    QFile file(path);
    // A failing QVERIFY returns only from this helper. The calling test goes on, with the failure
    // recorded.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini);
    file.close();
    // Resetting with the file's path replaces the default population. traceClear then leaves only
    // the dialog's own calls for later checks.
    QCOMPARE(sim_->reset(path.toLocal8Bit().constData()), 0);
    sim_->traceClear();
  }

  // create and show run the dialog's start-up: opening the camera, allocating memory and capturing
  // the first frame. The returned pointer owns the dialog until the test ends.
  std::unique_ptr<CVexoPixelPeekDlg> startDialog() {
    auto dialog = std::make_unique<CVexoPixelPeekDlg>();
    dialog->create();
    dialog->show();
    return dialog;
  }

  // Only the trace lines of one library operation, as QStrings, in call order.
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

  // Puts the camera into `mode`, stores that as its parameter set and lets
  // the dialog load it.
  void loadParameterSetWithMode(CVexoPixelPeekDlg &dialog, int32_t mode) {
    // The camera's mode before the change, so it can be put back.
    const VEXO_HCAM handle = dialog.cameraHandle();
    const int32_t before = cl_color_mode(handle, VEXO_GET_CURRENT);
    QCOMPARE(cl_color_mode(handle, mode), 0);
    // The set is stored while the camera holds the new mode.
    QCOMPARE(cl_parameter_set(handle, VEXO_PARAMETER_SAVE_FILE, nullptr, 0), 0);
    // Restoring the old mode means the new mode can reach the dialog only through the loaded set,
    // not through the camera's current state.
    QCOMPARE(cl_color_mode(handle, before), 0);
    dialog.sendCommand(IDC_LOAD_PARAMETERS);
  }

  // The display is smaller than the image, so not every image pixel lies
  // under some display point: tests pick a point and read back the pixel.
  static QPoint displayPoint(const CVexoPixelPeekDlg &dialog, int cx, int cy) {
    // The client rectangle's top-left plus the offset gives a point in the dialog's coordinates,
    // which moveMouse hands to the dialog.
    return dialog.itemClientRect(IDC_DISPLAY).topLeft() + QPoint(cx, cy);
  }

  // The image pixel under display point (cx, cy), as the unit-tested mapping
  // gives it.
  static QPoint pixelUnder(const CVexoPixelPeekDlg &dialog, int cx, int cy) {
    // The same mapping the readout tests check, fed with the display's client size and the image
    // size.
    const QRect client = dialog.itemClientRect(IDC_DISPLAY);
    const auto pixel = mapDisplayToImage(cx, cy, client.width(), client.height(),
                                         dialog.imageWidth(), dialog.imageHeight());
    // (-1, -1) marks a display point with no image pixel.
    return pixel ? QPoint(pixel->x, pixel->y) : QPoint(-1, -1);
  }

  static void moveMouse(CVexoPixelPeekDlg &dialog, const QPoint &point) {
    // The event is delivered straight to the dialog and synchronously, bypassing the window
    // system. pointerThroughTheWindowShowsThePixel covers the real path.
    QMouseEvent move(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
  }

  // The offset is y * pitch + x * bytesPerPixel. The size_t casts keep the products out of int,
  // and the result points into the dialog's live image memory.
  static uint8_t *pixelAt(const CVexoPixelPeekDlg &dialog, int x, int y) {
    return reinterpret_cast<uint8_t *>(dialog.imageMemory()) +
           static_cast<size_t>(y) * dialog.pitch() +
           static_cast<size_t>(x) * dialog.bytesPerPixel();
  }

  // The readout fields 1004 to 1008, 1020 and 1021.
  static QStringList readout(const CVexoPixelPeekDlg &dialog) {
    // The order is X, Y, the three values, then the buffer and pixel addresses; comparisons
    // against expected lists rely on it.
    QStringList fields;
    for (int id : {IDC_POSITION_X, IDC_POSITION_Y, IDC_PIXEL_VALUE_1, IDC_PIXEL_VALUE_2,
                   IDC_PIXEL_VALUE_3, IDC_BUFFER_ADDRESS, IDC_PIXEL_ADDRESS})
      fields << dialog.itemText(id);
    return fields;
  }

  // The order is width, height, pitch, size in KB, bits per pixel.
  static QStringList imageProperties(const CVexoPixelPeekDlg &dialog) {
    QStringList fields;
    for (int id : {IDC_IMAGE_WIDTH, IDC_IMAGE_HEIGHT, IDC_IMAGE_PITCH, IDC_IMAGE_SIZE_KB,
                   IDC_BITS_PER_PIXEL})
      fields << dialog.itemText(id);
    return fields;
  }

  static bool shown(const CVexoPixelPeekDlg &dialog, int id) {
    // isHidden tells whether the control itself was hidden, independent of whether the dialog
    // window is on screen, which isVisible would also depend on.
    return !dialog.item(id)->isHidden();
  }

 private slots:
  // The environment is set before the library loads, so the simulator picks up the state directory
  // and its default population.
  void initTestCase() {
    stateDir_ = std::make_unique<QTemporaryDir>();
    configDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(stateDir_->isValid() && configDir_->isValid());
    qputenv("VEXO_SIM_STATE", stateDir_->path().toLocal8Bit());
    qunsetenv("VEXO_SIM_CONFIG");
    const std::string path = vexo::defaultCameraLibraryPath();
    std::string error;
    QVERIFY2(vexo::loadCameraLibrary(path, &error), error.c_str());
    // valid() confirms the loaded camera library is the simulator; every other check rests on its
    // control calls.
    sim_ = std::make_unique<vexo_sim::VexoSimControl>(path);
    QVERIFY2(sim_->valid(), "the camera library is not the simulator");
    // Captured boxes get IDOK at once, so no modal box blocks a test.
    vexo_dlg::setMessageBoxHook([this](const MessageBoxRequest &request) {
      boxes_ << request;
      return vexo_dlg::IDOK;
    });
    vexo_dlg::setBeepHook([this](int frequency, int duration) {
      beeps_ << Beep{frequency, duration};
    });
  }

  // Hooks go first, so nothing the dialog does while the library unloads reaches the members being
  // torn down.
  void cleanupTestCase() {
    vexo_dlg::setMessageBoxHook({});
    vexo_dlg::setBeepHook({});
    sim_.reset();
    vexo::unloadCameraLibrary();
  }

  void init() {
    // Passing nullptr returns the simulator to its default population and plugs back any unplugged
    // device.
    QCOMPARE(sim_->reset(nullptr), 0);
    // No parameter set stored in any camera from an earlier test.
    QDir state(stateDir_->path());
    // Without this, loadWithoutStoredSetStillCaptures would find a set stored by an earlier slot.
    for (const QString &name : state.entryList({QStringLiteral("*.params.ini")}, QDir::Files))
      state.remove(name);
    sim_->traceClear();
    boxes_.clear();
    beeps_.clear();
    // Lets each test tell whether it alone posted the quit message.
    vexo_dlg::clearQuitMessage();
  }

  // --- start-up --------------------------------------------------------------

  void colourCameraStartsInRgb24WithWhiteBalanceOff() {
    auto dialog = startDialog();
    QCOMPARE(boxes_.size(), 0);
    QVERIFY(dialog->cameraHandle() != 0);
    QCOMPARE(dialog->colorMode(), 1);
    QCOMPARE(dialog->bitsPerPixel(), 24);
    QVERIFY(dialog->isButtonChecked(IDC_RGB24_COLOR));
    QVERIFY(!dialog->isButtonChecked(IDC_Y8_MONOCHROME));
    // The third radio button appears only for modes outside RGB24 and Y8.
    QVERIFY(!shown(*dialog, IDC_OTHER_COLOR_MODE));
    QVERIFY(dialog->imageMemory() && dialog->peekMemory());

    // Only the automatic setting that read 1.0 (sensor white balance) is
    // written, with 0.0; then the display mode and the four messages.
    const QString h = QString::number(dialog->cameraHandle());
    QStringList calls;
    // The filter keeps the start-up calls of interest in their order. "cl_aoi(" includes the
    // bracket so that longer operation names sharing that start stay out.
    for (const std::string &line : sim_->trace()) {
      const QString text = QString::fromStdString(line);
      if (text.startsWith("cl_auto_parameter") || text.startsWith("cl_set_display_mode") ||
          text.startsWith("cl_enable_message") || text.startsWith("cl_open_camera") ||
          text.startsWith("cl_aoi("))
        calls << text;
    }
    const QStringList expected = {"cl_open_camera(0) = 0",
                                  QString("cl_aoi(%1, 5, 1280, 1024) = 0").arg(h),
                                  QString("cl_auto_parameter(%1, 34821) = 0").arg(h),
                                  QString("cl_auto_parameter(%1, 34839) = 0").arg(h),
                                  QString("cl_auto_parameter(%1, 34838, 0) = 0").arg(h),
                                  QString("cl_set_display_mode(%1, 1) = 0").arg(h),
                                  QString("cl_enable_message(%1, 0, window) = 0").arg(h),
                                  QString("cl_enable_message(%1, 3, window) = 0").arg(h),
                                  QString("cl_enable_message(%1, 4096, window) = 0").arg(h),
                                  QString("cl_enable_message(%1, 4, window) = 0").arg(h)};
    QCOMPARE(calls, expected);
    // The -1 start value proves the query actually wrote the 0.0 it is compared with.
    double sensorWhiteBalance = -1;
    cl_auto_parameter(dialog->cameraHandle(), VEXO_GET_ENABLE_AUTO_SENSOR_WHITEBALANCE,
                      &sensorWhiteBalance, nullptr);
    QCOMPARE(sensorWhiteBalance, 0.0);
    // One frame was captured and drawn.
    QCOMPARE(traceOf("cl_capture_frame").size(), 1);
    QVERIFY(dialog->picture(IDC_DISPLAY)->showsFrame());
  }

  void monochromeCameraStartsInY8() {
    usePopulation(kMonoCamera);
    auto dialog = startDialog();
    QCOMPARE(boxes_.size(), 0);
    QCOMPARE(dialog->colorMode(), 6);
    QCOMPARE(dialog->bitsPerPixel(), 8);
    QVERIFY(dialog->isButtonChecked(IDC_Y8_MONOCHROME));
    QVERIFY(!dialog->isButtonChecked(IDC_RGB24_COLOR));
    // Y8 at 752x480 gives pitch 752 and 752 * 480 / 1024 = 352.5 KB, shown truncated as 352.
    QCOMPARE(imageProperties(*dialog), QStringList({"752", "480", "752", "352", "8"}));
    // A monochrome camera gets no automatic-parameter calls at all, yet the same four messages are
    // enabled.
    QVERIFY(traceOf("cl_auto_parameter").isEmpty());
    QCOMPARE(traceOf("cl_enable_message").size(), 4);
  }

  void noFreeCameraEndsTheProgram() {
    // Unplugs devices 1, 2 and 1001, so opening a camera fails. traceClear drops the unplug calls.
    for (uint32_t device : {1u, 2u, 1001u}) QCOMPARE(sim_->unplug(device), 0);
    sim_->traceClear();
    auto dialog = startDialog();
    QCOMPARE(boxTexts(), QStringList({"ERROR: Cannot open Vexo camera!"}));
    QCOMPARE(boxes_[0].icon, MessageIcon::Warning);
    QCOMPARE(boxes_[0].title, vexo_dlg::programName());
    QVERIFY(vexo_dlg::quitMessagePosted());
    QCOMPARE(vexo_dlg::quitExitCode(), 0);
    QCOMPARE(dialog->cameraHandle(), 0);
    QVERIFY(!dialog->imageMemory());
    // The mouse over the display does nothing without memory.
    moveMouse(*dialog, dialog->itemClientRect(IDC_DISPLAY).center());
    QCOMPARE(dialog->itemText(IDC_POSITION_X), QString());
  }

  // --- Image Properties and colour modes --------------------------------------

  void imagePropertiesOfAKnownSensor_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("fields");
    // RGB24 at 1280x1024: pitch 1280 * 3 = 3840, and 1280 * 1024 * 3 / 1024 = 3840 KB.
    QTest::newRow("RGB24") << IDC_RGB24_COLOR
                           << QStringList({"1280", "1024", "3840", "3840", "24"});
    // Y8: pitch 1280 and 1280 * 1024 / 1024 = 1280 KB.
    QTest::newRow("Y8") << IDC_Y8_MONOCHROME << QStringList({"1280", "1024", "1280", "1280", "8"});
  }

  void imagePropertiesOfAKnownSensor() {
    QFETCH(int, button);
    QFETCH(QStringList, fields);
    auto dialog = startDialog();
    // Switching to the other mode first makes the tested click a real change.
    dialog->sendCommand(button == IDC_RGB24_COLOR ? IDC_Y8_MONOCHROME : IDC_RGB24_COLOR);
    // Clearing here counts only the capture of the tested click.
    sim_->traceClear();
    dialog->sendCommand(button);
    QCOMPARE(imageProperties(*dialog), fields);
    QVERIFY(dialog->isButtonChecked(button));
    // The radio handler captures a frame after the change.
    QCOMPARE(traceOf("cl_capture_frame").size(), 1);
  }

  void parameterSetWithRgb32ShowsTheThirdButton() {
    auto dialog = startDialog();
    // Mode 0 is the one colorModeName calls "RGB32 color", and that text labels the third button.
    loadParameterSetWithMode(*dialog, 0);
    QCOMPARE(boxes_.size(), 0);
    QVERIFY(shown(*dialog, IDC_OTHER_COLOR_MODE));
    QVERIFY(dialog->isButtonChecked(IDC_OTHER_COLOR_MODE));
    // The third button only displays the loaded mode: it is checked but disabled, so the user
    // cannot pick it.
    QVERIFY(!dialog->isItemEnabled(IDC_OTHER_COLOR_MODE));
    QCOMPARE(dialog->itemText(IDC_OTHER_COLOR_MODE), QString("RGB32 color"));
    QVERIFY(!dialog->isButtonChecked(IDC_RGB24_COLOR));
    QCOMPARE(dialog->bitsPerPixel(), 32);
    QCOMPARE(imageProperties(*dialog).last(), QString("32"));
    QVERIFY(dialog->isItemEnabled(IDC_ACQUIRE));
    // Selecting Y8 hides the third button again.
    dialog->sendCommand(IDC_Y8_MONOCHROME);
    QVERIFY(!shown(*dialog, IDC_OTHER_COLOR_MODE));
    QVERIFY(dialog->isButtonChecked(IDC_Y8_MONOCHROME));
    QCOMPARE(dialog->bitsPerPixel(), 8);
  }

  void parameterSetWithMono16IsNotNamed() {
    auto dialog = startDialog();
    const QStringList before = imageProperties(*dialog);
    const QStringList readoutBefore = readout(*dialog);
    sim_->traceClear();
    loadParameterSetWithMode(*dialog, 28);
    // Mode 28 has table bits but no name, so the dialog reports it with an Information box.
    QCOMPARE(boxTexts(), QStringList({"ERROR in CamSetColorModeGUI().\nInvalid color mode."}));
    QCOMPARE(boxes_[0].icon, MessageIcon::Information);
    // The fields keep the old mode's values, while bits per pixel and the new allocation say 16.
    QCOMPARE(imageProperties(*dialog), before);
    QCOMPARE(dialog->bitsPerPixel(), 16);
    QVERIFY(traceOf("cl_alloc_image_mem").first().contains(", 16"));
    QVERIFY(dialog->isItemEnabled(IDC_ACQUIRE));
    // The readout has no decoding for the mode: nothing changes.
    moveMouse(*dialog, displayPoint(*dialog, 10, 10));
    QCOMPARE(readout(*dialog), readoutBefore);
  }

  void loadWithoutStoredSetStillCaptures() {
    auto dialog = startDialog();
    sim_->traceClear();
    // No set has been stored (init deleted them), so loading allocates nothing, keeps mode 1 and
    // still captures once.
    dialog->sendCommand(IDC_LOAD_PARAMETERS);
    QCOMPARE(boxes_.size(), 0);
    QCOMPARE(traceOf("cl_capture_frame").size(), 1);
    QVERIFY(traceOf("cl_alloc_image_mem").isEmpty());
    QCOMPARE(dialog->colorMode(), 1);
  }

  void refusedColourModeKeepsMemoryAndFields() {
    auto dialog = startDialog();
    char *memory = dialog->imageMemory();
    const QStringList fields = imageProperties(*dialog);
    // 17 is the operation number of cl_color_mode in the simulator's failure injection.
    sim_->failCall(17, 0, 1, VEXO_INVALID_COLOR_FORMAT);  // cl_color_mode
    sim_->traceClear();
    dialog->sendCommand(IDC_Y8_MONOCHROME);
    QCOMPARE(dialog->lastResult(), int(VEXO_INVALID_COLOR_FORMAT));
    QCOMPARE(dialog->imageMemory(), memory);
    QCOMPARE(imageProperties(*dialog), fields);
    // The failed change still ends with one capture, into the old memory.
    QCOMPARE(traceOf("cl_capture_frame").size(), 1);
    // The memory still holds RGB24 pixels, and is read as such.
    const QPoint under = pixelUnder(*dialog, 60, 30);
    uint8_t *pixel = pixelAt(*dialog, under.x(), under.y());
    pixel[0] = 10, pixel[1] = 20, pixel[2] = 30;
    moveMouse(*dialog, displayPoint(*dialog, 60, 30));
    QCOMPARE(dialog->itemText(IDC_PIXEL_VALUE_1), QString("R:030"));
  }

  void failedAllocationAfterLoadDisablesAcquire() {
    auto dialog = startDialog();
    const VEXO_HCAM handle = dialog->cameraHandle();
    // Storing a set gives the load something to apply, so it reaches the allocation that fails.
    QCOMPARE(cl_parameter_set(handle, VEXO_PARAMETER_SAVE_FILE, nullptr, 0), 0);
    // 36 is the operation number of cl_alloc_image_mem.
    sim_->failCall(36, 0, 1, VEXO_OUT_OF_MEMORY);  // cl_alloc_image_mem
    dialog->sendCommand(IDC_LOAD_PARAMETERS);
    // An allocation failure on load shows no box; it is only visible in lastResult, the missing
    // memory and the disabled Acquire.
    QCOMPARE(boxes_.size(), 0);
    QCOMPARE(dialog->lastResult(), int(VEXO_OUT_OF_MEMORY));
    QVERIFY(!dialog->imageMemory());
    QVERIFY(!dialog->isItemEnabled(IDC_ACQUIRE));
    // No memory: the readout does nothing, wherever the mouse is.
    const QStringList before = readout(*dialog);
    // The top-left corner and the centre of the display, both inside the area, must still change
    // nothing without memory.
    for (const QPoint &p : {dialog->itemClientRect(IDC_DISPLAY).topLeft(),
                            dialog->itemClientRect(IDC_DISPLAY).center()})
      moveMouse(*dialog, p);
    QCOMPARE(readout(*dialog), before);
    // A later successful load enables it again.
    dialog->sendCommand(IDC_LOAD_PARAMETERS);
    QVERIFY(dialog->imageMemory());
    QVERIFY(dialog->isItemEnabled(IDC_ACQUIRE));
  }

  // --- pixel readout -----------------------------------------------------------

  void decodesKnownPixels_data() {
    QTest::addColumn<int>("mode");
    // UYVY rows write four bytes starting at the even pixel of the pair.
    QTest::addColumn<QByteArray>("bytes");  // written at the pixel (and its pair for UYVY)
    // Needed because the UYVY result depends on whether the image x is even or odd.
    QTest::addColumn<int>("parity");        // wanted x parity of the image pixel (UYVY), or -1
    QTest::addColumn<QStringList>("values");
    // Whether the second and third value fields must be visible; single-value modes hide them.
    QTest::addColumn<bool>("threeShown");
    QTest::newRow("Y8 7") << 6 << QByteArray("\x07", 1) << -1 << QStringList({"007", "", ""})
                          << false;
    QTest::newRow("RGB24 10 20 30") << 1 << QByteArray("\x0a\x14\x1e", 3) << -1
                                    << QStringList({"R:030", "G:020", "B:010"}) << true;
    QTest::newRow("RGB32") << 0 << QByteArray("\x01\x02\x03\x04", 4) << -1
                           << QStringList({"R:003", "G:002", "B:001"}) << true;
    QTest::newRow("RGB16 red and blue")
        << 2 << QByteArray("\x1f\xf8", 2) << -1 << QStringList({"R:031", "G:000", "B:031"}) << true;
    QTest::newRow("RGB15 all bits")
        << 3 << QByteArray("\xff\x7f", 2) << -1 << QStringList({"R:031", "G:031", "B:031"}) << true;
    QTest::newRow("raw Bayer") << 11 << QByteArray("\xfe", 1) << -1 << QStringList({"254", "", ""})
                               << false;
    // UYVY: the pair of the pixel is U=10 Y0=20 V=30 Y1=40.
    QTest::newRow("UYVY even") << 12 << QByteArray("\x0a\x14\x1e\x28", 4) << 0
                               << QStringList({"V:030", "Y:020", "U:010"}) << true;
    QTest::newRow("UYVY odd") << 12 << QByteArray("\x0a\x14\x1e\x28", 4) << 1
                              << QStringList({"V:030", "Y:040", "U:010"}) << true;
  }

  void decodesKnownPixels() {
    QFETCH(int, mode);
    QFETCH(QByteArray, bytes);
    QFETCH(int, parity);
    QFETCH(QStringList, values);
    QFETCH(bool, threeShown);
    auto dialog = startDialog();
    // Y8 is reached with its button and RGB24 is the start-up mode; every other mode goes through
    // a stored parameter set.
    if (mode == 6)
      dialog->sendCommand(IDC_Y8_MONOCHROME);
    else if (mode != 1)
      loadParameterSetWithMode(*dialog, mode);
    QCOMPARE(boxes_.size(), 0);
    QCOMPARE(dialog->bitsPerPixel(), bitsPerPixelForColorMode(mode));
    // A display point over an image pixel of the wanted parity.
    int cx = 61;
    QPoint pixel = pixelUnder(*dialog, cx, 45);
    while (parity >= 0 && (pixel.x() & 1) != parity && cx < 200)
      pixel = pixelUnder(*dialog, ++cx, 45);
    if (parity >= 0) QCOMPARE(pixel.x() & 1, parity);
    const int x = pixel.x(), y = pixel.y();
    // For UYVY the bytes go to the pair's even pixel: x = 7 gives x & ~1 = 6.
    const int pairStart = mode == 12 ? x & ~1 : x;
    std::memcpy(pixelAt(*dialog, pairStart, y), bytes.constData(), bytes.size());

    // Clearing here makes the render count below see only the mouse move's calls.
    sim_->traceClear();
    moveMouse(*dialog, displayPoint(*dialog, cx, 45));
    const char *base = dialog->imageMemory();
    // The pixel address uses x itself, not the pair start: base + y * pitch + x * bytesPerPixel.
    const QStringList expected =
        QStringList({QString::number(x), QString::number(y)}) + values +
        QStringList({QString::fromStdString(formatAddress(base)),
                     QString::fromStdString(
                         formatAddress(base + y * dialog->pitch() + x * dialog->bytesPerPixel()))});
    QCOMPARE(readout(*dialog), expected);
    QVERIFY(shown(*dialog, IDC_PIXEL_VALUE_1));
    QCOMPARE(shown(*dialog, IDC_PIXEL_VALUE_2), threeShown);
    QCOMPARE(shown(*dialog, IDC_PIXEL_VALUE_3), threeShown);
    // The magnifier was drawn from its own memory.
    QCOMPARE(traceOf("cl_render_image").size(), 1);
    QVERIFY(traceOf("cl_render_image")
                .first()
                .startsWith(QString("cl_render_image(%1, %2")
                                .arg(dialog->cameraHandle())
                                .arg(dialog->peekMemoryId())));
  }

  void y8HidesAndRgb24ShowsTheSecondAndThirdField() {
    auto dialog = startDialog();
    dialog->sendCommand(IDC_Y8_MONOCHROME);
    // The same display point maps to the same image pixel in both modes, since only the pixel size
    // changes.
    const QPoint under = pixelUnder(*dialog, 5, 5);
    *pixelAt(*dialog, under.x(), under.y()) = 7;
    moveMouse(*dialog, displayPoint(*dialog, 5, 5));
    QCOMPARE(dialog->itemText(IDC_PIXEL_VALUE_1), QString("007"));
    QVERIFY(!shown(*dialog, IDC_PIXEL_VALUE_2) && !shown(*dialog, IDC_PIXEL_VALUE_3));
    dialog->sendCommand(IDC_RGB24_COLOR);
    moveMouse(*dialog, displayPoint(*dialog, 5, 5));
    QVERIFY(shown(*dialog, IDC_PIXEL_VALUE_2) && shown(*dialog, IDC_PIXEL_VALUE_3));
    // After the switch back to RGB24 the pixel holds newly captured data, so only the channel
    // prefix is checked.
    QVERIFY(dialog->itemText(IDC_PIXEL_VALUE_1).startsWith("R:"));
  }

  void addressesAreSixteenUpperCaseDigits() {
    auto dialog = startDialog();
    const QPoint under = pixelUnder(*dialog, 3, 2);
    moveMouse(*dialog, displayPoint(*dialog, 3, 2));
    const QRegularExpression format(QStringLiteral("^0x[0-9A-F]{16}$"));
    const QString buffer = dialog->itemText(IDC_BUFFER_ADDRESS);
    const QString pixel = dialog->itemText(IDC_PIXEL_ADDRESS);
    QVERIFY2(format.match(buffer).hasMatch(), qPrintable(buffer));
    QVERIFY2(format.match(pixel).hasMatch(), qPrintable(pixel));
    bool ok = false;
    // Parses the sixteen digits back into a number that must equal the memory's address; ok is not
    // checked.
    QCOMPARE(buffer.mid(2).toULongLong(&ok, 16), reinterpret_cast<quintptr>(dialog->imageMemory()));
    // The start-up mode is RGB24, so the pixel address lies y * pitch + x * 3 bytes past the
    // buffer address.
    QCOMPARE(pixel.mid(2).toULongLong(&ok, 16) - buffer.mid(2).toULongLong(&ok, 16),
             quint64(under.y() * dialog->pitch() + under.x() * 3));
  }

  void pointerOutsideOrOnTheFarEdgeChangesNothing_data() {
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    // "Right edge" puts x at client.x() + width, the first point past the area, with y inside.
    QTest::newRow("right edge") << 0 << -1;
    QTest::newRow("bottom edge") << -1 << 0;
    QTest::newRow("left of the area") << -2 << 5;
    QTest::newRow("above the area") << 5 << -2;
  }

  void pointerOutsideOrOnTheFarEdgeChangesNothing() {
    QFETCH(int, dx);
    QFETCH(int, dy);
    auto dialog = startDialog();
    // An earlier inside move fills the readout, so "changes nothing" compares against real values.
    moveMouse(*dialog, displayPoint(*dialog, 100, 100));
    const QStringList before = readout(*dialog);
    const QRect client = dialog->itemClientRect(IDC_DISPLAY);
    // dx, dy: 0 = the far edge (cx = cw), -1 = inside, -2 = before the start.
    const int x = dx == 0    ? client.x() + client.width()
                  : dx == -2 ? client.x() - 1
                             : client.x() + 10;
    const int y = dy == 0    ? client.y() + client.height()
                  : dy == -2 ? client.y() - 1
                             : client.y() + 10;
    sim_->traceClear();
    moveMouse(*dialog, QPoint(x, y));
    QCOMPARE(readout(*dialog), before);
    // An empty trace also proves no magnifier render was issued.
    QVERIFY(sim_->trace().empty());
  }

  // --- magnifier ----------------------------------------------------------------

  // A mouse move repaints the magnifier and the readout fields that changed,
  // and nothing else: neither the main image nor the group boxes and the
  // dialog behind the fields.
  void mouseMoveRepaintsOnlyMagnifierAndReadout() {
    auto dialog = startDialog();
    // Paint events are counted only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    moveMouse(*dialog, displayPoint(*dialog, 5, 5));
    // Flushes the paints caused by the first move and the start-up, so counting starts from a
    // settled state.
    QCoreApplication::processEvents();
    struct Painted : QObject {
      QMap<QObject *, int> counts;
      bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++counts[watched];
        // Returning false lets every paint go through; the filter only counts.
        return false;
      }
    } painted;
    dialog->installEventFilter(&painted);
    // The filter is installed on the dialog and on every child widget, so any repaint outside the
    // readout shows up.
    for (QWidget *child : dialog->findChildren<QWidget *>()) child->installEventFilter(&painted);
    for (int i = 1; i <= 5; ++i) {
      // Each of the five moves goes to a new point, (12, 8) through (40, 20), so each must repaint
      // the magnifier once.
      moveMouse(*dialog, displayPoint(*dialog, 5 + 7 * i, 5 + 3 * i));
      QCoreApplication::processEvents();
    }
    QCOMPARE(painted.counts.value(dialog->item(IDC_PEEK)), 5);
    QVERIFY(painted.counts.value(dialog->item(IDC_POSITION_X)) >= 1);
    QCOMPARE(painted.counts.value(dialog->item(IDC_DISPLAY)), 0);
    QCOMPARE(painted.counts.value(dialog.get()), 0);
    // The buffer's address text does not change between moves, so its field is never repainted.
    QCOMPARE(painted.counts.value(dialog->item(IDC_BUFFER_ADDRESS)), 0);  // unchanged text
    for (QGroupBox *box : dialog->findChildren<QGroupBox *>())
      QVERIFY2(painted.counts.value(box) == 0, qPrintable(box->title()));
    // Destroys the native window within the test, before the owning pointer goes.
    dialog->DestroyWindow();
  }

  // The pointer moved over the image as a mouse moves it, through the
  // window system and the window (the display passes the mouse on to the
  // dialog), shows the pixel under it and its neighbourhood, in both modes.
  void pointerThroughTheWindowShowsThePixel_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("firstValue");
    // RGB24 bytes 10, 20, 30 read with byte 2 as red, giving R:030.
    QTest::newRow("RGB24") << int(IDC_RGB24_COLOR) << QString("R:030");
    // Y8 reads only byte 0.
    QTest::newRow("Y8") << int(IDC_Y8_MONOCHROME) << QString("010");
  }

  void pointerThroughTheWindowShowsThePixel() {
    QFETCH(int, command);
    QFETCH(QString, firstValue);
    auto dialog = startDialog();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Sets the row's mode; the pixel is written after the switch, so a capture done by the switch
    // cannot overwrite it.
    dialog->sendCommand(command);
    const QPoint under = pixelUnder(*dialog, 40, 25);
    uint8_t *pixel = pixelAt(*dialog, under.x(), under.y());
    pixel[0] = 10;
    if (dialog->bytesPerPixel() == 3) pixel[1] = 20, pixel[2] = 30;
    // From a point off the display (the cursor stays where the last case
    // left it, and a move to the same point is none).
    QTest::mouseMove(dialog.get(), QPoint(1, 1));
    const int magnifierDraws = dialog->picture(IDC_PEEK)->drawCount();
    QTest::mouseMove(dialog.get(), displayPoint(*dialog, 40, 25));
    // The move arrives through the window system, asynchronously, so the field is polled up to 30
    // s.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->itemText(IDC_POSITION_X), QString::number(under.x()), 30000);
    QCOMPARE(dialog->itemText(IDC_POSITION_Y), QString::number(under.y()));
    QCOMPARE(dialog->itemText(IDC_PIXEL_VALUE_1), firstValue);
    // Exactly one more magnifier draw, for the move onto the display point.
    QCOMPARE(dialog->picture(IDC_PEEK)->drawCount(), magnifierDraws + 1);
    dialog->DestroyWindow();
  }

  void magnifierAtCornersAndEdges_data() {
    // Display point as fractions of the client area (1 = its last point), and
    // where the block starts: 0 = at the image's start, 1 = six before the
    // pointer's pixel, 2 = twelve before the image's end.
    QTest::addColumn<double>("fx");
    QTest::addColumn<double>("fy");
    QTest::addColumn<int>("startX");
    QTest::addColumn<int>("startY");
    // startX and startY name where the 12-pixel block must begin. 0 is the image's start, 1 is six
    // pixels before the pointer's pixel, so the pixel sits at block column 6, and 2 is twelve
    // before the end.
    QTest::newRow("top left") << 0.0 << 0.0 << 0 << 0;
    QTest::newRow("near top left") << 0.003 << 0.003 << 0 << 0;
    QTest::newRow("middle") << 0.5 << 0.5 << 1 << 1;
    QTest::newRow("last point") << 1.0 << 1.0 << 2 << 2;
    QTest::newRow("top right") << 1.0 << 0.0 << 2 << 0;
    QTest::newRow("bottom left") << 0.0 << 1.0 << 0 << 2;
    QTest::newRow("left edge middle") << 0.0 << 0.5 << 0 << 1;
  }

  void magnifierAtCornersAndEdges() {
    QFETCH(double, fx);
    QFETCH(double, fy);
    QFETCH(int, startX);
    QFETCH(int, startY);
    auto dialog = startDialog();
    const int bpp = dialog->bytesPerPixel();
    const int w = dialog->imageWidth(), h = dialog->imageHeight();
    // A pattern that tells every pixel of the block apart.
    for (int row = 0; row < h; ++row)
      for (int column = 0; column < w; ++column)
        for (int k = 0; k < bpp; ++k)
          pixelAt(*dialog, column, row)[k] = uint8_t(column * 3 + row * 7 + k);
    const QRect client = dialog->itemClientRect(IDC_DISPLAY);
    // Scaling by width - 1 makes fx = 1 the last client point. For a 640-wide area, fx = 0.5 gives
    // qRound(319.5) = 320.
    const int cx = qRound(fx * (client.width() - 1)), cy = qRound(fy * (client.height() - 1));
    const QPoint pixel = pixelUnder(*dialog, cx, cy);
    const int x = pixel.x(), y = pixel.y();
    const int x0 = startX == 0 ? 0 : startX == 1 ? x - 6 : w - 12;
    const int y0 = startY == 0 ? 0 : startY == 1 ? y - 6 : h - 12;
    // Confirms the chosen point really lies near the edge, where the block is clamped to the
    // image's start or end.
    if (startX == 0) QVERIFY(x <= 6);
    if (startX == 2) QVERIFY(x >= w - 6);
    moveMouse(*dialog, displayPoint(*dialog, cx, cy));
    QCOMPARE(dialog->itemText(IDC_POSITION_X), QString::number(x));
    QCOMPARE(dialog->itemText(IDC_POSITION_Y), QString::number(y));
    const uint8_t *peek = reinterpret_cast<const uint8_t *>(dialog->peekMemory());
    // The magnifier memory holds the block as 12 rows of 12 pixels, one row every 12 * bpp bytes;
    // each row must equal the image's bytes from (x0, y0 + row).
    for (int row = 0; row < 12; ++row)
      QVERIFY2(std::memcmp(peek + row * 12 * bpp, pixelAt(*dialog, x0, y0 + row), 12 * bpp) == 0,
               qPrintable(QString("block line %1").arg(row)));
    // The magnifier control shows the block enlarged over its whole client
    // area, each pixel a solid block, the pointer's pixel at (x - x0, y - y0).
    const vexo_dlg::PictureControl *view = dialog->picture(IDC_PEEK);
    QVERIFY(view->showsFrame());
    const QImage shownBlock = view->frame();
    QCOMPARE(shownBlock.size(), view->clientRect().size());
    // Samples the centre of block cell (bx, by), since each cell is a twelfth of the frame. For a
    // 240-wide frame, bx = 0 gives x = 10, the middle of columns 0 to 19.
    const auto shownAt = [&](int bx, int by) {
      return shownBlock.pixel((2 * bx + 1) * shownBlock.width() / 24,
                              (2 * by + 1) * shownBlock.height() / 24);
    };
    const QRgb shownPixel = shownAt(x - x0, y - y0);
    const uint8_t *source = pixelAt(*dialog, x, y);
    // Red compares with source byte 2 and blue with byte 0, the RGB24 memory order.
    QCOMPARE(qRed(shownPixel), int(source[2]));
    QCOMPARE(qGreen(shownPixel), int(source[1]));
    QCOMPARE(qBlue(shownPixel), int(source[0]));
    // Block pixels are not blended with their neighbours.
    const uint8_t *neighbour = pixelAt(*dialog, x0 + 5, y0 + 4);
    // Cell (5, 4) must show its own source pixel's red, not a blend with its neighbours.
    QCOMPARE(qRed(shownAt(5, 4)), int(neighbour[2]));
    if (fx == 0.0 && fy == 0.0) QCOMPARE(QPoint(x - x0, y - y0), QPoint(0, 0));
    if (fx == 1.0 && fy == 1.0) {
      // At the last point the block is clamped to the last 12 columns and rows, leaving the
      // pointer's pixel at block column and row 6 or later.
      QCOMPARE(QPoint(x0, y0), QPoint(w - 12, h - 12));
      QVERIFY(x - x0 >= 6 && y - y0 >= 6);
    }
  }

  void imageSmallerThanTheBlock() {
    usePopulation(kTinyCamera);
    auto dialog = startDialog();
    QCOMPARE(boxes_.size(), 0);
    QCOMPARE(dialog->imageWidth(), 5);
    QCOMPARE(dialog->imageHeight(), 7);
    // Every point of the display and around it.
    const QRect client = dialog->itemClientRect(IDC_DISPLAY);
    // Steps of 7 from two points before the area to two past it, in both directions. Every move
    // must survive a 5x7 image without reading outside it.
    for (int y = client.top() - 2; y <= client.bottom() + 2; y += 7)
      for (int x = client.left() - 2; x <= client.right() + 2; x += 7)
        moveMouse(*dialog, QPoint(x, y));
    // The last display point must map to the last pixel, (4, 6).
    moveMouse(*dialog, QPoint(client.right(), client.bottom()));
    QCOMPARE(dialog->itemText(IDC_POSITION_X), QString("4"));
    QCOMPARE(dialog->itemText(IDC_POSITION_Y), QString("6"));
    // The block holds the image from its top-left corner, black beyond it.
    const uint8_t *peek = reinterpret_cast<const uint8_t *>(dialog->peekMemory());
    // Row 0 of the block starts with the image's first 5 pixels of 3 bytes.
    QVERIFY(std::memcmp(peek, pixelAt(*dialog, 0, 0), 5 * 3) == 0);
    // Pixels 5 to 11 of row 0 lie beyond the image's width and must be zero.
    for (int i = 5 * 3; i < 12 * 3; ++i) QCOMPARE(int(peek[i]), 0);
    // Block rows 7 to 11 lie below the 7-row image and must be zero.
    for (int i = 7 * 12 * 3; i < 12 * 12 * 3; ++i) QCOMPARE(int(peek[i]), 0);
  }

  // --- camera events --------------------------------------------------------------

  void cameraEventsBeepAndTell() {
    auto dialog = startDialog();
    const VEXO_HCAM handle = dialog->cameraHandle();
    char *memory = dialog->imageMemory();
    // Sets up a transfer error on device 1 that the next Acquire runs into.
    QCOMPARE(sim_->transferError(1), 0);
    dialog->sendCommand(IDC_ACQUIRE);
    // The box comes from a camera event, so it is polled rather than expected right after the
    // command.
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts(), QStringList({"ERROR: Frame transfer failed!"}), 20000);
    QCOMPARE(boxes_[0].icon, MessageIcon::Warning);
    // A frame transfer failure beeps once, at 1000 Hz for 100 ms.
    QCOMPARE(beeps_.size(), 1);
    QCOMPARE(beeps_[0].frequency, 1000);
    QCOMPARE(beeps_[0].duration, 100);

    boxes_.clear();
    beeps_.clear();
    QCOMPARE(sim_->unplug(1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts(), QStringList({"ERROR: Camera disconnected!"}), 20000);
    QCOMPARE(boxes_[0].icon, MessageIcon::Warning);
    // A disconnection beeps at 2000 Hz.
    QCOMPARE(beeps_[0].frequency, 2000);
    // Moving the mouse while the camera is away reads the memory safely.
    const QRect client = dialog->itemClientRect(IDC_DISPLAY);
    // The last display point, with the camera gone but the memory still allocated.
    moveMouse(*dialog, displayPoint(*dialog, client.width() - 1, client.height() - 1));

    boxes_.clear();
    beeps_.clear();
    QCOMPARE(sim_->plug(1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts(), QStringList({"INFO: Camera reconnected!"}), 20000);
    QCOMPARE(boxes_[0].icon, MessageIcon::Information);
    // A reconnection beeps at 4000 Hz for 100 ms.
    QCOMPARE(beeps_[0].frequency, 4000);
    QCOMPARE(beeps_[0].duration, 100);
    // Nothing was reopened or reallocated; the next Acquire uses the same.
    QCOMPARE(dialog->cameraHandle(), handle);
    QCOMPARE(dialog->imageMemory(), memory);
    sim_->traceClear();
    dialog->sendCommand(IDC_ACQUIRE);
    QCOMPARE(traceOf("cl_capture_frame"),
             QStringList({QString("cl_capture_frame(%1, 1) = 0").arg(handle)}));
    // The only box is the reconnection's: the successful Acquire added none.
    QCOMPARE(boxes_.size(), 1);
  }

  // A removed camera refuses everything: a colour-mode click changes
  // nothing (the buttons stay on the memory's mode), Acquire draws nothing,
  // no box but the disconnection's; after the return all works again.
  void removedCameraChangesNothing() {
    auto dialog = startDialog();
    const QStringList properties = imageProperties(*dialog);
    char *memory = dialog->imageMemory();
    QCOMPARE(sim_->unplug(1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts(), QStringList({"ERROR: Camera disconnected!"}), 20000);
    boxes_.clear();
    sim_->traceClear();
    // A real click, so the radio button's own toggling is part of what must be undone.
    QTest::mouseClick(dialog->item(IDC_Y8_MONOCHROME), Qt::LeftButton);
    // The dialog does try the change, and the simulator answers VEXO_CAMERA_NOT_PRESENT.
    QCOMPARE(traceOf("cl_color_mode"), QStringList({QString("cl_color_mode(%1, %2) = %3")
                                                        .arg(dialog->cameraHandle())
                                                        .arg(VEXO_CM_MONO8)
                                                        .arg(VEXO_CAMERA_NOT_PRESENT)}));
    // The buttons go back to the mode the memory was built for.
    QVERIFY(dialog->isButtonChecked(IDC_RGB24_COLOR));
    QVERIFY(!dialog->isButtonChecked(IDC_Y8_MONOCHROME));
    QCOMPARE(imageProperties(*dialog), properties);
    QCOMPARE(dialog->imageMemory(), memory);
    dialog->sendCommand(IDC_ACQUIRE);
    // Acquire on a removed camera adds no box of its own.
    QCOMPARE(boxes_.size(), 0);
    QCOMPARE(sim_->plug(1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts(), QStringList({"INFO: Camera reconnected!"}), 20000);
    sim_->traceClear();
    dialog->sendCommand(IDC_ACQUIRE);
    // After the return, Acquire captures with the same handle and succeeds.
    QCOMPARE(traceOf("cl_capture_frame"),
             QStringList({QString("cl_capture_frame(%1, 1) = 0").arg(dialog->cameraHandle())}));
  }

  // A camera pulled out right after it took a new colour mode answers the
  // mode query with VEXO_CAMERA_NOT_PRESENT (3), which is also the 15-bit
  // mode, and every further call with it too: the dialog must not take the
  // answer for a mode and rebuild its memories for 15-bit pixels. The two
  // answers are injected, as such a removal gives them.
  void cameraGoneRightAfterAModeChangeIsNotA15BitCamera() {
    auto dialog = startDialog();
    char *memory = dialog->imageMemory();
    const QStringList properties = imageProperties(*dialog);
    // 17 is cl_color_mode, as the comment says, and 241 cl_get_camera_info. Both now answer
    // VEXO_CAMERA_NOT_PRESENT.
    sim_->failCall(17, 1, 1, VEXO_CAMERA_NOT_PRESENT);   // the query after the change
    sim_->failCall(241, 0, 1, VEXO_CAMERA_NOT_PRESENT);  // cl_get_camera_info
    sim_->traceClear();
    QTest::mouseClick(dialog->item(IDC_Y8_MONOCHROME), Qt::LeftButton);
    // The failure is kept as the last result rather than read as mode 3.
    QCOMPARE(dialog->lastResult(), int(VEXO_CAMERA_NOT_PRESENT));
    // No allocation means no memory was rebuilt for 15-bit pixels.
    QVERIFY(traceOf("cl_alloc_image_mem").isEmpty());
    QCOMPARE(dialog->imageMemory(), memory);
    QCOMPARE(imageProperties(*dialog), properties);
    QVERIFY(dialog->isButtonChecked(IDC_RGB24_COLOR));
    QVERIFY(!dialog->isButtonChecked(IDC_Y8_MONOCHROME));
    // Mode 3 would show the third button, so it must stay unchecked.
    QVERIFY(!dialog->isButtonChecked(IDC_OTHER_COLOR_MODE));
    QCOMPARE(boxes_.size(), 0);

    // A camera that is there and answers 3 is in the 15-bit mode.
    int32_t mode = -1;
    // Here the camera is present and genuinely set to mode 3; the dialog's own query must then
    // report 3.
    QCOMPARE(cl_color_mode(dialog->cameraHandle(), VEXO_CM_BGR5_PACKED), 0);
    QCOMPARE(vexo_dlg::CamGetColorMode(dialog->cameraHandle(), &mode), 0);
    QCOMPARE(mode, int(VEXO_CM_BGR5_PACKED));
  }

  void otherEventsAndClosedCameraAreIgnored() {
    auto dialog = startDialog();
    // Camera messages with codes 0 and 7 must bring no box.
    dialog->postMessage(kCameraMessage, 0, 0);
    dialog->postMessage(kCameraMessage, 7, 0);
    QCoreApplication::processEvents();
    QCOMPARE(boxes_.size(), 0);
    // After Exit has closed the camera, even a disconnection event must bring neither a box nor a
    // beep.
    dialog->sendCommand(IDC_EXIT);  // closes the camera
    dialog->postMessage(kCameraMessage, kEventDisconnected, 0);
    QCoreApplication::processEvents();
    QCOMPARE(boxes_.size(), 0);
    QVERIFY(beeps_.isEmpty());
  }

  // --- ending -----------------------------------------------------------------------

  void exitStopsClosesAndQuits() {
    auto dialog = startDialog();
    const VEXO_HCAM handle = dialog->cameraHandle();
    sim_->traceClear();
    dialog->sendCommand(IDC_EXIT);
    // The first cl_stop_live call must carry the handle and 16384; later calls are not checked.
    QCOMPARE(traceOf("cl_stop_live").first(), QString("cl_stop_live(%1, 16384) = 0").arg(handle));
    // The camera is closed exactly once.
    QCOMPARE(traceOf("cl_close_camera"),
             QStringList({QString("cl_close_camera(%1) = 0").arg(handle)}));
    QVERIFY(vexo_dlg::quitMessagePosted());
    QCOMPARE(vexo_dlg::quitExitCode(), 0);
  }

  void enterDoesNothingEscapeCloses() {
    auto dialog = startDialog();
    const VEXO_HCAM handle = dialog->cameraHandle();
    // With focus on a radio button, Return must neither close the dialog nor close the camera.
    dialog->item(IDC_Y8_MONOCHROME)->setFocus();
    sim_->traceClear();
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QVERIFY(traceOf("cl_close_camera").isEmpty());
    dialog->item(IDC_POSITION_X)->setFocus();
    // Return inside a readout field must not close the dialog either.
    QTest::keyClick(dialog->item(IDC_POSITION_X), Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    // Escape hides the dialog, closes the camera once and clears the handle.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(traceOf("cl_close_camera"),
             QStringList({QString("cl_close_camera(%1) = 0").arg(handle)}));
    QCOMPARE(dialog->cameraHandle(), 0);
  }

  void automationProxyTurnsClosingIntoHiding() {
    auto dialog = startDialog();
    auto proxy =
        std::make_unique<CVexoPixelPeekDlgAutoProxy>("/Objects/1", ":1.1", dialog.get(), nullptr);
    // Creating the proxy with the dialog attaches it, and the dialog hands it back.
    QCOMPARE(dialog->automationProxy(), proxy.get());
    sim_->traceClear();
    // While a proxy is attached, close only hides: the camera stays open and the handle stays set.
    dialog->close();
    QVERIFY(!dialog->isVisible());
    // Escape on the hidden dialog does not close the camera either.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(traceOf("cl_close_camera").isEmpty());
    QVERIFY(dialog->cameraHandle() != 0);
    // Released: the dialog closes as usual.
    proxy.reset();
    QVERIFY(!dialog->automationProxy());
    dialog->show();
    dialog->close();
    // With no proxy, close takes the usual path and closes the camera once.
    QCOMPARE(traceOf("cl_close_camera").size(), 1);
  }

  void destroyedDialogDetachesItsProxy() {
    auto dialog = startDialog();
    // The proxy is a stack object here, so it outlives the dialog.
    CVexoPixelPeekDlgAutoProxy proxy("/Objects/1", ":1.1", dialog.get(), nullptr);
    dialog.reset();
    // Destroying the dialog clears the proxy's pointer to it. The proxy is destroyed afterwards,
    // at the end of the scope.
    QVERIFY(!proxy.dialog());
  }
};

// QTEST_MAIN builds the application object and runs every private slot in order, with init before
// each. The moc include supplies the Q_OBJECT code for this .cpp file.
QTEST_MAIN(TestPixelPeek)
#include "tst_pixel_peek.moc"
