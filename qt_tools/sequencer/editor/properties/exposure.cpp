// exposure.cpp - the exposure editor. The camera's exposure range depends on
// the frame rate, which the program changes (5 fps while a sequence runs, 30
// after it): the editor offers the range at the run's rate and keeps the
// user's value through every change of the live range.
#include "exposure.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

#include "sequencer.h"
#include "vexocamera.h"

namespace Properties {

Exposure::Exposure(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent)
    : SequencerProperty(camera, focusFilter, parent), m_exposure(new QDoubleSpinBox(this)) {
  connect(camera.data(), &VexoCamera::framerateChanged, this, &Exposure::updateSettings);
  addRow(headerLabel(name()), m_exposure);
  styleEditorWidget(m_exposure);
  m_exposure->setSuffix(QStringLiteral(" ms"));
  tryRead([&] { m_value = camera->exposure(); });
  updateSettings();
  connect(m_exposure, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
          &Exposure::takeUserValue);
}

QString Exposure::name() const {
  static const QString text = QStringLiteral("Exposure");
  return text;
}

void Exposure::updateSettings() {
  VexoCamera *cam = camera().data();
  double minimum = m_exposure->minimum(), maximum = m_exposure->maximum();
  tryRead([&] { minimum = m_liveMinimum = cam->exposureMinimum(); });
  tryRead([&] { m_liveMaximum = cam->exposureMaximum(); });
  tryRead([&] { maximum = cam->exposureMaximumAt(Sequencer::kRunFramerate); });
  const QSignalBlocker block(m_exposure);
  m_exposure->setRange(minimum, std::max(minimum, maximum));
  tryRead([&] { m_exposure->setSingleStep(cam->exposureIncrement()); });
  showValue();
}

void Exposure::loadValue(QSharedPointer<FeatureBuffer> value) {
  double ms = 0.0;
  if (readDouble(value, 0, &ms)) m_value = ms;
  updateSettings();
}

void Exposure::takeUserValue(double ms) {
  m_value = ms;
  updateMark();
  setCameraParameters();
}

void Exposure::showValue() {
  const QSignalBlocker block(m_exposure);
  // A stored value beyond the run's range (a file from a camera with other
  // limits, say) is shown as it is, never cut.
  if (m_value > m_exposure->maximum()) m_exposure->setMaximum(m_value);
  if (m_value < m_exposure->minimum()) m_exposure->setMinimum(m_value);
  m_exposure->setValue(m_value);
  updateMark();
}

void Exposure::updateMark() {
  // The spin box rounds to its decimals; compare what it shows.
  const double shown = m_exposure->value();
  const bool outside =
      m_liveMaximum > 0.0 && (shown > m_liveMaximum + 1e-9 || shown < m_liveMinimum - 1e-9);
  if (!outside && !m_outOfLiveRange) return;  // the tooltip follows the live range
  m_outOfLiveRange = outside;
  markOutOfRange(
      m_exposure,
      outside
          ? tr("The camera cannot expose %1 ms at its present frame rate (at most %2 ms). "
               "The sequence runs at %3 frames per second, where it can.")
                .arg(QLocale().toString(shown, 'f', 2), QLocale().toString(m_liveMaximum, 'f', 2),
                     QLocale().toString(Sequencer::kRunFramerate, 'g', 3))
          : QString());
}

void Exposure::setCameraParameters() {
  try {
    camera()->setExposure(m_value);
  } catch (const VexoCameraException &) {
    // The camera keeps its exposure; the editor keeps the user's value.
  }
}

}  // namespace Properties
