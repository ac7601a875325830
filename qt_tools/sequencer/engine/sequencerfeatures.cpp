// sequencerfeatures.cpp - the feature table.
#include "sequencerfeatures.h"

// QT_TRANSLATE_NOOP only marks each name for translation in the SequencerFeatures context; the
// number is the byte size readSets passes to featureValue.
const QMap<quint32, SequencerFeature> sequencerFeatures = {
    {SequencerFeatureId::Exposure,
     {QStringLiteral(QT_TRANSLATE_NOOP("SequencerFeatures", "Exposure")), 8}},
    {SequencerFeatureId::Gain,
     {QStringLiteral(QT_TRANSLATE_NOOP("SequencerFeatures", "Gain")), 16}},
    {SequencerFeatureId::AoiOffsetX,
     {QStringLiteral(QT_TRANSLATE_NOOP("SequencerFeatures", "AOI Offset X")), 4}},
    {SequencerFeatureId::AoiOffsetY,
     {QStringLiteral(QT_TRANSLATE_NOOP("SequencerFeatures", "AOI Offset Y")), 4}},
    {SequencerFeatureId::Flash,
     {QStringLiteral(QT_TRANSLATE_NOOP("SequencerFeatures", "Flash")), 12}},
};
