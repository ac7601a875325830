// tst_imagesizedialog.cpp - the image size dialog against the simulator:
// opening on every default camera, the profile list and its matching, the
// AOI size lowered to the increment, the binning and subsampling lists in
// both directions, the keys that must not close it, refused values, failing
// reads and an unplugged camera, and the live image following each change.
// The image-format list reader is also run against stand-in command
// functions that answer faulty counts.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <cstring>
#include <memory>

#include "dialogcameras.h"
#include "dialogfixture.h"
#include "imagesizedialog.h"
#include "simulatorsession.h"
#include "vexocamera.h"

namespace {

// Drives the image size dialog against a simulated camera session and checks every change three
// ways: the widgets, the camera's getters, and the trace of library calls the session records.
// init opens the bench camera, and each test opens the dialog, often clears the trace, acts
// through widgets fetched by object name, then compares. Failures are injected through the session
// control's failCall with the three ordinals below, and cleanup closes dialog and camera. The
// image-format list reader is instead fed by FakeFormats::command, whose static state each data
// row sets before the call.
constexpr int kAoiOrdinal = 486;
constexpr int kImageFormatOrdinal = 466;
constexpr int kBinningOrdinal = 348;

// Collects the item texts in list order, so a whole combo box can be compared with one
// QStringList.
QStringList itemTexts(const QComboBox *list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  return texts;
}

// A stand-in for the library's image-format command: answers `count` to
// command 1 and fills the list with `filled` entries named "Format <i>"
// (entry 1 without a name), reporting `headerCount` in the header. It
// records the size it was given and fails when asked for more entries
// than the buffer holds.
struct FakeFormats {
  // Answer to the entry-count query; the reader is expected to ask for exactly this many entries
  // when it lies in range.
  static qint32 count;
  // Count written into the header after filling, which may differ from both count and filled to
  // test how far the reader trusts it.
  static quint32 headerCount;
  // Number of 192-byte entries actually written after the 24-byte header.
  static quint32 filled;
  // Nonzero makes the list query fail with this value after givenSize is recorded.
  static int listResult;
  // Buffer size of the last list query; it stays 0 when the reader never asks, which
  // formatListReader checks.
  static quint32 givenSize;
  // Set when the requested room or the filled entries would pass the end of the buffer.
  static bool overrun;

  // The count query must pass exactly 4 bytes. The list query reads the caller's room from offset
  // 4 of the header, refuses if room or filled entries exceed size, then writes entries and
  // finally overwrites offset 4 with headerCount. For count 3 the reader must pass 24 + 3 * 192 =
  // 600 bytes with 3 at offset 4.
  static int32_t command(VEXO_HCAM, uint32_t command, void *data, uint32_t size) {
    if (command == VEXO_IMGFRMT_GET_NUM_ENTRIES) {
      if (size != 4) return 125;
      std::memcpy(data, &count, 4);
      return 0;
    }
    if (command != VEXO_IMGFRMT_GET_LIST) return 125;
    // Recorded before the failure check, so a failing query still shows that the list was asked
    // for.
    givenSize = size;
    if (listResult != 0) return listResult;
    auto *bytes = static_cast<char *>(data);
    quint32 room = 0;
    std::memcpy(&room, bytes + 4, 4);
    // Widened to 64 bits so a huge room value cannot wrap the product and pass the bound.
    if (24 + quint64(room) * 192 > size || 24 + quint64(filled) * 192 > size) {
      overrun = true;
      return 125;
    }
    for (quint32 i = 0; i < filled; ++i) {
      char *entry = bytes + 24 + i * 192;
      const qint32 id = qint32(i + 1);
      std::memcpy(entry, &id, 4);
      // Entry index 1 (id 2) gets an empty name, so the reader's handling of unnamed entries is
      // exercised; ids run from 1.
      const QByteArray name = i == 1 ? QByteArray() : "Format " + QByteArray::number(id);
      // The 160-byte name field starting at offset 32 is zeroed first, so every name written after
      // it ends in a NUL.
      std::memset(entry + 32, 0, 160);
      std::memcpy(entry + 32, name.constData(), size_t(name.size()));
    }
    std::memcpy(bytes + 4, &headerCount, 4);
    return 0;
  }
};
qint32 FakeFormats::count = 0;
quint32 FakeFormats::headerCount = 0;
quint32 FakeFormats::filled = 0;
int FakeFormats::listResult = 0;
quint32 FakeFormats::givenSize = 0;
bool FakeFormats::overrun = false;

}  // namespace

