// tst_acquisitiondialog.cpp - the acquisition dialog against the simulator:
// opening on every default camera, the pixel clock list walk, the frame
// rate and exposure ranges that follow each other, the 10 fps cap in
// sequencer mode, and refused values, failing reads and an unplugged
// camera. The library traffic is checked in the simulator's trace.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>
#include <memory>

#include "acquisitiondialog.h"
#include "dialogcameras.h"
#include "dialogfixture.h"
#include "simulatorsession.h"
#include "vexocamera.h"

namespace {

// Tests the acquisition dialog against a simulated camera. init opens the bench camera and clears
// the trace, and each test then opens the dialog and drives its sliders, spin boxes and check box
// as a user would, checking both the widgets and the camera's own values afterwards. The session
// trace holds call lines such as "cl_pixel_clock(handle, 6, 43) = 0", so tests check the order of
// reads, writes and range queries by comparing the indexes of such lines. Faults are injected with
// failCall on one of these ordinals before the dialog acts, and cleanup closes dialog and camera
// so every row starts over.
constexpr int kPixelClockOrdinal = 514;
constexpr int kSetFrameRateOrdinal = 231;
constexpr int kExposureOrdinal = 496;

// The dialog's spin boxes are compared at two decimals, so camera values are rounded the same way:
// 12.3456 gives qRound(1234.56) = 1235, then 12.35.
double hundredths(double value) {
  return qRound(value * 100.0) / 100.0;
}

// The index of the first trace line starting with `prefix` at or after
// `from`, -1 when there is none.
int lineIndex(const QStringList &lines, const QString &prefix, int from = 0) {
  // Clamping `from` lets a search that starts from a failed lookup (-1) scan the whole trace
  // instead of indexing out of range.
  for (int i = qMax(0, from); i < lines.size(); ++i)
    if (lines.at(i).startsWith(prefix)) return i;
  return -1;
}

}  // namespace

// Private inheritance supplies the camera, session, dialog, handle, openDialog,
// closeDialogAndCamera and the widget lookup by object name used below.
class TestAcquisitionDialog : public QObject, private DialogFixture<AcquisitionDialog> {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void opensOnEveryDefaultCamera_data();
  void opensOnEveryDefaultCamera();
  void showsTheCameraValuesAndLimits();
  void sequencerModeCapsTheFramerate();
  void pixelClockSpinBoxMovesOneEntry_data();
  void pixelClockSpinBoxMovesOneEntry();
  void pixelClockSliderChoosesAnEntry();
  void pixelClockNotInTheList();
  void framerateChangeKeepsTheExposureInRange_data();
  void framerateChangeKeepsTheExposureInRange();
  void longExposureRereadsBothRanges();
  void typedValuesOutsideTheRangeAreCorrected();
  void returnInASpinBoxKeepsTheDialogOpen_data();
  void returnInASpinBoxKeepsTheDialogOpen();
  void refusedValuesShowTheCameraValueOnRefresh();
  void failingReadsLeaveTheDialogUsable();
  void unpluggedCameraEndsNothing();
};

// The simulator starts once for all test functions and data rows.
void TestAcquisitionDialog::initTestCase() {
  startSimulator();
}

void TestAcquisitionDialog::init() {
  // The trace is cleared after the camera opens, so each test sees only the traffic its own steps
  // cause.
  openBenchCamera();
  m_session->clearTrace();
}

void TestAcquisitionDialog::cleanup() {
  closeDialogAndCamera();
}

void TestAcquisitionDialog::opensOnEveryDefaultCamera_data() {
  QTest::addColumn<int>("deviceId");
  QTest::newRow("colour USB") << 1;
  QTest::newRow("mono USB") << 2;
  QTest::newRow("colour Ethernet") << 1001;
}

