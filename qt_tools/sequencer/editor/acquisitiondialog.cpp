// acquisitiondialog.cpp - the acquisition dialog (see acquisitiondialog.h).
#include "acquisitiondialog.h"

#include <QSignalBlocker>
#include <QString>
#include <cmath>
#include <utility>

#include "dialogcamera.h"
#include "dialoghabits.h"
#include "styles.h"
#include "ui_acquisitiondialog.h"

namespace {

// The slider position of a value shown with two decimals: value × 100,
// rounded half away from zero.
int sliderPosition(double value) {
  const double scaled = value * 100.0;
  return int(scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5));
}

// A value rounded to hundredths, as the spin boxes show it.
double hundredths(double value) {
  return sliderPosition(value) / 100.0;
}

QString twoDecimals(double value, const char *unit) {
  return QString::number(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(unit);
}

}  // namespace

// Builds the form, reads the pixel-clock list, then the current pixel
// clock, frame rate and exposure (in this order), and shows them with their
// ranges. A value that cannot be read leaves its group as the form built it.
AcquisitionDialog::AcquisitionDialog(QSharedPointer<VexoCamera> camera_, QWidget *parent)
    : QDialog(parent), ui(new Ui::AcquisitionDialog), camera(std::move(camera_)) {
  ui->setupUi(this);
  keepReturnInsideDialog(this);
  fitComboBoxesToContents(this);
  setStyleSheet(loadStyleSheet(QStringLiteral("base.qss")));
  tryCamera([this] { pixelClocks = camera->pixelClockGetList(); });
  refresh();
  // Changes made while the camera was removed did not reach it: once it is
  // back, the form shows what the camera has.
  connect(camera.data(), &VexoCamera::cameraReconnected, this, &AcquisitionDialog::refresh);
}

AcquisitionDialog::~AcquisitionDialog() {
  delete ui;
}

void AcquisitionDialog::setGroupsEnabled(bool pixelClock, bool frameRate, bool exposure) {
  ui->pixelclock_box->setEnabled(pixelClock);
  ui->framerate_box->setEnabled(frameRate);
  ui->exposure_box->setEnabled(exposure);
}

void AcquisitionDialog::refresh() {
  const CameraTiming timing = readCameraTiming(*camera);
  if (timing.havePixelClock) refreshPixelClock(timing.pixelClock);
  if (timing.haveFramerate) refreshFramerate(timing.fps);
  if (timing.haveExposure) refreshExposure(timing.exposureMs);
}

// Shows the pixel-clock range and `mhz`, with the slider on its list entry
// (position 0 when `mhz` is not in the list). Writes nothing to the camera.
void AcquisitionDialog::refreshPixelClock(int mhz) {
  const QSignalBlocker valueBlocker(ui->pixelclock_value);
  const QSignalBlocker sliderBlocker(ui->pixelclock_slider);
  VexoPixelClockRange range{0, 0, 0};
  if (!tryCamera([&] { range = camera->pixelClockRange(); })) return;
  ui->pixelclock_min->setText(QString::number(range.minimum) + QStringLiteral(" MHz"));
  ui->pixelclock_max->setText(QString::number(range.maximum) + QStringLiteral(" MHz"));
  ui->pixelclock_slider->setRange(0, qMax(0, pixelClocks.size() - 1));
  ui->pixelclock_slider->setSingleStep(1);
  ui->pixelclock_value->setRange(int(range.minimum), int(range.maximum));
  ui->pixelclock_value->setSingleStep(1);
  ui->pixelclock_value->setValue(mhz);
  ui->pixelclock_slider->setValue(qMax(0, pixelClocks.indexOf(mhz)));
  currentPixelClock = mhz;
}

// Shows the frame-rate range (at most 10 fps while the camera's sequencer
// mode is on) and `fps`. The spin box stays connected: when its value
// changes, the new value is applied to the camera.
void AcquisitionDialog::refreshFramerate(double fps) {
  FramerateRange range;
  if (!tryCamera([&] { range = camera->framerateRange(); })) return;
  bool sequencerOn = false;
  tryCamera([&] { sequencerOn = camera->isSequencerEnabled(); });
  if (sequencerOn) range.maximum = 10.0;
  ui->framerate_min->setText(twoDecimals(range.minimum, "fps"));
  ui->framerate_max->setText(twoDecimals(range.maximum, "fps"));
  {
    // The slider only mirrors the spin box; its range change must not write
    // an intermediate value to the camera.
    const QSignalBlocker sliderBlocker(ui->framerate_slider);
    ui->framerate_slider->setRange(sliderPosition(range.minimum), sliderPosition(range.maximum));
    ui->framerate_slider->setSingleStep(1);
  }
  ui->framerate_value->setRange(hundredths(range.minimum), hundredths(range.maximum));
  ui->framerate_value->setSingleStep(1.0);
  ui->framerate_value->setValue(hundredths(fps));
  ui->framerate_slider->setValue(sliderPosition(fps));
}