// Private inheritance from DialogFixture supplies the camera, session, dialog, handle and widget
// lookup used unqualified below; every slot runs between init and cleanup, so each starts with a
// freshly opened bench camera.
class TestImageSizeDialog : public QObject, private DialogFixture<ImageSizeDialog> {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void opensOnEveryDefaultCamera_data();
  void opensOnEveryDefaultCamera();
  void opensWithTheCameraState();
  void profileMatch_data();
  void profileMatch();
  void choosingAProfile_data();
  void choosingAProfile();
  void emptyFormatList();
  void formatListReader_data();
  void formatListReader();
  void lowerToIncrement_data();
  void lowerToIncrement();
  void aoiSizeReachesTheCamera_data();
  void aoiSizeReachesTheCamera();
  void modeChangeRereadsTheOtherKind_data();
  void modeChangeRereadsTheOtherKind();
  void keysNeverCloseTheDialog();
  void failuresLeaveTheDialogUsable();
  void liveImageFollowsEachChange_data();
  void liveImageFollowsEachChange();
  void returnInAnAoiFieldKeepsTheDialogOpen_data();
  void returnInAnAoiFieldKeepsTheDialogOpen();

 private:
  void choose(QComboBox *list, int data);
};

void TestImageSizeDialog::initTestCase() {
  // The type is registered by name so imageCaptured can carry it through queued connections in
  // liveImageFollowsEachChange.
  qRegisterMetaType<QSharedPointer<QImage>>("QSharedPointer<QImage>");
  startSimulator();
}

void TestImageSizeDialog::init() {
  openBenchCamera();
}

void TestImageSizeDialog::cleanup() {
  closeDialogAndCamera();
}

// Makes the item with `data` current as a user's choice does.
void TestImageSizeDialog::choose(QComboBox *list, int data) {
  // QVERIFY here only returns from this helper, so a missing item fails the test, but the caller
  // goes on to its next line.
  const int index = list->findData(data);
  QVERIFY(index >= 0);
  list->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the signal
  // is sent by hand to reach the dialog's handler.
  emit list->activated(index);
}

void TestImageSizeDialog::opensOnEveryDefaultCamera_data() {
  QTest::addColumn<int>("deviceId");
  QTest::addColumn<QSize>("sensor");
  // Device ids and sensor sizes: each camera opens with its full sensor as AOI, so the profile
  // entry starting with that size must be selected.
  QTest::newRow("colour USB") << 1 << QSize(1280, 1024);
  QTest::newRow("mono USB") << 2 << QSize(2560, 1920);
  QTest::newRow("colour Ethernet") << 1001 << QSize(1936, 1216);
}

void TestImageSizeDialog::opensOnEveryDefaultCamera() {
  QFETCH(int, deviceId);
  QFETCH(QSize, sensor);
  // The bench camera from init is dropped and the session reset before opening a different device
  // id.
  m_camera.reset();
  QVERIFY(m_session->reset());
  m_camera = QSharedPointer<VexoCamera>::create(deviceId);
  openDialog();
  QCOMPARE(m_dialog->windowTitle(), QString("Image Size Dialog"));
  auto *profile = widget<QComboBox>("profile");
  QVERIFY(profile->count() > 2);
  QCOMPARE(profile->itemText(0), QString("Custom"));
  // The sensor's full size is offered and, being the AOI, selected.
  const QString full = QString("%1x%2").arg(sensor.width()).arg(sensor.height());
  QVERIFY2(profile->currentText().startsWith(full), qPrintable(profile->currentText()));
  QCOMPARE(widget<QSpinBox>("aoi_width")->value(), sensor.width());
  QCOMPARE(widget<QSpinBox>("aoi_height")->value(), sensor.height());
  // Every binning and subsampling list must offer at least two modes and start at 1x on a default
  // camera.
  for (const char *name : {"binning_horizontal", "binning_vertical", "subsampling_horizontal",
                           "subsampling_vertical"}) {
    auto *list = widget<QComboBox>(name);
    QVERIFY2(list->count() >= 2, name);
    QCOMPARE(list->currentText(), QString("1x"));
  }
  // Half the width through the binning list reaches the camera.
  choose(widget<QComboBox>("binning_horizontal"), VEXO_FACTOR_H2X);
  QCOMPARE(m_camera->horizontalBinning(), VEXO_FACTOR_H2X);
  // Horizontal 2x binning halves both the AOI width and its allowed maximum, e.g. 1280 becomes
  // 640.
  QCOMPARE(m_camera->aoi().width(), sensor.width() / 2);
  QCOMPARE(widget<QSpinBox>("aoi_width")->maximum(), sensor.width() / 2);
}

