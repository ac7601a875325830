// imagesizedialog.h - the image size dialog: the camera's named image
// formats ("profiles"), a custom AOI width and height, and the binning and
// subsampling factors per direction. Every change is applied to the camera
// at once; the other controls are then refreshed from the camera and the
// profile list follows the AOI size.
//
// GUI thread only. Camera failures never leave the dialog: a refused value
// is dropped and the widgets show the camera's value at the next refresh; a
// getter failure during a refresh leaves the widgets it could not fill as
// they were, and the dialog stays open and usable.
#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include "vexo_api.h"

class QComboBox;
class QKeyEvent;
class VexoCamera;

namespace Ui {
class ImageSizeDialog;
}

class ImageSizeDialog : public QDialog {
  Q_OBJECT

 public:
  ImageSizeDialog(QSharedPointer<VexoCamera> camera, QWidget *parent = nullptr);
  ~ImageSizeDialog() override;

  // Enables or disables the profile list, the AOI group and the format
  // group together.
  void setControlsEnabled(bool enabled);

  // One named image format the camera offers.
  struct ImageFormatEntry {
    int id = 0;
    QString name;
  };
  // The camera library's image-format command function, or a stand-in.
  using ImageFormatCommand = int32_t (*)(VEXO_HCAM camera, uint32_t command, void *data,
                                         uint32_t size);
  // At most this many formats are read; a larger (or negative) count is
  // taken for a faulty answer and gives no formats.
  static constexpr int kMaxImageFormats = 1024;

  // The camera's named image formats in the library's order, entries
  // without a name left out. Empty when the count or the list query fails,
  // or when the count is negative or over kMaxImageFormats. The library is
  // given a buffer for the count it reported and its size, never less room
  // than it was told about.
  static QList<ImageFormatEntry> readImageFormats(VEXO_HCAM handle,
                                                  ImageFormatCommand command = cl_image_format);

  // `value` lowered to a multiple of `increment`; an increment below 1 (a
  // camera reporting 0) counts as 1.
  static int lowerToIncrement(int value, int increment);

  // Reads the AOI limits and size, the profile that matches it and the
  // current binning and subsampling from the camera again, without writing
  // anything to the camera.
  void refresh();

 private slots:
  void on_aoi_width_valueChanged(int arg1);
  void on_aoi_height_valueChanged(int arg1);
  void on_binning_horizontal_currentIndexChanged(int index);
  void on_binning_vertical_currentIndexChanged(int index);
  void on_subsampling_horizontal_currentIndexChanged(int index);
  void on_subsampling_vertical_currentIndexChanged(int index);
  void on_profile_activated(int index);
  void on_dialog_close_clicked();

 protected:
  // Hands every key to the generic widget handling: Return, Enter and
  // Escape neither close the dialog nor press Close.
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void fillProfiles();
  void fillBinningLists();
  void fillSubsamplingLists();
  void refreshAoi();
  void matchProfile();
  void selectBinning();
  void selectSubsampling();
  void applyAoiSize(int value, bool width);
  void applyBinning(QComboBox *list, bool horizontal, int index);
  void applySubsampling(QComboBox *list, bool horizontal, int index);

  QSharedPointer<VexoCamera> camera;
  Ui::ImageSizeDialog *ui;
};
