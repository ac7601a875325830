// gain.h - the editor of the gains: master, red, green and blue from 0 to 100; only the gains the
// camera supports get a row, but all four are always written.
//
// Threads: GUI thread only.
#pragma once

#include "sequencerproperty.h"

class QSpinBox;

namespace Properties {

class Gain : public SequencerProperty {
  Q_OBJECT

 public:
  static constexpr quint32 kFeatureId = 2;
  static constexpr quint64 kValueSize = 16;

  Gain(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent);

  // "Gain"
  QString name() const override;
  quint32 featureId() const override { return kFeatureId; }
  quint64 valueSize() const override { return kValueSize; }
  void loadValue(QSharedPointer<FeatureBuffer> value) override;

 public slots:
  void setCameraParameters() override;
  void updateSettings() override;

 private:
  QSpinBox *m_master;
  QSpinBox *m_red;
  QSpinBox *m_green;
  QSpinBox *m_blue;
  // The gains the camera has; the others are sent as "leave unchanged".
  bool m_hasMaster = false;
  bool m_hasColour = false;
};

}  // namespace Properties
