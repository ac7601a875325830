// aoioffsetx.h - the editor of the AOI offset in x (see AoiOffset).
//
// Threads: GUI thread only.
#pragma once

#include "aoioffset.h"

namespace Properties {

class AoiOffsetX : public AoiOffset {
  Q_OBJECT

 public:
  static constexpr quint32 kFeatureId = 4;

  AoiOffsetX(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent);
};

}  // namespace Properties
