// flash.cpp - the flash editor: mode list, delay and duration.
#include "flash.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "vexocamera.h"

namespace Properties {

namespace {
const QString kMicroseconds = QStringLiteral(" \u00b5s");
}

// updateSettings runs before the camera's values are put in, so each spin box already has the
// camera's range and does not clamp them to its default range.
Flash::Flash(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent)
    : SequencerProperty(camera, focusFilter, parent),
      m_mode(new QComboBox(this)),
      m_delay(new QSpinBox(this)),
      m_duration(new QSpinBox(this)) {
  m_mode->addItems(modeTexts());
  // The header row pairs the title with an empty widget, so the three controls sit below it on
  // their own rows.
  addRow(headerLabel(name()), new QWidget);
  addRow(subLabel(tr("Mode")), m_mode);
  addRow(subLabel(tr("Delay")), m_delay);
  addRow(subLabel(tr("Duration")), m_duration);
  for (QWidget *widget : {static_cast<QWidget *>(m_mode), static_cast<QWidget *>(m_delay),
                          static_cast<QWidget *>(m_duration)})
    styleEditorWidget(widget);
  updateSettings();
  tryRead([&] { m_delay->setValue(camera->flashDelay()); });
  tryRead([&] { m_duration->setValue(camera->flashDuration()); });
  tryRead([&] { m_mode->setCurrentIndex(camera->flashMode()); });
  // The connections come last, so filling the widgets in the constructor sends nothing to the
  // camera.
  connect(m_delay, QOverload<int>::of(&QSpinBox::valueChanged), this, &Flash::setCameraParameters);
  connect(m_duration, QOverload<int>::of(&QSpinBox::valueChanged), this,
          &Flash::setCameraParameters);
  connect(m_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &Flash::setCameraParameters);
}

QStringList Flash::modeTexts() {
  // Inserted as Off 0, Low Active 1, High Active 2, Const. Low 4 (which lands
  // at the end, 3) and Const. High 3: Const. Low ends up at 4.
  QStringList texts;
  texts.insert(0, tr("Off"));
  texts.insert(1, tr("Low Active"));
  texts.insert(2, tr("High Active"));
  // With three entries already in the list, qMin(4, 3) gives 3, so the insert cannot go past the
  // end.
  texts.insert(qMin(4, texts.size()), tr("Const. Low"));
  texts.insert(3, tr("Const. High"));
  return texts;
}

QString Flash::name() const {
  static const QString text = QStringLiteral("Flash");
  return text;
}

void Flash::updateSettings() {
  VexoCamera *cam = camera().data();
  m_delay->setSuffix(kMicroseconds);
  tryRead([&] { m_delay->setMinimum(cam->flashDelayMin()); });
  tryRead([&] { m_delay->setMaximum(cam->flashDelayMax()); });
  tryRead([&] { m_delay->setSingleStep(cam->flashDelayInc()); });
  m_duration->setSuffix(kMicroseconds);
  tryRead([&] { m_duration->setMinimum(cam->flashDurationMin()); });
  tryRead([&] { m_duration->setMaximum(cam->flashDurationMax()); });
  tryRead([&] { m_duration->setSingleStep(cam->flashDurationInc()); });
  // The signals are not blocked here, so a change of the shown mode, or a value moved by a new
  // range, emits the signal connected to setCameraParameters.
  tryRead([&] { m_mode->setCurrentIndex(cam->flashMode()); });
}

void Flash::loadValue(QSharedPointer<FeatureBuffer> value) {
  updateSettings();
  int mode = 0;
  int duration = 0;
  int delay = 0;
  // The stored value is 12 bytes: mode at byte 0, duration at byte 4, delay at byte 8. A field
  // that cannot be read leaves its widget as updateSettings set it.
  if (readInt32(value, 8, &delay)) m_delay->setValue(delay);
  if (readInt32(value, 4, &duration)) m_duration->setValue(duration);
  if (readInt32(value, 0, &mode)) m_mode->setCurrentIndex(mode);
}

void Flash::setCameraParameters() {
  try {
    // Delay, duration and mode are written in this order, each from its widget, so the camera gets
    // all three on any change.
    camera()->setFlashDelay(m_delay->value());
    camera()->setFlashDuration(m_duration->value());
    camera()->setFlashMode(m_mode->currentIndex());
  } catch (const VexoCameraException &) {
    // The first refusal skips the rest; the widgets keep the user's values.
  }
}

}  // namespace Properties
