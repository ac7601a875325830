// imagesizedialog.cpp - the image size dialog (see imagesizedialog.h).
#include "imagesizedialog.h"

#include <QByteArray>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVariant>
#include <cstring>
#include <utility>

#include "dialogcamera.h"
#include "dialoghabits.h"
#include "styles.h"
#include "ui_imagesizedialog.h"

namespace {

// The image-format list the library fills: a 24-byte header (entry size,
// entry count, 16 bytes the caller leaves alone), then 192-byte entries
// holding the format id at 0 and the zero-terminated name at 32.
constexpr int kFormatHeaderSize = 24;
constexpr int kFormatEntrySize = 192;
constexpr int kFormatNameOffset = 32;

quint32 readWord(const char *at) {
  quint32 value = 0;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

void writeWord(char *at, quint32 value) {
  std::memcpy(at, &value, sizeof(value));
}

void fillModeList(QComboBox *list, const QMap<int, QString> &modes) {
  list->clear();
  for (auto it = modes.cbegin(); it != modes.cend(); ++it) list->addItem(it.value(), it.key());
}

// Makes the item whose data is `mode` current (no item when none is), as a
// mirror of the camera: the list's own signals stay quiet.
void selectMode(QComboBox *list, int mode) {
  const QSignalBlocker blocker(list);
  list->setCurrentIndex(list->findData(mode));
}

}  // namespace

// Builds the form and fills it from the camera with every control's
// signals blocked, then writes the pixel clock, frame rate and exposure the
// camera had on opening back to it.
ImageSizeDialog::ImageSizeDialog(QSharedPointer<VexoCamera> camera_, QWidget *parent)
    : QDialog(parent), camera(std::move(camera_)), ui(new Ui::ImageSizeDialog) {
  ui->setupUi(this);
  keepReturnInsideDialog(this);
  fitComboBoxesToContents(this);
  setStyleSheet(loadStyleSheet(QStringLiteral("base.qss")));

  const CameraTiming timing = readCameraTiming(*camera);

  {
    const QSignalBlocker widthBlocker(ui->aoi_width);
    const QSignalBlocker heightBlocker(ui->aoi_height);
    const QSignalBlocker binningHBlocker(ui->binning_horizontal);
    const QSignalBlocker binningVBlocker(ui->binning_vertical);
    const QSignalBlocker subsamplingHBlocker(ui->subsampling_horizontal);
    const QSignalBlocker subsamplingVBlocker(ui->subsampling_vertical);
    ui->aoi_width->setKeyboardTracking(false);
    ui->aoi_height->setKeyboardTracking(false);

    fillProfiles();
    fillBinningLists();
    fillSubsamplingLists();
    refreshAoi();
    matchProfile();
    selectBinning();
    selectSubsampling();
    QRect aoi;
    if (tryCamera([&] { aoi = camera->aoi(); })) {
      ui->aoi_height->setValue(aoi.height());
      ui->aoi_width->setValue(aoi.width());
    }
  }

  // The write-back stops at the first value that was not read or is
  // refused.
  if (timing.havePixelClock && tryCamera([&] { camera->setPixelClock(timing.pixelClock); }) &&
      timing.haveFramerate && tryCamera([&] { camera->setFramerate(timing.fps); }) &&
      timing.haveExposure)
    tryCamera([&] { camera->setExposure(timing.exposureMs); });

  // Changes made while the camera was removed did not reach it: once it is
  // back, the form shows what the camera has.
  connect(camera.data(), &VexoCamera::cameraReconnected, this, &ImageSizeDialog::refresh);
}

ImageSizeDialog::~ImageSizeDialog() {
  delete ui;
}

void ImageSizeDialog::setControlsEnabled(bool enabled) {
  ui->profile->setEnabled(enabled);
  ui->groupBox->setEnabled(enabled);
  ui->groupBox_2->setEnabled(enabled);
}

void ImageSizeDialog::refresh() {
  refreshAoi();
  matchProfile();
  selectBinning();
  selectSubsampling();
}

QList<ImageSizeDialog::ImageFormatEntry> ImageSizeDialog::readImageFormats(
    VEXO_HCAM handle, ImageFormatCommand command) {
  QList<ImageFormatEntry> formats;
  quint32 reported = 0;
  if (command(handle, VEXO_IMGFRMT_GET_NUM_ENTRIES, &reported, sizeof(reported)) != 0)
    return formats;
  const qint32 count = qint32(reported);
  if (count <= 0 || count > kMaxImageFormats) return formats;

  QByteArray buffer(kFormatHeaderSize + count * kFormatEntrySize, '\0');
  writeWord(buffer.data(), kFormatEntrySize);
  writeWord(buffer.data() + 4, quint32(count));
  if (command(handle, VEXO_IMGFRMT_GET_LIST, buffer.data(), quint32(buffer.size())) != 0)
    return formats;

  // The library may report fewer entries than there is room for, never
  // more that are read.
  const quint32 filled = qMin(readWord(buffer.constData() + 4), quint32(count));
  for (quint32 i = 0; i < filled; ++i) {
    const char *entry = buffer.constData() + kFormatHeaderSize + i * kFormatEntrySize;
    const char *name = entry + kFormatNameOffset;
    const int nameRoom = kFormatEntrySize - kFormatNameOffset;
    const void *end = std::memchr(name, '\0', nameRoom);
    const int length = end ? int(static_cast<const char *>(end) - name) : nameRoom;
    if (length == 0) continue;
    ImageFormatEntry format;
    format.id = qint32(readWord(entry));
    format.name = QString::fromUtf8(name, length);
    formats.append(format);
  }
  return formats;
}

// The profile list: "Custom" (format 0) first, then the camera's formats;
// empty when the camera offers none or they cannot be read.
void ImageSizeDialog::fillProfiles() {
  ui->profile->clear();
  const QList<ImageFormatEntry> formats = readImageFormats(camera->handle());
  if (formats.isEmpty()) return;
  ui->profile->addItem(tr("Custom"), 0);
  for (const ImageFormatEntry &format : formats) ui->profile->addItem(format.name, format.id);
}

// The lists stay empty when the camera cannot be read (it was removed).
void ImageSizeDialog::fillBinningLists() {
  QMap<int, QString> horizontal, vertical;
  if (!tryCamera([&] {
        horizontal = camera->supportedHorizontalBinning();
        vertical = camera->supportedVerticalBinning();
      }))
    return;
  fillModeList(ui->binning_horizontal, horizontal);
  fillModeList(ui->binning_vertical, vertical);
}

void ImageSizeDialog::fillSubsamplingLists() {
  QMap<int, QString> horizontal, vertical;
  if (!tryCamera([&] {
        horizontal = camera->supportedHorizontalSubsampling();
        vertical = camera->supportedVerticalSubsampling();
      }))
    return;
  fillModeList(ui->subsampling_horizontal, horizontal);
  fillModeList(ui->subsampling_vertical, vertical);
}

// Limits, step and value of both AOI spin boxes from the camera, with the
// spin boxes' signals blocked so that nothing is written back. A camera
// that reports a size increment of 0 gets step 1.
void ImageSizeDialog::refreshAoi() {
  const QSignalBlocker widthBlocker(ui->aoi_width);
  const QSignalBlocker heightBlocker(ui->aoi_height);
  QSize maximum, minimum, increment;
  QRect aoi;
  if (tryCamera([&] { maximum = camera->aoiSizeMaximum(); })) {
    ui->aoi_height->setMaximum(maximum.height());
    ui->aoi_width->setMaximum(maximum.width());
  }
  if (tryCamera([&] { minimum = camera->aoiSizeMinimum(); })) {
    ui->aoi_height->setMinimum(minimum.height());
    ui->aoi_width->setMinimum(minimum.width());
  }
  if (tryCamera([&] { increment = camera->aoiSizeIncrement(); })) {
    ui->aoi_height->setSingleStep(qMax(1, increment.height()));
    ui->aoi_width->setSingleStep(qMax(1, increment.width()));
  }
  if (tryCamera([&] { aoi = camera->aoi(); })) {
    ui->aoi_height->setValue(aoi.height());
    ui->aoi_width->setValue(aoi.width());
  }
}

// Selects the last profile whose name holds both the AOI width and height
// as text, "Custom" (item 0) when none does.
void ImageSizeDialog::matchProfile() {
  QRect aoi;
  if (!tryCamera([&] { aoi = camera->aoi(); })) return;
  const QString width = QString::number(aoi.width());
  const QString height = QString::number(aoi.height());
  int match = 0;
  for (int i = 0; i < ui->profile->count(); ++i) {
    const QString text = ui->profile->itemText(i);
    if (text.contains(width) && text.contains(height)) match = i;
  }
  ui->profile->setCurrentIndex(ui->profile->count() > 0 ? match : -1);
}

// A camera that cannot be read (it was removed) leaves the lists as they
// are; the reconnection shows the camera's modes again (refresh).
void ImageSizeDialog::selectBinning() {
  int horizontal = 0, vertical = 0;
  if (!tryCamera([&] {
        horizontal = camera->horizontalBinning();
        vertical = camera->verticalBinning();
      }))
    return;
  selectMode(ui->binning_horizontal, horizontal);
  selectMode(ui->binning_vertical, vertical);
}

void ImageSizeDialog::selectSubsampling() {
  int horizontal = 0, vertical = 0;
  if (!tryCamera([&] {
        horizontal = camera->horizontalSubsampling();
        vertical = camera->verticalSubsampling();
      }))
    return;
  selectMode(ui->subsampling_horizontal, horizontal);
  selectMode(ui->subsampling_vertical, vertical);
}

int ImageSizeDialog::lowerToIncrement(int value, int increment) {
  const int step = qMax(1, increment);
  return value - value % step;
}

// Lowers `value` to a multiple of the size increment (an increment of 0
// counts as 1), applies it as the AOI width or height and shows it, whether
// or not the camera took it.
void ImageSizeDialog::applyAoiSize(int value, bool width) {
  // The increment is taken only from a read that went through: a refused
  // one (a removed camera) leaves step 1.
  QSize increment(1, 1);
  QSize read;
  if (tryCamera([&] { read = camera->aoiSizeIncrement(); })) increment = read;
  value = lowerToIncrement(value, width ? increment.width() : increment.height());
  QRect aoi;
  if (tryCamera([&] { aoi = camera->aoi(); })) {
    if (width) {
      aoi.setWidth(value);
    } else {
      aoi.setHeight(value);
    }
    tryCamera([&] { camera->setAoi(aoi); });
  }
  QSpinBox *box = width ? ui->aoi_width : ui->aoi_height;
  {
    const QSignalBlocker blocker(box);
    box->setValue(value);
  }
  matchProfile();
}

void ImageSizeDialog::on_aoi_width_valueChanged(int arg1) {
  applyAoiSize(arg1, true);
}

void ImageSizeDialog::on_aoi_height_valueChanged(int arg1) {
  applyAoiSize(arg1, false);
}

// Applies one direction's binning; horizontal and vertical have their own
// setter, each keeping the other direction's factor. A refused mode puts
// both binning lists back on the camera's modes. Binning changes the AOI
// limits and may change the subsampling the camera can keep, so both are
// read again.
void ImageSizeDialog::applyBinning(QComboBox *list, bool horizontal, int index) {
  if (index < 0) return;
  const int mode = list->itemData(index).toInt();
  const bool applied = tryCamera([&] {
    if (horizontal) {
      camera->setHorizontalBinning(mode);
    } else {
      camera->setVerticalBinning(mode);
    }
  });
  if (!applied) selectBinning();
  matchProfile();
  refreshAoi();
  selectSubsampling();
}

void ImageSizeDialog::applySubsampling(QComboBox *list, bool horizontal, int index) {
  if (index < 0) return;
  const int mode = list->itemData(index).toInt();
  const bool applied = tryCamera([&] {
    if (horizontal) {
      camera->setHorizontalSubsampling(mode);
    } else {
      camera->setVerticalSubsampling(mode);
    }
  });
  if (!applied) selectSubsampling();
  matchProfile();
  refreshAoi();
  selectBinning();
}

void ImageSizeDialog::on_binning_horizontal_currentIndexChanged(int index) {
  applyBinning(ui->binning_horizontal, true, index);
}

void ImageSizeDialog::on_binning_vertical_currentIndexChanged(int index) {
  applyBinning(ui->binning_vertical, false, index);
}

void ImageSizeDialog::on_subsampling_horizontal_currentIndexChanged(int index) {
  applySubsampling(ui->subsampling_horizontal, true, index);
}

void ImageSizeDialog::on_subsampling_vertical_currentIndexChanged(int index) {
  applySubsampling(ui->subsampling_vertical, false, index);
}

// Applies the chosen profile ("Custom" passes 0) and shows the size,
// binning and subsampling the camera then has.
void ImageSizeDialog::on_profile_activated(int index) {
  if (index < 0) return;
  const int format = ui->profile->itemData(index).toInt();
  tryCamera([&] { camera->setImageFormat(format); });
  refreshAoi();
  selectBinning();
  selectSubsampling();
}

void ImageSizeDialog::on_dialog_close_clicked() {
  close();
}

void ImageSizeDialog::keyPressEvent(QKeyEvent *event) {
  QWidget::keyPressEvent(event);
}
