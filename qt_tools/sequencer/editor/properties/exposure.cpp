// exposure.cpp - the exposure editor; its range depends on the frame rate,
// so it refreshes when the frame rate changes.
#include "exposure.h"

#include <QDoubleSpinBox>
#include <QLabel>

#include "vexocamera.h"

namespace Properties {

Exposure::Exposure(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent)
    : SequencerProperty(camera, focusFilter, parent), m_exposure(new QDoubleSpinBox(this)) {
  connect(camera.data(), &VexoCamera::framerateChanged, this, &Exposure::updateSettings);
  addRow(headerLabel(name()), m_exposure);
  styleEditorWidget(m_exposure);
  updateSettings();
  tryRead([&] { m_exposure->setValue(camera->exposure()); });
  connect(m_exposure, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
          &Exposure::setCameraParameters);
}

QString Exposure::name() const {
  static const QString text = QStringLiteral("Exposure");
  return text;
}

void Exposure::updateSettings() {
  VexoCamera *cam = camera().data();
  m_exposure->setSuffix(QStringLiteral(" ms"));
  tryRead([&] { m_exposure->setMinimum(cam->exposureMinimum()); });
  tryRead([&] { m_exposure->setMaximum(cam->exposureMaximum()); });
  tryRead([&] { m_exposure->setSingleStep(cam->exposureIncrement()); });
}

void Exposure::loadValue(QSharedPointer<FeatureBuffer> value) {
  updateSettings();
  double ms = 0.0;
  if (readDouble(value, 0, &ms)) m_exposure->setValue(ms);
}

void Exposure::setCameraParameters() {
  try {
    camera()->setExposure(m_exposure->value());
  } catch (const VexoCameraException &) {
    // The camera keeps its exposure; the spin box keeps the user's value.
  }
}

}  // namespace Properties
