// aoioffset.cpp - the AOI offset editor of one axis.
#include "aoioffset.h"

#include <QLabel>
#include <QSpinBox>

#include "vexocamera.h"

namespace Properties {

AoiOffset::AoiOffset(Axis axis, quint32 featureId, QSharedPointer<VexoCamera> camera,
                     QObject *focusFilter, QWidget *parent)
    : SequencerProperty(camera, focusFilter, parent),
      m_axis(axis),
      m_featureId(featureId),
      m_offset(new QSpinBox(this)) {
  connect(camera.data(), &VexoCamera::imageSizeChanged, this, &AoiOffset::updateSettings);
  addRow(headerLabel(name()), m_offset);
  styleEditorWidget(m_offset);
  updateSettings();
  tryRead([&] { m_offset->setValue(onAxis(camera->aoiOffset())); });
  // Connected only now, so that building the editor writes nothing.
  connect(m_offset, QOverload<int>::of(&QSpinBox::valueChanged), this,
          &AoiOffset::setCameraParameters);
}

QString AoiOffset::name() const {
  static const QString x = QStringLiteral("AOI Offset X");
  static const QString y = QStringLiteral("AOI Offset Y");
  return m_axis == Axis::X ? x : y;
}

int AoiOffset::onAxis(const QPoint &point) const {
  return m_axis == Axis::X ? point.x() : point.y();
}

int AoiOffset::onAxis(const QSize &size) const {
  return m_axis == Axis::X ? size.width() : size.height();
}

void AoiOffset::updateSettings() {
  VexoCamera *cam = camera().data();
  tryRead([&] { m_offset->setMinimum(onAxis(cam->aoiOffsetMinimum())); });
  tryRead([&] { m_offset->setMaximum(onAxis(cam->aoiOffsetMaximum())); });
  tryRead([&] { m_offset->setSingleStep(onAxis(cam->aoiPosIncrement())); });
  m_offset->setSuffix(QStringLiteral(" px"));
}

void AoiOffset::loadValue(QSharedPointer<FeatureBuffer> value) {
  updateSettings();
  int offset = 0;
  if (readInt32(value, 0, &offset)) m_offset->setValue(offset);
}

void AoiOffset::setCameraParameters() {
  try {
    QPoint offset = camera()->aoiOffset();
    if (m_axis == Axis::X)
      offset.setX(m_offset->value());
    else
      offset.setY(m_offset->value());
    camera()->setAoiOffset(offset);
  } catch (const VexoCameraException &) {
    // The camera keeps its offset; the spin box keeps the user's value.
  }
}

}  // namespace Properties
