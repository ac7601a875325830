// aoioffset.cpp - the AOI offset editor of one axis.
#include "aoioffset.h"

#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>

#include "vexocamera.h"

namespace Properties {

// The camera's offset is read into m_value before updateSettings, so the first showValue displays
// it; the imageSizeChanged connection re-runs updateSettings so the range follows the image size.
AoiOffset::AoiOffset(Axis axis, quint32 featureId, QSharedPointer<VexoCamera> camera,
                     QObject *focusFilter, QWidget *parent)
    : SequencerProperty(camera, focusFilter, parent),
      m_axis(axis),
      m_featureId(featureId),
      m_offset(new QSpinBox(this)) {
  connect(camera.data(), &VexoCamera::imageSizeChanged, this, &AoiOffset::updateSettings);
  addRow(headerLabel(name()), m_offset);
  styleEditorWidget(m_offset);
  m_offset->setSuffix(QStringLiteral(" px"));
  tryRead([&] { m_value = onAxis(camera->aoiOffset()); });
  updateSettings();
  // Connected only now, so that building the editor writes nothing.
  connect(m_offset, QOverload<int>::of(&QSpinBox::valueChanged), this, &AoiOffset::takeUserValue);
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
  const QSignalBlocker block(m_offset);
  tryRead([&] { m_liveMinimum = onAxis(cam->aoiOffsetMinimum()); });
  tryRead([&] { m_liveMaximum = onAxis(cam->aoiOffsetMaximum()); });
  // Raising the upper bound to at least the minimum keeps the range valid when the camera reports
  // a maximum below its minimum: a live range of 8 to 4 becomes 8 to 8.
  m_offset->setRange(m_liveMinimum, qMax(m_liveMinimum, m_liveMaximum));
  tryRead([&] { m_offset->setSingleStep(onAxis(cam->aoiPosIncrement())); });
  showValue();
}

void AoiOffset::loadValue(QSharedPointer<FeatureBuffer> value) {
  int offset = 0;
  // The offset is the int32 at byte 0 of the stored value; if it cannot be read, m_value keeps
  // what it had and is shown again.
  if (readInt32(value, 0, &offset)) m_value = offset;
  updateSettings();
}

// m_value is taken before the write, so a refused write leaves the user's value shown.
void AoiOffset::takeUserValue(int offset) {
  m_value = offset;
  showValue();
  setCameraParameters();
}

void AoiOffset::showValue() {
  const QSignalBlocker block(m_offset);
  // The spin box would otherwise clamp the value: an offset of 600 in a range of 0 to 400 raises
  // the maximum to 600 first.
  if (m_value > m_offset->maximum()) m_offset->setMaximum(m_value);
  if (m_value < m_offset->minimum()) m_offset->setMinimum(m_value);
  m_offset->setValue(m_value);
  const bool outside = m_value > m_liveMaximum || m_value < m_liveMinimum;
  // The mark is set or cleared only when the value is outside the live range or was marked before;
  // an empty tooltip clears it.
  if (!outside && !m_outOfLiveRange) return;  // the tooltip follows the live range
  m_outOfLiveRange = outside;
  markOutOfRange(m_offset,
                 outside ? tr("The camera cannot take an offset of %1 px with its present "
                              "image size (at most %2 px).")
                               .arg(QLocale().toString(m_value), QLocale().toString(m_liveMaximum))
                         : QString());
}

void AoiOffset::setCameraParameters() {
  try {
    // The camera's present offset is read first so the other axis keeps its coordinate when only
    // this one is written.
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
