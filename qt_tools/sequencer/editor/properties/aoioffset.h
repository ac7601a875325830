// aoioffset.h - the editor of one coordinate of the AOI offset: one spin box in pixels, range and
// step from the camera, refreshed when the image size changes. AoiOffsetX and AoiOffsetY are
// this editor for the x and the y axis.
//
// Threads: GUI thread only.
#pragma once

#include "sequencerproperty.h"

class QSpinBox;

namespace Properties {

class AoiOffset : public SequencerProperty {
  Q_OBJECT

 public:
  enum class Axis { X, Y };

  static constexpr quint64 kValueSize = 4;

  // "AOI Offset X" or "AOI Offset Y"
  QString name() const override;
  quint32 featureId() const override { return m_featureId; }
  quint64 valueSize() const override { return kValueSize; }
  void loadValue(QSharedPointer<FeatureBuffer> value) override;

 public slots:
  void setCameraParameters() override;
  void updateSettings() override;

 protected:
  AoiOffset(Axis axis, quint32 featureId, QSharedPointer<VexoCamera> camera, QObject *focusFilter,
            QWidget *parent);

 private:
  // The coordinate of `point` (or the extent of `size`) on this editor's axis.
  int onAxis(const QPoint &point) const;
  int onAxis(const QSize &size) const;

  const Axis m_axis;
  const quint32 m_featureId;
  QSpinBox *m_offset;
};

}  // namespace Properties