void TestAcquisitionDialog::opensOnEveryDefaultCamera() {
  QFETCH(int, deviceId);
  // The bench camera is released before the simulator is reset and a camera on the row's device id
  // is created.
  m_camera.reset();
  QVERIFY(m_session->reset());
  m_camera = QSharedPointer<VexoCamera>::create(deviceId);
  openDialog();
  QCOMPARE(m_dialog->windowTitle(), QString("Acquisition Dialog"));
  const QList<int> clocks = m_camera->pixelClockGetList();
  QVERIFY(clocks.size() > 1);
  // The slider indexes the pixel-clock list rather than holding MHz: its maximum is the last index
  // and its value is the index of the current clock.
  QCOMPARE(widget<QSlider>("pixelclock_slider")->maximum(), clocks.size() - 1);
  QCOMPARE(widget<QSlider>("pixelclock_slider")->value(), clocks.indexOf(m_camera->pixelClock()));
  QCOMPARE(widget<QSpinBox>("pixelclock_value")->value(), m_camera->pixelClock());
  QCOMPARE(widget<QDoubleSpinBox>("framerate_value")->value(), hundredths(m_camera->framerate()));
  QCOMPARE(widget<QDoubleSpinBox>("exposure_value")->value(), hundredths(m_camera->exposure()));

  // Moving the slider to the last entry reaches the camera.
  widget<QSlider>("pixelclock_slider")->setValue(clocks.size() - 1);
  QCOMPARE(m_camera->pixelClock(), clocks.last());
}

void TestAcquisitionDialog::showsTheCameraValuesAndLimits() {
  openDialog();
  // The bench camera's list is {5, 10, 20, 30, 43} (see the list used further down), so a 20 MHz
  // clock sits at slider index 2.
  QCOMPARE(widget<QLabel>("pixelclock_min")->text(), QString("5 MHz"));
  QCOMPARE(widget<QLabel>("pixelclock_max")->text(), QString("43 MHz"));
  QCOMPARE(widget<QSpinBox>("pixelclock_value")->value(), 20);
  QCOMPARE(widget<QSlider>("pixelclock_slider")->value(), 2);

  const FramerateRange rates = m_camera->framerateRange();
  QCOMPARE(widget<QLabel>("framerate_min")->text(),
           QString::number(rates.minimum, 'f', 2) + " fps");
  QCOMPARE(widget<QLabel>("framerate_max")->text(),
           QString::number(rates.maximum, 'f', 2) + " fps");
  // The frame-rate slider counts hundredths of a frame per second: a 30 fps maximum gives 3000.
  QCOMPARE(widget<QSlider>("framerate_slider")->maximum(), qRound(rates.maximum * 100));
  QCOMPARE(widget<QSlider>("framerate_slider")->value(), qRound(m_camera->framerate() * 100));
  QCOMPARE(widget<QLabel>("exposure_max")->text(),
           QString::number(m_camera->exposureMaximum(), 'f', 2) + " ms");
  QCOMPARE(widget<QSlider>("exposure_slider")->value(), qRound(m_camera->exposure() * 100));
  QVERIFY(!widget<QCheckBox>("exposure_longterm")->isChecked());

  // Opening never writes the pixel clock (the frame rate and exposure
  // boxes apply the values they show).
  QCOMPARE(lineIndex(m_session->trace(), QString("cl_pixel_clock(%1, 6").arg(m_handle)), -1);

  // The three flags map in order to the pixel-clock, frame-rate and exposure groups, as the checks
  // below read them.
  m_dialog->setGroupsEnabled(false, true, false);
  QVERIFY(!widget<QGroupBox>("pixelclock_box")->isEnabled());
  QVERIFY(widget<QGroupBox>("framerate_box")->isEnabled());
  QVERIFY(!widget<QGroupBox>("exposure_box")->isEnabled());
}

void TestAcquisitionDialog::sequencerModeCapsTheFramerate() {
  // A small AOI allows far more than 10 fps.
  m_camera->setAoi(QRect(0, 0, 320, 240));
  // A 320x240 AOI at the top clock lifts the frame-rate maximum well above 100 fps, so the 10 fps
  // cap shown after sequencer mode is the dialog's doing.
  m_camera->setPixelClock(43);
  QVERIFY(m_camera->framerateRange().maximum > 100.0);
  qint32 on = 1;
  // Sequencer mode is switched on straight through the library, where 0 means success, before the
  // dialog opens.
  QCOMPARE(cl_sequencer(m_camera->handle(), VEXO_SEQ_SET_MODE, &on, sizeof(on)), 0);
  QVERIFY(m_camera->isSequencerEnabled());
  openDialog();
  QCOMPARE(widget<QLabel>("framerate_max")->text(), QString("10.00 fps"));
  QCOMPARE(widget<QDoubleSpinBox>("framerate_value")->maximum(), 10.0);
  // 1000 on the hundredths slider is the 10.00 fps cap.
  QCOMPARE(widget<QSlider>("framerate_slider")->maximum(), 1000);
  QVERIFY(m_camera->framerate() <= 10.0 + 1e-9);
}