void TestImageSizeDialog::opensWithTheCameraState() {
  // Vertical 2x binning and horizontal 4x subsampling are set directly through the library before
  // opening, so the lists must be read from the camera, not assumed.
  QCOMPARE(cl_binning(m_camera->handle(), VEXO_FACTOR_V2X), 0);
  QCOMPARE(cl_subsampling(m_camera->handle(), VEXO_FACTOR_H4X), 0);
  m_camera->setPixelClock(43);
  m_camera->setFramerate(40.0);
  m_camera->setExposure(12.0);
  // Clearing here leaves only the calls made by opening the dialog in the trace.
  m_session->clearTrace();
  openDialog();

  // Items carry the mode value as data: "1x" is 0 and "4x" is VEXO_FACTOR_H4X.
  QCOMPARE(itemTexts(widget<QComboBox>("binning_horizontal")), QStringList({"1x", "2x", "4x"}));
  QCOMPARE(widget<QComboBox>("binning_horizontal")->itemData(2).toInt(), VEXO_FACTOR_H4X);
  QCOMPARE(widget<QComboBox>("binning_vertical")->currentData().toInt(), VEXO_FACTOR_V2X);
  QCOMPARE(widget<QComboBox>("binning_horizontal")->currentData().toInt(), 0);
  QCOMPARE(widget<QComboBox>("subsampling_horizontal")->currentData().toInt(), VEXO_FACTOR_H4X);
  QCOMPARE(widget<QComboBox>("subsampling_vertical")->currentData().toInt(), 0);
  const QRect aoi = m_camera->aoi();
  QCOMPARE(widget<QSpinBox>("aoi_width")->value(), aoi.width());
  QCOMPARE(widget<QSpinBox>("aoi_height")->value(), aoi.height());
  QCOMPARE(widget<QSpinBox>("aoi_width")->maximum(), m_camera->aoiSizeMaximum().width());
  QCOMPARE(widget<QSpinBox>("aoi_height")->minimum(), m_camera->aoiSizeMinimum().height());
  // Width moves in steps of 2, and keyboard tracking is off so a value reaches the camera only
  // when editing finishes.
  QCOMPARE(widget<QSpinBox>("aoi_width")->singleStep(), 2);
  QVERIFY(!widget<QSpinBox>("aoi_width")->keyboardTracking());

  // Opening writes nothing but the pixel clock, frame rate and exposure it
  // read, in that order.
  const QStringList lines = m_session->trace();
  // Binning or subsampling calls are allowed only when their second argument starts with 3276; any
  // other second argument fails the check.
  QCOMPARE(lines.filter(QRegularExpression("^cl_(binning|subsampling)\\(\\d+, (?!3276)")),
           QStringList());
  // cl_aoi calls with 1 as their second argument are the AOI writes checked in
  // aoiSizeReachesTheCamera; none may happen on opening.
  QCOMPARE(lines.filter(QRegularExpression("^cl_aoi\\(\\d+, 1,")), QStringList());
  const int clock = lines.indexOf(QString("cl_pixel_clock(%1, 6, 43) = 0").arg(m_handle));
  const int rate = lines.indexOf(QString("cl_set_frame_rate(%1, 40) = 0").arg(m_handle));
  const int exposure = lines.indexOf(QString("cl_exposure(%1, 12, 12) = 0").arg(m_handle));
  // indexOf gives -1 for a missing line, so the first condition also proves the pixel-clock write
  // exists before the order is compared.
  QVERIFY(clock >= 0 && clock < rate && rate < exposure);
  QCOMPARE(m_camera->pixelClock(), 43);
  QCOMPARE(m_camera->framerate(), 40.0);

  // Disabling hides the profile list and both groups, but the close button stays usable so the
  // dialog can still be left.
  m_dialog->setControlsEnabled(false);
  QVERIFY(!widget<QComboBox>("profile")->isEnabled());
  QVERIFY(!widget<QGroupBox>("groupBox")->isEnabled());
  QVERIFY(!widget<QGroupBox>("groupBox_2")->isEnabled());
  QVERIFY(widget<QPushButton>("dialog_close")->isEnabled());
  m_dialog->setControlsEnabled(true);
  QVERIFY(widget<QGroupBox>("groupBox_2")->isEnabled());
}

void TestImageSizeDialog::profileMatch_data() {
  QTest::addColumn<QSize>("aoi");
  QTest::addColumn<QString>("selected");
  // Rows: an exact single match; no match falls back to Custom; 1280x1024 matches two entries and
  // the later one is chosen; 64x48 selects "640x480 VGA" because both numbers occur inside that
  // text.
  QTest::newRow("one match") << QSize(1024, 768) << "1024x768 XGA";
  QTest::newRow("none") << QSize(1000, 700) << "Custom";
  QTest::newRow("two, the later wins") << QSize(1280, 1024) << "Full sensor 1280 x 1024";
  QTest::newRow("substrings count") << QSize(64, 48) << "640x480 VGA";
}

