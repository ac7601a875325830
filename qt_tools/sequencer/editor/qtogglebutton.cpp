// qtogglebutton.cpp - the feature toggles of the main window.
#include "qtogglebutton.h"

#include <QCoreApplication>

const char QToggleButton::kCheckedStyleSheet[] =
    "QCheckBox:enabled {background-color: #55B3FF; color: white;border-color: #4196EB;} "
    "QCheckBox:disabled { background-color: #4196EB; color: white;border-color: #2074C9; } ";

QToggleButton::QToggleButton(unsigned id, const QString &text, QWidget *parent)
    : QCheckBox(parent), m_id(id) {
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QCheckBox::toggled, this, &QToggleButton::toggled);
  // The feature names are marked for translation in sequencerfeatures.cpp;
  // the button shows the name in the installed language.
  setText(QCoreApplication::translate("SequencerFeatures", text.toUtf8().constData()));
}

void QToggleButton::toggled(bool checked) {
  if (checked) {
    m_savedStyleSheet = styleSheet();
    setStyleSheet(QString::fromLatin1(kCheckedStyleSheet));
  } else {
    setStyleSheet(m_savedStyleSheet);
  }
  emit toggle(m_id, checked);
}

void QToggleButton::mousePressEvent(QMouseEvent *) {
  setChecked(!isChecked());
}