void TestAcquisitionDialog::pixelClockSpinBoxMovesOneEntry_data() {
  QTest::addColumn<int>("start");
  QTest::addColumn<QString>("input");  // "up", "down" or a typed value
  QTest::addColumn<int>("applied");
  QTest::newRow("up arrow from 20") << 20 << "up" << 30;
  QTest::newRow("down arrow from 30") << 30 << "down" << 20;
  // A typed value moves only one list entry toward itself, like an arrow key: 43 typed at 20
  // applies 30, and 6 typed at 30 applies 20.
  QTest::newRow("typed 43 from 20") << 20 << "43" << 30;
  QTest::newRow("typed 6 from 30") << 30 << "6" << 20;
  // At either end of the list an arrow leaves the clock unchanged, so no write need appear.
  QTest::newRow("up arrow at the top") << 43 << "up" << 43;
  QTest::newRow("down arrow at the bottom") << 5 << "down" << 5;
}

void TestAcquisitionDialog::pixelClockSpinBoxMovesOneEntry() {
  QFETCH(int, start);
  QFETCH(QString, input);
  QFETCH(int, applied);
  m_camera->setPixelClock(start);
  openDialog();
  auto *spin = widget<QSpinBox>("pixelclock_value");
  spin->setFocus();
  // Cleared after focusing, so only the key press's calls are looked at.
  m_session->clearTrace();
  if (input == "up") {
    QTest::keyClick(spin, Qt::Key_Up);
  } else if (input == "down") {
    QTest::keyClick(spin, Qt::Key_Down);
  } else {
    spin->selectAll();
    QTest::keyClicks(spin, input);
  }
  const QList<int> clocks{5, 10, 20, 30, 43};
  QCOMPARE(m_camera->pixelClock(), applied);
  QCOMPARE(spin->value(), applied);
  QCOMPARE(widget<QSlider>("pixelclock_slider")->value(), clocks.indexOf(applied));
  // One entry per user action: every set call carries the same clock.
  const QStringList sets = m_session->calls("cl_pixel_clock").filter(", 6, ");
  // Writes carry ", 6, " with a value; a row whose clock does not move may have none at all.
  QVERIFY(!sets.isEmpty() || applied == start);
  for (const QString &line : sets)
    QCOMPARE(line, QString("cl_pixel_clock(%1, 6, %2) = 0").arg(m_handle).arg(applied));
}

void TestAcquisitionDialog::pixelClockSliderChoosesAnEntry() {
  openDialog();
  m_session->clearTrace();
  // Index 4 is the last entry, 43 MHz.
  widget<QSlider>("pixelclock_slider")->setValue(4);
  QCOMPARE(widget<QSpinBox>("pixelclock_value")->value(), 43);
  QCOMPARE(m_camera->pixelClock(), 43);
  // Frame rate and exposure are read before the change, their ranges after
  // it: the exposure range first, then the frame-rate range.
  const QStringList lines = m_session->trace();
  const int readRate = lineIndex(lines, "cl_get_frame_rate");
  const int readExposure = lineIndex(lines, QString("cl_exposure(%1, 7)").arg(m_handle));
  // Exact match on the write line; the range searches then start from it so reads made before the
  // change are skipped.
  const int set = lines.indexOf(QString("cl_pixel_clock(%1, 6, 43) = 0").arg(m_handle));
  const int exposureRange = lineIndex(lines, QString("cl_exposure(%1, 3)").arg(m_handle), set);
  const int rateRange = lineIndex(lines, "cl_get_frame_time_range", set);
  QVERIFY(readRate >= 0 && readRate < readExposure);
  QVERIFY(readExposure < set);
  QVERIFY(set < exposureRange);
  QVERIFY(exposureRange < rateRange);
  // Moving the slider once writes the clock exactly once.
  QCOMPARE(m_session->calls("cl_pixel_clock").filter(", 6, ").size(), 1);
  // The frame-rate range follows the faster clock.
  QCOMPARE(widget<QLabel>("framerate_max")->text(),
           QString::number(m_camera->framerateRange().maximum, 'f', 2) + " fps");
}

