// aoioffsety.h - the editor of the AOI offset in y (see AoiOffset).
//
// Threads: GUI thread only.
#pragma once

#include "aoioffset.h"

namespace Properties {

class AoiOffsetY : public AoiOffset {
  Q_OBJECT

 public:
  static constexpr quint32 kFeatureId = 8;

  AoiOffsetY(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent);
};

}  // namespace Properties