void TestImageSizeDialog::profileMatch() {
  QFETCH(QSize, aoi);
  QFETCH(QString, selected);
  m_camera->setAoi(QRect(QPoint(0, 0), aoi));
  openDialog();
  auto *profile = widget<QComboBox>("profile");
  QCOMPARE(itemTexts(profile), QStringList({"Custom", "1280x1024 SXGA", "1024x768 XGA",
                                            "640x480 VGA", "Full sensor 1280 x 1024"}));
  // Item data is the format id, with 0 for Custom and the full-sensor entry at id 4.
  QCOMPARE(profile->itemData(0).toInt(), 0);
  QCOMPARE(profile->itemData(4).toInt(), 4);
  QCOMPARE(profile->currentText(), selected);

  // The list follows an AOI typed by the user too.
  m_dialog->refresh();
  QCOMPARE(profile->currentText(), selected);
  auto *width = widget<QSpinBox>("aoi_width");
  // Setting 640 then 480 writes the AOI each time; only after both does the size match the VGA
  // entry.
  width->setValue(640);
  widget<QSpinBox>("aoi_height")->setValue(480);
  QCOMPARE(m_camera->aoi().size(), QSize(640, 480));
  QCOMPARE(profile->currentText(), QString("640x480 VGA"));
}

void TestImageSizeDialog::choosingAProfile_data() {
  QTest::addColumn<int>("format");
  // Nonzero values are injected through failCall on the image-format ordinal and appear as the
  // result in the traced call.
  QTest::addColumn<int>("refusal");  // injected result of the set command, 0 for none
  QTest::addColumn<QSize>("size");
  QTest::newRow("XGA") << 2 << 0 << QSize(1024, 768);
  // Custom (id 0) is still sent to the camera, but the AOI stays at the 1000x500 set before
  // opening; a refused choice also leaves it there.
  QTest::newRow("Custom keeps the AOI") << 0 << 0 << QSize(1000, 500);
  QTest::newRow("Custom refused") << 0 << 125 << QSize(1000, 500);
  QTest::newRow("VGA refused") << 3 << 125 << QSize(1000, 500);
}

void TestImageSizeDialog::choosingAProfile() {
  QFETCH(int, format);
  QFETCH(int, refusal);
  QFETCH(QSize, size);
  // Vertical binning is set first so the check on binning_vertical below compares against a
  // non-default mode.
  QCOMPARE(cl_binning(m_camera->handle(), VEXO_FACTOR_V2X), 0);
  m_camera->setAoi(QRect(0, 0, 1000, 500));
  openDialog();
  m_session->clearTrace();
  if (refusal != 0) m_session->control().failCall(kImageFormatOrdinal, 0, 1, refusal);
  choose(widget<QComboBox>("profile"), format);

  // Exactly one format call is made, with the chosen id and the injected result, e.g.
  // "cl_image_format(h, 3, 2) = 0" for XGA.
  QCOMPARE(
      m_session->calls("cl_image_format"),
      QStringList(
          {QString("cl_image_format(%1, 3, %2) = %3").arg(m_handle).arg(format).arg(refusal)}));
  // The controls show what the camera has now.
  QCOMPARE(m_camera->aoi().size(), size);
  QCOMPARE(widget<QSpinBox>("aoi_width")->value(), size.width());
  QCOMPARE(widget<QSpinBox>("aoi_height")->value(), size.height());
  QCOMPARE(widget<QSpinBox>("aoi_height")->maximum(), m_camera->aoiSizeMaximum().height());
  QCOMPARE(widget<QComboBox>("binning_vertical")->currentData().toInt(),
           m_camera->verticalBinning());
  // Nothing but the format was written.
  const QStringList lines = m_session->trace();
  // The format alone changes the AOI on the camera; the dialog must not add its own AOI or binning
  // writes.
  QCOMPARE(lines.filter(QRegularExpression("^cl_aoi\\(\\d+, 1,")), QStringList());
  QCOMPARE(lines.filter(QRegularExpression("^cl_binning\\(\\d+, (?!3276)")), QStringList());
}

void TestImageSizeDialog::emptyFormatList() {
  m_camera.reset();
  // kPlainCamera answers with no image formats and only the 1x modes.
  m_camera = QSharedPointer<VexoCamera>::create(kPlainCamera);
  openDialog();
  auto *profile = widget<QComboBox>("profile");
  QCOMPARE(profile->count(), 0);
  // With no items the list has no current entry, and it stays at -1 after an AOI change because
  // there is nothing to match.
  QCOMPARE(profile->currentIndex(), -1);
  QCOMPARE(itemTexts(widget<QComboBox>("binning_horizontal")), QStringList({"1x"}));
  QCOMPARE(itemTexts(widget<QComboBox>("subsampling_vertical")), QStringList({"1x"}));
  widget<QSpinBox>("aoi_width")->setValue(320);
  QCOMPARE(m_camera->aoi().width(), 320);
  QCOMPARE(profile->currentIndex(), -1);
}