void TestAcquisitionDialog::pixelClockNotInTheList() {
  // The list query answers without filling the list: the camera's clock 20
  // is then not in it.
  m_session->control().failCall(kPixelClockOrdinal, 1, 1, 0);
  openDialog();
  // The current clock 20 is missing from the list, so the slider falls to index 0 while the spin
  // box and the camera keep 20: opening does not write a clock from the slider.
  QCOMPARE(widget<QSlider>("pixelclock_slider")->value(), 0);
  QCOMPARE(widget<QSpinBox>("pixelclock_value")->value(), 20);
  QCOMPARE(m_camera->pixelClock(), 20);
}

void TestAcquisitionDialog::framerateChangeKeepsTheExposureInRange_data() {
  QTest::addColumn<double>("exposure");
  QTest::addColumn<double>("framerate");
  QTest::addColumn<bool>("clamped");
  // At 50 fps the frame period is about 20 ms, so 10 ms still fits and 30 ms must be cut to the
  // new exposure maximum.
  QTest::newRow("fits the new range") << 10.0 << 50.0 << false;
  QTest::newRow("longer than the new frame period") << 30.0 << 50.0 << true;
}

void TestAcquisitionDialog::framerateChangeKeepsTheExposureInRange() {
  QFETCH(double, exposure);
  QFETCH(double, framerate);
  QFETCH(bool, clamped);
  m_camera->setPixelClock(43);
  // 43 MHz and 30 fps give a period of about 33 ms, long enough for both row exposures before the
  // change.
  m_camera->setFramerate(30.0);
  m_camera->setExposure(exposure);
  openDialog();
  QCOMPARE(widget<QDoubleSpinBox>("exposure_value")->value(), exposure);
  m_session->clearTrace();
  widget<QDoubleSpinBox>("framerate_value")->setValue(framerate);

  QCOMPARE(m_camera->framerate(), framerate);
  QCOMPARE(widget<QSlider>("framerate_slider")->value(), qRound(framerate * 100));
  const double maximum = m_camera->exposureMaximum();
  QCOMPARE(widget<QLabel>("exposure_max")->text(), QString::number(maximum, 'f', 2) + " ms");
  const double expected = clamped ? hundredths(maximum) : exposure;
  QCOMPARE(widget<QDoubleSpinBox>("exposure_value")->value(), expected);
  // 0.011 allows for the spin box's two-decimal rounding of the value written to the camera.
  QVERIFY(qAbs(m_camera->exposure() - expected) < 0.011);
  QCOMPARE(widget<QSlider>("exposure_slider")->value(), qRound(expected * 100));

  // The exposure is read before the change, its range after it.
  const QStringList lines = m_session->trace();
  const int read = lineIndex(lines, QString("cl_exposure(%1, 7)").arg(m_handle));
  const int set = lineIndex(lines, "cl_set_frame_rate");
  const int range = lineIndex(lines, QString("cl_exposure(%1, 4)").arg(m_handle));
  QVERIFY(read >= 0 && read < set);
  QVERIFY(set < range);
}

