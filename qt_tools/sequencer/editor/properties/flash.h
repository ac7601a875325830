// flash.h - the editor of the flash: mode list, delay and duration in microseconds.
//
// Threads: GUI thread only.
#pragma once

#include <QStringList>

#include "sequencerproperty.h"

class QComboBox;
class QSpinBox;

namespace Properties {

class Flash : public SequencerProperty {
  Q_OBJECT

 public:
  static constexpr quint32 kFeatureId = 16;
  static constexpr quint64 kValueSize = 12;

  Flash(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent);

  // "Flash"
  QString name() const override;
  quint32 featureId() const override { return kFeatureId; }
  quint64 valueSize() const override { return kValueSize; }
  void loadValue(QSharedPointer<FeatureBuffer> value) override;

  // The mode list texts; an item's position is the mode value the camera
  // takes: Off, Low Active, High Active, Const. High, Const. Low.
  static QStringList modeTexts();

 public slots:
  void setCameraParameters() override;
  void updateSettings() override;

 private:
  QComboBox *m_mode;
  QSpinBox *m_delay;
  QSpinBox *m_duration;
};

}  // namespace Properties
