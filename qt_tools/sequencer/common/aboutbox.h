// aboutbox.h - the editor's About box: picture, version, maker and links.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  static const char kVersion[];

  explicit AboutBox(QWidget *parent = nullptr);
  ~AboutBox() override;

 private slots:
  void on_pushButton_clicked();

 private:
  struct Form;
  Form *ui;  // owned
};