void TestAcquisitionDialog::longExposureRereadsBothRanges() {
  openDialog();
  const QString normalMaximum = widget<QLabel>("exposure_max")->text();
  // Switching on then off checks both directions and leaves long exposure off for cleanup.
  for (bool on : {true, false}) {
    m_session->clearTrace();
    widget<QCheckBox>("exposure_longterm")->setChecked(on);
    QCOMPARE(m_camera->exposureLongEnabled(), on);
    const QStringList lines = m_session->trace();
    const int set =
        lines.indexOf(QString("cl_exposure(%1, 18, %2) = 0").arg(m_handle).arg(on ? 1 : 0));
    const int minimum = lineIndex(lines, QString("cl_exposure(%1, 3)").arg(m_handle), set);
    const int maximum = lineIndex(lines, QString("cl_exposure(%1, 4)").arg(m_handle), set);
    const int increment = lineIndex(lines, QString("cl_exposure(%1, 5)").arg(m_handle), set);
    const int rateRange = lineIndex(lines, "cl_get_frame_time_range", set);
    QVERIFY(set >= 0);
    QVERIFY(set < minimum && minimum < maximum && maximum < increment);
    QVERIFY(increment < rateRange);
    QCOMPARE(widget<QLabel>("exposure_max")->text(),
             QString::number(m_camera->exposureMaximum(), 'f', 2) + " ms");
    // Only while long exposure is on does the maximum label differ from the normal one.
    QCOMPARE(widget<QLabel>("exposure_max")->text() == normalMaximum, !on);
    QCOMPARE(widget<QCheckBox>("exposure_longterm")->isChecked(), on);
  }
}

void TestAcquisitionDialog::typedValuesOutsideTheRangeAreCorrected() {
  m_camera->setPixelClock(43);
  openDialog();
  auto *rate = widget<QDoubleSpinBox>("framerate_value");
  rate->setFocus();
  rate->selectAll();
  // The digits that would pass the maximum are refused as they are typed.
  QTest::keyClicks(rate, "9999");
  QTest::keyClick(rate, Qt::Key_Return);
  QVERIFY(rate->value() <= hundredths(m_camera->framerateRange().maximum));
  // Only the first digit survives, as the 9.0 check shows; Return then writes it to the camera.
  QCOMPARE(rate->value(), 9.0);
  QVERIFY(qAbs(m_camera->framerate() - 9.0) < 0.011);

  auto *exposure = widget<QDoubleSpinBox>("exposure_value");
  exposure->setFocus();
  exposure->selectAll();
  QTest::keyClicks(exposure, "0");
  QTest::keyClick(exposure, Qt::Key_Return);
  // A typed 0 is raised to the spin box's minimum, so the camera never gets a zero exposure.
  QCOMPARE(exposure->value(), exposure->minimum());
  QVERIFY(m_camera->exposure() > 0.0);
}

void TestAcquisitionDialog::returnInASpinBoxKeepsTheDialogOpen_data() {
  QTest::addColumn<QString>("spinBox");
  QTest::newRow("pixel clock") << "pixelclock_value";
  QTest::newRow("frame rate") << "framerate_value";
  QTest::newRow("exposure") << "exposure_value";
}

void TestAcquisitionDialog::returnInASpinBoxKeepsTheDialogOpen() {
  QFETCH(QString, spinBox);
  m_camera->setPixelClock(43);
  openDialog();
  // QAbstractSpinBox covers both the integer and the double spin boxes of the rows.
  auto *box = widget<QAbstractSpinBox>(spinBox.toLatin1().constData());
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "5");
  // Return applies the typed value (the spin box corrects it into range)
  // and must not press the Close button.
  QTest::keyClick(box, Qt::Key_Return);
  QVERIFY(m_dialog->isVisible());
  // A result of 0 means the dialog was neither accepted nor closed by Return.
  QCOMPARE(m_dialog->result(), 0);
  // The keypad Enter key is a separate key code and is checked on its own.
  QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
  QVERIFY(m_dialog->isVisible());
}

