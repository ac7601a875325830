// aoioffsetx.cpp - the AOI offset x editor.
#include "aoioffsetx.h"

namespace Properties {

AoiOffsetX::AoiOffsetX(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent)
    : AoiOffset(Axis::X, kFeatureId, camera, focusFilter, parent) {}

}  // namespace Properties
