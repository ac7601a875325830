// dialoghabits.cpp - Return in dialogs, combo box widths, wait cursor.
#include "dialoghabits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QPushButton>
#include <QScrollBar>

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

void showFullEntries(QComboBox *combo) {
  QAbstractItemView *list = combo->view();
  list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                        list->verticalScrollBar()->sizeHint().width());
  combo->setToolTip(combo->currentText());
  QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), combo,
                   [combo] { combo->setToolTip(combo->currentText()); });
}

BusyCursor::BusyCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
  QApplication::restoreOverrideCursor();
}
