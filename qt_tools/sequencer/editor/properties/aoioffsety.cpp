// aoioffsety.cpp - the AOI offset y editor.
#include "aoioffsety.h"

#include <QLabel>
#include <QSpinBox>

#include "vexocamera.h"

namespace Properties {

AoiOffsetY::AoiOffsetY(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent)
    : SequencerProperty(camera, focusFilter, parent), m_offset(new QSpinBox(this)) {
  connect(camera.data(), &VexoCamera::imageSizeChanged, this, &AoiOffsetY::updateSettings);
  addRow(headerLabel(name()), m_offset);
  styleEditorWidget(m_offset);
  updateSettings();
  tryRead([&] { m_offset->setValue(camera->aoiOffset().y()); });
  // Connected only now, so that building the editor writes nothing.
  connect(m_offset, QOverload<int>::of(&QSpinBox::valueChanged), this,
          &AoiOffsetY::setCameraParameters);
}

QString AoiOffsetY::name() const {
  static const QString text = QStringLiteral("AOI Offset Y");
  return text;
}

void AoiOffsetY::updateSettings() {
  VexoCamera *cam = camera().data();
  tryRead([&] { m_offset->setMinimum(cam->aoiOffsetMinimum().y()); });
  tryRead([&] { m_offset->setMaximum(cam->aoiOffsetMaximum().y()); });
  tryRead([&] { m_offset->setSingleStep(cam->aoiPosIncrement().height()); });
  m_offset->setSuffix(QStringLiteral(" px"));
}

void AoiOffsetY::loadValue(QSharedPointer<FeatureBuffer> value) {
  updateSettings();
  int y = 0;
  if (readInt32(value, 0, &y)) m_offset->setValue(y);
}

void AoiOffsetY::setCameraParameters() {
  try {
    QPoint offset = camera()->aoiOffset();
    offset.setY(m_offset->value());
    camera()->setAoiOffset(offset);
  } catch (const VexoCameraException &) {
    // The camera keeps its offset; the spin box keeps the user's value.
  }
}

}  // namespace Properties