// Shows the exposure range, `ms` and the long-exposure switch. The spin box
// stays connected: when its value changes, the new value is applied.
void AcquisitionDialog::refreshExposure(double ms) {
  double minimum = 0.0, maximum = 0.0, increment = 0.0;
  if (!tryCamera([&] {
        minimum = camera->exposureMinimum();
        maximum = camera->exposureMaximum();
        increment = camera->exposureIncrement();
      }))
    return;
  ui->exposure_min->setText(twoDecimals(minimum, "ms"));
  ui->exposure_max->setText(twoDecimals(maximum, "ms"));
  {
    const QSignalBlocker sliderBlocker(ui->exposure_slider);
    ui->exposure_slider->setRange(sliderPosition(minimum), sliderPosition(maximum));
    ui->exposure_slider->setSingleStep(qMax(1, int(increment)));
  }
  ui->exposure_value->setRange(hundredths(minimum), hundredths(maximum));
  ui->exposure_value->setSingleStep(increment);
  ui->exposure_value->setValue(hundredths(ms));
  ui->exposure_slider->setValue(sliderPosition(ms));
  bool longExposure = false;
  if (tryCamera([&] { longExposure = camera->exposureLongEnabled(); })) {
    const QSignalBlocker boxBlocker(ui->exposure_longterm);
    ui->exposure_longterm->setChecked(longExposure);
  }
}

void AcquisitionDialog::on_exposure_longterm_stateChanged(int) {
  const bool enable = ui->exposure_longterm->isChecked();
  tryCamera([&] { camera->setExposureLongEnabled(enable); });
  double ms = 0.0;
  if (tryCamera([&] { ms = camera->exposure(); })) refreshExposure(ms);
  double fps = 0.0;
  if (tryCamera([&] { fps = camera->framerate(); })) refreshFramerate(fps);
}

// The spin box moves through the list one entry at a time, whatever value
// was typed or stepped to: down when the new value is below the one shown
// before, otherwise up (at either end of the list it stays). It then shows
// the entry the slider stands on, which is applied.
void AcquisitionDialog::on_pixelclock_value_valueChanged(int value) {
  if (pixelClocks.isEmpty()) return;
  int position = ui->pixelclock_slider->value();
  if (value < currentPixelClock) {
    position = qMax(0, position - 1);
  } else {
    position = qMin(pixelClocks.size() - 1, position + 1);
  }
  {
    const QSignalBlocker sliderBlocker(ui->pixelclock_slider);
    ui->pixelclock_slider->setValue(position);
  }
  applyPixelClockAtSlider();
}

void AcquisitionDialog::on_pixelclock_slider_valueChanged(int value) {
  if (value < 0 || value >= pixelClocks.size()) return;
  applyPixelClockAtSlider();
}

void AcquisitionDialog::applyPixelClockAtSlider() {
  const int entry = pixelClocks.at(ui->pixelclock_slider->value());
  {
    const QSignalBlocker valueBlocker(ui->pixelclock_value);
    ui->pixelclock_value->setValue(entry);
  }
  currentPixelClock = entry;
  double fps = 0.0, ms = 0.0;
  const bool haveFramerate = tryCamera([&] { fps = camera->framerate(); });
  const bool haveExposure = tryCamera([&] { ms = camera->exposure(); });
  tryCamera([&] { camera->setPixelClock(entry); });
  if (haveExposure) refreshExposure(ms);
  if (haveFramerate) refreshFramerate(fps);
}

void AcquisitionDialog::on_framerate_slider_valueChanged(int value) {
  ui->framerate_value->setValue(value / 100.0);
}

// Applies the frame rate, then shows the exposure range that follows from
// it, keeping the exposure the camera had before (clamped to the range).
void AcquisitionDialog::on_framerate_value_valueChanged(double value) {
  double ms = 0.0;
  const bool haveExposure = tryCamera([&] { ms = camera->exposure(); });
  {
    const QSignalBlocker sliderBlocker(ui->framerate_slider);
    ui->framerate_slider->setValue(sliderPosition(value));
  }
  tryCamera([&] { camera->setFramerate(value); });
  if (haveExposure) refreshExposure(ms);
}

void AcquisitionDialog::on_exposure_slider_valueChanged(int value) {
  ui->exposure_value->setValue(value / 100.0);
}

void AcquisitionDialog::on_exposure_value_valueChanged(double value) {
  {
    const QSignalBlocker sliderBlocker(ui->exposure_slider);
    ui->exposure_slider->setValue(sliderPosition(value));
  }
  tryCamera([&] { camera->setExposure(value); });
}

void AcquisitionDialog::on_dialog_close_clicked() {
  close();
}
