// aoioffsety.cpp - the AOI offset y editor.
#include "aoioffsety.h"

namespace Properties {

AoiOffsetY::AoiOffsetY(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent)
    : AoiOffset(Axis::Y, kFeatureId, camera, focusFilter, parent) {}

}  // namespace Properties