void TestAcquisitionDialog::refusedValuesShowTheCameraValueOnRefresh() {
  m_camera->setPixelClock(43);
  openDialog();
  const double rateBefore = m_camera->framerate();
  const double exposureBefore = m_camera->exposure();
  m_session->control().failCall(kSetFrameRateOrdinal, 0, 1, 125);
  widget<QDoubleSpinBox>("framerate_value")->setValue(12.5);
  // The refused frame rate leaves the camera unchanged.
  QCOMPARE(m_camera->framerate(), rateBefore);
  // The exposure setter refuses: the set command of cl_exposure is the
  // only call of it that the next change makes.
  m_session->control().failCall(kExposureOrdinal, 0, 1, 161);
  widget<QDoubleSpinBox>("exposure_value")->setValue(1.25);
  QCOMPARE(m_camera->exposure(), exposureBefore);
  // A refused pixel clock (the set call follows the two reads).
  m_session->control().failCall(kPixelClockOrdinal, 0, 1, 160);
  widget<QSlider>("pixelclock_slider")->setValue(0);
  QCOMPARE(m_camera->pixelClock(), 43);
  QVERIFY(m_dialog->isVisible());

  // refresh rereads the camera, so each widget must now show the camera's value rather than the
  // refused one it was set to.
  m_dialog->refresh();
  QCOMPARE(widget<QDoubleSpinBox>("framerate_value")->value(), hundredths(m_camera->framerate()));
  QCOMPARE(widget<QDoubleSpinBox>("exposure_value")->value(), hundredths(m_camera->exposure()));
  QCOMPARE(widget<QSpinBox>("pixelclock_value")->value(), 43);
  // Index 4 of the list is 43 MHz, the clock the refused write kept.
  QCOMPARE(widget<QSlider>("pixelclock_slider")->value(), 4);
}

void TestAcquisitionDialog::failingReadsLeaveTheDialogUsable() {
  // The pixel-clock range query (the fourth pixel-clock call on opening)
  // fails: that group keeps what the form had, the others are filled.
  m_session->control().failCall(kPixelClockOrdinal, 3, 1, 125);
  openDialog();
  // "min" is the form's own placeholder, left because the range read failed.
  QCOMPARE(widget<QLabel>("pixelclock_min")->text(), QString("min"));
  QVERIFY(widget<QLabel>("framerate_min")->text().endsWith(" fps"));
  QVERIFY(widget<QLabel>("exposure_min")->text().endsWith(" ms"));
  // The slider still works after the failed range read: index 3 applies 30 MHz.
  widget<QSlider>("pixelclock_slider")->setValue(3);
  QCOMPARE(m_camera->pixelClock(), 30);
  // This time the range read succeeds and refresh fills the labels that opening left untouched.
  m_dialog->refresh();
  QCOMPARE(widget<QLabel>("pixelclock_max")->text(), QString("43 MHz"));
  QCOMPARE(widget<QSpinBox>("pixelclock_value")->value(), 30);
}

// Every control answers while the camera is removed, nothing reaches the
// camera, and once it is back the form shows the camera's values again.
void TestAcquisitionDialog::unpluggedCameraEndsNothing() {
  openDialog();
  const int pixelClock = m_camera->pixelClock();
  const double framerate = m_camera->framerate();
  const double exposure = m_camera->exposure();
  // unplug and plug return 0 on success.
  QCOMPARE(m_session->control().unplug(kBenchCamera), 0);
  widget<QSlider>("pixelclock_slider")->setValue(4);
  widget<QSpinBox>("pixelclock_value")->setValue(5);
  widget<QDoubleSpinBox>("framerate_value")->setValue(7.5);
  widget<QSlider>("exposure_slider")->setValue(500);
  widget<QCheckBox>("exposure_longterm")->setChecked(true);
  m_dialog->refresh();
  QVERIFY(m_dialog->isVisible());
  QCOMPARE(m_session->control().plug(kBenchCamera), 0);
  // After the camera is back, none of the changes made while it was away reached it.
  QCOMPARE(m_camera->pixelClock(), pixelClock);
  QCOMPARE(m_camera->framerate(), framerate);
  QCOMPARE(m_camera->exposure(), exposure);
  QVERIFY(!m_camera->exposureLongEnabled());
  // The form is refilled some time after the camera returns, so this polls for up to ten seconds.
  QTRY_COMPARE_WITH_TIMEOUT(widget<QSpinBox>("pixelclock_value")->value(), pixelClock, 10000);
  QCOMPARE(widget<QDoubleSpinBox>("framerate_value")->value(), hundredths(framerate));
  QCOMPARE(widget<QDoubleSpinBox>("exposure_value")->value(), hundredths(exposure));
  // The Close button, unlike Return, does close the dialog.
  QTest::mouseClick(widget<QPushButton>("dialog_close"), Qt::LeftButton);
  QVERIFY(!m_dialog->isVisible());
}

// QTEST_MAIN builds the application object and runs every private slot in declaration order.
QTEST_MAIN(TestAcquisitionDialog)
#include "tst_acquisitiondialog.moc"