void TestImageSizeDialog::formatListReader_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("listResult");
  QTest::addColumn<int>("filled");
  QTest::addColumn<int>("headerCount");
  QTest::addColumn<QStringList>("names");
  // Entry 2 comes without a name, so three filled entries give only two names.
  const QStringList three{"Format 1", "Format 3"};  // entry 2 has no name
  QTest::newRow("three, one unnamed") << 3 << 0 << 3 << 3 << three;
  // The reader keeps at most the header's count (1 here) and never more than it asked for, even
  // when the header claims 1000.
  QTest::newRow("header says fewer") << 3 << 0 << 3 << 1 << QStringList({"Format 1"});
  QTest::newRow("header says more than asked") << 3 << 0 << 3 << 1000 << three;
  QTest::newRow("list query fails") << 3 << 125 << 0 << 0 << QStringList();
  QTest::newRow("count 0") << 0 << 0 << 0 << 0 << QStringList();
  QTest::newRow("count negative") << -1 << 0 << 0 << 0 << QStringList();
  // 1024 and 1025 sit on either side of kMaxImageFormats. Out-of-range counts, including 0 and
  // negatives, must not reach the list query at all.
  QTest::newRow("count absurd") << 1025 << 0 << 0 << 0 << QStringList();
  QTest::newRow("count at the limit") << 1024 << 0 << 1 << 1 << QStringList({"Format 1"});
}

void TestImageSizeDialog::formatListReader() {
  QFETCH(int, count);
  QFETCH(int, listResult);
  QFETCH(int, filled);
  QFETCH(int, headerCount);
  QFETCH(QStringList, names);
  FakeFormats::count = count;
  FakeFormats::listResult = listResult;
  FakeFormats::filled = quint32(filled);
  FakeFormats::headerCount = quint32(headerCount);
  FakeFormats::givenSize = 0;
  FakeFormats::overrun = false;
  // 7 is an arbitrary handle; FakeFormats::command ignores it.
  const auto formats = ImageSizeDialog::readImageFormats(7, &FakeFormats::command);
  QStringList read;
  for (const auto &format : formats) read << format.name;
  QCOMPARE(read, names);
  if (!formats.isEmpty()) QCOMPARE(formats.first().id, 1);
  QVERIFY(!FakeFormats::overrun);
  const bool asked = count > 0 && count <= ImageSizeDialog::kMaxImageFormats;
  // The list query must get exactly the header plus count entries, e.g. 24 + 1024 * 192 = 196632
  // bytes at the limit.
  QCOMPARE(FakeFormats::givenSize, asked ? quint32(24 + count * 192) : 0u);
}

void TestImageSizeDialog::lowerToIncrement_data() {
  QTest::addColumn<int>("value");
  QTest::addColumn<int>("increment");
  QTest::addColumn<int>("lowered");
  // Values are rounded down to a multiple: 1000 / 16 = 62, and 62 * 16 = 992; a multiple stays
  // unchanged.
  QTest::newRow("1000 by 16") << 1000 << 16 << 992;
  QTest::newRow("a multiple stays") << 992 << 16 << 992;
  QTest::newRow("odd by 2") << 1001 << 2 << 1000;
  // Increments of zero or below act as 1, so the value is returned as it is.
  QTest::newRow("increment 0 counts as 1") << 1001 << 0 << 1001;
  QTest::newRow("negative increment counts as 1") << 77 << -4 << 77;
}

void TestImageSizeDialog::lowerToIncrement() {
  QFETCH(int, value);
  QFETCH(int, increment);
  QFETCH(int, lowered);
  QCOMPARE(ImageSizeDialog::lowerToIncrement(value, increment), lowered);
}

void TestImageSizeDialog::aoiSizeReachesTheCamera_data() {
  QTest::addColumn<bool>("width");
  QTest::addColumn<QString>("typed");
  // Injected through failCall on the AOI ordinal with result 0, so the dialog sees an increment of
  // 0 x 0.
  QTest::addColumn<bool>("zeroIncrement");  // the increment query answers 0 x 0
  QTest::addColumn<int>("shown");
  QTest::addColumn<int>("onCamera");
  QTest::newRow("width lowered to the step") << true << "1001" << false << 1000 << 1000;
  QTest::newRow("height lowered to the step") << false << "777" << false << 776 << 776;
  // The spin box rejects the digit that would pass the 1280 maximum: "500" is accepted, the final
  // "0" would make 5000, so 500 remains.
  QTest::newRow("digits past the maximum are refused") << true << "5000" << false << 500 << 500;
  // "3" is below the minimum, and finishing the edit raises it to 16.
  QTest::newRow("below the minimum") << false << "3" << false << 16 << 16;
  // With increment 0 the value goes as typed; the camera refuses an odd
  // size and the box keeps it until the next refresh.
  QTest::newRow("increment 0") << true << "1001" << true << 1001 << 1280;
}

