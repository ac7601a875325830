// aoioffset.h - the editor of one coordinate of the AOI offset: one spin box in pixels, range and
// step from the camera, refreshed when the image size changes. A refresh never changes the set's
// value: one the camera cannot take with its present image size is kept and marked. AoiOffsetX
// and AoiOffsetY are this editor for the x and the y axis.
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

  // The set's offset on this axis, as the user gave it.
  int value() const { return m_value; }
  // True while the camera cannot take value() with its present image size.
  bool isOutOfLiveRange() const { return m_outOfLiveRange; }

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

  // The user changed the spin box.
  void takeUserValue(int offset);
  // Shows m_value, widening the range to hold it, and marks it when the
  // camera's present range does not; no valueChanged signal.
  void showValue();

  const Axis m_axis;
  const quint32 m_featureId;
  QSpinBox *m_offset;
  int m_value = 0;
  int m_liveMinimum = 0;
  int m_liveMaximum = 0;
  bool m_outOfLiveRange = false;
};

}  // namespace Properties
