// aoioffsetx.cpp - the AOI offset x editor.
#include "aoioffsetx.h"

#include <QLabel>
#include <QSpinBox>

#include "vexocamera.h"

namespace Properties {

AoiOffsetX::AoiOffsetX(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent)
    : SequencerProperty(camera, focusFilter, parent), m_offset(new QSpinBox(this)) {
  connect(camera.data(), &VexoCamera::imageSizeChanged, this, &AoiOffsetX::updateSettings);
  addRow(headerLabel(name()), m_offset);
  styleEditorWidget(m_offset);
  updateSettings();
  tryRead([&] { m_offset->setValue(camera->aoiOffset().x()); });
  // Connected only now, so that building the editor writes nothing.
  connect(m_offset, QOverload<int>::of(&QSpinBox::valueChanged), this,
          &AoiOffsetX::setCameraParameters);
}

QString AoiOffsetX::name() const {
  static const QString text = QStringLiteral("AOI Offset X");
  return text;
}

void AoiOffsetX::updateSettings() {
  VexoCamera *cam = camera().data();
  tryRead([&] { m_offset->setMinimum(cam->aoiOffsetMinimum().x()); });
  tryRead([&] { m_offset->setMaximum(cam->aoiOffsetMaximum().x()); });
  tryRead([&] { m_offset->setSingleStep(cam->aoiPosIncrement().width()); });
  m_offset->setSuffix(QStringLiteral(" px"));
}

void AoiOffsetX::loadValue(QSharedPointer<FeatureBuffer> value) {
  updateSettings();
  int x = 0;
  if (readInt32(value, 0, &x)) m_offset->setValue(x);
}

void AoiOffsetX::setCameraParameters() {
  try {
    QPoint offset = camera()->aoiOffset();
    offset.setX(m_offset->value());
    camera()->setAoiOffset(offset);
  } catch (const VexoCameraException &) {
    // The camera keeps its offset; the spin box keeps the user's value.
  }
}

}  // namespace Properties