void TestImageSizeDialog::aoiSizeReachesTheCamera() {
  QFETCH(bool, width);
  QFETCH(QString, typed);
  QFETCH(bool, zeroIncrement);
  QFETCH(int, shown);
  QFETCH(int, onCamera);
  openDialog();
  auto *box = widget<QSpinBox>(width ? "aoi_width" : "aoi_height");
  box->setFocus();
  // Selecting all makes the typed text replace the current value instead of adding to it.
  box->selectAll();
  m_session->clearTrace();
  QTest::keyClicks(box, typed);
  // Keyboard tracking is off: nothing happens before Return.
  QCOMPARE(m_session->calls("cl_aoi").filter(QRegularExpression("^cl_aoi\\(\\d+, 1,")),
           QStringList());
  // Injected only after typing, so the failure hits the increment query made when Return finishes
  // the edit.
  if (zeroIncrement) m_session->control().failCall(kAoiOrdinal, 0, 1, 0);
  QTest::keyClick(box, Qt::Key_Return);
  QVERIFY(m_dialog->isVisible());
  QCOMPARE(box->value(), shown);
  const QSize size = m_camera->aoi().size();
  QCOMPARE(width ? size.width() : size.height(), onCamera);
  if (!zeroIncrement) {
    // The AOI is written at origin 0,0 and keeps the other side's size, as set on the 1280x1024
    // bench camera.
    const QSize expected = width ? QSize(onCamera, 1024) : QSize(1280, onCamera);
    QCOMPARE(m_session->calls("cl_aoi").filter(QRegularExpression("^cl_aoi\\(\\d+, 1,")),
             QStringList({QString("cl_aoi(%1, 1, 0, 0, %2, %3) = 0")
                              .arg(m_handle)
                              .arg(expected.width())
                              .arg(expected.height())}));
  }
  // Refreshing rereads the camera, so the box then shows the refused 1001 replaced by the camera's
  // 1280.
  m_dialog->refresh();
  QCOMPARE(box->value(), onCamera);
}

void TestImageSizeDialog::modeChangeRereadsTheOtherKind_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("binningBefore");
  QTest::addColumn<int>("binningAfter");
  QTest::addColumn<int>("subsamplingBefore");
  QTest::addColumn<int>("subsamplingAfter");
  // Each row gives the mode already on the camera, the mode chosen, and the combined value that
  // must be written, e.g. vertical 2x kept and horizontal 4x added gives H4X | V2X.
  QTest::newRow("horizontal binning keeps vertical")
      << "binning_horizontal" << VEXO_FACTOR_H4X << VEXO_FACTOR_V2X
      << (VEXO_FACTOR_H4X | VEXO_FACTOR_V2X) << 0 << 0;
  QTest::newRow("vertical binning keeps horizontal")
      << "binning_vertical" << VEXO_FACTOR_V4X << (VEXO_FACTOR_H2X | VEXO_FACTOR_V2X)
      << (VEXO_FACTOR_H2X | VEXO_FACTOR_V4X) << 0 << 0;
  QTest::newRow("binning back to 1x")
      << "binning_horizontal" << 0 << VEXO_FACTOR_H2X << 0 << 0 << 0;
  QTest::newRow("horizontal subsampling keeps vertical")
      << "subsampling_horizontal" << VEXO_FACTOR_H2X << 0 << 0 << VEXO_FACTOR_V4X
      << (VEXO_FACTOR_H2X | VEXO_FACTOR_V4X);
  QTest::newRow("vertical subsampling keeps horizontal")
      << "subsampling_vertical" << VEXO_FACTOR_V2X << 0 << 0 << VEXO_FACTOR_H4X
      << (VEXO_FACTOR_H4X | VEXO_FACTOR_V2X);
}

