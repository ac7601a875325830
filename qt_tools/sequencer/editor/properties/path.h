// path.h - the editor of a set's path: the path index (selector), the trigger source that moves the
// sequence on, and the next set.
//
// Threads: GUI thread only.
#pragma once

#include "sequencerproperty.h"

class QComboBox;
class QLabel;

namespace Properties {

class Path : public SequencerProperty {
  Q_OBJECT

 public:
  static constexpr quint32 kFeatureId = 255;
  static constexpr quint64 kValueSize = 16;

  Path(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent);

  // "Path"
  QString name() const override;
  quint32 featureId() const override { return kFeatureId; }
  quint64 valueSize() const override { return kValueSize; }
  void loadValue(QSharedPointer<FeatureBuffer> value) override;

  // The trigger-source list for a mask of VEXO_SEQ_TRIGGER_MASK_* bits:
  // "Off" followed by the supported sources in the order Frame End, Frame
  // Start, Exposure End, each paired with the trigger-source value the
  // camera takes for it.
  static QList<QPair<QString, int>> triggerSources(int mask);
  // The shown next set, or -1 when none is chosen.
  int nextSet() const;
  // The chosen trigger-source value (VEXO_SEQ_TRIGGER_SOURCE_*).
  int triggerSource() const;
  // Shows a path without writing it to the camera (the next write of the
  // set does): next set `nextSet`, trigger source `triggerSource` (a
  // VEXO_SEQ_TRIGGER_SOURCE_* value; one the list lacks leaves the list
  // without a choice).
  void showPath(int nextSet, int triggerSource);
  // Marks Set Next as breaking the sequence's ring (red, `why` as its
  // tooltip), or takes the mark off (`why` empty: the tooltip shows the
  // entry again). A new choice of Set Next takes it off too: the next Start
  // checks the path again.
  void markNextSet(const QString &why);

 public slots:
  void setCameraParameters() override;
  void updateSettings() override;

 private:
  QLabel *m_selector;
  QComboBox *m_nextSet;
  QComboBox *m_triggerSource;
};

}  // namespace Properties
