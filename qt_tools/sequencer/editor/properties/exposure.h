// exposure.h - the editor of the exposure time: one spin box in milliseconds.
// Its range is the one the camera allows while the sequence runs (at
// Sequencer::kRunFramerate), not the live range of the moment, and it is
// refreshed when the frame rate changes; a refresh never changes the set's
// value. A value the camera cannot take at its present rate is marked.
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

  // The set's exposure in milliseconds, as the user gave it.
  double value() const { return m_value; }
  // True while the camera cannot take value() at its present frame rate
  // (the spin box is marked and its tooltip says why).
  bool isOutOfLiveRange() const { return m_outOfLiveRange; }

 public slots:
  void setCameraParameters() override;
  void updateSettings() override;

 private:
  // The user changed the spin box.
  void takeUserValue(double ms);
  // Shows m_value in the spin box, widening its range to hold it, without
  // a valueChanged signal.
  void showValue();
  // Marks the spin box when m_value lies outside the live range.
  void updateMark();

  QDoubleSpinBox *m_exposure;
  double m_value = 0.0;
  double m_liveMinimum = 0.0;
  double m_liveMaximum = 0.0;
  bool m_outOfLiveRange = false;
};

}  // namespace Properties
