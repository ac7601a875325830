// acquisitiondialog.h - the acquisition dialog: pixel clock, frame rate and
// exposure time of the open camera, each with a slider and a spin box, and
// the long-exposure switch. Every change is applied to the camera at once;
// since the three limit each other, a change re-reads the others' ranges.
//
// GUI thread only. Camera failures never leave the dialog: a refused value
// is dropped and the widgets show the camera's value at the next refresh; a
// getter failure during a refresh leaves the widgets it could not fill as
// they were, and the dialog stays open and usable.
#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>

class VexoCamera;

namespace Ui {
class AcquisitionDialog;
}

class AcquisitionDialog : public QDialog {
  Q_OBJECT

 public:
  AcquisitionDialog(QSharedPointer<VexoCamera> camera, QWidget *parent = nullptr);
  ~AcquisitionDialog() override;

  // Enables or disables the pixel clock, frame rate and exposure groups.
  void setGroupsEnabled(bool pixelClock, bool frameRate, bool exposure);

  // Reads the camera's pixel clock, frame rate and exposure again and shows
  // them with their current ranges (as on opening).
  void refresh();

 private slots:
  void on_exposure_longterm_stateChanged(int state);
  void on_pixelclock_slider_valueChanged(int value);
  void on_pixelclock_value_valueChanged(int value);
  void on_framerate_slider_valueChanged(int value);
  void on_framerate_value_valueChanged(double value);
  void on_exposure_slider_valueChanged(int value);
  void on_exposure_value_valueChanged(double value);
  void on_dialog_close_clicked();

 private:
  void refreshPixelClock(int mhz);
  void refreshFramerate(double fps);
  void refreshExposure(double ms);
  // Applies the pixel clock at the slider's position and refreshes the
  // exposure and frame rate, which follow it.
  void applyPixelClockAtSlider();

  Ui::AcquisitionDialog *ui;
  QSharedPointer<VexoCamera> camera;
  QList<int> pixelClocks;     // the camera's discrete pixel clocks, MHz, ascending
  int currentPixelClock = 0;  // the pixel clock the dialog last showed, MHz
};
