// aoioffsetx.h - the editor of the AOI offset in x: one spin box in pixels, range and step from the
// camera, refreshed when the image size changes.
//
// Threads: GUI thread only.
#pragma once

#include "sequencerproperty.h"

class QSpinBox;

namespace Properties {

class AoiOffsetX : public SequencerProperty {
  Q_OBJECT

 public:
  static constexpr quint32 kFeatureId = 4;
  static constexpr quint64 kValueSize = 4;

  AoiOffsetX(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent);

  // "AOI Offset X"
  QString name() const override;
  quint32 featureId() const override { return kFeatureId; }
  quint64 valueSize() const override { return kValueSize; }
  void loadValue(QSharedPointer<FeatureBuffer> value) override;

 public slots:
  void setCameraParameters() override;
  void updateSettings() override;

 private:
  QSpinBox *m_offset;
};

}  // namespace Properties
