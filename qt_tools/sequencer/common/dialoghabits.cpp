// dialoghabits.cpp - Return in dialogs, combo box widths, wait cursor.
#include "dialoghabits.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QPushButton>

void keepReturnInsideDialog(QDialog *dialog) {
  // QDialog presses its default button on Return, and without one the first
  // auto-default button; a spin box passes Return on after it applied the
  // value. With neither kind of button Return ends at the dialog.
  for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
}

void fitComboBoxesToContents(QWidget *root) {
  for (QComboBox *combo : root->findChildren<QComboBox *>())
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

BusyCursor::BusyCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
  QApplication::restoreOverrideCursor();
}