void TestImageSizeDialog::modeChangeRereadsTheOtherKind() {
  QFETCH(QString, list);
  QFETCH(int, mode);
  QFETCH(int, binningBefore);
  QFETCH(int, binningAfter);
  QFETCH(int, subsamplingBefore);
  QFETCH(int, subsamplingAfter);
  const int handle = m_camera->handle();
  QCOMPARE(cl_binning(handle, binningBefore), 0);
  QCOMPARE(cl_subsampling(handle, subsamplingBefore), 0);
  openDialog();
  const bool binning = list.startsWith("binning");
  // The other kind changes behind the dialog's back; the change made in
  // the dialog must show it.
  const int otherBehind = binning ? VEXO_FACTOR_V2X : VEXO_FACTOR_V2X | VEXO_FACTOR_H2X;
  if (binning) {
    QCOMPARE(cl_subsampling(handle, otherBehind), 0);
  } else {
    QCOMPARE(cl_binning(handle, otherBehind), 0);
  }
  m_session->clearTrace();
  choose(widget<QComboBox>(qPrintable(list)), mode);

  const QString function = binning ? "cl_binning" : "cl_subsampling";
  const int before = binning ? binningBefore : subsamplingBefore;
  const int after = binning ? binningAfter : subsamplingAfter;
  const QStringList calls = m_session->calls(function);
  // The first traced call reads the current mode and returns the value set before opening; the
  // second writes the combined value.
  QCOMPARE(calls.value(0), QString("%1(%2, 32768) = %3").arg(function, m_handle).arg(before));
  QCOMPARE(calls.value(1), QString("%1(%2, %3) = 0").arg(function, m_handle).arg(after));
  QCOMPARE(
      binning ? cl_binning(handle, VEXO_GET_CURRENT) : cl_subsampling(handle, VEXO_GET_CURRENT),
      after);
  // The AOI limits are read again after the change and the other kind's
  // lists show the camera's modes.
  const QStringList lines = m_session->trace();
  // After the write, a cl_aoi call with 16 as second argument must follow, and the spin box limits
  // must match the camera's new maximum.
  const int set = lines.indexOf(calls.value(1));
  bool limitsAfter = false;
  for (int i = set + 1; i < lines.size(); ++i)
    limitsAfter = limitsAfter || lines.at(i).startsWith(QString("cl_aoi(%1, 16)").arg(m_handle));
  QVERIFY(limitsAfter);
  QCOMPARE(widget<QSpinBox>("aoi_width")->maximum(), m_camera->aoiSizeMaximum().width());
  QCOMPARE(widget<QSpinBox>("aoi_height")->maximum(), m_camera->aoiSizeMaximum().height());
  QCOMPARE(widget<QSpinBox>("aoi_width")->value(), m_camera->aoi().width());
  if (binning) {
    QCOMPARE(widget<QComboBox>("subsampling_vertical")->currentData().toInt(), VEXO_FACTOR_V2X);
    QCOMPARE(widget<QComboBox>("subsampling_horizontal")->currentData().toInt(), 0);
  } else {
    QCOMPARE(widget<QComboBox>("binning_vertical")->currentData().toInt(), VEXO_FACTOR_V2X);
    QCOMPARE(widget<QComboBox>("binning_horizontal")->currentData().toInt(), VEXO_FACTOR_H2X);
  }
  // Showing the camera's modes writes nothing back.
  const QString other = binning ? "cl_subsampling" : "cl_binning";
  // The other kind is only queried with 32768 as argument after the change, so displaying its
  // modes never writes to the camera.
  for (const QString &line : m_session->calls(other))
    QVERIFY2(line.startsWith(QString("%1(%2, 32768)").arg(other, m_handle)), qPrintable(line));
}

void TestImageSizeDialog::keysNeverCloseTheDialog() {
  openDialog();
  QSignalSpy rejected(m_dialog.get(), &QDialog::rejected);
  QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
  QSignalSpy closeClicked(widget<QPushButton>("dialog_close"), &QPushButton::clicked);
  // Escape, Return and Enter are tried on the dialog itself, inside a spin box and on the close
  // button; none may reject, accept or click.
  const QList<QWidget *> targets{m_dialog.get(), widget<QSpinBox>("aoi_width"),
                                 widget<QPushButton>("dialog_close")};
  for (QWidget *target : targets) {
    target->setFocus();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(target, key);
      QVERIFY(m_dialog->isVisible());
    }
  }
  QCOMPARE(rejected.count(), 0);
  QCOMPARE(accepted.count(), 0);
  QCOMPARE(closeClicked.count(), 0);
  // Only a real mouse click on the close button hides the dialog.
  QTest::mouseClick(widget<QPushButton>("dialog_close"), Qt::LeftButton);
  QVERIFY(!m_dialog->isVisible());
}

