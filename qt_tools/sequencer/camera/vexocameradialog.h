// vexocameradialog.h - the modal dialog in which the user picks the camera
// to open from the live camera list.
#pragma once

#include <QDialog>
#include <QModelIndex>

class QDialogButtonBox;
class QHBoxLayout;
class QTableView;
class QVBoxLayout;
class VexoCameraListModel;

class VexoCameraDialog : public QDialog {
  Q_OBJECT

 public:
  explicit VexoCameraDialog(QWidget *parent = nullptr);
  ~VexoCameraDialog() override;

  // The device id of the camera last accepted; -1 before the first one.
  qint64 selectedDeviceId() const { return m_selectedDeviceId; }

  // The model currently shown (null before the first exec()).
  VexoCameraListModel *model() const { return m_model; }
  QTableView *tableView() const;

  // The camera the next exec() opens without asking (VexoSequencer
  // --camera): when the list shows it free, exec() selects it and returns
  // Accepted at once; otherwise the dialog asks as usual. Used once.
  static void setStartCamera(qint64 deviceId);

 public slots:
  // Shows a freshly read camera list with row 0 selected and runs the dialog
  // modally; returns Accepted or Rejected.
  int exec() override;

 private slots:
  void on_buttonBox_accepted();
  void on_buttonBox_rejected();
  void on_tableView_doubleClicked(const QModelIndex &index);

 private:
  struct Form;
  // Widens the columns to their contents and sizes the dialog so that every
  // column and up to eight cameras show without scrolling.
  void fitToCameraList();
  // Selects the start camera when the list shows it free; true if it did.
  bool takeStartCamera();

  Form *ui;                                // owned
  VexoCameraListModel *m_model = nullptr;  // child of the table view
  qint64 m_selectedDeviceId = -1;
};
