// exposure.h - the editor of the exposure time: one spin box in milliseconds, range and step from
// the camera, refreshed when the frame rate changes.
//
// Threads: GUI thread only.
#pragma once

#include "sequencerproperty.h"

class QDoubleSpinBox;

namespace Properties {

class Exposure : public SequencerProperty {
  Q_OBJECT

 public:
  static constexpr quint32 kFeatureId = 1;
  static constexpr quint64 kValueSize = 8;

  Exposure(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent);

  // "Exposure"
  QString name() const override;
  quint32 featureId() const override { return kFeatureId; }
  quint64 valueSize() const override { return kValueSize; }
  void loadValue(QSharedPointer<FeatureBuffer> value) override;

 public slots:
  void setCameraParameters() override;
  void updateSettings() override;

 private:
  QDoubleSpinBox *m_exposure;
};

}  // namespace Properties