void TestImageSizeDialog::failuresLeaveTheDialogUsable() {
  // The AOI maximum query fails on opening: the rest is filled.
  m_session->control().failCall(kAoiOrdinal, 0, 1, 125);
  openDialog();
  QCOMPARE(widget<QSpinBox>("aoi_width")->value(), 1280);
  QCOMPARE(widget<QComboBox>("profile")->currentText(), QString("Full sensor 1280 x 1024"));

  // A refused binning puts the list back on the camera's mode.
  m_session->control().failCall(kBinningOrdinal, 1, 1, 125);
  choose(widget<QComboBox>("binning_horizontal"), VEXO_FACTOR_H2X);
  QCOMPARE(m_camera->horizontalBinning(), 0);
  QCOMPARE(widget<QComboBox>("binning_horizontal")->currentData().toInt(), 0);

  // The camera is pulled out: every control still answers, nothing reaches
  // the camera, and once it is back the form shows the camera's values.
  const QRect before = m_camera->aoi();
  // With the camera unplugged, every control still accepts input and refresh does not close the
  // dialog, while none of these changes reach the camera.
  QCOMPARE(m_session->control().unplug(kBenchCamera), 0);
  widget<QSpinBox>("aoi_width")->setValue(640);
  QCOMPARE(widget<QSpinBox>("aoi_width")->value(), 640);
  choose(widget<QComboBox>("binning_vertical"), VEXO_FACTOR_V2X);
  choose(widget<QComboBox>("subsampling_horizontal"), VEXO_FACTOR_H2X);
  choose(widget<QComboBox>("profile"), 2);
  m_dialog->refresh();
  QVERIFY(m_dialog->isVisible());
  QCOMPARE(m_session->control().plug(kBenchCamera), 0);
  QCOMPARE(m_camera->aoi(), before);
  QCOMPARE(m_camera->verticalBinning(), 0);
  QCOMPARE(m_camera->horizontalSubsampling(), 0);
  // The form catches up with the replugged camera without an explicit refresh here, so the value
  // is polled for up to 10 seconds.
  QTRY_COMPARE_WITH_TIMEOUT(widget<QSpinBox>("aoi_width")->value(), before.width(), 10000);
  QCOMPARE(widget<QComboBox>("binning_vertical")->currentData().toInt(), 0);
  QCOMPARE(widget<QComboBox>("subsampling_horizontal")->currentData().toInt(), 0);
  QTest::mouseClick(widget<QPushButton>("dialog_close"), Qt::LeftButton);
  QVERIFY(!m_dialog->isVisible());
}

void TestImageSizeDialog::liveImageFollowsEachChange_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<QSize>("frame");
  QTest::newRow("width") << "width" << QSize(800, 1024);
  QTest::newRow("profile") << "profile" << QSize(640, 480);
  QTest::newRow("binning") << "binning" << QSize(1280, 512);
  QTest::newRow("subsampling") << "subsampling" << QSize(320, 1024);
}

void TestImageSizeDialog::liveImageFollowsEachChange() {
  QFETCH(QString, change);
  QFETCH(QSize, frame);
  // Trigger mode off with live video on, so frames keep arriving and each change must show up in
  // their size.
  m_camera->setTriggerMode(0, false);
  m_camera->enableLiveVideo(true);
  openDialog();
  QSize last;
  // Only the latest non-null frame's size is kept, and the poll below waits until it reaches the
  // expected size.
  connect(m_camera.get(), &VexoCamera::imageCaptured, this, [&last](QSharedPointer<QImage> image) {
    if (image) last = image->size();
  });
  // Expected sizes from the 1280x1024 camera: width 800 keeps height 1024; VGA gives 640x480;
  // vertical 2x binning halves height to 512; horizontal 4x subsampling gives a width of 1280 / 4
  // = 320.
  if (change == "width") widget<QSpinBox>("aoi_width")->setValue(800);
  if (change == "profile") choose(widget<QComboBox>("profile"), 3);
  if (change == "binning") choose(widget<QComboBox>("binning_vertical"), VEXO_FACTOR_V2X);
  if (change == "subsampling") choose(widget<QComboBox>("subsampling_horizontal"), VEXO_FACTOR_H4X);
  // Frames arrive asynchronously and older frames may still carry the previous size, so the
  // comparison is retried for up to 20 seconds.
  QTRY_COMPARE_WITH_TIMEOUT(last, frame, 20000);
}

QTEST_MAIN(TestImageSizeDialog)
void TestImageSizeDialog::returnInAnAoiFieldKeepsTheDialogOpen_data() {
  QTest::addColumn<QString>("field");
  QTest::newRow("width") << "aoi_width";
  QTest::newRow("height") << "aoi_height";
}

void TestImageSizeDialog::returnInAnAoiFieldKeepsTheDialogOpen() {
  QFETCH(QString, field);
  openDialog();
  auto *box = widget<QSpinBox>(field.toLatin1().constData());
  box->setFocus();
  box->selectAll();
  // "200" lies within both AOI ranges, so Return only finishes the edit and writes the value.
  QTest::keyClicks(box, "200");
  QTest::keyClick(box, Qt::Key_Return);
  QVERIFY(m_dialog->isVisible());
  // A result of 0 shows the dialog was neither accepted nor finished with another code when Return
  // was pressed.
  QCOMPARE(m_dialog->result(), 0);
}

#include "tst_imagesizedialog.moc"
