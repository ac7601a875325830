// sequencerfeatures.h - the features a sequencer set can vary: identifier,
// display name and the byte size of the value the camera stores for it.
#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

// Feature identifiers as the camera library knows them (64-bit when passed to
// the camera). The path of a set is edited like a feature but is not one.
namespace SequencerFeatureId {
constexpr quint32 Exposure = 1;
constexpr quint32 Gain = 2;
constexpr quint32 AoiOffsetX = 4;
constexpr quint32 AoiOffsetY = 8;
constexpr quint32 Flash = 16;
constexpr quint32 Path = 255;
}  // namespace SequencerFeatureId

struct SequencerFeature {
  QString name;       // display name, for example "AOI Offset X"
  quint64 valueSize;  // bytes of the stored value (Sequencer::featureValue)
};

// Feature id -> name and value size, five entries in ascending id order:
// 1 "Exposure" 8, 2 "Gain" 16, 4 "AOI Offset X" 4, 8 "AOI Offset Y" 4,
// 16 "Flash" 12. Complete before main() runs and never changed, so any thread
// may read it.
extern const QMap<quint32, SequencerFeature> sequencerFeatures;
